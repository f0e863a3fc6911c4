/*
 * Builds fonts through GlyphStore and checks them glyph by glyph against the same sources merged
 * by Dear ImGui's FreeType builder. The helpers turn font keys into sources, merge those into a
 * reference atlas, and compare two fonts by metrics, placement and pixels. With a store the order
 * is begin, add_font, build, and glyphs are looked up only after the build. A store outlives the
 * atlases it fills, so its counters run on from build to build, and the tests subtract earlier
 * readings to see what one build cost. The last test looks for the same reuse through FontCache.
 */
#include "gui/fonts_glyphs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include <imgui/imgui_freetype.h>

#include "gui/fonts.h"
#include "gui/fonts_data.h"
#include "gui/textures.h"
#include "gui/theme.h"
#include "support/fonts.h"

using namespace vorna;
using gui::GlyphSource;
using gui::GlyphStore;

namespace {

using Sources = std::vector<std::pair<GlyphSource, std::vector<ImWchar>>>;

// Copies a list of inclusive first/last pairs that ends at a zero, so {0x20, 0x7E, 0} comes back
// as three entries. Only the first of each pair is tested, so a pair starting at 0 would end the
// list.
std::vector<ImWchar> ranges_of(const ImWchar* r) {
    std::vector<ImWchar> out;
    for (; r[0]; r += 2)
        out.insert(out.end(), {r[0], r[1]});
    // The zero goes back in because Dear ImGui reads the array through a bare pointer and finds
    // its end by it.
    out.push_back(0);
    return out;
}

// A text family as the toolkit merges it: keys in order, the built-in font last with its own set.
Sources family(const std::vector<std::string>& keys, const std::vector<ImWchar>& ranges) {
    // The built-in font has no bytes of its own here: it becomes a default GlyphSource, and
    // merged() takes empty data as the sign to add the default font.
    Sources s;
    for (const auto& k : keys)
        s.push_back({k == builtin_font_key ? GlyphSource{} : GlyphSource{embedded_font(k), 0}, ranges});
    return s;
}

// The same family merged into one atlas by Dear ImGui's FreeType builder, as a whole bake did.
ImFont* merged(ImFontAtlas& atlas, const Sources& sources, float pixels) {
    ImFont* font = nullptr;
    for (const auto& [source, ranges] : sources) {
        ImFontConfig cfg;
        // The first source creates the font and the later ones merge into it. Dear ImGui keeps the
        // first glyph it gets for a code point, so the order of the sources decides which face
        // draws it.
        cfg.MergeMode = font != nullptr;
        cfg.SizePixels = pixels;
        // The font bytes belong to the caller. Left at its default of true, the atlas would free
        // them when it is destroyed. The const_cast below relies on the atlas only reading them.
        cfg.FontDataOwnedByAtlas = false;
        // The atlas keeps the ranges pointer until it is built, so the sources passed in must
        // outlive Build(), not just this call.
        ImFont* added =
            source.data.empty()
                ? atlas.AddFontDefault(&cfg)
                : atlas.AddFontFromMemoryTTF(const_cast<uint8_t*>(source.data.data()),
                                             int(source.data.size()), pixels, &cfg, ranges.data());
        if (!font)
            font = added;
    }
    return font;
}

// A glyph's coverage as drawn from its atlas.
std::vector<uint8_t> coverage(ImFontAtlas& atlas, const ImFontGlyph& g) {
    // The two atlases pack their glyphs in different places, so texture coordinates can't be
    // compared; the texels under them can.
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &w, &h);
    // U and V are texel positions divided by the atlas size. Multiplying back can land just under
    // the whole number, and truncating would then shift the box by a texel, so the result is
    // rounded.
    const int x0 = int(std::lround(g.U0 * float(w))), x1 = int(std::lround(g.U1 * float(w)));
    const int y0 = int(std::lround(g.V0 * float(h))), y1 = int(std::lround(g.V1 * float(h)));
    std::vector<uint8_t> out;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            out.push_back(pixels[size_t(y) * size_t(w) + size_t(x)]);
    return out;
}

