#pragma once
// The look every part of the window draws with: the colour roles of the chosen scheme, each named
// part's resolved style, the layout choices and the corner radii. One current value for the whole
// process, replaced as a whole when a theme is applied and read by the drawing code every frame.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/color.h"
#include "themes/colors.h"

namespace vorna {

enum class SidebarLayout : uint8_t { Full, Icons };
enum class HeroLayout : uint8_t { Banner, Fullbleed };
enum class PlayerLayout : uint8_t { Centered, ControlsLeft };
enum class NowPlayingArtLayout : uint8_t { Bar, SidebarLarge };

struct ThemeLayout {
    SidebarLayout sidebar = SidebarLayout::Full;
    HeroLayout hero = HeroLayout::Banner;
    PlayerLayout player = PlayerLayout::Centered;
    NowPlayingArtLayout now_playing_art = NowPlayingArtLayout::Bar;
    bool inset = false;
    bool backdrop = false;
    bool operator==(const ThemeLayout&) const = default;
};

struct LookStroke {
    float width = 1.0f;
    Color color;
    bool operator==(const LookStroke&) const = default;
};

// One part's style; an absent field leaves that part's built-in look for that aspect.
struct PartLook {
    std::optional<Color> fill;
    std::optional<LookStroke> stroke;
    std::optional<float> padding;         // 0..64
    std::optional<float> font_size;       // 8..96
    std::optional<Color> text_color;
    std::optional<uint8_t> corner_radius; // 0..120
    std::optional<bool> bold;
    std::optional<bool> uppercase;
    bool operator==(const PartLook&) const = default;
};

// The colour roles, in the order of a colour scheme.
struct LookColors {
    Color main;
    Color sidebar;
    Color card;
    Color highlight;
    Color highlight_elevated;
    Color border;
    Color text;
    Color subtext;
    Color text_faint;
    Color button;
    Color button_active;
    Color player;
    bool operator==(const LookColors&) const = default;
};

struct ThemeLook {
    PartLook sidebar;
    PartLook header;
    PartLook hero;
    PartLook player_bar;
    PartLook card;
    PartLook track_row;
    PartLook play_button;
    LookColors colors;
    ThemeLayout layout;
    uint8_t radius_sm = 6;
    uint8_t radius_md = 8;
    uint8_t radius_lg = 12;
    bool operator==(const ThemeLook&) const = default;
};

// The built-in dark scheme's colours.
LookColors builtin_dark_colors();
// The value before any theme is applied: no part styles, the default layout, radii 6, 8 and 12
// and the built-in dark colours.
ThemeLook start_look();

struct ColorScheme;
struct ThemeStyles;
struct Theme;

// The two high-contrast palettes.
LookColors high_contrast_colors(bool dark);

// A scheme key or a fixed colour against the chosen scheme: the section's own keys first, then the
// role names; none for any other name.
std::optional<Color> resolve_color_ref(const std::optional<ColorRef>& ref, const ColorScheme& scheme);
// One part's user.css style against the chosen scheme, numbers clamped.
PartLook resolve_part(std::string_view part, const ThemeStyles& styles, const ColorScheme& scheme);

// The first theme named `name` (ASCII case-blind), else the first; null for an empty list.
const Theme* find_theme(std::span<const Theme> themes, std::string_view name);
// The first scheme named `name` (ASCII case-blind), else the first.
const ColorScheme& find_scheme(const Theme& theme, std::string_view name);
// The look a theme gives with one of its schemes, or with the high-contrast palette of its darkness.
ThemeLook make_look(const Theme& theme, const ColorScheme& scheme, bool high_contrast);

// The current look (UI thread only).
const ThemeLook& current_look();
// Replaces the current look as a whole.
void set_current_look(const ThemeLook& look);

} // namespace vorna
