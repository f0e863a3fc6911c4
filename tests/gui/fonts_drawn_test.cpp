// The atlas holds what is drawn: characters the bundled fonts lack come from the desktop's fonts
// after one bake, sizes baked after the first screen hold only their drawn glyphs, and the glyphs
// held because they were drawn stay within their bound.
#include <gtest/gtest.h>

#include <fstream>

#include "base/unicode.h"
#include "gui/font_fallback.h"
#include "gui/fonts.h"
#include "gui/fonts_data.h"
#include "gui/text_shaping.h"
#include "support/temp.h"
#include "support/fonts.h"

using namespace vorna;
using gui::FontCache;

namespace {

UiStyle program_style() {
    UiStyle s;
    apply_ui_style(s);
    return s;
}

bool has(const ImFont* f, char32_t c) {
    return f && f->FindGlyphNoFallback(ImWchar(c)) != nullptr;
}

const FontId body{std::string(family_proportional), 13.5f};

TEST(FontCacheDrawn, MissingCharactersComeFromTheDesktopAfterOneBake) {
    REQUIRE_FONTS();
    gui::TextureManager textures;
    int frames_asked = 0;
    FontCache cache(textures, [&] { ++frames_asked; });
    cache.install(ui_font_definitions(), program_style().text_styles);
    ASSERT_TRUE(cache.rebuild(1.0f));
    EXPECT_EQ(cache.drawn_glyphs(), 0u);

    struct Case {
        const char* title;
        char32_t sample;
    };
    const std::vector<Case> cases = {
        {"夜の街", U'夜'}, {"北京欢", U'欢'}, {"사랑해", U'랑'},
        {"حبيبي", 0xFE92}, {"שלום", U'ש'},    {"🎵🎶🎸", U'🎶'},
    };
    std::vector<std::string> shown;
    for (const Case& c : cases) {
        shown.push_back(gui::shape_line(c.title));
        EXPECT_FALSE(has(cache.font(body), gui::standin_for(c.sample))) << c.title; // "?" for now
        cache.note(body, shown.back());
    }
    EXPECT_GT(frames_asked, 0); // a frame to swap the bake in
    EXPECT_TRUE(cache.pending());
    ASSERT_TRUE(cache.rebuild(1.0f));
    EXPECT_FALSE(cache.pending());
    const ImFont* f = cache.font(body);
    for (size_t i = 0; i < cases.size(); ++i) {
        if (!gui::fallback_face(cases[i].sample, 400))
            continue; // this desktop has no font for it
        EXPECT_TRUE(has(f, gui::standin_for(cases[i].sample))) << cases[i].title;
        EXPECT_FALSE(cache.note(body, shown[i]).colour && cases[i].sample != U'🎶') << cases[i].title;
    }
    // Latin is the bundled fonts' own; nothing new is asked for what the atlas has.
    const uint64_t generation = cache.generation();
    for (const std::string& s : shown)
        cache.note(body, s);
    cache.note(body, "Night Drive");
    EXPECT_FALSE(cache.rebuild(1.0f));
    EXPECT_EQ(cache.generation(), generation);
    // The emoji font is a colour one: its glyphs keep their colours when drawn.
    if (auto face = gui::fallback_face(U'🎶', 400); face && face->color) {
        const ImFontGlyph* g = f->FindGlyphNoFallback(ImWchar(gui::standin_for(U'🎶')));
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->Colored);
        EXPECT_TRUE(cache.note(body, shown.back()).colour);
        // Scaled from its large bitmap strike to the line.
        EXPECT_LE(g->Y1 - g->Y0, f->FontSize * 1.5f);
        EXPECT_GT(g->Y1 - g->Y0, f->FontSize * 0.5f);
    }
}

TEST(FontCacheDrawn, LaterSizesHoldOnlyWhatIsDrawn) {
    REQUIRE_FONTS();
    gui::TextureManager textures;
    FontCache cache(textures);
    cache.install(ui_font_definitions(), program_style().text_styles);
    ASSERT_TRUE(cache.rebuild(1.0f));
    // The first screen's sizes hold the whole base set.
    EXPECT_TRUE(has(cache.font(body), U'Ω'));
    EXPECT_TRUE(has(cache.font(body), U'Ж'));
    const FontId later{std::string(family_proportional), 20.0f};
    cache.font(later);
    ASSERT_TRUE(cache.rebuild(1.0f));
    ASSERT_EQ(cache.font(later)->FontSize, 20.0f);
    EXPECT_TRUE(has(cache.font(later), U'A'));
    EXPECT_TRUE(has(cache.font(later), U'é'));
    EXPECT_FALSE(has(cache.font(later), U'Ω'));
    cache.note(later, "Ωμέγα");
    ASSERT_TRUE(cache.rebuild(1.0f));
    EXPECT_TRUE(has(cache.font(later), U'Ω'));
    EXPECT_TRUE(has(cache.font(later), U'μ'));
    EXPECT_FALSE(has(cache.font(later), U'Ж'));
    EXPECT_TRUE(has(cache.font(body), U'Ж'));
}