// Every code point in ranges: the same glyph (place, advance, pixels) in both fonts, and the same
// font metrics and stand-in characters.
void expect_same_font(ImFontAtlas& a_atlas, const ImFont& a, ImFontAtlas& b_atlas, const ImFont& b,
                      const std::vector<ImWchar>& ranges, const std::string& what) {
    EXPECT_EQ(a.FontSize, b.FontSize) << what;
    EXPECT_EQ(a.Ascent, b.Ascent) << what;
    EXPECT_EQ(a.Descent, b.Descent) << what;
    EXPECT_EQ(a.FallbackChar, b.FallbackChar) << what;
    EXPECT_EQ(a.EllipsisChar, b.EllipsisChar) << what;
    EXPECT_EQ(a.DotChar, b.DotChar) << what;
    EXPECT_EQ(a.FallbackAdvanceX, b.FallbackAdvanceX) << what;
    EXPECT_EQ(a.Glyphs.Size, b.Glyphs.Size) << what;
    // Each differing glyph is counted but only the first five are reported, so one wrong offset
    // doesn't print a failure for every code point.
    int differing = 0;
    // The terminator makes the length odd, and i + 1 < size() stops before it. The inner counter
    // is 32 bits wide because a 16-bit ImWchar would wrap at a range ending in 0xFFFF and loop
    // forever.
    for (size_t i = 0; i + 1 < ranges.size(); i += 2)
        for (uint32_t c = ranges[i]; c <= ranges[i + 1]; ++c) {
            const ImFontGlyph* ga = a.FindGlyphNoFallback(ImWchar(c));
            const ImFontGlyph* gb = b.FindGlyphNoFallback(ImWchar(c));
            ASSERT_EQ(ga != nullptr, gb != nullptr) << what << " U+" << std::hex << c;
            if (!ga)
                continue;
            // Pixels are compared last, once the boxes agree, since coverage() returns a flat list
            // without its width. A glyph that isn't visible, such as a space, has no pixels to
            // compare.
            const bool same = ga->X0 == gb->X0 && ga->Y0 == gb->Y0 && ga->X1 == gb->X1 && ga->Y1 == gb->Y1 &&
                              ga->AdvanceX == gb->AdvanceX && ga->Visible == gb->Visible &&
                              (!ga->Visible || coverage(a_atlas, *ga) == coverage(b_atlas, *gb));
            if (!same && ++differing <= 5)
                ADD_FAILURE() << what << ": glyph U+" << std::hex << c << " differs";
        }
}

struct Case {
    std::vector<std::string> keys;
    float pixels;
};

TEST(GlyphStore, AtlasDrawsEveryGlyphAsAMergedBuild) {
    REQUIRE_FONTS();
    const std::vector<ImWchar> ranges = ranges_of(gui::text_glyph_ranges());
    const std::vector<Case> cases = {
        {{"Geist-Regular", "Inter-Regular", std::string(builtin_font_key)}, 27.0f},
        {{"Geist-Bold", "Inter-Bold", std::string(builtin_font_key)}, 52.0f},
        {{"Inter-Regular", "Geist-Regular"}, 23.0f},
        {{std::string(builtin_font_key)}, 26.0f},
    };
    for (const Case& c : cases) {
        const std::string what = c.keys.front() + " at " + std::to_string(c.pixels);
        const Sources sources = family(c.keys, ranges);
        ImFontAtlas whole;
        // Both sides must rasterise with FreeType; the default stb_truetype builder would give
        // other pixels for the same outlines.
        whole.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
        ImFont* expected = merged(whole, sources, c.pixels);
        ASSERT_TRUE(whole.Build()) << what;

        GlyphStore store;
        ImFontAtlas composed;
        store.begin(composed);
        ImFont* font = store.add_font(composed, c.pixels, sources);
        ASSERT_NE(font, nullptr);
        const std::atomic<bool> cancel{false};
        ASSERT_EQ(store.build(composed, gui::max_atlas_side, cancel), GlyphStore::Built::Fits) << what;
        expect_same_font(whole, *expected, composed, *font, ranges, what);
        EXPECT_GT(composed.TexUvWhitePixel.x, 0.0f) << what; // the toolkit's own rectangles are in
    }
}

