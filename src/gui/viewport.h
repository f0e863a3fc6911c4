#pragma once
// Windows as the program sees them: options for opening one, commands, and what input says of it.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace vorna::gui {

struct WindowOptions {
    std::string title = "Vorna";
    float width = 1280, height = 800; // points
    std::optional<std::pair<float, float>> position;
    bool always_on_top = false;
    bool decorations = true;
    bool taskbar = true; // false: not in the taskbar where the window manager allows
    bool resizable = true;
    bool transparent = false;
    bool visible = true;
};

struct ViewportCommand {
    enum class Kind : uint8_t { Visible, Minimized, Focus, Close, Title, AlwaysOnTop, Decorations };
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
