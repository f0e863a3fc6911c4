/*
 * Builds the set of colours, part styles, layout and radii that the window draws with, and holds
 * the current one. find_theme and find_scheme pick the inputs by name, and make_look combines
 * them, calling resolve_part for each named part, which in turn resolves colour references against
 * the scheme. set_current_look then stores the result for current_look to hand out. Until that
 * first call, the stored value is the built-in dark look.
 */
#include "themes/look.h"

namespace vorna {

LookColors builtin_dark_colors() {
    LookColors c;
    c.main = Color::hex(0x0b0b0e);
    c.sidebar = Color::hex(0x0f0f13);
    c.card = Color::hex(0x16161b);
    c.highlight = Color::hex(0x1d1d24);
    c.highlight_elevated = Color::hex(0x24242d);
    c.border = Color::hex(0x2c2c36);
    c.text = Color::hex(0xededf1);
    c.subtext = Color::hex(0x9696a4);
    c.text_faint = Color::hex(0x80808e);
    c.button = Color::hex(0x7c3aed);
    c.button_active = Color::hex(0xa78bfa);
    c.player = Color::hex(0x0f0f13);
    return c;
}

ThemeLook start_look() {
    ThemeLook look;
    look.colors = builtin_dark_colors();
    return look;
}

namespace {
// Built on first use, so it does not depend on the order in which global objects are initialised.
ThemeLook& current() {
    static ThemeLook look = start_look();
    return look;
}
} // namespace

const ThemeLook& current_look() {
    return current();
}

// Assigns into the one stored object, so a reference obtained earlier from current_look shows the
// new values from now on.
void set_current_look(const ThemeLook& look) {
    current() = look;
}

} // namespace vorna

#include <algorithm>
#include <cmath>

#include "themes/theme.h"

