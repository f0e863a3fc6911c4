#pragma once
// Pieces of the window shell that tests and several shell files share: the panel geometry, the
// player bar's columns, the page frame, the toast's look over time, time texts and the wrapped toast text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.h"
#include "themes/look.h"

namespace vorna {
class App;
}

namespace vorna::ui {

inline constexpr float player_bar_height = 88;
inline constexpr float sidebar_width = 240, compact_sidebar_width = 76;
inline constexpr float lyrics_panel_width = 320;
inline constexpr float top_bar_height = 60;
inline constexpr float wide_window = 1000; // the lyrics panel needs at least this width

// A part style's padding as the panels use it: clamped to −128..127 and truncated.
float part_padding(const PartLook& part, float fallback);
// The fill of the sidebar and the inset frame.
Color frame_color(const ThemeLook& look);

// Where the panels of the main window go for a window of w × h points.
struct PanelLayout {
    ImRect bottom, left, right, top, page;
    bool lyrics_shown = false;
    bool inset = false;
    ImRect card; // inset layout only
};
PanelLayout panel_layout(float w, float h, const ThemeLook& look, bool lyrics_wanted, bool on_lyrics_page);

// The current page in its frame inside the page's scroll area, at fade progress p (0..1): margins
// 28 left and right, 32 below, trunc((1 − p) × 12) + 4 above, its opacity × max(p, 0) while p < 1.
void page_transition(App& app, gui::Ui& area, float p);

// The player bar's columns for a bar of width w starting at left.
struct PlayerBarLayout {
    float left_width = 0;  // L
    float right_width = 0; // Rw
    float controls_width = 0; // C
    float controls_left = 0;
    float block_left = 0; // x0
    bool cover_shown = true;
};
PlayerBarLayout player_bar_layout(float left, float w, const ThemeLook& look);

// The toast at age t seconds: opacity, vertical offset of its bottom edge from the window's bottom
// and the delay of its next repaint.
struct ToastLook {
    float opacity = 1;
    float offset = -104;
    double repaint_after = 0;
};
ToastLook toast_look(double t, double life, bool reduced_motion);

// "{}:{:02}" of whole minutes and seconds.
std::string fmt_time(uint32_t seconds);
// Seconds of a 32-bit float share of a duration, truncated, within 0..4294967295.
uint32_t seconds_of_share(uint32_t duration, float share);

// Splits text into lines no wider than width (words kept whole unless one alone is wider).
std::vector<std::string> wrap_text(gui::Ctx& ctx, std::string_view text, const FontId& font, float width);

} // namespace vorna::ui
