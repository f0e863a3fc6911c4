#pragma once
// Menus and scrolling on Dear ImGui's popups and child windows: a context menu at the pointer, a
// popup below the button that opened it, submenus beside their row (a click inside closes the
// whole chain at the end of the frame), and a vertical scroll area whose offset is kept per id,
// with an animated scroll to a rectangle.
#include <functional>
#include <optional>
#include <string_view>

#include "gui/ui.h"

namespace vorna::gui {

// Opens on a secondary click or a long touch of target; draws body while open. True while open.
bool context_menu(Ui& ui, const Response& target, Id id, const std::function<void(Ui&)>& body);
// Opens or closes on a click of the opener; placed below it.
bool popup_below(Ui& ui, const Response& opener, Id id, const std::function<void(Ui&)>& body);
// Opens beside row while the row is hovered or clicked (once Escape has closed it, hovered only after
// the pointer has left the row); true while open.
bool submenu(Ui& ui, const Response& row, Id id, const std::function<void(Ui&)>& body);
// Whether a hovered entry of the menu being drawn takes the pointer: not while the pointer crosses
// it on its way to the submenu another entry has open (until it rests there or turns away).
bool menu_entry_hovered(Ui& ui, const Response& entry);
// Whether the popup id is open at this region's popup level.
bool popup_open(Ui& ui, Id id);
// Asks the menu this region draws to close at the end of the frame (with its parent menus).
void close_menu(Ui& ui);
// Closes the submenus open below this menu.
void close_submenus(Ui& ui);
// The margin inside a popup's frame, on every side.
inline constexpr float popup_padding = 6;
// Colours of the popups' frame (premultiplied); the theme sets them.
void set_popup_look(Color fill, Color border, float radius);

// Where a scroll area's bar (8 wide, at its right edge) goes while it shows: over the content, or
// beside it, the content narrowed by scroll_bar_room (lists, whose rows light up to their right end).
enum class ScrollBar { Over, Beside };
inline constexpr float scroll_bar_room = 8 + 2;
// A vertical scroll area of size (0 height: what is left) that keeps its offset under id.
void scroll_area(Ui& ui, Id id, ImVec2 size, const std::function<void(Ui&)>& body,
                 ScrollBar bar = ScrollBar::Over);
// Scrolls the enclosing scroll area so that r is visible (smallest scroll) or centred, animated
// over seconds (a jump with motion off or 0).
void scroll_to_rect(Ui& ui, const ImRect& r, bool centre, float seconds = 0.3f);
// The scroll offset of the area id (tests).
std::optional<float> scroll_offset(Ctx& ctx, Id id);

} // namespace vorna::gui
