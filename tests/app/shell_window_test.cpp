// The real program under the test display with three generated songs: after the intro it paints
// nothing while idle; a real pointer click on Play reaches the audio device (SDL's disk driver
// writes what it plays to a file); Ctrl+M opens the mini player, a drag on its background moves
// it; both windows are captured into test-artifacts/.
#include <chrono>
#include <cmath>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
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

#include "library/saved.h"
#include "support/temp.h"

// After every other header: Xlib's macros (None, Bool, Status) clash with them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

extern char** environ;

namespace vorna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path program_path() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path() / "vorna";
}

void write_wav(const fs::path& path, double seconds, double hz) {
    constexpr uint32_t rate = 44100;
    const auto frames = static_cast<uint32_t>(seconds * rate);
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    u32(36 + frames * 4);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    f.write("data", 4);
    u32(frames * 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto s = static_cast<int16_t>(9000 * std::sin(2 * M_PI * hz * i / rate));
        u16(static_cast<uint16_t>(s));
        u16(static_cast<uint16_t>(s));
    }
}

// The Xlib and XTest calls the test needs, loaded at run time (the test binary does not link X11).
struct X11 {
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void* tst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    template <class F> F get(void* from, const char* name) {
        return from ? reinterpret_cast<F>(dlsym(from, name)) : nullptr;
    }
    decltype(&XOpenDisplay) open = get<decltype(&XOpenDisplay)>(lib, "XOpenDisplay");
    decltype(&XCloseDisplay) close = get<decltype(&XCloseDisplay)>(lib, "XCloseDisplay");
    decltype(&XInternAtom) atom = get<decltype(&XInternAtom)>(lib, "XInternAtom");
    decltype(&XQueryTree) tree = get<decltype(&XQueryTree)>(lib, "XQueryTree");
    decltype(&XGetWindowProperty) property = get<decltype(&XGetWindowProperty)>(lib, "XGetWindowProperty");
    decltype(&XFree) free = get<decltype(&XFree)>(lib, "XFree");
    decltype(&XSendEvent) send = get<decltype(&XSendEvent)>(lib, "XSendEvent");
    decltype(&XSync) sync = get<decltype(&XSync)>(lib, "XSync");
    decltype(&XGetGeometry) geometry = get<decltype(&XGetGeometry)>(lib, "XGetGeometry");
    decltype(&XTranslateCoordinates) translate = get<decltype(&XTranslateCoordinates)>(lib, "XTranslateCoordinates");
    decltype(&XGetImage) image = get<decltype(&XGetImage)>(lib, "XGetImage");
    decltype(&XKeysymToKeycode) keycode = get<decltype(&XKeysymToKeycode)>(lib, "XKeysymToKeycode");
    decltype(&XSetInputFocus) focus = get<decltype(&XSetInputFocus)>(lib, "XSetInputFocus");
    using Motion = int (*)(Display*, int, int, int, unsigned long);
    using Button = int (*)(Display*, unsigned, int, unsigned long);
    using Key = int (*)(Display*, unsigned, int, unsigned long);
    Motion motion = get<Motion>(tst, "XTestFakeMotionEvent");
    Button button = get<Button>(tst, "XTestFakeButtonEvent");
    Key key = get<Key>(tst, "XTestFakeKeyEvent");
    Display* d = nullptr;

    bool ok() const {
        return open && close && atom && tree && property && free && send && sync && geometry && translate && image &&
               keycode && focus && motion && button && key;
    }
    ~X11() {
        if (d)
            close(d);
    }

