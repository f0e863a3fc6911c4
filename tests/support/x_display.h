#pragma once
// The test display through Xlib and XTest, loaded at run time (the test binary links neither): the
// windows of a process, pointer and key input as a user's, a window manager's close, and a window's
// pixels as the X server holds them.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorna::test {

class XDisplay {
public:
    using WindowId = unsigned long;
    using KeySymbol = unsigned long;
    struct Win {
        WindowId id = 0;
        int x = 0, y = 0; // on the screen
        unsigned w = 0, h = 0;
    };
    struct Pixels {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
    };

    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // Whether the libraries were there (the display may still not open).
    bool loaded() const;
    // Whether the libraries were there and the display opened.
    bool ok() const;

    // The top-level windows of a process (by _NET_WM_PID), with their places on the screen.
    std::vector<Win> windows_of(pid_t pid);
    std::optional<Win> window_of(pid_t pid);

    void move_to(int x, int y);
    // Button 1 is the primary, 3 the secondary.
    void press(bool down, unsigned button = 1);
    // A press and release at a point of the screen, with the pauses a hand makes.
    void click(int x, int y);
    // The key with a modifier held.
    void tap(KeySymbol modifier, KeySymbol key);
    // The key alone.
    void tap(KeySymbol key);
    // A key pressed or let go, as a modifier held over clicks.
    void hold(KeySymbol key, bool down);
    // Each character as its key.
    void type(const std::string& text);
    void focus(WindowId w);
    // Asks the window to close, as a window manager does when the user closes it.
    bool close_window(WindowId w);
    std::optional<Pixels> pixels(const Win& w);
    // The window's pixels written as a PNG.
    bool grab(const Win& w, const std::filesystem::path& png);

private:
    struct Calls;
    std::unique_ptr<Calls> x_;
};

// Writes the pixels as a PNG, making its folder.
bool write_png(const XDisplay::Pixels& px, const std::filesystem::path& png);

} // namespace vorna::test
