#pragma once
// VORNA_DEBUG_ACCESS_LOG=<file>: after each frame of the main window the file is rewritten (a
// temporary file, then a rename) with one line per control of that frame's accessibility log:
// role, label, state, x, y, width and height in window pixels, separated by tabs. Scripts and
// screenshots tests find controls by label through it.
#include <string>

#include "gui/ctx.h"

namespace vorna::gui {

// The lines for one frame's log.
std::string access_log_text(const Ctx& ctx);
// Writes the file when the switch names one.
void write_access_log_if_asked(const Ctx& ctx);

} // namespace vorna::gui
