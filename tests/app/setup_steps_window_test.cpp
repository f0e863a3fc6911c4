// The real program under the test display with a fresh data folder walks the first-run setup by X
// input from the test: "Get started", a log-in against the fake accounts server, three artists
// picked from the fake catalogue, the settings, a theme, "Finish". Each step's window is grabbed
// from the X server into test-artifacts/setup_step_<n>.png. After the end library.ron holds
// setup_done, and a second start shows no setup.
#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include "fakes/fake_accounts.h"
#include "fakes/fake_server.h"
#include "library/saved.h"
#include "support/temp.h"

// After every other header: Xlib's macros (None, Bool, Status) clash with them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace vorna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path program_path() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path() / "vorna";
}

// The Xlib and XTest calls the test needs, loaded at run time (the test binary links neither).
struct X11 {
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void* tst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    template <class F> F get(void* from, const char* name) { return from ? reinterpret_cast<F>(dlsym(from, name)) : nullptr; }
    decltype(&XOpenDisplay) open = get<decltype(&XOpenDisplay)>(lib, "XOpenDisplay");
    decltype(&XCloseDisplay) close = get<decltype(&XCloseDisplay)>(lib, "XCloseDisplay");
    decltype(&XInternAtom) atom = get<decltype(&XInternAtom)>(lib, "XInternAtom");
    decltype(&XQueryTree) tree = get<decltype(&XQueryTree)>(lib, "XQueryTree");
    decltype(&XGetWindowProperty) property = get<decltype(&XGetWindowProperty)>(lib, "XGetWindowProperty");
    decltype(&XFree) free = get<decltype(&XFree)>(lib, "XFree");
    decltype(&XSendEvent) send = get<decltype(&XSendEvent)>(lib, "XSendEvent");
    decltype(&XSync) sync = get<decltype(&XSync)>(lib, "XSync");
    decltype(&XGetWindowAttributes) attributes = get<decltype(&XGetWindowAttributes)>(lib, "XGetWindowAttributes");
    decltype(&XTranslateCoordinates) translate = get<decltype(&XTranslateCoordinates)>(lib, "XTranslateCoordinates");
    decltype(&XGetImage) image = get<decltype(&XGetImage)>(lib, "XGetImage");
    decltype(&XKeysymToKeycode) keycode = get<decltype(&XKeysymToKeycode)>(lib, "XKeysymToKeycode");
    decltype(&XStringToKeysym) keysym = get<decltype(&XStringToKeysym)>(lib, "XStringToKeysym");
    using Motion = int (*)(Display*, int, int, int, unsigned long);
    using Button = int (*)(Display*, unsigned, int, unsigned long);
    using Key = int (*)(Display*, unsigned, int, unsigned long);
    Motion motion = get<Motion>(tst, "XTestFakeMotionEvent");
    Button button = get<Button>(tst, "XTestFakeButtonEvent");
    Key key = get<Key>(tst, "XTestFakeKeyEvent");
    bool ok() const {
        return open && close && atom && tree && property && free && send && sync && attributes && translate && image &&
               keycode && keysym && motion && button && key;
    }
};

// The program's top-level window (by _NET_WM_PID), or 0.
Window window_of(X11& x, Display* d, pid_t pid) {
    Atom net_pid = x.atom(d, "_NET_WM_PID", True);
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr, found = 0;
    unsigned n = 0;
    if (net_pid == None || !x.tree(d, root, &root, &parent, &children, &n))
        return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (x.property(d, children[i], net_pid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
                Success &&
            data && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid)
            found = children[i];
        if (data)
            x.free(data);
    }
    if (children)
        x.free(children);
    return found;
}

struct Control {
    std::string role, label, state;
    int x = 0, y = 0, w = 0, h = 0;
};

std::vector<Control> read_log(const fs::path& file) {
    std::ifstream in(file);
    std::vector<Control> out;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        std::string c;
        while (std::getline(ss, c, '\t'))
            cols.push_back(c);
        if (cols.size() != 7)
            continue;
        out.push_back({cols[0], cols[1], cols[2], std::stoi(cols[3]), std::stoi(cols[4]), std::stoi(cols[5]), std::stoi(cols[6])});
    }
    return out;
}

