#pragma once
// user.css of a theme: a small part of CSS that styles seven named parts of the window and the three
// corner sizes. Nothing here fails; what can't be used is skipped, mostly with a line in the theme's
// problems.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "themes/colors.h"

namespace vorna {

struct PartStyle {
    std::optional<ColorRef> background;
    std::optional<ColorRef> border_color;
    std::optional<ColorRef> color;
    std::optional<float> border_width;
    std::optional<float> border_radius;
    std::optional<float> padding;
    std::optional<float> font_size;
    std::optional<bool> bold;
    std::optional<bool> uppercase;
    bool operator==(const PartStyle&) const = default;
};

struct ThemeStyles {
    std::optional<float> radius_sm;
    std::optional<float> radius_md;
    std::optional<float> radius_lg;
    // By part name without the dot: "sidebar", "header", "hero", "player-bar", "card", "track-row",
    // "play-button".
    std::map<std::string, PartStyle, std::less<>> parts;
    bool operator==(const ThemeStyles&) const = default;
};

// The seven part names, in the order of the look's parts.
inline constexpr std::string_view part_names[] = {"sidebar", "header", "hero", "player-bar",
                                                  "card", "track-row", "play-button"};

ThemeStyles parse_user_css(std::string_view text, std::vector<std::string>& problems);

// A rule body's declarations as (lower-case property, value), in order.
std::vector<std::pair<std::string, std::string>> parse_declarations(std::string_view body);

// A length ("12", "12px", "12pt"): finite and not negative, else none.
std::optional<float> parse_length(std::string_view text);

} // namespace vorna
