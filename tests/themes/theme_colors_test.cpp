/*
 * Runs the theme's colour, colour reference and length parsers over tables of text, and checks
 * premultiplying, blending and contrast against worked numbers. In the tables an empty optional
 * means the text must be refused. Colours are held premultiplied, so an expected channel is often
 * smaller than the one written in the text. The last test repeats the parsers on non-ASCII letters
 * and on very long input.
 */
#include "themes/colors.h"
#include "themes/user_css.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/repeated.h"

using namespace vorna;
using vorna::test::repeated;

namespace {

// No colour and a transparent one are different results: "red" is refused, while "transparent"
// gives four zeros.
struct ColorCase {
    const char* text;
    std::optional<Color> want;
};

// Takes ints so that the tables need no casts. The channels go in as they are, so a translucent
// colour must be given already premultiplied.
Color C(int r, int g, int b, int a = 255) {
    return Color{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
}

} // namespace

TEST(ThemeColors, ParseColorTable) {
    // Alpha is cut to a whole number and the channels are then rounded: 50% is 127.5, so 127, and
    // a channel of 10 becomes 10 × 127 / 255 = 4.98, so 5. Channels are clamped first: 300 gives
    // 255, -5 gives 0 and 12.9 gives 12. "bad" is valid short hex, each digit doubled: bb, aa, dd.
    // The byte-order mark's literal is split because a hex escape would otherwise swallow the
    // "fff" after it.
    const ColorCase cases[] = {
        {"#80808080", C(64, 64, 64, 128)},
        {"rgba(255, 0, 0, 50%)", C(127, 0, 0, 127)},
        {"rgb(10 20 30 / 0.5)", C(5, 10, 15, 127)},
        {"rgb(300, -5, 12.9)", C(255, 0, 12)},
        {"rgb(255, 0)", std::nullopt},
        {"#12345", std::nullopt},
        {"bad", C(187, 170, 221)},
        {"White;", C(255, 255, 255)},
        {"  black ;; ", C(0, 0, 0)},
        {"transparent", C(0, 0, 0, 0)},
        {"red", std::nullopt},
        {"##fff", C(255, 255, 255)},
        {"fff", C(255, 255, 255)},
        {"#fff8", premultiplied(255, 255, 255, 0x88)},
        {"#1db954", C(0x1d, 0xb9, 0x54)},
        {"RGB(1,2,3)", C(1, 2, 3)},
        {"rgba(1,2,3)", C(1, 2, 3)},
        {"rgb(1,,2,,,3)", C(1, 2, 3)},
        {"rgb(1,2,3", std::nullopt},
        {"rgb(1,2,x)", std::nullopt},
        {"rgb(1,2,50%)", std::nullopt},    // no percentages for the channels
        {"rgba(1,2,3,1e999)", C(1, 2, 3)}, // alpha clamped to 1
        {"rgba(10,20,30,-1)", C(0, 0, 0, 0)},
        {"rgba(10,20,30,200%)", C(10, 20, 30)},
        {"rgb(nan, 1, 2)", std::nullopt},
        {"rgb(inf, 1, 2)", std::nullopt},
        {"rgb(1\t2\t3)", std::nullopt}, // tabs don't split
        {"", std::nullopt},
        {"#", std::nullopt},
        {"\xEF\xBB\xBF"
         "fff",
         std::nullopt}, // a byte-order mark is no digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_color(c.text), c.want);
    }
}

TEST(ThemeColors, PremultipliesByRounding) {
    EXPECT_EQ(premultiplied(255, 0, 0, 127), C(127, 0, 0, 127));
    EXPECT_EQ(premultiplied(128, 128, 128, 128), C(64, 64, 64, 128));
    EXPECT_EQ(premultiplied(9, 9, 9, 0), C(0, 0, 0, 0));
    // Both steps divide 255 exactly, so the loops reach 0 and 255 on each side.
    for (int x = 0; x < 256; x += 5)
        for (int a = 0; a < 256; a += 3)
            EXPECT_EQ(premultiplied(uint8_t(x), 0, 0, uint8_t(a)).r,
                      a == 0 ? 0 : int(std::lround(x * a / 255.0)));
}

TEST(ThemeColors, ColorReferences) {
    struct Case {
        const char* text;
        std::optional<ColorRef> want;
    };
    // All leading dashes go, then one lower-case "spice-", and only then is the key lower-cased.
    // So "--SPICE-MAIN" keeps its prefix as "spice-main", and "----spice-spice-x" loses just the
    // first. The fallback after a comma is ignored, and "var()" gives an empty key rather than a
    // refusal.
    const Case cases[] = {
        {"var(--spice-main, #000)", SchemeKey{"main"}},
        {"var( --spice-main )", SchemeKey{"main"}},
        {"var(--main)", SchemeKey{"main"}},
        {"var(--SPICE-MAIN)", SchemeKey{"spice-main"}},
        {"var(----spice-spice-x)", SchemeKey{"spice-x"}},
        {"var()", SchemeKey{""}},
        {"VAR(--spice-main)", std::nullopt},
        {"var(--spice-main", std::nullopt},
        {"#fff", ColorRef{C(255, 255, 255)}},
        {"nope", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_color_ref(c.text), c.want);
    }
}

TEST(ThemeColors, BlendAndContrast) {
    // 255 moves 0.05 of the way to 20, giving 243.25 and so 243. Blue moves towards 26, giving
    // 243.55 and so 244.
    EXPECT_EQ(blend_toward(C(255, 255, 255), C(20, 20, 26), 0.05f), C(243, 243, 244));
    // The first colour's alpha of 10 isn't carried over: the result is opaque.
    EXPECT_EQ(blend_toward(C(0, 0, 0, 10), C(10, 10, 10), 0.05f), C(1, 1, 1)); // 0.5 rounds away from zero
    // Contrast is (lighter + 0.05) / (darker + 0.05), so white on black is 1.05 / 0.05 = 21.
    // Swapping the two must not change it.
    EXPECT_NEAR(contrast_ratio(C(0, 0, 0), C(255, 255, 255)), 21.0, 1e-9);
    EXPECT_NEAR(contrast_ratio(C(255, 255, 255), C(0, 0, 0)), 21.0, 1e-9);
    EXPECT_NEAR(contrast_ratio(C(9, 9, 9), C(9, 9, 9)), 1.0, 1e-12);
}

TEST(ThemeColors, Lengths) {
    struct Case {
        const char* text;
        std::optional<float> want;
    };
    // Negative lengths are refused, but "-0" passes because it isn't below zero. "1e999" overflows
    // to infinity and is refused like "inf", while 1e30 still fits a float. Units are optional,
    // can repeat, and may stand apart from the number.
    const Case cases[] = {
        {"12", 12.0f},          {"12px", 12.0f},       {" 12PT ", 12.0f},     {"12pxpx", 12.0f},
        {"12ptpx", 12.0f},      {"0", 0.0f},           {"-0", -0.0f},         {"1.5e1px", 15.0f},
        {"-1px", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e999", std::nullopt},
        {"1e30", 1e30f},        {"12 px", 12.0f},      {"px", std::nullopt},  {"big", std::nullopt},
        {"0x10", std::nullopt}, {".5", 0.5f},          {"5.", 5.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_length(c.text), c.want);
    }
}

// Letter case counts only for ASCII letters, and long values read as their short forms do.
TEST(ThemeColors, LetterCaseAndLongValues) {
    // Holds a std::string, not a pointer as in the earlier tables, because the long rows are built
    // at run time.
    struct Case {
        std::string text;
        std::optional<Color> want;
    };
    // The Kelvin sign becomes a plain "k" when lower-cased, so it can end "black"; put before
    // "black" it is just an extra letter. Alpha is the fourth piece and reading stops there, so
    // bytes after it may be anything, even invalid UTF-8, while the same bytes in a channel refuse
    // the colour.
    const Case colors[] = {
        {"BLACK", C(0, 0, 0)},
        {"Transparent;", C(0, 0, 0, 0)},
        {"#ABCDEF", C(0xab, 0xcd, 0xef)},
        {"RGBA(10,20,30,50%)", premultiplied(10, 20, 30, 127)},
        {"rgba(1,2,3,5E-1)", premultiplied(1, 2, 3, 127)},
        {"blac\xE2\x84\xAA", C(0, 0, 0)}, // the Kelvin sign lower-cases to "k"
        {"\xE2\x84\xAA"
         "black",
         std::nullopt},
        {"wh\xC4\xB0te", std::nullopt},        // a dotted capital I is no "i"
        {"rgb(1,2,3,1,\xC3\xA9)", C(1, 2, 3)}, // pieces after the fourth are not read
        {"rgb(1,2,3,1,\xFF)", C(1, 2, 3)},
        {"rgb(1,2,\xC3\xA9)", std::nullopt},
        {repeated("#", 100000) + "fff", C(255, 255, 255)},
        {"fff" + repeated(";", 100000), C(255, 255, 255)},
        {"rgb(1,2,3" + repeated(",9", 100000) + ")", C(1, 2, 3)},
        {"rgb(1,2,3,0.5" + repeated(" \xC3\xA9", 50000) + ")", premultiplied(1, 2, 3, 127)},
        {"rgb(" + repeated("(", 100000), std::nullopt},
        {repeated("a", 200000), std::nullopt},
        {repeated("\xC3\xA9", 100000), std::nullopt},
    };
    for (const auto& c : colors) {
        // Only the first 30 bytes go into the trace, as some rows are 200,000 bytes long.
        SCOPED_TRACE(c.text.substr(0, 30));
        EXPECT_EQ(parse_color(c.text), c.want);
    }
    struct Length {
        std::string text;
        std::optional<float> want;
    };
    // All trailing "px" are stripped first, then all trailing "pt", in any letter case. So "pt"
    // followed by "px" goes completely, but with "px" before "pt" the first pass finds nothing,
    // the second takes the "pt", and the "px" left over spoils the number.
    const Length lengths[] = {
        {"12PX", 12.0f},
        {"12Pt", 12.0f},
        {"1.5E1", 15.0f},
        {"\xE2\x80\x83"
         "12px\xE2\x80\x83",
         12.0f}, // white space beyond ASCII is trimmed
        {"\xC4\xB0px", std::nullopt},
        {"1\xE2\x84\xAA", std::nullopt},
        {"1" + repeated("px", 100000), 1.0f},
        {"1" + repeated("pT", 50000) + repeated("Px", 50000), 1.0f},
        {"1" + repeated("px", 50000) + repeated("pt", 50000), std::nullopt},
        {repeated("9", 100000), std::nullopt}, // beyond a float
    };
    for (const auto& c : lengths) {
        SCOPED_TRACE(c.text.substr(0, 30));
        EXPECT_EQ(parse_length(c.text), c.want);
    }
}