    struct Win {
        Window id = 0;
        int x = 0, y = 0;
        unsigned w = 0, h = 0;
    };
    // The top-level windows of a process (by _NET_WM_PID), with their places on the screen.
    std::vector<Win> windows_of(pid_t pid) {
        std::vector<Win> out;
        Atom net_pid = atom(d, "_NET_WM_PID", True);
        Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
        unsigned n = 0;
        if (net_pid == 0 || !tree(d, root, &root, &parent, &children, &n))
            return out;
        for (unsigned i = 0; i < n; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (property(d, children[i], net_pid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
                    Success &&
                data && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
                Win w;
                w.id = children[i];
                Window r = 0, child = 0;
                int gx = 0, gy = 0;
                unsigned bw = 0, depth = 0;
                if (geometry(d, w.id, &r, &gx, &gy, &w.w, &w.h, &bw, &depth) &&
                    translate(d, w.id, root, 0, 0, &w.x, &w.y, &child))
                    out.push_back(w);
            }
            if (data)
                free(data);
        }
        if (children)
            free(children);
        return out;
    }
    void move_to(int x, int y) {
        motion(d, -1, x, y, 0);
        sync(d, False);
    }
    void press(bool down) {
        button(d, 1, down ? True : False, 0);
        sync(d, False);
    }
    void tap(KeySym modifier, KeySym k) {
        const unsigned mod = keycode(d, modifier), code = keycode(d, k);
        key(d, mod, True, 0);
        key(d, code, True, 0);
        key(d, code, False, 0);
        key(d, mod, False, 0);
        sync(d, False);
    }
    void close_window(Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = atom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(atom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        send(d, w, False, NoEventMask, &e);
        sync(d, False);
    }
    // The window's pixels as straight RGBA, written as a PNG.
    bool capture(const Win& w, const fs::path& png) {
        XImage* img = image(d, w.id, 0, 0, w.w, w.h, AllPlanes, ZPixmap);
        if (!img)
            return false;
        std::vector<uint8_t> rgba(size_t(w.w) * w.h * 4);
        for (unsigned y = 0; y < w.h; ++y)
            for (unsigned x = 0; x < w.w; ++x) {
                const unsigned long p = XGetPixel(img, int(x), int(y));
                uint8_t* o = rgba.data() + (size_t(y) * w.w + x) * 4;
                o[0] = uint8_t((p & img->red_mask) >> 16);
                o[1] = uint8_t((p & img->green_mask) >> 8);
                o[2] = uint8_t(p & img->blue_mask);
                o[3] = 255;
            }
        XDestroyImage(img);
        return stbi_write_png(png.c_str(), int(w.w), int(w.h), 4, rgba.data(), int(w.w) * 4) != 0;
    }
};

struct Control {
    float x = 0, y = 0, w = 0, h = 0;
};

// A control of the main window by its label, from the accessibility log the program rewrites each frame.
std::optional<Control> find_control(const fs::path& log, const std::string& label) {
    std::ifstream f(log);
    std::string line;
    while (std::getline(f, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        std::string col;
        while (std::getline(ss, col, '\t'))
            cols.push_back(col);
        if (cols.size() >= 7 && cols[1] == label)
            return Control{std::stof(cols[cols.size() - 4]), std::stof(cols[cols.size() - 3]),
                           std::stof(cols[cols.size() - 2]), std::stof(cols[cols.size() - 1])};
    }
    return std::nullopt;
}

// The "frame" lines the program wrote to its error output so far.
std::vector<std::string> frame_lines(const fs::path& err) {
    std::vector<std::string> out;
    std::ifstream f(err);
    std::string line;
    while (std::getline(f, line))
        if (line.starts_with("frame "))
            out.push_back(line);
    return out;
}

// Waits up to `limit` for a stretch of `quiet` in which the program paints no frame; the lines
// painted during the last stretch tried when none came.
std::vector<std::string> wait_for_quiet(const fs::path& err, std::chrono::milliseconds quiet,
                                        std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::vector<std::string> last;
    while (std::chrono::steady_clock::now() < end) {
        const size_t before = frame_lines(err).size();
        std::this_thread::sleep_for(quiet);
        const std::vector<std::string> now = frame_lines(err);
        if (now.size() == before)
            return {};
        last.assign(now.begin() + long(before), now.end());
    }
    return last;
}

// Bytes of the disk driver's file that are not silence.
size_t sounding_bytes(const fs::path& file) {
    std::ifstream f(file, std::ios::binary);
    size_t n = 0;
    char c = 0;
    while (f.get(c))
        n += c != 0;
    return n;
}

bool eventually(const std::function<bool()>& f, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (f())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return f();
}

TEST(ShellProgramWindow, PlaysFromARealClickOpensAndMovesTheMiniPlayerAndRestsWhenIdle) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no test display";
    if (!fs::exists(program_path()))
        GTEST_SKIP() << "the program is not built beside the tests";
    X11 x;
    ASSERT_TRUE(x.ok()) << "libX11 or libXtst is missing";
    x.d = x.open(nullptr);
    ASSERT_TRUE(x.d);

    test::TempDir dir;
    const fs::path data = dir / "data";
    fs::create_directories(data);
    Saved lib;
    lib.setup_done = true;
    lib.intro_seen = true;
    lib.account_asked = true;
    lib.artists_picked = true;
    lib.settings.check_updates = false;
    lib.volume = 1.0f;
    const char* names[] = {"Alder", "Birch", "Cedar"};
    for (int i = 0; i < 3; ++i) {
        const fs::path song = dir / (std::string(names[i]) + ".wav");
        write_wav(song, 30, 330 + 110 * i);
        Track t;
        t.id = "local:" + song.string();
        t.title = names[i];
        t.artist.name = "Test Grove";
        t.duration = 30;
        lib.last_queue.push_back(t);
    }
    lib.last_track = lib.last_queue[0];
    test::write_file(data / "library.ron", *Saved::write_text(lib));

    const fs::path err = dir / "stderr.txt", access = dir / "access.tsv", sound = dir / "sound.raw";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        if (v.starts_with("VORNA_") || v.starts_with("SDL_") || v.starts_with("ASAN_OPTIONS="))
            continue;
        env.emplace_back(*e);
    }
    env.push_back("VORNA_DATA_DIR=" + data.string());
    env.push_back("VORNA_DEBUG_OPEN=queue");
    env.push_back("VORNA_DEBUG_REPAINT=1");
    env.push_back("VORNA_DEBUG_ACCESS_LOG=" + access.string());
    env.push_back("VORNA_DEBUG_ACCOUNTS=");
    // Nothing reaches the network: every request meets a closed local port.
    env.push_back("VORNA_DEBUG_CONNECT_TO=::127.0.0.1:9");
    env.push_back("SDL_AUDIODRIVER=disk");
    env.push_back("SDL_DISKAUDIOFILE=" + sound.string());
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> envp;
    for (auto& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string path = program_path().string();
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, path.c_str(), &files, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&files);
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper{pid};

    // The window, the intro over, then rest: no frame painted in 2 s.
    std::vector<X11::Win> wins;
    ASSERT_TRUE(eventually([&] { return !(wins = x.windows_of(pid)).empty(); }, 60s)) << "no window";
    X11::Win main = wins.front();
    ASSERT_TRUE(eventually([&] { return find_control(access, "Play").has_value(); }, 60s)) << "no Play button";
    // The pointer rests outside the window while the intro ends.
    x.move_to(int(main.x + main.w + 50), int(main.y + main.h + 50));
    EXPECT_EQ(wait_for_quiet(err, 2000ms, 60s), std::vector<std::string>{}) << "the idle window keeps painting";

    // A real click on Play.
    const std::optional<Control> play = find_control(access, "Play");
    ASSERT_TRUE(play);
    const int px = main.x + int(play->x + play->w / 2), py = main.y + int(play->y + play->h / 2);
    x.move_to(px, py);
    std::this_thread::sleep_for(200ms);
    x.press(true);
    std::this_thread::sleep_for(80ms);
    x.press(false);
    ASSERT_TRUE(eventually([&] { return find_control(access, "Pause").has_value(); }, 20s))
        << "not playing after a click at " << px << "," << py << "; the program said:\n"
        << test::read_file(err).substr(0, 4000) << "\n" << test::read_file(access).substr(0, 3000);
    EXPECT_TRUE(eventually([&] { return sounding_bytes(sound) > 44100; }, 20s)) << "the device got no sound";

    // Paused, with the pointer away: at rest again.
    x.move_to(px, py);
    x.press(true);
    std::this_thread::sleep_for(80ms);
    x.press(false);
    ASSERT_TRUE(eventually([&] { return find_control(access, "Play").has_value(); }, 20s)) << "not paused";
    x.move_to(int(main.x + main.w + 50), int(main.y + main.h + 50));
    EXPECT_EQ(wait_for_quiet(err, 2000ms, 30s), std::vector<std::string>{}) << "a paused song keeps painting";
    // The main window for a look, before the mini player covers part of it.
    fs::create_directories("test-artifacts");
    EXPECT_TRUE(x.capture(main, "test-artifacts/shell_main_window.png"));

    // Ctrl+M with the keyboard on the main window, as a window manager would give it.
    x.move_to(main.x + int(main.w / 2), main.y + 20);
    x.focus(x.d, main.id, RevertToParent, CurrentTime);
    x.sync(x.d, False);
    std::this_thread::sleep_for(200ms);
    x.tap(XK_Control_L, XK_m);
    X11::Win mini;
    ASSERT_TRUE(eventually(
        [&] {
            for (const X11::Win& w : x.windows_of(pid))
                if (w.id != main.id && w.w < 400 && w.h < 200)
                    mini = w;
            return mini.id != 0;
        },
        20s))
        << "no mini player after Ctrl+M";
    x.move_to(int(main.x + main.w + 50), int(main.y + main.h + 50));
    EXPECT_EQ(wait_for_quiet(err, 2000ms, 30s), std::vector<std::string>{}) << "the mini player keeps painting";

    // A drag on the mini player's background moves the window with the pointer: once the press has
    // moved past the drag threshold the program asks its runner to follow the pointer.
    const int sx = mini.x + 30, sy = mini.y + 30;
    x.move_to(sx, sy);
    std::this_thread::sleep_for(300ms);
    x.press(true);
    std::this_thread::sleep_for(300ms);
    x.move_to(sx + 10, sy + 5);
    std::this_thread::sleep_for(1500ms);
    for (int i = 1; i <= 12; ++i) {
        x.move_to(sx + 10 + 10 * i, sy + 5 + 5 * i);
        std::this_thread::sleep_for(100ms);
    }
    std::this_thread::sleep_for(500ms);
    x.press(false);
    X11::Win moved;
    EXPECT_TRUE(eventually(
        [&] {
            for (const X11::Win& w : x.windows_of(pid))
                if (w.id == mini.id)
                    moved = w;
            // With the pointer's 130 × 65 travel, less what went before the drag began.
            const int dx = moved.x - mini.x, dy = moved.y - mini.y;
            return dx >= 60 && dx <= 140 && dy >= 30 && dy <= 70 && std::abs(dx - 2 * dy) <= 8;
        },
        10s))
        << "the mini player went from " << mini.x << "," << mini.y << " to " << moved.x << "," << moved.y;
    // The pointer leaves; the new place is remembered with the next frames.
    x.move_to(int(main.x + 20), int(main.y + 20));
    std::this_thread::sleep_for(1000ms);

    // The mini player for a look.
    EXPECT_TRUE(x.capture(moved, "test-artifacts/shell_mini_player.png"));

    x.close_window(main.id);
    int status = 0;
    ASSERT_TRUE(eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30s)) << "did not quit";
    reaper.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The mini player's place is remembered.
    auto saved = Saved::parse(test::read_file(data / "library.ron"));
    ASSERT_TRUE(saved) << saved.error();
    ASSERT_TRUE(saved->settings.mini_pos);
    EXPECT_NEAR(saved->settings.mini_pos->first, float(moved.x), 4);
}

} // namespace
} // namespace vorna
