#pragma once
// What every clickable widget shares: the keyboard-focus ring, the accessibility report, the
// rule for hover decorations, and the current look that widgets read their colours from.
#include <string>
#include <string_view>

#include "gui/ui.h"
#include "themes/look.h"

namespace vorna {

// The colours, part styles and radii of this frame.
inline const ThemeLook& look() {
    return current_look();
}

// Hover fills, colour changes, underlines and hover animations are drawn only while this holds.
inline bool hover_effects_on() {
    return gui::hover_effects_on();
}

// Reduced motion: animations of the widgets that honour it take no time.
bool reduced_motion();

// Draws the ring 2 to 4 px outside a control while it holds and shows the focus and the window has
// the system's focus (the region scrolled it into view as it gained the focus).
void focus_ring(gui::Ui& ui, const gui::Response& r);
// Reports a two-state control as a checkbox with its state and label, then the ring.
void labelled_focus_ring(gui::Ui& ui, const gui::Response& r, bool selected, std::string_view label);
// Reports a plain button, enabled as the region is.
void report_button(gui::Ui& ui, const gui::Response& r, std::string_view label);
// Pointing hand while hovered.
void hand_on_hover(gui::Ui& ui, const gui::Response& r);

// The text of one icon code point.
std::string icon(char32_t code_point);

// Font of a family at a size.
inline FontId font(std::string_view family, float size) {
    return FontId{std::string(family), size};
}

} // namespace vorna
