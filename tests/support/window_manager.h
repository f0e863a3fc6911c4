#pragma once
// A real window manager (Debian's openbox) on the test display for the length of one test, and the
// client windows it manages as its pagers and task bars see them: found by process, their state and
// size, and the maximise, full-screen and minimise requests a user makes through it.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vorna::test {

class WindowManager {
public:
    using WindowId = unsigned long;
    struct State {
        bool maximized = false; // both ways
        bool fullscreen = false;
        bool minimized = false; // iconic, or hidden by the manager
        bool active = false;    // the manager's active window
        int x = 0, y = 0;       // the client area on the screen
        unsigned w = 0, h = 0;
    };

    // Starts openbox on $DISPLAY, with its stock configuration and its files under `home`, and waits
    // until it manages the screen.
    explicit WindowManager(const std::filesystem::path& home);
    // Stops it: the windows it managed go back to the bare screen, so nothing leaks into later tests.
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Why it isn't running (not installed, no Xlib, another manager owns the screen), or nothing.
    std::optional<std::string> failure() const { return failure_; }

    // The managed top-level window of a process (by _NET_WM_PID in _NET_CLIENT_LIST).
    std::optional<WindowId> window_of(pid_t pid);
    std::optional<State> state(WindowId w);
    // The screen's area that maximised windows fill (_NET_WORKAREA).
    std::optional<State> work_area();

    void maximize(WindowId w);
    void fullscreen(WindowId w);
    void minimize(WindowId w);
    // Makes the window the active one, as a task bar does when it is clicked.
    void activate(WindowId w);
    // A small window of the test's own, shown and managed (another program's, to the one tested);
    // gone with the manager.
    std::optional<WindowId> open_other();

private:
    struct Calls;
    std::unique_ptr<Calls> x_;
    pid_t pid_ = -1;
    std::optional<std::string> failure_;
};

} // namespace vorna::test
