#pragma once
// Password fields: the next text_field drawn shows a dot for each character.

namespace vorna::gui {

// Applies to the next text_field call only.
void mask_next_text_field();

} // namespace vorna::gui
