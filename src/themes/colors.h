#pragma once
// Colour values as theme files write them: "#rrggbb" and its short and alpha forms, rgb() and
// rgba(), three colour names, and references to a colour-scheme key through var(--spice-KEY).
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/color.h"

namespace vorna {

// A fixed colour, or the lower-case name of a colour-scheme key looked up when the theme is applied.
struct SchemeKey {
    std::string name;
    bool operator==(const SchemeKey&) const = default;
};
using ColorRef = std::variant<Color, SchemeKey>;

// Straight bytes to premultiplied: each of r, g and b times a / 255, rounded; alpha 0 gives all zero.
Color premultiplied(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

// One colour value; none when the text is no colour.
std::optional<Color> parse_color(std::string_view text);

// A var(...) reference or a colour; none when it is neither.
std::optional<ColorRef> parse_color_ref(std::string_view text);

// A toward b by t for red, green and blue in single precision, rounded half away from zero; opaque.
Color blend_toward(Color a, Color b, float t);

// The WCAG 2 contrast ratio of two colours (alpha ignored).
double contrast_ratio(Color a, Color b);

} // namespace vorna
