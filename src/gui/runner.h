#pragma once
// The native runner: SDL windows (the main window and further viewports such as the mini player),
// input routed by window, our painter on Vulkan, and an event wait whenever nothing changes.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "base/result.h"
#include "gui/runtime.h"
#include "painter/painter.h"

namespace vorna::gui {

struct RunOptions {
    WindowOptions window;
    // app.ron; none keeps the store in memory.
    std::optional<std::filesystem::path> storage;
    painter::PainterConfig painter;
    painter::RendererSettings renderer;
    // Font bakes after the first on their thread while frames go on (the program's window); off,
    // a frame that needs a bake waits for it (windows whose captures must not depend on timing).
    bool fonts_in_background = false;
};

// Runs until the main window closes. The error is the painter's set-up error as debug text, or
// the window system's.
Result<void> run(const RunOptions& options, const AppFactory& factory);

// True when SDL found no display to draw on: it fell back to a driver without screens ("offscreen",
// "dummy") that nobody asked for with SDL_VIDEODRIVER, or it could not start video with neither
// DISPLAY nor WAYLAND_DISPLAY set.
bool no_display_found(const char* driver, bool video_started, const char* asked_driver, bool display_set);
// The message then: "No display found: Vorna needs a desktop session (X11 or Wayland)".
std::string no_display_text();

// Names the program to the desktop (X11 WM_CLASS, Wayland app id). Takes effect for windows of a
// window system started afterwards, so it runs before SDL's video starts.
void set_app_id(const std::string& app_id);

// The SDL window of a context's viewport (tests and the window's own code); null without one.
struct SDL_Window* sdl_window(Ctx& ctx);

// The title-bar attributes recorded on a context's window, by attribute number.
std::map<uint32_t, uint32_t> title_bar_attributes(Ctx& ctx);

// The render state the runner made with the main window (none before, and in the headless runner).
const std::optional<painter::RenderState>& render_state(Ctx& ctx);

} // namespace vorna::gui
