#pragma once
// The pointer's shape over a control, for the frame being drawn.

namespace vorna::gui {

// The text cursor (I-beam): the control under the pointer is text that can be edited.
void set_text_cursor();

} // namespace vorna::gui
