#pragma once
// Windows as the program sees them: options for opening one, commands, and what input says of it.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vorna::gui {

// Straight-alpha RGBA8 pixels, rows top first; an empty icon keeps the window system's.
struct WindowIcon {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

struct WindowOptions {
    std::string title = "Vorna";
    float width = 1280, height = 800;                // points
    std::optional<std::pair<float, float>> min_size; // points
    std::optional<std::pair<float, float>> position;
    bool maximized = false;
    // The desktop's name for the program (X11 WM_CLASS, Wayland app id); the main window's only,
    // as it is fixed when the window system starts. Empty keeps SDL's.
    std::string app_id;
    WindowIcon icon;
    bool always_on_top = false;
    bool decorations = true;
    bool taskbar = true; // false: not in the taskbar where the window manager allows
    bool resizable = true;
    bool transparent = false;
    bool visible = true;
};

struct ViewportCommand {
    // StartMove: the window follows the pointer until the primary button is released.
    enum class Kind : uint8_t { Visible, Minimized, Focus, Close, Title, AlwaysOnTop, Decorations, StartMove };
    Kind kind = Kind::Focus;
    bool flag = false;
    std::string text;

    static ViewportCommand visible(bool v) { return {Kind::Visible, v, {}}; }
    static ViewportCommand minimized(bool v) { return {Kind::Minimized, v, {}}; }
    static ViewportCommand focus() { return {Kind::Focus, true, {}}; }
    static ViewportCommand close() { return {Kind::Close, true, {}}; }
    static ViewportCommand title(std::string t) { return {Kind::Title, false, std::move(t)}; }
    static ViewportCommand always_on_top(bool v) { return {Kind::AlwaysOnTop, v, {}}; }
    static ViewportCommand decorations(bool v) { return {Kind::Decorations, v, {}}; }
    static ViewportCommand start_move() { return {Kind::StartMove, true, {}}; }
};

// Title-bar attributes as the program last set them on a window: the numbers of the attributes
// (20 dark mode, 34 border, 35 caption, 36 caption text) with their 4-byte values. The window
// system draws its own title bar; the record keeps what the program asked for.
inline constexpr uint32_t title_bar_dark_mode = 20, title_bar_border_color = 34, title_bar_caption_color = 35,
                          title_bar_text_color = 36;

// One display's usable area on the virtual screen, in points, as the platform reports it.
struct DisplayBounds {
    float x = 0, y = 0, width = 0, height = 0;
};

struct ViewportInfo {
    float width = 0, height = 0; // inner size, points
    float pixels_per_point = 1;
    std::optional<std::pair<float, float>> position; // outer top left on the virtual screen, when known
    bool focused = false;
    bool minimized = false;
    bool maximized = false;
    bool fullscreen = false;
    bool close_requested = false;
};

} // namespace vorna::gui
