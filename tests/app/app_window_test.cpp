// The real program under the test display: it starts with a temporary data folder, draws frames,
// captures its window as a PNG, quits cleanly when the window manager asks the window to close, and
// a second run finds the library the first one saved.
#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "library/saved.h"
#include "support/temp.h"

// After every other header: Xlib's macros (None, Bool, Status) clash with them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace vorna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path program_path() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path() / "vorna";
}

// The few Xlib calls the test needs, loaded at run time (the test binary does not link X11).
struct X11 {
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    template <class F> F get(const char* name) {
        return lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
    }
    decltype(&XOpenDisplay) open = get<decltype(&XOpenDisplay)>("XOpenDisplay");
    decltype(&XCloseDisplay) close = get<decltype(&XCloseDisplay)>("XCloseDisplay");
    decltype(&XInternAtom) atom = get<decltype(&XInternAtom)>("XInternAtom");
    decltype(&XQueryTree) tree = get<decltype(&XQueryTree)>("XQueryTree");
    decltype(&XGetWindowProperty) property = get<decltype(&XGetWindowProperty)>("XGetWindowProperty");
    decltype(&XFree) free = get<decltype(&XFree)>("XFree");
    decltype(&XSendEvent) send = get<decltype(&XSendEvent)>("XSendEvent");
    decltype(&XFlush) flush = get<decltype(&XFlush)>("XFlush");
    bool ok() const { return open && close && atom && tree && property && free && send && flush; }
};

