#pragma once
// The settings page's rows and the controls on their right: the row layout (a label column with the
// title and description, the control area laid out from the right edge), the switches, the pickers,
// the choice buttons, the action buttons and the account rows. Controls edit the settings in place;
// the page compares them with its copy at the end of the frame and applies what changed.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.h"
#include "library/settings.h"

namespace vorna {
class App;
struct ColorScheme;
struct Theme;
} // namespace vorna

namespace vorna::pages {

inline constexpr float settings_control_reserve = 260;
inline constexpr float settings_min_label_width = 240;
inline constexpr float settings_row_gap = 12;

// max(available − 260, 240).
float settings_label_width(float available);

// Text lines wrapped at a width, one label each (the page's plain texts).
void wrapped_label(gui::Ui& ui, std::string_view text, const FontId& font, Color color);
// The height wrapped_label takes for the text at that width, measured afresh and not kept.
float wrapped_label_height(gui::Ctx& ctx, std::string_view text, const FontId& font, float width);

// One row: the label column (title at 14 pt "medium" in `text`, the description below at 12.5 pt in
// `subtext`, both wrapping at the column width) and the control area, right to left and centred on
// the row; then 12 px of space. Returns the row's rectangle.
ImRect settings_row(gui::Ui& ui, std::string_view title, std::string_view description,
                    const std::function<void(gui::Ui&)>& control);
void settings_row_label(gui::Ui& ui, float width, std::string_view title, std::string_view description);

// Switches and choices.
gui::Response setting_toggle(gui::Ui& ui, bool& value, std::string_view title);
void crossfade_toggle(gui::Ui& ui, float& secs);
void crossfade_length_ui(gui::Ui& ui, float& secs);
void language_picker(gui::Ui& ui, Language& language);
// The index of the scheme named `scheme` (ASCII case-blind), else 0.
size_t scheme_index(const Theme& theme, std::string_view scheme);
void scheme_picker(gui::Ui& ui, const Theme& theme, std::string& scheme);
gui::Response quality_combo(gui::Ui& ui, std::string_view id, Quality& quality);
// "{} MB" below 1000, else "{} GB" of whole thousands.
std::string size_choice_text(uint64_t mb);
void art_cache_choices(gui::Ui& ui, uint64_t& mb);
void replay_cache_choices(gui::Ui& ui, uint64_t& mb);
void perf_mode_choices(gui::Ui& ui, Mode& mode);
void discord_status_line(gui::Ui& ui, std::string_view text, Color color);

// Action buttons; each returns whether it was clicked.
bool settings_button(gui::Ui& ui, std::string_view label);
void offline_location_buttons(gui::Ui& ui, App& app);
void update_controls(gui::Ui& ui, App& app, bool can_install);

// The account rows (only while the accounts server's address is not empty).
void account_rows(gui::Ui& ui, App& app);

} // namespace vorna::pages