TEST(FontCacheDrawn, DrawnGlyphsStayWithinTheirBound) {
    REQUIRE_FONTS();
    gui::TextureManager textures;
    FontCache cache(textures);
    uint32_t now = 1000;
    cache.set_clock([&] { return now; });
    cache.install(ui_font_definitions(), program_style().text_styles);
    ASSERT_TRUE(cache.rebuild(1.0f));
    auto cjk = [](size_t from, size_t count) {
        std::string s;
        for (size_t i = from; i < from + count; ++i)
            append_utf8(s, char32_t(0x4E00 + i));
        return s;
    };
    cache.note(body, cjk(0, gui::max_drawn_glyphs));
    EXPECT_EQ(cache.drawn_glyphs(), gui::max_drawn_glyphs);
    cache.note(body, cjk(gui::max_drawn_glyphs, 10)); // no room
    EXPECT_EQ(cache.drawn_glyphs(), gui::max_drawn_glyphs);
    ASSERT_TRUE(cache.rebuild(1.0f));
    EXPECT_LE(cache.atlas_width(), gui::max_atlas_side);
    EXPECT_LE(cache.atlas_height(), gui::max_atlas_side);
    const bool desktop_has_cjk = gui::fallback_face(0x4E00, 400).has_value();
    if (desktop_has_cjk)
        EXPECT_TRUE(has(cache.font(body), 0x4E00));

    // A while later the first hundred are still on screen; the rest are not, and go for new ones.
    // (Each frame begins with a rebuild: it reads the clock the frame's stamps take.)
    now += 30;
    EXPECT_FALSE(cache.rebuild(1.0f));
    cache.note(body, cjk(0, 100));
    EXPECT_FALSE(cache.rebuild(1.0f));
    now += gui::drawn_glyph_idle_s;
    EXPECT_FALSE(cache.rebuild(1.0f)); // nothing waits for room: nothing dropped
    cache.note(body, cjk(0, 100));
    cache.note(body, cjk(gui::max_drawn_glyphs, 10));
    EXPECT_EQ(cache.drawn_glyphs(), gui::max_drawn_glyphs);
    ASSERT_TRUE(cache.rebuild(1.0f)); // dropped the idle ones
    EXPECT_EQ(cache.drawn_glyphs(), 100u);
    cache.note(body, cjk(gui::max_drawn_glyphs, 10)); // room now
    EXPECT_EQ(cache.drawn_glyphs(), 110u);
    ASSERT_TRUE(cache.rebuild(1.0f));
    if (desktop_has_cjk) {
        EXPECT_TRUE(has(cache.font(body), 0x4E00 + 99));
        EXPECT_FALSE(has(cache.font(body), 0x4E00 + 100));
        EXPECT_TRUE(has(cache.font(body), char32_t(0x4E00 + gui::max_drawn_glyphs)));
    }
}

TEST(FontCacheDrawn, NoDesktopFontsLatinStillDraws) {
    REQUIRE_FONTS();
    test::TempDir dir;
    const auto conf = dir.path() / "fonts.conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    test::ScopedEnv env;
    env.set("FONTCONFIG_FILE", conf.string());
    gui::TextureManager textures;
    FontCache cache(textures);
    cache.install(ui_font_definitions(), program_style().text_styles);
    ASSERT_TRUE(cache.rebuild(1.0f));
    cache.note(body, "Night 夜の街 🎵");
    ASSERT_TRUE(cache.rebuild(1.0f));
    EXPECT_FALSE(has(cache.font(body), U'夜')); // "?"
    EXPECT_TRUE(has(cache.font(body), U'N'));
    // Asked once: no bake after bake for what no font has.
    cache.note(body, "Night 夜の街");
    EXPECT_FALSE(cache.pending());
    EXPECT_FALSE(cache.rebuild(1.0f));
}

} // namespace
