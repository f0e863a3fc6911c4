#pragma once
// Lines as they go to the toolkit, which draws glyphs one after another from left to right: Arabic
// letters become their joined presentation forms, right-to-left runs (Arabic, Hebrew) are put in
// visual order by the bidirectional algorithm, and characters beyond the first plane become the
// stand-ins the font atlas knows them by. Scripts that need full shaping (Devanagari, Thai) stay
// plain glyphs.
#include <string>
#include <string_view>

namespace vorna::gui {

// Whether a line needs any of that; false for Latin, Greek, Cyrillic and CJK of the first plane.
bool needs_shaping(std::string_view line);

// The visual form of one line (no line breaks inside); computed each call.
std::string shape_line(std::string_view line);

// The same, remembered per line so that frames do not redo the work. False (and out untouched)
// when the line goes to the toolkit as it is.
bool display_line(std::string_view line, std::string& out);

} // namespace vorna::gui
