#include "gui/fonts.h"

#include <gtest/gtest.h>

#include <memory>

#include <imgui/imgui_freetype.h>

#include "gui/fonts_data.h"

using namespace vorna;
using gui::FontCache;

namespace {

bool fonts_embedded() {
    for (const char* k : {"Geist-Regular", "Geist-Medium", "Geist-SemiBold", "Geist-Bold", "Inter-Regular",
                          "Inter-Medium", "Inter-SemiBold", "Inter-Bold", "phosphor", "phosphor-fill"})
        if (embedded_font(k).empty())
            return false;
    return true;
}

#define REQUIRE_FONTS()                                                                                      \
    if (!fonts_embedded())                                                                                   \
    GTEST_SKIP() << "the UI fonts were not there at build time (scripts/setup fetches them)"

UiStyle program_style() {
    UiStyle s;
    apply_ui_style(s);
    return s;
}

// The font a family draws a code point from, told apart by the glyph's advance at one size.
struct Alone {
    ImFontAtlas atlas;
    std::map<std::string, ImFont*> fonts;
    explicit Alone(float pixels) {
        atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
        FontDefinitions d = ui_font_definitions();
        for (const char* key : {"Geist-Bold", "Inter-Bold", "phosphor", "Geist-Regular"}) {
            d.families["alone"] = {key};
            fonts[key] = build_family_font(atlas, d, "alone", pixels, gui::text_glyph_ranges());
        }
        atlas.Build();
    }
    float advance(const std::string& key, ImWchar c) const {
        const ImFontGlyph* g = fonts.at(key)->FindGlyphNoFallback(c);
        return g ? g->AdvanceX : -1;
    }
};

float advance(const ImFont* font, ImWchar c) {
    const ImFontGlyph* g = font ? font->FindGlyphNoFallback(c) : nullptr;
    return g ? g->AdvanceX : -1;
}

TEST(FontCache, SizesForNativeWidgetsAndTextStyles) {
    EXPECT_EQ(gui::baked_sizes(program_style()), (std::vector<float>{11.5f, 12, 12.5f, 13, 13.5f, 14, 26}));
    EXPECT_EQ(gui::baked_sizes(UiStyle{}), (std::vector<float>{12, 12.5f, 13, 13.5f, 14}));
}

TEST(FontCache, BakesEveryFamilyAtEverySizeMergedInFallbackOrder) {
    REQUIRE_FONTS();
    gui::TextureManager textures;
    FontCache cache(textures);
    EXPECT_EQ(cache.font({"bold", 13}), nullptr); // nothing before the first bake
    cache.install(ui_font_definitions(), program_style().text_styles);
    ASSERT_TRUE(cache.rebuild(2.0f));
    EXPECT_FALSE(cache.rebuild(2.0f)); // nothing changed

    const std::vector<float> want = gui::baked_sizes(program_style());
    for (const char* family : {"proportional", "medium", "semibold", "bold", "icon-regular", "icon-fill"}) {
        SCOPED_TRACE(family);
        EXPECT_EQ(cache.sizes(family), want);
        for (float size : want) {
            ImFont* f = cache.font({family, size});
            ASSERT_NE(f, nullptr);
            EXPECT_FLOAT_EQ(f->FontSize, size * 2);        // rasterised for the screen's pixels
            EXPECT_FLOAT_EQ(f->FontSize * f->Scale, size); // drawn in points
        }
    }
    EXPECT_EQ(cache.font({"no such family", 13}), nullptr);
    // A size between two bakes takes the nearer one.
    EXPECT_EQ(cache.font({"bold", 20}), cache.font({"bold", 14}));
    EXPECT_EQ(cache.font({"bold", 21}), cache.font({"bold", 26}));
    EXPECT_EQ(cache.font({"bold", 99}), cache.font({"bold", 26}));
    EXPECT_EQ(cache.font({"bold", 1}), cache.font({"bold", 11.5f}));

    EXPECT_EQ(cache.style(TextStyle::Body).family, "proportional");
    EXPECT_EQ(cache.style(TextStyle::Body).size, 13.5f);
    EXPECT_EQ(cache.style(TextStyle::Heading).family, "bold");
    EXPECT_EQ(cache.default_font(), cache.font({"proportional", 13.5f}));

    // Which font each family draws a code point from.
    Alone alone(26 * 2);
    ImFont* bold = cache.font({"bold", 26});
    ImFont* regular = cache.font({"proportional", 26});
    EXPECT_EQ(advance(bold, 'W'), alone.advance("Geist-Bold", 'W'));
    EXPECT_NE(alone.advance("Inter-Bold", 'W'), alone.advance("Geist-Bold", 'W'));
    EXPECT_EQ(advance(regular, 'W'), alone.advance("Geist-Regular", 'W'));
    EXPECT_EQ(advance(bold, 0xE3D0), alone.advance("phosphor", 0xE3D0));
    EXPECT_GT(advance(bold, 0xE3D0), 0);
    // Greek and Cyrillic, which Geist lacks, come from Inter.
    for (ImWchar c : {ImWchar(0x03A9), ImWchar(0x0416)}) {
        if (alone.advance("Geist-Bold", c) < 0) {
            EXPECT_EQ(advance(bold, c), alone.advance("Inter-Bold", c)) << int(c);
        }
        EXPECT_GT(advance(bold, c), 0) << int(c);
    }
    EXPECT_GT(advance(bold, 0x2026), 0); // "…"
    EXPECT_GT(advance(cache.font({"icon-fill", 13}), 0xE3D0), 0);
    EXPECT_LT(advance(cache.font({"icon-regular", 13}), 'A'), 0); // icons only
    // The icons in a text family are the icon family's own glyph images, placed as merging would.
    const ImFontGlyph* in_text = bold->FindGlyphNoFallback(0xE3D0);
    const ImFontGlyph* alone_icon = cache.font({"icon-regular", 26})->FindGlyphNoFallback(0xE3D0);
    ASSERT_TRUE(in_text && alone_icon);
    EXPECT_EQ(in_text->U0, alone_icon->U0);
    EXPECT_EQ(in_text->V1, alone_icon->V1);
    EXPECT_EQ(in_text->Y1 - in_text->Y0, alone_icon->Y1 - alone_icon->Y0);
}

TEST(FontCache, AtlasFitsThePaintersTextureLimit) {
    REQUIRE_FONTS();
    for (float ppp : {1.0f, 2.0f}) {
        SCOPED_TRACE(ppp);
        gui::TextureManager textures;
        FontCache cache(textures);
        cache.install(ui_font_definitions(), program_style().text_styles);
        ASSERT_TRUE(cache.rebuild(ppp));
        EXPECT_LE(cache.atlas_width(), gui::max_atlas_side);
        EXPECT_LE(cache.atlas_height(), gui::max_atlas_side);
        auto size = textures.size(cache.texture());
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(int(size->first), cache.atlas_width());
        EXPECT_EQ(int(size->second), cache.atlas_height());
        EXPECT_EQ(cache.font({"bold", 13})->Scale, 1.0f / cache.raster_scale());
    }
}

} // namespace