class Program {
public:
    Program(X11& x, fs::path data, fs::path log, std::vector<std::string> extra) : x_(x), log_(std::move(log)) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string_view v(*e);
            if ((v.starts_with("VORNA_") && !v.starts_with("VORNA_DEBUG_CONNECT_TO=") && !v.starts_with("VORNA_DEBUG_CA_FILE=")) ||
                v.starts_with("SDL_AUDIODRIVER="))
                continue;
            env.emplace_back(*e);
        }
        env.push_back("VORNA_DATA_DIR=" + data.string());
        env.push_back("VORNA_DEBUG_ACCESS_LOG=" + log_.string());
        env.push_back("VORNA_DEBUG_SECRET_STORE=memory");
        env.push_back("SDL_AUDIODRIVER=dummy");
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        for (auto& e : extra)
            env.push_back(e);
        std::vector<char*> envp;
        for (auto& s : env)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string path = program_path().string();
        char* argv[] = {path.data(), nullptr};
        if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
            pid_ = -1;
        d_ = x_.open(nullptr);
    }
    ~Program() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (d_)
            x_.close(d_);
    }
    bool started() const { return pid_ > 0 && d_; }

    // Waits until a control of that label (and role, when given) is in the log; its centre in the window.
    std::optional<Control> wait_for(const std::string& label, std::chrono::milliseconds limit = 30s,
                                    const std::string& role = "") {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            for (const Control& c : read_log(log_))
                if (c.label == label && (role.empty() || c.role == role))
                    return c;
            if (ended())
                return std::nullopt;
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }
    // Clicks a card until the log shows it picked (a click that lands while the window is between
    // frames may be missed once).
    bool pick(const std::string& label) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!click(label))
                return false;
            const auto end = std::chrono::steady_clock::now() + 2s;
            while (std::chrono::steady_clock::now() < end) {
                for (const Control& c : read_log(log_))
                    if (c.label == label && c.state.find(",selected") != std::string::npos)
                        return true;
                std::this_thread::sleep_for(50ms);
            }
        }
        return false;
    }
    bool absent_for(const std::string& label, std::chrono::milliseconds during) {
        const auto end = std::chrono::steady_clock::now() + during;
        while (std::chrono::steady_clock::now() < end) {
            for (const Control& c : read_log(log_))
                if (c.label == label)
                    return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }
    bool click(const std::string& label, const std::string& role = "") {
        // The second look finds it where it rests after a step's entrance (0.35 s).
        if (!wait_for(label, 30s, role))
            return false;
        std::this_thread::sleep_for(450ms);
        auto c = wait_for(label, 5s, role);
        return c && click_at(c->x + c->w / 2, c->y + c->h / 2);
    }
    // A click at a point of the window.
    bool click_at(int x, int y) {
        if (!origin())
            return false;
        const auto [ox, oy] = *origin();
        x_.motion(d_, -1, ox + x, oy + y, 0);
        x_.sync(d_, False);
        std::this_thread::sleep_for(120ms);
        x_.button(d_, 1, True, 0);
        x_.sync(d_, False);
        std::this_thread::sleep_for(60ms);
        x_.button(d_, 1, False, 0);
        x_.sync(d_, False);
        std::this_thread::sleep_for(250ms);
        return true;
    }
    void type(const std::string& text) {
        for (char ch : text) {
            const std::string name(1, ch);
            const unsigned code = x_.keycode(d_, x_.keysym(name.c_str()));
            x_.key(d_, code, True, 0);
            x_.key(d_, code, False, 0);
            x_.sync(d_, False);
            std::this_thread::sleep_for(40ms);
        }
        std::this_thread::sleep_for(200ms);
    }
    struct Pixels {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
    };
    // The window's pixels as the X server holds them.
    std::optional<Pixels> pixels() {
        const Window w = window_of(x_, d_, pid_);
        XWindowAttributes a{};
        if (!w || !x_.attributes(d_, w, &a))
            return std::nullopt;
        XImage* img = x_.image(d_, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        if (!img)
            return std::nullopt;
        Pixels out{a.width, a.height, std::vector<uint8_t>(size_t(a.width) * a.height * 4)};
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const unsigned long p = img->f.get_pixel(img, x, y);
                uint8_t* o = out.rgba.data() + (size_t(y) * a.width + x) * 4;
                o[0] = static_cast<uint8_t>((p >> 16) & 0xff);
                o[1] = static_cast<uint8_t>((p >> 8) & 0xff);
                o[2] = static_cast<uint8_t>(p & 0xff);
                o[3] = 255;
            }
        img->f.destroy_image(img);
        return out;
    }
    static bool write(const Pixels& px, const fs::path& png) {
        fs::create_directories(png.parent_path());
        return stbi_write_png(png.c_str(), px.width, px.height, 4, px.rgba.data(), px.width * 4) != 0;
    }
    bool grab(const fs::path& png) {
        auto px = pixels();
        return px && write(*px, png);
    }
    // Asks the window to close as a window manager does; the exit status, or none in time.
    std::optional<int> close_and_wait() {
        const Window w = window_of(x_, d_, pid_);
        if (w) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = w;
            e.xclient.message_type = x_.atom(d_, "WM_PROTOCOLS", False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = static_cast<long>(x_.atom(d_, "WM_DELETE_WINDOW", False));
            e.xclient.data.l[1] = CurrentTime;
            x_.send(d_, w, False, NoEventMask, &e);
            x_.sync(d_, False);
        }
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end && !ended())
            std::this_thread::sleep_for(20ms);
        return status_;
    }