TEST(GlyphStore, ALaterBuildRastersOnlyTheGlyphsItAdds) {
    REQUIRE_FONTS();
    const std::atomic<bool> cancel{false};
    GlyphStore store;
    auto build = [&](ImFontAtlas& atlas, const std::vector<ImWchar>& ranges, float pixels) {
        store.begin(atlas);
        ImFont* text = store.add_font(atlas, pixels, family({"Geist-Regular", "Inter-Regular"}, ranges));
        ImFont* icons =
            store.add_font(atlas, pixels, {{GlyphSource{embedded_font("phosphor"), 0}, {0xE3D0, 0xE3D0, 0}}});
        EXPECT_EQ(store.build(atlas, gui::max_atlas_side, cancel), GlyphStore::Built::Fits);
        return std::make_pair(text, icons);
    };
    const std::vector<ImWchar> latin = {0x0020, 0x007E, 0};
    const std::vector<ImWchar> more = {0x0020, 0x007E, 0x0391, 0x03A9, 0}; // and the Greek capitals
    ImFontAtlas first;
    build(first, latin, 27);
    const uint64_t first_rastered = store.rastered();
    // 0x20 to 0x7E is 95 code points, and the icon font adds one. Inter is in the family too, yet
    // adds nothing to the count: a code point is rastered from one source only.
    EXPECT_EQ(first_rastered, 95u + 1u);
    const size_t first_bytes = store.kept_bytes();

    ImFontAtlas second;
    auto [text, icons] = build(second, more, 27);
    const uint64_t added = store.rastered() - first_rastered;
    EXPECT_GT(added, 0u);
    // 0x0391 to 0x03A9 spans 25 code points. This is a ceiling, not an exact count, because U+03A2
    // is unassigned and may have no glyph.
    EXPECT_LE(added, uint64_t(0x03A9 - 0x0391 + 1)); // the new ones alone
    EXPECT_GT(store.kept_bytes(), first_bytes);
    ASSERT_NE(text->FindGlyphNoFallback(0x03A9), nullptr);
    ASSERT_NE(icons->FindGlyphNoFallback(0xE3D0), nullptr);

    // What the second atlas draws is what a store that kept nothing draws.
    GlyphStore fresh;
    ImFontAtlas alone;
    fresh.begin(alone);
    ImFont* expected = fresh.add_font(alone, 27, family({"Geist-Regular", "Inter-Regular"}, more));
    ASSERT_EQ(fresh.build(alone, gui::max_atlas_side, cancel), GlyphStore::Built::Fits);
    expect_same_font(alone, *expected, second, *text, more, "after a second build");

    // A build that holds less drops what it no longer holds; another scale is rastered anew.
    ImFontAtlas third;
    build(third, latin, 27);
    EXPECT_EQ(store.kept_bytes(), first_bytes);
    EXPECT_EQ(store.rastered() - first_rastered, added);
    ImFontAtlas fourth;
    build(fourth, latin, 40);
    // Nothing kept at 27 pixels serves 40, so the full 96 glyphs are counted again.
    EXPECT_EQ(store.rastered() - first_rastered - added, 95u + 1u);
}

TEST(GlyphStore, AnAtlasTooLargeForTheLimitIsRefused) {
    REQUIRE_FONTS();
    const std::atomic<bool> cancel{false};
    GlyphStore store;
    ImFontAtlas atlas;
    store.begin(atlas);
    store.add_font(atlas, 200,
                   family({"Geist-Regular", "Inter-Regular"}, ranges_of(gui::text_glyph_ranges())));
    // A side of 512 has room for about two and a half rows of 200-pixel text, far too little for
    // the whole text ranges.
    EXPECT_EQ(store.build(atlas, 512, cancel), GlyphStore::Built::TooLarge);
}

// A bake after the first rasters the sizes it adds, not again the glyphs the first one rastered.
TEST(FontCacheBakes, ABakeRastersOnlyTheSizesItAdds) {
    REQUIRE_FONTS();
    gui::TextureManager textures;
    gui::FontCache cache(textures);
    UiStyle style;
    apply_ui_style(style);
    cache.install(ui_font_definitions(), style.text_styles);
    ASSERT_TRUE(cache.rebuild(2.0f));
    const uint64_t first = cache.rastered_glyphs();
    EXPECT_GT(first, 1000u);
    EXPECT_GT(cache.kept_glyph_bytes(), 0u);
    (void)cache.font({"proportional", 20});
    // The discarded font() call above is there for its effect: asking for a size not yet baked
    // gives this second rebuild something to do.
    ASSERT_TRUE(cache.rebuild(2.0f));
    int glyphs_at_new_size = 0;
    // 20 points at 2 pixels per point is baked at 40 pixels, which is how the new fonts are told
    // from the earlier ones.
    for (ImFont* f : cache.atlas().Fonts)
        if (f->FontSize == 40)
            glyphs_at_new_size += f->Glyphs.Size;
    const uint64_t added = cache.rastered_glyphs() - first;
    EXPECT_GT(added, 0u);
    EXPECT_LE(added, uint64_t(glyphs_at_new_size));
}

} // namespace
