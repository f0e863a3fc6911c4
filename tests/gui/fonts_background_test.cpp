// Bakes on their own thread: the frames go on with the nearest size, the finished atlas is swapped
// in between frames, and every context keeps drawing from the one atlas.
#include "gui/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "base/unicode.h"
#include "gui/ctx.h"
#include "gui/fonts_data.h"
#include "gui/headless.h"
#include "gui/ui.h"
#include "support/fonts.h"

using namespace vorna;
using gui::FontCache;

namespace {

UiStyle program_style() {
    UiStyle s;
    apply_ui_style(s);
    return s;
}

// Draws "bold" text at the sizes the test names; records the pixel sizes drawn and the bake.
class Asking : public gui::AppHooks {
public:
    explicit Asking(gui::Ctx& ctx) { install_fonts(ctx); }
    void ui(gui::Ctx& ctx) override {
        std::vector<float> drawn;
        for (float size : sizes) {
            ImFont* f = ctx.fonts().font({"bold", size});
            drawn.push_back(f ? f->FontSize : 0);
            if (f)
                ImGui::GetBackgroundDrawList()->AddText(f, size, ImVec2(10, 10), IM_COL32_WHITE, "Vorna");
        }
        seen.push_back(drawn);
        generations.push_back(ctx.fonts().generation());
        ImGui::Begin("w");
        ImGui::TextUnformatted("native");
        ImGui::End();
        if (body)
            body(ctx);
    }
    std::vector<float> sizes{17};
    std::vector<std::vector<float>> seen;
    std::vector<uint64_t> generations;
    std::function<void(gui::Ctx&)> body;
};

using Drawn = std::vector<float>;

struct Background {
    Asking* app = nullptr;
    std::unique_ptr<gui::HeadlessRunner> runner;
    Background() {
        gui::HeadlessOptions options;
        options.keep_every_pass = true;
        options.fonts_in_background = true;
        runner = std::make_unique<gui::HeadlessRunner>(options, [this](gui::Ctx& ctx, gui::KvStore*) {
            auto a = std::make_unique<Asking>(ctx);
            app = a.get();
            return a;
        });
    }
    FontCache& cache() { return runner->ctx().fonts(); }
    // Frames go on until one draws with the next bake; what each frame drew before it is checked
    // against the bake it drew with.
    void frames_until_swapped(const Drawn& before) {
        const uint64_t g = cache().generation();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (cache().generation() == g && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            runner->step();
            if (cache().generation() == g)
                EXPECT_EQ(app->seen.back(), before);
        }
        ASSERT_EQ(cache().generation(), g + 1);
    }
};

TEST(FontCacheBackground, FramesGoOnWithTheNearestSizeUntilTheBakeIsSwappedIn) {
    REQUIRE_FONTS();
    Background b;
    FontCache& cache = b.cache();
    b.runner->step(); // the first bake is made before the first frame
    EXPECT_EQ(cache.generation(), 1u);
    EXPECT_FALSE(cache.baking());
    EXPECT_TRUE(cache.pending()); // 17 was asked
    const gui::TextureId first = cache.texture();

    b.runner->step(); // starts the bake; this frame draws with what there is
    EXPECT_TRUE(cache.baking());
    EXPECT_TRUE(cache.pending());
    EXPECT_EQ(b.runner->last().textures.set.size(), 0u);
    EXPECT_EQ(b.app->seen, (std::vector<Drawn>{{26}, {26}}));
    EXPECT_EQ(b.app->generations, (std::vector<uint64_t>{1, 1}));

    b.frames_until_swapped({26});
    const size_t swapped = b.app->seen.size() - 1;
    b.runner->step();
    EXPECT_FALSE(cache.baking());
    EXPECT_FALSE(cache.pending());
    EXPECT_EQ(cache.generation(), 2u);
    EXPECT_EQ(b.app->seen[swapped], Drawn{17});
    EXPECT_EQ(b.app->seen.back(), Drawn{17});
    EXPECT_EQ(cache.sizes("bold"), (std::vector<float>{17, 26}));
    // The new atlas went to the painter in the pass that swapped it in, the old one let go.
    const auto& delta = b.runner->passes()[swapped].textures;
    EXPECT_EQ(delta.set.size(), 1u);
    EXPECT_EQ(delta.free.size(), 1u);
    EXPECT_NE(cache.texture(), first);
    // The context still draws from the cache's atlas, whose fonts know it as theirs.
    {
        gui::ContextScope scope(b.runner->ctx().imgui());
        EXPECT_EQ(ImGui::GetIO().Fonts, &cache.atlas());
    }
    for (ImFont* f : cache.atlas().Fonts)
        EXPECT_EQ(f->ContainerAtlas, &cache.atlas());
    EXPECT_EQ(cache.atlas().TexID, gui::TextureManager::to_imgui(cache.texture()));
}

TEST(FontCacheBackground, GlyphsOnTheirWayDrawNothingUntilTheyAreBaked) {
    REQUIRE_FONTS();
    Background b;
    b.app->sizes = {};
    struct Case {
        std::string text;
        FontId font;
    };
    // Titles whose glyphs come from the desktop's fonts, at a size of the first screen and at one
    // baked later.
    const std::vector<Case> cases = {{"夜に駆ける", {std::string(family_semibold), 13.5f}},
                                     {"사랑해 요", {std::string(family_proportional), 13.0f}},
                                     {"北京欢迎你", {std::string(family_medium), 21.0f}}};
    std::vector<std::vector<ImVec2>> corners(cases.size()); // texture corners of each title's glyphs
    std::vector<ImVec2> question(cases.size(), ImVec2(-1, -1));
    b.app->body = [&](gui::Ctx& ctx) {
        ImDrawList* list = ImGui::GetBackgroundDrawList();
        gui::Painter p(ctx, list, ImRect(0, 0, 2000, 2000), 1.0f);
        for (size_t i = 0; i < cases.size(); ++i) {
            const int from = list->VtxBuffer.Size;
            p.text(ImVec2(10, 40 + 30 * float(i)),
                   gui::layout_elided(ctx, cases[i].text, cases[i].font, Color::rgb(255, 255, 255), 1e6f));
            corners[i].clear();
            for (int v = from; v + 3 < list->VtxBuffer.Size; v += 4)
                corners[i].push_back(list->VtxBuffer[v].uv);
            if (const ImFont* f = ctx.fonts().font(cases[i].font))
                if (const ImFontGlyph* q = f->FindGlyphNoFallback('?'))
                    question[i] = ImVec2(q->U0, q->V0);
        }
    };
    FontCache& cache = b.cache();
    b.runner->step(); // the first bake is made before this frame, which asks for the titles' glyphs
    const uint64_t first = cache.generation();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    int waited = 0;
    while (std::chrono::steady_clock::now() < until && (cache.pending() || cache.generation() == first)) {
        bool missing = false;
        for (size_t i = 0; i < cases.size(); ++i) {
            const ImFont* f = cache.font(cases[i].font);
            size_t start = 0;
            missing = missing || !f || !f->FindGlyphNoFallback(ImWchar(next_char(cases[i].text, start)));
            for (const ImVec2& c : corners[i])
                EXPECT_FALSE(c.x == question[i].x && c.y == question[i].y)
                    << cases[i].text << ": a \"?\" drawn while its glyphs are baked (frame " << waited << ")";
        }
        waited += missing;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        b.runner->step();
    }
    ASSERT_FALSE(cache.pending());
    EXPECT_GT(waited, 0) << "the glyphs were there from the first frame";
    // Once baked, every title draws its own glyphs.
    for (size_t i = 0; i < cases.size(); ++i) {
        const ImFont* f = cache.font(cases[i].font);
        ASSERT_TRUE(f);
        size_t pos = 0;
        while (pos < cases[i].text.size()) {
            const char32_t c = next_char(cases[i].text, pos);
            if (c == ' ')
                continue;
            const ImFontGlyph* g = f->FindGlyphNoFallback(ImWchar(c));
            ASSERT_TRUE(g) << cases[i].text;
            EXPECT_TRUE(std::any_of(corners[i].begin(), corners[i].end(),
                                    [&](const ImVec2& uv) { return uv.x == g->U0 && uv.y == g->V0; }))
                << cases[i].text << ": a glyph not drawn once baked";
        }
    }
}

TEST(FontCacheBackground, TheFinishedBakeAsksForTheFrameThatSwapsItIn) {
    REQUIRE_FONTS();
    gui::TextureManager textures;
    std::atomic<int> asked{0};
    FontCache cache(textures, [&] { ++asked; });
    cache.bake_in_background(true);
    cache.install(ui_font_definitions(), program_style().text_styles);
    ASSERT_TRUE(cache.rebuild(1.0f));
    cache.font({"bold", 20});
    EXPECT_EQ(asked, 1); // the size
    EXPECT_FALSE(cache.rebuild(1.0f));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (asked < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(asked, 2); // the bake
    EXPECT_TRUE(cache.rebuild(1.0f));
    EXPECT_FLOAT_EQ(cache.font({"bold", 20})->FontSize, 20);
    EXPECT_EQ(asked, 2);
}

TEST(FontCacheBackground, SizesAskedDuringABakeGoIntoTheNextOne) {
    REQUIRE_FONTS();
    Background b;
    FontCache& cache = b.cache();
    b.runner->step();
    b.runner->step(); // bakes 17
    ASSERT_TRUE(cache.baking());
    b.app->sizes = {17, 19, 21}; // asked while 17 bakes; 17 itself is not asked again
    b.runner->step();
    if (cache.generation() == 1) { // still baking 17 at that frame
        EXPECT_EQ(b.app->seen.back(), (Drawn{26, 26, 26}));
        b.frames_until_swapped({26, 26, 26});
    }
    EXPECT_EQ(cache.generation(), 2u);
    EXPECT_EQ(cache.sizes("bold"), (std::vector<float>{17, 26}));
    EXPECT_EQ(b.app->seen.back(), (Drawn{17, 17, 17})); // 19 and 21: the nearest for now
    if (!cache.baking())
        b.runner->step(); // 19 and 21 were asked in the frame that swapped 17 in
    EXPECT_TRUE(cache.baking()); // both in one bake
    b.frames_until_swapped({17, 17, 17});
    b.runner->step();
    EXPECT_EQ(cache.generation(), 3u);
    EXPECT_EQ(b.app->seen.back(), (Drawn{17, 19, 21}));
    EXPECT_EQ(cache.sizes("bold"), (std::vector<float>{17, 19, 21, 26}));
    EXPECT_FALSE(cache.pending());
}

TEST(FontCacheBackground, AScaleChangeDrawsTheOldBakeUntilTheNewOneIsIn) {
    REQUIRE_FONTS();
    Background b;
    FontCache& cache = b.cache();
    b.app->sizes = {26};
    b.runner->step();
    gui::ViewportInfo info = b.runner->ctx().info();
    info.pixels_per_point = 2.0f;
    b.runner->runtime().set_info(gui::main_viewport, info);
    b.runner->step();
    EXPECT_EQ(b.app->seen.back(), Drawn{26}); // still the glyphs for one pixel per point
    EXPECT_EQ(cache.pixels_per_point(), 1.0f);
    EXPECT_TRUE(cache.baking());
    b.frames_until_swapped({26});
    EXPECT_EQ(cache.pixels_per_point(), 2.0f);
    EXPECT_EQ(b.app->seen.back(), Drawn{52});
    ImFont* body = cache.font(cache.style(TextStyle::Body));
    EXPECT_FLOAT_EQ(body->FontSize * body->Scale, 13.5f);
    b.runner->step();
    EXPECT_FALSE(cache.baking()); // once for the scale
    EXPECT_EQ(cache.generation(), 2u);
}

TEST(FontCacheBackground, FontsInstalledDuringABakeAreBakedAtOnce) {
    REQUIRE_FONTS();
    gui::TextureManager textures;
    FontCache cache(textures);
    cache.bake_in_background(true);
    cache.install(ui_font_definitions(), program_style().text_styles);
    ASSERT_TRUE(cache.rebuild(1.0f)); // the first bake, at once
    cache.font({"bold", 20});
    EXPECT_FALSE(cache.rebuild(1.0f));
    ASSERT_TRUE(cache.baking());
    // The toolkit's own set has no "bold": the running bake is dropped and the new set made now.
    cache.install(default_font_definitions(), {});
    EXPECT_TRUE(cache.pending());
    EXPECT_TRUE(cache.rebuild(1.0f));
    EXPECT_FALSE(cache.baking());
    EXPECT_EQ(cache.generation(), 2u);
    EXPECT_EQ(cache.font({"bold", 20}), nullptr);
    EXPECT_NE(cache.default_font(), nullptr);
    EXPECT_FALSE(cache.wait());
}

TEST(FontCacheBackground, WaitSwapsInTheRunningBake) {
    REQUIRE_FONTS();
    gui::TextureManager textures;
    FontCache cache(textures);
    cache.bake_in_background(true);
    cache.install(ui_font_definitions(), program_style().text_styles);
    ASSERT_TRUE(cache.rebuild(1.0f));
    cache.font({"bold", 20});
    cache.font({"medium", 15});
    EXPECT_FALSE(cache.rebuild(1.0f));
    EXPECT_TRUE(cache.pending());
    EXPECT_TRUE(cache.wait());
    EXPECT_FALSE(cache.pending());
    EXPECT_EQ(cache.generation(), 2u);
    EXPECT_FLOAT_EQ(cache.font({"bold", 20})->FontSize, 20);
    EXPECT_FLOAT_EQ(cache.font({"medium", 15})->FontSize, 15);
    EXPECT_FALSE(cache.rebuild(1.0f)); // nothing left
}

TEST(FontCacheBackground, DestroyedWhileBaking) {
    REQUIRE_FONTS();
    {
        gui::TextureManager textures;
        auto cache = std::make_unique<FontCache>(textures);
        cache->bake_in_background(true);
        cache->install(ui_font_definitions(), program_style().text_styles);
        ASSERT_TRUE(cache->rebuild(1.0f));
        cache->font({"bold", 20});
        cache->rebuild(1.0f);
        ASSERT_TRUE(cache->baking());
        cache.reset(); // before the texture manager it frees its texture in
    }
    {
        // The whole runner, with a further window open: its context goes with the others.
        Background b;
        b.app->body = [](gui::Ctx& ctx) {
            gui::WindowOptions w;
            w.title = "mini";
            gui::show_viewport(ctx, 7, w, [](gui::Ctx& mini) {
                ImFont* f = mini.fonts().font({"bold", 23});
                ImGui::GetBackgroundDrawList()->AddText(f, 23, ImVec2(0, 0), IM_COL32_WHITE, "mini");
            });
        };
        b.runner->step();
        b.runner->step();
        ASSERT_TRUE(b.cache().baking());
        b.runner.reset();
    }
}

TEST(FontCacheBackground, AWindowClosedDuringABake) {
    REQUIRE_FONTS();
    Background b;
    bool show = true;
    b.app->body = [&](gui::Ctx& ctx) {
        if (show)
            gui::show_viewport(ctx, 7, gui::WindowOptions{}, [](gui::Ctx& mini) {
                ImGui::Begin("mini");
                ImGui::TextUnformatted("mini");
                ImGui::End();
                (void)mini.fonts().font({"bold", 23});
            });
    };
    b.runner->step();
    b.runner->step(); // bakes 17 and 23
    ASSERT_TRUE(b.cache().baking());
    show = false;
    b.runner->step(); // closes the window
    EXPECT_EQ(b.runner->runtime().context(7), nullptr);
    EXPECT_EQ(b.runner->closed, (std::vector<gui::ViewportId>{7}));
    if (b.cache().baking())
        b.frames_until_swapped({26});
    b.runner->step();
    EXPECT_EQ(b.cache().generation(), 2u);
    EXPECT_EQ(b.app->seen.back(), Drawn{17});
    EXPECT_EQ(b.cache().sizes("bold"), (std::vector<float>{17, 23, 26}));
}

} // namespace
