#pragma once
// VORNA_DEBUG_CAPTURE: captures of the main window for tests and for looking at what the program drew.
#include <string>

#include "gui/ctx.h"

namespace vorna {
class App;

// The capture's step at the end of each frame.
void debug_capture_frame(App& app, gui::Ctx& ctx);

// What the window shows, for naming captures: the page, the setup step and the topmost dialog.
std::string debug_capture_moment(const App& app);

// Whether the window has what it waits for: the intro is over, the page's data is not loading, no
// picture is on its way and no font bake is pending.
bool debug_capture_settled(const App& app, gui::Ctx& ctx);

} // namespace vorna
