#pragma once
// The building blocks of the first-run setup's steps, in the setup's own fixed look (light text on
// a dark translucent card, violet for the main action), whatever the theme: title, subtitle,
// labelled field, button, navigation row and toggle row. Every text passes through tr.
#include <optional>
#include <string>
#include <string_view>

#include "gui/layers.h"
#include "gui/ui.h"

namespace vorna::ui {

inline constexpr Color setup_light{244, 241, 252, 255};
inline constexpr Color setup_muted{178, 170, 200, 255};
inline constexpr Color setup_violet{124, 58, 237, 255};
inline constexpr Color setup_lilac{196, 181, 253, 255};
inline constexpr Color setup_off{40, 40, 40, 40};

void setup_title(gui::Ui& ui, std::string_view text);
void setup_subtitle(gui::Ui& ui, std::string_view text);
// A labelled single-line field editing value (dots for its characters when masked); id is the
// toolkit id text ("setup_user").
gui::TextFieldResult setup_field(gui::Ui& ui, std::string_view label, std::string& value, bool masked,
                                 std::string_view id);
gui::Response setup_button(gui::Ui& ui, std::string_view text, bool main, bool enabled);
// The keyboard's ring around a control of the setup (corners of `radius`), light on the dark card
// whatever the theme.
void setup_focus_ring(gui::Ui& ui, const gui::Response& r, float radius, float text_room = 0);
struct NavClicks {
    bool main = false;
    bool second = false;
};
NavClicks setup_nav_row(gui::Ui& ui, std::string_view main, bool main_enabled, std::optional<std::string_view> second);
// A settings row with a switch bound to value; true when the switch changed it in this frame.
bool setup_toggle_row(gui::Ui& ui, bool& value, std::string_view title, std::string_view description, float indent);

} // namespace vorna::ui
