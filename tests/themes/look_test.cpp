/*
 * Follows a theme from its text to the toolkit's style: picking a theme and scheme by name,
 * resolving the CSS of each part against the scheme's colours, building the whole look, and
 * turning that into visuals and a Dear ImGui style. The themes are parsed from strings in the
 * tests, so no theme files are read. Expected values often come from limits and fallbacks rather
 * than from the text itself.
 */
#include "themes/look.h"

#include <gtest/gtest.h>

#include "themes/theme.h"
#include "themes/visuals.h"

using namespace vorna;

namespace {

// The name in the TOML text must win over the "T" given here, since the tests look themes up by
// it.
Theme theme(std::string_view ini, std::string_view css = "", std::string_view toml = "") {
    return parse_theme("T", ini, css, toml, std::nullopt, false);
}

} // namespace

TEST(ThemeLook, ChoosingThemeAndScheme) {
    std::vector<Theme> list{theme("[A]\nmain=111111\n", "", "name = \"Default\"\n"),
                            theme("[Night]\nmain=000000\n[Day]\nmain=ffffff\n", "", "name = \"Lunar\"\n")};
    // The results are pointers into the list, compared by address, so the list must not grow
    // between the calls.
    EXPECT_EQ(find_theme(list, "DEFAULT"), &list[0]);
    EXPECT_EQ(find_theme(list, "lunar"), &list[1]);
    EXPECT_EQ(find_theme(list, "nope"), &list[0]);
    // An unknown name falls back to the first theme, but an empty list has none to fall back on,
    // so callers must handle null.
    EXPECT_EQ(find_theme({}, "Default"), nullptr);
    EXPECT_EQ(find_scheme(list[1], "DAY").name, "Day");
    // An empty name picks the first scheme in the file's order.
    EXPECT_EQ(find_scheme(list[1], "").name, "Night");
}

TEST(ThemeLook, ResolvingParts) {
    Theme t = theme("[S]\nmain = 101010\nborder = 202020\naccent = 010203\nnotification = 0a0b0c\n",
                    ".card { border: 2px; border-radius: 200; font-size: 4; padding: 100 }\n"
                    ".hero { border-color: var(--spice-accent); color: var(--spice-notification) }\n"
                    ".sidebar { border: none; background: var(--spice-unknown) }\n"
                    ".track-row { background: var(--spice-button); color: var(--spice-bg) }\n"
                    ".player-bar { border-width: 0; border-color: #fff }\n"
                    ".header { font-weight: bold; text-transform: uppercase; border-radius: 1e30; padding: 1e30 }\n");
    // A reference into t, which has to outlive it.
    const ColorScheme& s = t.schemes[0];
    PartLook card = resolve_part("card", t.styles, s);
    ASSERT_TRUE(card.stroke);
    // The rule gives only a width, so the stroke takes the scheme's border colour.
    EXPECT_EQ(*card.stroke, (LookStroke{2, Color::hex(0x202020)}));
    // Sizes outside their range are brought to its nearest end, not dropped: radius 200 becomes
    // 120, font size 4 becomes 8 and padding 100 becomes 64.
    EXPECT_EQ(card.corner_radius, 120);
    EXPECT_EQ(card.font_size, 8.0f);
    EXPECT_EQ(card.padding, 64.0f);
    PartLook hero = resolve_part("hero", t.styles, s);
    // A border colour without a width makes a stroke of width 1.
    EXPECT_EQ(hero.stroke, (LookStroke{1, Color::hex(0x010203)})); // the section's own accent key wins
    EXPECT_EQ(hero.text_color, Color::hex(0x0a0b0c));
    PartLook side = resolve_part("sidebar", t.styles, s);
    EXPECT_FALSE(side.stroke);
    // An unknown variable leaves the fill unset, so it is treated as if the rule weren't there.
    EXPECT_FALSE(side.fill);
    PartLook row = resolve_part("track-row", t.styles, s);
    // The section has no button key, so this compares with the colour the scheme filled in by
    // itself. In the next check "bg" is another name for main.
    EXPECT_EQ(row.fill, s.button);
    EXPECT_EQ(row.text_color, s.main);
    // A width of 0 means no stroke, even with a colour given.
    EXPECT_FALSE(resolve_part("player-bar", t.styles, s).stroke);
    PartLook header = resolve_part("header", t.styles, s);
    EXPECT_EQ(header.bold, true);
    EXPECT_EQ(header.uppercase, true);
    // 1e30 doesn't fit an int, so the limit has to be applied before the conversion.
    EXPECT_EQ(header.corner_radius, 120);
    EXPECT_EQ(resolve_part("play-button", t.styles, s), PartLook{});
    // Without an accent key of its own, var(--spice-accent) is the button colour; an unknown key is nothing.
    Theme plain = theme("[P]\nmain = 101010\n");
    EXPECT_EQ(resolve_color_ref(ColorRef{SchemeKey{"accent"}}, plain.schemes[0]), plain.schemes[0].button);
    EXPECT_EQ(resolve_color_ref(ColorRef{SchemeKey{"notification"}}, plain.schemes[0]), std::nullopt);
    EXPECT_EQ(resolve_color_ref(std::nullopt, plain.schemes[0]), std::nullopt);
}