// Finds the top-level window of a process (by _NET_WM_PID) and sends it WM_DELETE_WINDOW, as a
// window manager does when the user closes it. False when no such window exists.
bool close_window_of(X11& x, pid_t pid) {
    Display* d = x.open(nullptr);
    if (!d)
        return false;
    Atom net_pid = x.atom(d, "_NET_WM_PID", True);
    Atom protocols = x.atom(d, "WM_PROTOCOLS", False);
    Atom del = x.atom(d, "WM_DELETE_WINDOW", False);
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned n = 0;
    bool sent = false;
    if (net_pid != None && x.tree(d, root, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !sent; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (x.property(d, children[i], net_pid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
                data && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
                XEvent e{};
                e.xclient.type = ClientMessage;
                e.xclient.window = children[i];
                e.xclient.message_type = protocols;
                e.xclient.format = 32;
                e.xclient.data.l[0] = static_cast<long>(del);
                e.xclient.data.l[1] = CurrentTime;
                sent = x.send(d, children[i], False, NoEventMask, &e) != 0;
            }
            if (data)
                x.free(data);
        }
        if (children)
            x.free(children);
    }
    x.flush(d);
    x.close(d);
    return sent;
}

struct Run {
    pid_t pid = -1;
    std::optional<int> status;
};

Run start_program(const fs::path& data, const fs::path& shot, const std::vector<std::string>& args = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        if (v.starts_with("VORNA_") || v.starts_with("SDL_AUDIODRIVER="))
            continue;
        env.emplace_back(*e);
    }
    env.push_back("VORNA_DATA_DIR=" + data.string());
    env.push_back("VORNA_DEBUG_CAPTURE=" + shot.string());
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> envp;
    for (auto& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string path = program_path().string();
    std::vector<std::string> arg_texts = args;
    std::vector<char*> argv{path.data()};
    for (auto& a : arg_texts)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Run run;
    if (posix_spawn(&run.pid, path.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        run.pid = -1;
    return run;
}

// Waits for the process to end, up to the limit; kills it when it does not.
std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
}

bool wait_for_file(const fs::path& path, pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        std::error_code ec;
        if (fs::file_size(path, ec) > 0 && !ec)
            return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return false; // ended before drawing
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Runs the program until it has drawn and captured a frame, then closes its window. Returns the
// exit status, or none when something did not happen in time.
std::optional<int> run_once(X11& x, const fs::path& data, const fs::path& shot,
                            const std::vector<std::string>& args = {}) {
    Run run = start_program(data, shot, args);
    if (run.pid < 0)
        return std::nullopt;
    if (!wait_for_file(shot, run.pid, 60s)) {
        wait_for_exit(run.pid, 1ms);
        return std::nullopt;
    }
    bool sent = false;
    for (int i = 0; i < 100 && !sent; ++i) {
        sent = close_window_of(x, run.pid);
        if (!sent)
            std::this_thread::sleep_for(20ms);
    }
    if (!sent) {
        wait_for_exit(run.pid, 1ms);
        return std::nullopt;
    }
    return wait_for_exit(run.pid, 30s);
}

TEST(AppWindow, StartsDrawsQuitsOnCloseAndFindsItsLibraryAgain) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no test display";
    if (!fs::exists(program_path()))
        GTEST_SKIP() << "the program is not built beside the tests";
    X11 x;
    ASSERT_TRUE(x.ok()) << "libX11 is missing";

    test::TempDir dir;
    const fs::path data = dir / "data folder";
    // A library.ron from elsewhere, and no app.ron: taken silently as the library.
    Saved seed;
    Track song;
    song.id = "dz:3135556";
    song.title = "Harder, Better, Faster, Stronger";
    song.duration = 224;
    song.artist.id = "27";
    song.artist.name = "Daft Punk";
    seed.liked.push_back(song);
    seed.volume = 0.5f;
    test::write_file(data / "library.ron", *Saved::write_text(seed));

    auto first = run_once(x, data, dir / "first.png");
    ASSERT_TRUE(first) << "the first run did not draw, capture and close in time";
    EXPECT_TRUE(WIFEXITED(*first) && WEXITSTATUS(*first) == 0) << "status " << *first;

    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load((dir / "first.png").c_str(), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 800);
    stbi_image_free(pixels);
    fs::create_directories("test-artifacts");
    fs::copy_file(dir / "first.png", "test-artifacts/app_first_frame.png",
                  fs::copy_options::overwrite_existing);

    // The close saved the library: the spare copy in the toolkit's store and library.ron.
    const std::string store = test::read_file(data / "data" / "app.ron");
    EXPECT_NE(store.find("vorna_state_v1"), std::string::npos);
    EXPECT_NE(store.find("Harder, Better"), std::string::npos);
    EXPECT_FALSE(fs::exists(data / "backups" / "damaged-library-0.ron"));
    for (const auto& e : fs::directory_iterator(data / "backups", std::filesystem::directory_options::none))
        EXPECT_FALSE(e.path().filename().string().starts_with("damaged-library-")) << e.path();

    // Without library.ron the second run reads the stored copy, and writes library.ron again.
    fs::remove(data / "library.ron");
    auto second = run_once(x, data, dir / "second.png");
    ASSERT_TRUE(second) << "the second run did not draw, capture and close in time";
    EXPECT_TRUE(WIFEXITED(*second) && WEXITSTATUS(*second) == 0);
    auto again = Saved::parse(test::read_file(data / "library.ron"));
    ASSERT_TRUE(again) << again.error();
    ASSERT_EQ(again->liked.size(), 1u);
    EXPECT_EQ(again->liked[0].title, song.title);
    EXPECT_FLOAT_EQ(again->volume, 0.5f);
}


// The uninstaller's window: it draws its three groups with their sizes, and a close by the window
// manager keeps everything (16).
TEST(AppWindow, UninstallOptionsWindowAnswersTheUninstaller) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    if (!fs::exists(program_path()))
        GTEST_SKIP() << "the program is not built beside the tests";
    X11 x;
    ASSERT_TRUE(x.ok()) << "libX11 is missing";
    test::TempDir dir;
    test::write_file(dir / "data" / "cache" / "art" / "a", std::string(3 << 20, 'a'));
    auto status = run_once(x, dir / "data", dir / "uninstall.png", {"--uninstall-options"});
    ASSERT_TRUE(status) << "the window did not draw, capture and close in time";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 16) << "status " << *status;
    EXPECT_FALSE(fs::exists(dir / "data" / "library.ron")) << "no library is loaded or written";

    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load((dir / "uninstall.png").c_str(), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 460);
    EXPECT_EQ(h, 440);
    auto at = [&](int px, int py) {
        const unsigned char* p = pixels + (static_cast<size_t>(py) * w + px) * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(5, 5), (std::array<int, 3>{18, 18, 18})) << "the opaque background";
    // The first switch is on (accent), the second off; Continue is filled with the accent.
    EXPECT_EQ(at(386, 129), (std::array<int, 3>{124, 58, 237}));
    EXPECT_NE(at(460 - 28 - 56, 440 - 24 - 6), (std::array<int, 3>{18, 18, 18}));
    stbi_image_free(pixels);
    fs::create_directories("test-artifacts");
    fs::copy_file(dir / "uninstall.png", "test-artifacts/uninstall_options.png", fs::copy_options::overwrite_existing);
}

} // namespace
} // namespace vorna
