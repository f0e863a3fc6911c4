#include "themes/colors.h"
#include "themes/user_css.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace vorna;

namespace {

struct ColorCase {
    const char* text;
    std::optional<Color> want;
};

Color C(int r, int g, int b, int a = 255) {
    return Color{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
}

} // namespace

TEST(ThemeColors, ParseColorTable) {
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
        {"rgb(1,2,50%)", std::nullopt},              // no percentages for the channels
        {"rgba(1,2,3,1e999)", C(1, 2, 3)},           // alpha clamped to 1
        {"rgba(10,20,30,-1)", C(0, 0, 0, 0)},
        {"rgba(10,20,30,200%)", C(10, 20, 30)},
        {"rgb(nan, 1, 2)", std::nullopt},
        {"rgb(inf, 1, 2)", std::nullopt},
        {"rgb(1\t2\t3)", std::nullopt},               // tabs don't split
        {"", std::nullopt},
        {"#", std::nullopt},
        {"\xEF\xBB\xBF" "fff", std::nullopt},          // a byte-order mark is no digit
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
    for (int x = 0; x < 256; x += 5)
        for (int a = 0; a < 256; a += 3)
            EXPECT_EQ(premultiplied(uint8_t(x), 0, 0, uint8_t(a)).r, a == 0 ? 0 : int(std::lround(x * a / 255.0)));
}

TEST(ThemeColors, ColorReferences) {
    struct Case {
        const char* text;
        std::optional<ColorRef> want;
    };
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
    EXPECT_EQ(blend_toward(C(255, 255, 255), C(20, 20, 26), 0.05f), C(243, 243, 244));
    EXPECT_EQ(blend_toward(C(0, 0, 0, 10), C(10, 10, 10), 0.05f), C(1, 1, 1)); // 0.5 rounds away from zero
    EXPECT_NEAR(contrast_ratio(C(0, 0, 0), C(255, 255, 255)), 21.0, 1e-9);
    EXPECT_NEAR(contrast_ratio(C(255, 255, 255), C(0, 0, 0)), 21.0, 1e-9);
    EXPECT_NEAR(contrast_ratio(C(9, 9, 9), C(9, 9, 9)), 1.0, 1e-12);
}

TEST(ThemeColors, Lengths) {
    struct Case {
        const char* text;
        std::optional<float> want;
    };
    const Case cases[] = {
        {"12", 12.0f},   {"12px", 12.0f}, {" 12PT ", 12.0f}, {"12pxpx", 12.0f}, {"12ptpx", 12.0f},
        {"0", 0.0f},     {"-0", -0.0f},   {"1.5e1px", 15.0f}, {"-1px", std::nullopt}, {"nan", std::nullopt},
        {"inf", std::nullopt}, {"1e999", std::nullopt}, {"1e30", 1e30f}, {"12 px", 12.0f}, {"px", std::nullopt},
        {"big", std::nullopt}, {"0x10", std::nullopt}, {".5", 0.5f}, {"5.", 5.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_length(c.text), c.want);
    }
}
