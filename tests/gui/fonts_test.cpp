#include "gui/fonts.h"

#include <gtest/gtest.h>

#include <memory>

#include <imgui/imgui_freetype.h>

#include "gui/ctx.h"
#include "gui/fonts_data.h"
#include "gui/headless.h"
#include "support/fonts.h"

using namespace vorna;
using gui::FontCache;

namespace {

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

TEST(FontCache, TextStylesBakedFirstOtherSizesOnceAsked) {
    REQUIRE_FONTS();
    gui::TextureManager textures;
    int new_sizes = 0;
    FontCache cache(textures, [&] { ++new_sizes; });
    EXPECT_EQ(cache.font({"bold", 13}), nullptr); // nothing before the first bake
    cache.install(ui_font_definitions(), program_style().text_styles);
    ASSERT_TRUE(cache.rebuild(2.0f));
    EXPECT_FALSE(cache.rebuild(2.0f)); // nothing changed
    EXPECT_EQ(new_sizes, 0);

    using Sizes = std::vector<float>;
    EXPECT_EQ(cache.sizes("proportional"), (Sizes{11.5f, 13.5f}));
    EXPECT_EQ(cache.sizes("medium"), (Sizes{13}));
    EXPECT_EQ(cache.sizes("bold"), (Sizes{26}));
    for (const char* family : {"semibold", "icon-regular", "icon-fill"}) // the Body size at least
        EXPECT_EQ(cache.sizes(family), (Sizes{13.5f})) << family;
    ImFont* body = cache.font({"proportional", 13.5f});
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->FontSize, 27);                  // rasterised for the screen's pixels
    EXPECT_FLOAT_EQ(body->FontSize * body->Scale, 13.5f); // drawn in points
    EXPECT_EQ(cache.default_font(), body);
    EXPECT_EQ(cache.style(TextStyle::Heading).family, "bold");
    EXPECT_EQ(cache.style(TextStyle::Heading).size, 26.0f);
    EXPECT_EQ(cache.font({"no such family", 13}), nullptr);
    EXPECT_EQ(new_sizes, 0);

    // The sizes Dear ImGui's widgets are drawn at: the nearest bake serves the frame that asks,
    // an exact one every frame after.
    for (float size : {12.0f, 12.5f, 13.0f, 14.0f})
        EXPECT_EQ(cache.font({"proportional", size}),
                  cache.font({"proportional", size <= 12.5f ? 11.5f : 13.5f}));
    EXPECT_EQ(new_sizes, 4);
    EXPECT_EQ(cache.font({"proportional", 14.0f}), body);
    EXPECT_EQ(new_sizes, 4); // asked once
    EXPECT_EQ(cache.font({"bold", 96}), cache.font({"bold", 26}));
    EXPECT_EQ(cache.font({"bold", 13.26f}), cache.font({"bold", 26})); // in half points
    ASSERT_TRUE(cache.rebuild(2.0f));
    EXPECT_EQ(cache.sizes("proportional"), (Sizes{11.5f, 12, 12.5f, 13, 13.5f, 14}));
    EXPECT_EQ(cache.sizes("bold"), (Sizes{13.5f, 26, gui::max_baked_size}));
    EXPECT_FLOAT_EQ(cache.font({"proportional", 12.5f})->FontSize, 25);
    EXPECT_EQ(cache.font({"bold", 96}), cache.font({"bold", gui::max_baked_size}));
    EXPECT_FALSE(cache.rebuild(2.0f)); // each size once

    // Which font each family draws a code point from.
    Alone alone(26 * 2);
    ImFont* bold = cache.font({"bold", 26});
    EXPECT_EQ(advance(bold, 'W'), alone.advance("Geist-Bold", 'W'));
    EXPECT_NE(alone.advance("Inter-Bold", 'W'), alone.advance("Geist-Bold", 'W'));
    EXPECT_EQ(advance(cache.font({"proportional", 13.5f}), 'W') * 2,
              Alone(13.5f * 2 * 2).advance("Geist-Regular", 'W'));
    // The icons of a text family are the icon font's own glyph images, at the text's size.
    const ImFontGlyph* icon = bold->FindGlyphNoFallback(0xE3D0);
    ASSERT_NE(icon, nullptr);
    EXPECT_NEAR(icon->AdvanceX, alone.advance("phosphor", 0xE3D0), 0.01f);
    const ImFontGlyph* source = cache.font({"icon-regular", 13.5f})->FindGlyphNoFallback(0xE3D0);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(icon->U0, source->U0);
    EXPECT_EQ(icon->V1, source->V1);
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
}