private:
    bool ended() {
        if (status_)
            return true;
        int st = 0;
        if (pid_ > 0 && waitpid(pid_, &st, WNOHANG) == pid_)
            status_ = st;
        return status_.has_value();
    }
    std::optional<std::pair<int, int>> origin() {
        const Window w = window_of(x_, d_, pid_);
        if (!w)
            return std::nullopt;
        int rx = 0, ry = 0;
        Window child = 0;
        if (!x_.translate(d_, w, DefaultRootWindow(d_), 0, 0, &rx, &ry, &child))
            return std::nullopt;
        return std::make_pair(rx, ry);
    }

    X11& x_;
    fs::path log_;
    pid_t pid_ = -1;
    Display* d_ = nullptr;
    std::optional<int> status_;
};

std::string chart_artists() {
    std::string out = R"({"data":[)";
    const char* names[] = {"Luma Reyes", "Tomas Vell", "Ines Okafor", "Dario Mint", "Sola", "Kaito", "Mare Nox", "Odd Atlas"};
    for (int i = 0; i < 8; ++i)
        out += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(700 + i) + R"(,"name":")" + names[i] +
               R"(","type":"artist"})";
    return out + "]}";
}

TEST(SetupStepsWindow, FreshDataFolderWalksTheSetupOnceWithASignIn) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no test display";
    if (!fs::exists(program_path()))
        GTEST_SKIP() << "the program is not built beside the tests";
    X11 x;
    if (!x.ok())
        GTEST_SKIP() << "libX11 or libXtst is missing";
    test::TempDir dir;
    fakes::FakeServer web{{"accounts.example.test", "api.deezer.com", "api.github.com"}};
    fakes::ScopedNetEnv net(web);
    fakes::FakeAccounts accounts(web, "accounts.example.test");
    accounts.add_user({"mira", "secret123", "mira@example.com", "hi", std::nullopt, 1700000000});
    web.on("api.deezer.com", "/chart/0/artists", fakes::Reply::json(chart_artists()));
    const fs::path data = dir / "data";
    const std::vector<std::string> online = {"VORNA_DEBUG_ACCOUNTS=https://accounts.example.test"};
    const fs::path shots = "test-artifacts";

    {
        Program p(x, data, dir / "access.log", online);
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.wait_for("Get started", 60s)) << "the setup's welcome step did not show";
        std::this_thread::sleep_for(700ms); // past the card's entrance
        EXPECT_TRUE(p.grab(shots / "setup_step_0.png"));
        ASSERT_TRUE(p.click("Get started"));

        // The account step: over to the log-in form, then the fake's user.
        ASSERT_TRUE(p.wait_for("Create account"));
        ASSERT_TRUE(p.click("Already have an account? Log in"));
        // The fields are not in the log: they lie above the link to the other form, the password's
        // box 16 points above it and the user name's box a label and a box higher.
        ASSERT_TRUE(p.wait_for("New here? Make an account"));
        std::this_thread::sleep_for(450ms);
        const auto link = p.wait_for("New here? Make an account");
        ASSERT_TRUE(link);
        const int cx = link->x + link->w / 2;
        ASSERT_TRUE(p.click_at(cx, link->y - 103));
        p.type("mira");
        ASSERT_TRUE(p.click_at(cx, link->y - 34));
        p.type("secret123");
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(p.grab(shots / "setup_step_1.png"));
        ASSERT_TRUE(p.click("Log in", "button"));

        // A sign-in moves on to the artists, from the fake catalogue's chart.
        if (!p.wait_for("Luma Reyes", 30s)) {
            p.grab(shots / "setup_step_2_missing.png");
            std::string labels;
            for (const Control& c : read_log(dir / "access.log"))
                labels += c.label + " | ";
            std::string calls;
            for (const auto& r : web.requests())
                calls += r.method + " " + r.path + " | ";
            FAIL() << "no artists after the sign-in; controls: " << labels << " requests: " << calls;
        }
        EXPECT_FALSE(accounts.calls_to("POST", "/login").empty());
        for (const char* name : {"Luma Reyes", "Sola", "Kaito"})
            ASSERT_TRUE(p.pick(name)) << name;
        if (!p.wait_for("Continue", 10s)) {
            p.grab(shots / "setup_step_2_missing.png");
            std::string labels;
            for (const Control& c : read_log(dir / "access.log"))
                labels += c.label + " " + c.state + " " + std::to_string(c.x) + "," + std::to_string(c.y) + " | ";
            FAIL() << "no Continue after three picks; controls: " << labels;
        }
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(p.grab(shots / "setup_step_2.png"));
        ASSERT_TRUE(p.click("Continue"));

        ASSERT_TRUE(p.wait_for("Gaming Mode"));
        std::this_thread::sleep_for(700ms);
        EXPECT_TRUE(p.grab(shots / "setup_step_3.png"));
        ASSERT_TRUE(p.click("Continue"));

        ASSERT_TRUE(p.wait_for("Finish"));
        std::this_thread::sleep_for(700ms);
        EXPECT_TRUE(p.grab(shots / "setup_step_4.png"));
        ASSERT_TRUE(p.click("Finish"));
        // The greeting fades in, holds and fades out within 1.6 s: the window is read until its
        // line of light text shows across the middle (the intro's logo after it is narrower).
        std::optional<Program::Pixels> greeting;
        for (int i = 0; i < 60 && !greeting; ++i) {
            auto px = p.pixels();
            ASSERT_TRUE(px);
            size_t wide = 0;
            for (int x = px->width / 2 - 160; x < px->width / 2 + 160; x += 4)
                for (int y = px->height / 2 - 12; y < px->height / 2 + 12; ++y) {
                    const uint8_t* o = px->rgba.data() + (size_t(y) * px->width + x) * 4;
                    if (o[0] > 180 && o[1] > 180 && o[2] > 180 && (x < px->width / 2 - 110 || x > px->width / 2 + 110)) {
                        ++wide;
                        break;
                    }
                }
            if (wide > 8)
                greeting = std::move(px);
            else
                std::this_thread::sleep_for(30ms);
        }
        ASSERT_TRUE(greeting) << "the greeting was not seen";
        EXPECT_TRUE(Program::write(*greeting, shots / "setup_step_5.png"));
        std::this_thread::sleep_for(3s); // the greeting ends the setup; the intro follows
        const auto status = p.close_and_wait();
        ASSERT_TRUE(status) << "the program did not end after the close";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    }
    auto saved = Saved::parse(test::read_file(data / "library.ron"));
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_TRUE(saved->setup_done);
    ASSERT_EQ(saved->followed_artists.size(), 3u);
    EXPECT_EQ(saved->followed_artists[0].name, "Luma Reyes");
    EXPECT_EQ(saved->followed_artists[2].name, "Kaito");

    // A second start opens without the setup.
    Program again(x, data, dir / "access2.log", online);
    ASSERT_TRUE(again.started());
    ASSERT_TRUE(again.wait_for("Home", 60s)) << "the second start did not draw its shell";
    EXPECT_TRUE(again.absent_for("Get started", 2s));
    const auto status = again.close_and_wait();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

} // namespace
} // namespace vorna
