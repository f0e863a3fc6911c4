#pragma once
// Lines as they go to the toolkit, which draws glyphs one after another from left to right: Arabic
// letters become their joined presentation forms, right-to-left runs (Arabic, Hebrew) are put in
// visual order by the bidirectional algorithm, and characters beyond the first plane become the
// stand-ins the font atlas knows them by. Scripts that need full shaping (Devanagari, Thai) stay
// plain glyphs.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::gui {

// Whether a line needs any of that; false for Latin, Greek, Cyrillic and CJK of the first plane.
bool needs_shaping(std::string_view line);

// The visual form of one line (no line breaks inside); computed each call.
std::string shape_line(std::string_view line);

// What one character of a line may be drawn as in a piece of the line: in its place in the whole
// line, and otherwise (0 for nothing). Inside a piece it is drawn as there, but for a bracket the
// reordering may mirror and a direction mark it drops only where there is something to reorder;
// at a piece's first or last letter, where the join across the cut is lost, in another of its
// forms. Reordering itself is left out: it moves characters, not their advances.
struct CharForms {
    char32_t whole = 0;             // in the whole line (0: a ligature's second letter, a direction mark)
    char32_t inside = 0;            // the other way inside a piece (or whole again)
    std::array<char32_t, 6> ends{}; // the other ways at a piece's end (0 past the last)
    bool transparent = false;       // joining looks past it (a mark)
};
// One for each code point of the line, in logical order.
std::vector<CharForms> char_forms(std::string_view line);

// The visual form, remembered per line so that frames do not redo the work. False (and out untouched)
// when the line goes to the toolkit as it is.
bool display_line(std::string_view line, std::string& out);

} // namespace vorna::gui