TEST(ThemeLook, MakingTheLook) {
    Theme t = theme("[Dark]\nmain = 808080\n[Light]\nmain = 818080\n",
                    ":root { --radius-sm: 50; --radius-md: 2.9; --radius-lg: 1e30 }\n.card { padding: 3 }\n",
                    "[layout]\ninset = true\n");
    ThemeLook dark = make_look(t, t.schemes[0], false);
    EXPECT_EQ(dark.colors.main, Color::hex(0x808080));
    EXPECT_EQ(dark.card.padding, 3.0f);
    // Radii are cut to whole numbers and held to at most 40: 50 and 1e30 both give 40, and 2.9
    // gives 2.
    EXPECT_EQ(dark.radius_sm, 40);
    EXPECT_EQ(dark.radius_md, 2);
    EXPECT_EQ(dark.radius_lg, 40);
    EXPECT_TRUE(dark.layout.inset);
    // 128 × 3 = 384 is dark, 385 light.
    ThemeLook hc = make_look(t, t.schemes[0], true);
    // High contrast replaces the colours and drops the parts' own styling, while the radii and
    // layout stay the theme's. The scheme's main colour only decides between the dark and the
    // light set.
    EXPECT_EQ(hc.colors, high_contrast_colors(true));
    EXPECT_EQ(hc.card, PartLook{});
    EXPECT_EQ(hc.radius_sm, 40);
    EXPECT_TRUE(hc.layout.inset);
    EXPECT_EQ(make_look(t, t.schemes[1], true).colors, high_contrast_colors(false));
    // No :root radii: 6, 8, 12.
    ThemeLook d = make_look(theme(""), theme("").schemes[0], false);
    // An empty ini still yields a scheme, so schemes[0] exists, and the result must equal the look
    // used at the start.
    EXPECT_EQ(d, start_look());
}

TEST(ThemeLook, ToolkitVisuals) {
    ThemeLook look = start_look();
    gui::Visuals v = look_visuals(look);
    EXPECT_EQ(v.selection_fill, (Color{56, 26, 107, 115}));
    EXPECT_TRUE(v.dark);
    EXPECT_EQ(v.text, look.colors.text);
    EXPECT_EQ(v.panel_fill, look.colors.main);
    EXPECT_EQ(v.window_fill, look.colors.card);
    EXPECT_EQ(v.hyperlink, look.colors.button_active);
    // The three default radii are shared out by size: 12 for windows, 8 for menus and 6 for
    // widgets.
    EXPECT_EQ(v.window_radius, 12);
    EXPECT_EQ(v.menu_radius, 8);
    EXPECT_EQ(v.shadow.a, 140);
    EXPECT_EQ(v.inactive.fill, look.colors.card);
    EXPECT_EQ(v.hovered.fill, look.colors.highlight);
    EXPECT_EQ(v.active.fill, look.colors.highlight_elevated);
    EXPECT_EQ(v.inactive.radius, 6);
    look.colors = high_contrast_colors(false);
    EXPECT_FALSE(look_visuals(look).dark);
    // The shadow is much fainter on a light look: alpha 40 against 140 on the dark one.
    EXPECT_EQ(look_visuals(look).shadow.a, 40);

    // Written into a Dear ImGui style, straight (not premultiplied) colours.
    ImGuiStyle style;
    gui::write_visuals(v, style);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_WindowBg].x, 0x0b / 255.0f);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_TextSelectedBg].w, 115 / 255.0f);
    // The selection colour is stored premultiplied, so its red is divided by its alpha: 56 / 115
    // is about 0.487. Dividing by 255 would give 0.22, and blending would then darken it a second
    // time.
    EXPECT_NEAR(style.Colors[ImGuiCol_TextSelectedBg].x, 56 / 115.0f, 1e-6);
    EXPECT_EQ(style.WindowRounding, 12);
    EXPECT_EQ(style.PopupRounding, 8);
    EXPECT_EQ(style.FrameRounding, 6);
    EXPECT_EQ(style.FrameBorderSize, 0);
}
