#pragma once
// VORNA_DEBUG_ACCESS_LOG=<file>: after each frame of the main window the file is rewritten (a
// temporary file, then a rename) with one line per control of that frame's accessibility log:
// role, label, state, x, y, width and height in window pixels, separated by tabs. Scripts and
// screenshots tests find controls by label through it. A control that an overlay covers (no click
// would reach it) has "covered" in its state; the control the keys go to has "keys" (a text field
// being edited, "focused").
#include <string>

#include "gui/ctx.h"

namespace vorna::gui {

// Marks the controls whose centre lies under another window that takes the pointer (an overlay,
// a dialog's backdrop): a click there would not reach them. Run after the frame's windows ended.
void mark_covered(std::vector<WidgetInfo>& log);
// The lines for one frame's log.
std::string access_log_text(const Ctx& ctx);
// Writes the file when the switch names one.
void write_access_log_if_asked(const Ctx& ctx);

} // namespace vorna::gui