TEST(FontCache, AtlasFitsThePaintersTextureLimit) {
    REQUIRE_FONTS();
    for (float ppp : {1.0f, 2.0f}) {
        SCOPED_TRACE(ppp);
        gui::TextureManager textures;
        FontCache cache(textures);
        cache.install(ui_font_definitions(), program_style().text_styles);
        ASSERT_TRUE(cache.rebuild(ppp));
        // The styles' sizes fit a modest texture.
        EXPECT_LE(size_t(cache.atlas_width()) * cache.atlas_height(), size_t(2048) * 2048);
        // Every family at the largest baked size still fits the painter's limit.
        for (const char* family : {"proportional", "medium", "semibold", "bold", "icon-regular", "icon-fill"})
            cache.font({family, gui::max_baked_size});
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

// Draws a line in the body style; counts what it sees.
class TextApp : public gui::AppHooks {
public:
    explicit TextApp(gui::Ctx& ctx) { install_fonts(ctx); }
    void ui(gui::Ctx& ctx) override {
        ++frames;
        FontId body = ctx.fonts().style(TextStyle::Body);
        ImFont* f = ctx.fonts().font(body);
        fonts_seen.push_back(f);
        default_seen.push_back(ImGui::GetFont());
        generations.push_back(ctx.fonts().generation());
        if (f)
            ImGui::GetBackgroundDrawList()->AddText(f, body.size, ImVec2(10, 10), IM_COL32_WHITE, "Vorna");
        ImGui::Begin("w");
        ImGui::TextUnformatted("native");
        ImGui::End();
        // Asked inside the frame, where the atlas is locked: refused.
        refused_inside = !ctx.fonts().rebuild(ctx.pixels_per_point() + 1);
    }
    int frames = 0;
    std::vector<ImFont*> fonts_seen, default_seen;
    std::vector<uint64_t> generations;
    bool refused_inside = false;
};

TEST(FontCache, AScaleChangeBakesOnceBetweenFrames) {
    REQUIRE_FONTS();
    TextApp* app = nullptr;
    gui::HeadlessOptions options;
    options.keep_every_pass = true;
    gui::HeadlessRunner runner(options, [&](gui::Ctx& ctx, gui::KvStore*) {
        auto a = std::make_unique<TextApp>(ctx);
        app = a.get();
        return a;
    });
    gui::FontCache& cache = runner.ctx().fonts();
    runner.step();
    runner.step();
    ASSERT_EQ(app->frames, 2);
    EXPECT_TRUE(app->refused_inside);
    EXPECT_EQ(app->generations, (std::vector<uint64_t>{1, 1}));
    EXPECT_EQ(cache.pixels_per_point(), 1.0f);
    EXPECT_EQ(app->default_seen[0], app->fonts_seen[0]); // Dear ImGui's widgets draw in the body style
    const gui::TextureId first_texture = cache.texture();
    EXPECT_EQ(runner.last().textures.set.size(), 0u);

    // The window moves to a screen with twice the pixels.
    gui::ViewportInfo info = runner.ctx().info();
    info.pixels_per_point = 2.0f;
    runner.runtime().set_info(gui::main_viewport, info);
    runner.step();
    runner.step();
    EXPECT_EQ(app->generations, (std::vector<uint64_t>{1, 1, 2, 2}));
    EXPECT_EQ(cache.pixels_per_point(), 2.0f);
    ImFont* now = cache.font(cache.style(TextStyle::Body));
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(app->fonts_seen[2], now); // the same FontId finds the new bake
    EXPECT_EQ(app->default_seen[2], now);
    EXPECT_FLOAT_EQ(now->FontSize, 27.0f);
    EXPECT_FLOAT_EQ(now->FontSize * now->Scale, 13.5f);
    EXPECT_NE(cache.texture(), first_texture);
    const auto& delta = runner.passes()[2].textures;
    EXPECT_EQ(delta.set.size(), 1u);  // the new atlas
    EXPECT_EQ(delta.free.size(), 1u); // and the old one let go
    {
        gui::ContextScope scope(runner.ctx().imgui());
        EXPECT_EQ(ImGui::GetIO().DisplayFramebufferScale.x, 2.0f);
    }
}

TEST(FontCache, FontsInstalledAfterABakeAreBakedBeforeTheNextFrame) {
    REQUIRE_FONTS();
    struct Plain : gui::AppHooks {
        void ui(gui::Ctx&) override {}
    };
    gui::HeadlessRunner runner({}, [&](gui::Ctx&, gui::KvStore*) { return std::make_unique<Plain>(); });
    runner.step();
    gui::FontCache& cache = runner.ctx().fonts();
    EXPECT_EQ(cache.generation(), 1u);
    EXPECT_EQ(cache.font({"bold", 13}), nullptr); // the toolkit's own set has no such family
    EXPECT_NE(cache.default_font(), nullptr);
    install_fonts(runner.ctx());
    runner.step();
    EXPECT_EQ(cache.generation(), 2u);
    EXPECT_NE(cache.font({"bold", 13}), nullptr);
}

TEST(FontCache, ASizeFirstAskedInAFrameIsBakedBeforeTheNext) {
    REQUIRE_FONTS();
    struct Asking : gui::AppHooks {
        explicit Asking(gui::Ctx& ctx) { install_fonts(ctx); }
        void ui(gui::Ctx& ctx) override {
            ImFont* f = ctx.fonts().font({"bold", 17});
            seen.push_back(f ? f->FontSize : 0);
        }
        std::vector<float> seen;
    };
    Asking* app = nullptr;
    gui::HeadlessRunner runner({}, [&](gui::Ctx& ctx, gui::KvStore*) {
        auto a = std::make_unique<Asking>(ctx);
        app = a.get();
        return a;
    });
    runner.step();
    EXPECT_EQ(app->seen, (std::vector<float>{26})); // the nearest bake for now
    EXPECT_TRUE(runner.repaint_due());              // and a frame to show the exact one
    runner.step();
    runner.step();
    EXPECT_EQ(app->seen, (std::vector<float>{26, 17, 17}));
    EXPECT_EQ(runner.ctx().fonts().generation(), 2u); // baked once
}

} // namespace
