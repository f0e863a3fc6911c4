#pragma once
// The top bar's right-hand group: the profile avatar, Settings, Gaming Mode and the light/dark
// switch, with the rules their looks and hover texts follow.
#include <cstdint>
#include <string>

#include "gui/ui.h"
#include "themes/theme.h"

namespace vorna::ui {

// The Gaming Mode button's hover text for a mode, its pause flags and whether the UI is drawn in
// software: one line in Normal mode, or while nothing is paused; else the mode's name, a heading
// and one bullet line per paused extra.
std::string gaming_tooltip(uint8_t mode, uint8_t flags, bool software);

// The scheme the light/dark switch goes to from `current`: the first of the theme's schemes whose
// darkness differs; none when every scheme is as dark as it.
const ColorScheme* other_brightness(const Theme& theme, const ColorScheme& current);
// Whether the theme offers both a light and a dark scheme.
bool has_light_and_dark(const Theme& theme);

} // namespace vorna::ui