namespace vorna {

LookColors high_contrast_colors(bool dark) {
    // These values are matched to the LookColors fields by position. All of them have the same
    // type, so a reordered field would still compile and put colours in the wrong roles.
    if (dark)
        return LookColors{Color::hex(0x000000), Color::hex(0x000000), Color::hex(0x0a0a0a), Color::hex(0x262626),
                          Color::hex(0x383838), Color::hex(0xa0a0a0), Color::hex(0xffffff), Color::hex(0xdcdcdc),
                          Color::hex(0xc8c8c8), Color::hex(0x6e28e6), Color::hex(0xffd60a), Color::hex(0x000000)};
    return LookColors{Color::hex(0xffffff), Color::hex(0xffffff), Color::hex(0xffffff), Color::hex(0xe1e1e1),
                      Color::hex(0xcdcdcd), Color::hex(0x3c3c3c), Color::hex(0x000000), Color::hex(0x1e1e1e),
                      Color::hex(0x323232), Color::hex(0x5a14c8), Color::hex(0x4b00aa), Color::hex(0xffffff)};
}

namespace {

// Several roles answer to two names, such as "card" and "surface". The comparison is exact, which
// works because parse_color_ref lower-cases the keys it stores.
std::optional<Color> role_color(std::string_view key, const ColorScheme& s) {
    if (key == "bg" || key == "main")
        return s.main;
    if (key == "sidebar")
        return s.sidebar;
    if (key == "card" || key == "surface")
        return s.card;
    if (key == "highlight" || key == "surface-hover")
        return s.highlight;
    if (key == "highlight-elevated" || key == "surface-active")
        return s.highlight_elevated;
    if (key == "border" || key == "misc")
        return s.border;
    if (key == "text")
        return s.text;
    if (key == "subtext" || key == "text-muted")
        return s.subtext;
    if (key == "text-faint")
        return s.text_faint;
    if (key == "button" || key == "accent")
        return s.button;
    if (key == "button-active" || key == "accent-text")
        return s.button_active;
    if (key == "player")
        return s.player;
    return std::nullopt;
}

bool equal_ascii_case(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Clamped into lo..hi; NaN (which no reader gives) reads as lo.
float clamped(float v, float lo, float hi) {
    return std::isnan(v) ? lo : std::clamp(v, lo, hi);
}

uint8_t radius_byte(const std::optional<float>& v, float fallback) {
    // The clamp comes before the cast, as converting a float outside the byte range is undefined.
    // Fractions are cut: 7.9 gives 7.
    return static_cast<uint8_t>(clamped(v.value_or(fallback), 0, 40));
}

} // namespace

std::optional<Color> resolve_color_ref(const std::optional<ColorRef>& ref, const ColorScheme& scheme) {
    if (!ref)
        return std::nullopt;
    if (const Color* c = std::get_if<Color>(&*ref))
        return *c;
    const std::string& key = std::get<SchemeKey>(*ref).name;
    // A scheme's own key wins over a role of the same name, so a scheme that defines "surface"
    // itself does not get its card colour for it.
    if (auto it = scheme.keys.find(key); it != scheme.keys.end())
        return it->second;
    return role_color(key, scheme);
}

PartLook resolve_part(std::string_view part, const ThemeStyles& styles, const ColorScheme& scheme) {
    PartLook look;
    const auto it = styles.parts.find(part);
    // A part the theme does not style keeps every field absent, which leaves its built-in look.
    if (it == styles.parts.end())
        return look;
    const PartStyle& p = it->second;
    look.fill = resolve_color_ref(p.background, scheme);
    look.text_color = resolve_color_ref(p.color, scheme);
    const auto border = resolve_color_ref(p.border_color, scheme);
    // A width decides first: 0 means no stroke even when a colour is given, and 2 without a usable
    // colour takes the scheme's border colour. A colour alone gives a stroke 1 wide, and with
    // neither the field stays absent.
    if (p.border_width) {
        if (*p.border_width > 0)
            look.stroke = LookStroke{*p.border_width, border.value_or(scheme.border)};
    } else if (border) {
        look.stroke = LookStroke{1.0f, *border};
    }
    if (p.border_radius)
        look.corner_radius = static_cast<uint8_t>(clamped(*p.border_radius, 0, 120));
    if (p.padding)
        look.padding = clamped(*p.padding, 0, 64);
    if (p.font_size)
        look.font_size = clamped(*p.font_size, 8, 96);
    look.bold = p.bold;
    look.uppercase = p.uppercase;
    return look;
}

// The pointer leads into the caller's list and is valid only as long as that list is left
// unchanged. An unknown name still gives a theme, so null means an empty list and not a failed
// search.
const Theme* find_theme(std::span<const Theme> themes, std::string_view name) {
    if (themes.empty())
        return nullptr;
    for (const Theme& t : themes)
        if (equal_ascii_case(t.name, name))
            return &t;
    return &themes.front();
}

// The theme must have at least one scheme, because the fallback takes the first without checking.
// The reference points into the theme, which has to outlive it.
const ColorScheme& find_scheme(const Theme& theme, std::string_view name) {
    for (const ColorScheme& s : theme.schemes)
        if (equal_ascii_case(s.name, name))
            return s;
    return theme.schemes.front();
}

ThemeLook make_look(const Theme& theme, const ColorScheme& scheme, bool high_contrast) {
    ThemeLook look;
    // With high contrast the part styles stay empty, so no theme colour can override the palette;
    // the scheme only decides between dark and light. Layout and radii still come from the theme.
    if (high_contrast) {
        look.colors = high_contrast_colors(scheme.main.dark());
    } else {
        look.colors = scheme_colors(scheme);
        // The order has to match part_names, since the loop pairs the two by index. A name added
        // there needs its pointer here, or the loop reads past the end of this array.
        PartLook* parts[] = {&look.sidebar, &look.header,    &look.hero,       &look.player_bar,
                             &look.card,    &look.track_row, &look.play_button};
        for (size_t i = 0; i < std::size(part_names); ++i)
            *parts[i] = resolve_part(part_names[i], theme.styles, scheme);
    }
    look.layout = theme.layout;
    look.radius_sm = radius_byte(theme.styles.radius_sm, 6);
    look.radius_md = radius_byte(theme.styles.radius_md, 8);
    look.radius_lg = radius_byte(theme.styles.radius_lg, 12);
    return look;
}

} // namespace vorna
