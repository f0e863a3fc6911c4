#pragma once
// What every clickable widget shares: the keyboard-focus ring, the accessibility report, the
// rule for hover decorations, and the current look that widgets read their colours from.
#include <cstdint>
#include <optional>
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
// How a ring follows its control: around its rounded rectangle (2 to 4 px outside), just inside its
// edge (rows as wide as their list, where a ring outside would be cut by the list's clip), or as a
// circle around a round control.
enum class RingShape : uint8_t { Outside, Inset, Round };
struct RingLook {
    RingShape shape = RingShape::Outside;
    std::optional<float> radius; // the control's corner radius; from its height when unset
    std::optional<Color> color;  // the theme's accent when unset (the setup keeps its own look)
    float text_room = 0;         // more room at the sides of an outside ring around a line of text
};
// The ring around a line of text (a link, a title to rename): as far from its first and last
// letters as a button's ring is from its label's.
inline constexpr float text_ring_room = 4;
void focus_ring(gui::Ui& ui, const gui::Response& r, const RingLook& ring);
// Reports a two-state control as a checkbox with its state and label, then the ring.
void labelled_focus_ring(gui::Ui& ui, const gui::Response& r, bool selected, std::string_view label);
// Reports a plain button, enabled as the region is.
void report_button(gui::Ui& ui, const gui::Response& r, std::string_view label);
// The same for a button that may be disabled on its own (drawn dimmed, no Tab stop).
void report_button(gui::Ui& ui, const gui::Response& r, std::string_view label, bool enabled);
// Pointing hand while hovered.
void hand_on_hover(gui::Ui& ui, const gui::Response& r);

// The text of one icon code point.
std::string icon(char32_t code_point);

// Font of a family at a size.
inline FontId font(std::string_view family, float size) {
    return FontId{std::string(family), size};
}

} // namespace vorna
