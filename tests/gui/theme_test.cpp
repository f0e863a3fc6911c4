/*
 * Checks the look of the program from the font files up to pixels on a screen. The first tests
 * compare font families, style values and icon metrics as plain data. The fixture then bakes the
 * fonts into an atlas and paints into a draw list without a window, and the headless runner drives
 * the easing and the style through the toolkit's own frames and clock. The last test opens a real
 * window, takes a screenshot and samples it at the places where its app drew, so the coordinates
 * in the two must agree.
 */
#include "gui/theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "gui/fonts_data.h"
#include "support/fonts.h"

using namespace vorna;

namespace {

using List = std::vector<std::string>;

TEST(ThemeFonts, EmbeddedFilesAreFonts) {
    REQUIRE_FONTS();
    for (size_t i = 0; i < embedded_font_count; ++i) {
        auto data = embedded_font(embedded_fonts[i].key);
        // Asserted rather than expected, because the next line reads the first four bytes.
        ASSERT_GE(data.size(), 4u) << embedded_fonts[i].key;
        // Font files store the tag with its high byte first. 0x00010000 marks TrueType outlines
        // and OTTO marks CFF outlines.
        uint32_t tag = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3];
        EXPECT_TRUE(tag == 0x00010000 || tag == 0x4F54544F /* OTTO */) << embedded_fonts[i].key;
    }
    EXPECT_TRUE(embedded_font("nothing").empty());
}

TEST(ThemeFonts, FamiliesAndTheirFallbackOrder) {
    // The two fonts of the weight come first and the given ones follow in their own order, so A
    // and B are asked only for characters that both of the others lack.
    EXPECT_EQ(weight_family_fonts({}, "Bold"), (List{"Geist-Bold", "Inter-Bold"}));
    EXPECT_EQ(weight_family_fonts({"A", "B"}, "Medium"), (List{"Geist-Medium", "Inter-Medium", "A", "B"}));

    FontDefinitions d = ui_font_definitions();
    const std::string tail(builtin_font_key);
    // The order in a list is the order in which fonts are asked for a character. The icon font
    // stands ahead of Inter, so an icon inside a line of text comes from it even if Inter has
    // something at that code point.
    std::map<std::string, List, std::less<>> want = {
        {"proportional", {"Geist-Regular", "phosphor", "Inter-Regular", tail}},
        {"medium", {"Geist-Medium", "phosphor", "Inter-Medium", tail}},
        {"semibold", {"Geist-SemiBold", "phosphor", "Inter-SemiBold", tail}},
        {"bold", {"Geist-Bold", "phosphor", "Inter-Bold", tail}},
        {"icon-regular", {"phosphor"}},
        {"icon-fill", {"phosphor-fill"}},
        {"monospace", default_font_definitions().families.at("monospace")},
    };
    // Comparing whole maps also catches a family too many or one that has gone missing.
    EXPECT_EQ(d.families, want);
    // A family refers to its fonts by key only, so each key needs an entry in the data map.
    for (const auto& [family, keys] : d.families)
        for (const auto& k : keys)
            EXPECT_TRUE(d.data.count(k)) << family << " names " << k;
}

TEST(ThemeStyle, ValuesTheProgramSets) {
    UiStyle s;
    apply_ui_style(s);
    struct Case {
        TextStyle style;
        std::string family;
        float size;
    };
    for (auto c : std::vector<Case>{{TextStyle::Small, "proportional", 11.5f},
                                    {TextStyle::Body, "proportional", 13.5f},
                                    {TextStyle::Button, "medium", 13.0f},
                                    {TextStyle::Heading, "bold", 26.0f}}) {
        EXPECT_EQ(s.text_styles[c.style].family, c.family);
        EXPECT_EQ(s.text_styles[c.style].size, c.size);
    }
    // Compared with an untouched UiStyle, because apply_ui_style is expected to leave the
    // monospace entry at its default.
    EXPECT_EQ(s.text_styles[TextStyle::Monospace].family, UiStyle{}.text_styles[TextStyle::Monospace].family);
    EXPECT_EQ(s.text_styles[TextStyle::Monospace].size, UiStyle{}.text_styles[TextStyle::Monospace].size);
    EXPECT_EQ(s.item_spacing.x, 8);
    EXPECT_EQ(s.item_spacing.y, 6);
    EXPECT_EQ(s.button_padding.x, 12);
    EXPECT_EQ(s.button_padding.y, 7);
    EXPECT_EQ(s.menu_margin, 6);
    EXPECT_TRUE(s.floating_scroll_bars);
    EXPECT_EQ(s.scroll_bar_width, 8);
    EXPECT_FALSE(s.selectable_labels);

    ImGuiStyle imgui;
    // The names differ between the two structs: button_padding arrives as FramePadding and
    // scroll_bar_width as ScrollbarSize.
    write_imgui_style(s, imgui);
    EXPECT_EQ(imgui.ItemSpacing.y, 6);
    EXPECT_EQ(imgui.FramePadding.x, 12);
    EXPECT_EQ(imgui.ScrollbarSize, 8);
}

TEST(ThemeIcons, IconFontsAreOneEmHigh) {
    REQUIRE_FONTS();
    for (bool filled : {false, true}) {
        auto facts = icon_font_facts(filled).value();
        EXPECT_EQ(facts.units_per_em, 1024);
        EXPECT_EQ(facts.ascent, 960);
        EXPECT_EQ(facts.descent, -64);
        // 960 - (-64) = 1024, so the height from ascent to descent is one em and an icon's line is
        // as high as its font size.
        EXPECT_EQ(std::max(facts.ascent - facts.descent, 1), facts.units_per_em);
    }
}

TEST(ThemeIcons, GlyphMetrics) {
    REQUIRE_FONTS();
    for (bool filled : {false, true}) {
        // The pair tells how far the middle of the outline lies from the middle of the glyph's
        // box, in font sizes. Zero for both is also the answer for a character the font lacks, so
        // a real icon must give something else.
        auto play = icon_glyph_metrics(0xE3D0, filled);
        EXPECT_NE(play, (std::pair<float, float>{0, 0}));
        EXPECT_LT(std::abs(play.first), 0.5f);
        EXPECT_LT(std::abs(play.second), 0.5f);
        EXPECT_EQ(icon_glyph_metrics(0xE3D0, filled), play); // from the cache
        // Private-use code points the icon fonts lack, and a letter they lack.
        for (char32_t missing : {char32_t(0xF8FF), char32_t(0xEE84), char32_t('A')})
            EXPECT_EQ(icon_glyph_metrics(missing, filled), (std::pair<float, float>{0, 0})) << int(missing);
    }
}

// A Dear ImGui context over an atlas with the families this test draws with.
struct AtlasFixture : ::testing::Test {
    ImFontAtlas atlas;
    ImGuiContext* context = nullptr;
    // Starts from the program's own definitions, so the tests below see the fallback order that
    // the interface uses.
    FontDefinitions defs = ui_font_definitions();
    std::map<std::string, ImFont*> fonts;
    static constexpr float px = 20.0f;

    void SetUp() override {
        // A skip here leaves context null, and TearDown still runs, which is why it checks the
        // pointer first.
        if (!test::ui_fonts_embedded())
            GTEST_SKIP() << "the UI fonts were not there at build time";
        // Dear ImGui keeps a pointer to a range list and reads it when the atlas is built, so the
        // array is static and outlives this loop. The 0 ends the list.
        static const ImWchar latin[] = {0x20, 0x7E, 0};
        for (const char* family : {"proportional", "bold", "icon-regular", "icon-fill"})
            fonts[family] = build_family_font(atlas, defs, family, px, latin);
        // Each of these keys also becomes a family of one font. It serves as the reference when a
        // test asks which file a glyph in a merged family came from.
        for (const char* key : {"Geist-Bold", "Inter-Bold", "phosphor"}) {
            FontDefinitions alone = defs;
            alone.families["alone"] = {key};
            fonts[key] = build_family_font(atlas, alone, "alone", px, latin);
        }
        // All fonts have to be added before the atlas is built. The context is created on this
        // shared atlas and does not own it, so TearDown destroys the context while the atlas
        // member is still alive.
        ASSERT_TRUE(atlas.Build());
        context = ImGui::CreateContext(&atlas);
    }
    void TearDown() override {
        if (context)
            ImGui::DestroyContext(context);
    }
    float advance(const std::string& font, ImWchar c) {
        // The lookup without fallback returns null for a missing glyph, where the usual one would
        // return a replacement. A missing glyph gives -1, which cannot be mistaken for a width.
        const ImFontGlyph* g = fonts.at(font)->FindGlyphNoFallback(c);
        return g ? g->AdvanceX : -1;
    }
};

TEST_F(AtlasFixture, ATextFamilyTakesLettersFromGeistAndIconsFromPhosphor) {
    EXPECT_EQ(advance("bold", 'W'), advance("Geist-Bold", 'W'));
    // Shows that the two fonts differ in this letter; if they did not, the line above would prove
    // nothing.
    EXPECT_NE(advance("Inter-Bold", 'W'), advance("Geist-Bold", 'W'));
    // The range given in SetUp ends at 0x7E, so build_family_font has to bring in the icon
    // characters itself. The check for more than 0 below rules out that both sides are -1.
    EXPECT_EQ(advance("bold", 0xE3D0), advance("phosphor", 0xE3D0));
    EXPECT_GT(advance("bold", 0xE3D0), 0);
}

TEST_F(AtlasFixture, PaintIconTextPlacesIconsByTheirOutline) {
    std::vector<std::string> asked;
    // Records each family asked for, so a case can tell which font the painter chose. An unknown
    // family falls back to the proportional one.
    FontResolver resolve = [&](const FontId& id) {
        asked.push_back(id.family);
        return fonts.count(id.family) ? fonts.at(id.family) : fonts.at("proportional");
    };
    ImDrawList list(ImGui::GetDrawListSharedData());
    // The list is used outside a frame, so the clip rectangle and the texture that a frame would
    // set up are pushed by hand.
    list._ResetForNewFrame();
    list.PushClipRect(ImVec2(0, 0), ImVec2(1000, 1000));
    list.PushTextureID(atlas.TexID);

    const std::string play = "\uE3D0";
    const std::string heart = "\uE2A8";
    const float size = 20, x = 100, y = 50;
    auto centre = [](ImRect r) { return r.GetCenter(); };
    struct Case {
        std::string text, family, drawn_with;
        float dx, dy; // expected shift of the centre, in font sizes
    };
    auto [pdx, pdy] = icon_glyph_metrics(0xE3D0, false);
    auto [fdx, fdy] = icon_glyph_metrics(0xE3D0, true);
    auto [hdx, hdy] = icon_glyph_metrics(0xE2A8, false);
    // Only a text of exactly one icon is redirected to an icon font and corrected by its metrics;
    // phosphor-fill selects the filled one. Subtracting the offset moves the outline's middle onto
    // the point. The play icon ends up 0.05 of the font size to the right of it, which is 1 pixel
    // at size 20.
    std::vector<Case> cases = {
        {"A", "bold", "bold", 0, 0},
        {play + heart, "bold", "bold", 0, 0},                         // two icons: plain text
        {heart, "bold", "icon-regular", -hdx, -hdy},                  // the outline's middle on the point
        {play, "proportional", "icon-regular", -(pdx - 0.05f), -pdy}, // 0.05 further right
        {play, "phosphor-fill", "icon-fill", -(fdx - 0.05f), -fdy},
        {"\uF8FF", "bold", "icon-regular", 0, 0}, // lacking from the font: uncorrected
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " in " + c.family);
        asked.clear();
        ImRect r = paint_icon_text(list, resolve, x, y, c.text, FontId{c.family, size}, IM_COL32_WHITE);
        ASSERT_EQ(asked, List{c.drawn_with});
        EXPECT_NEAR(centre(r).x, x + c.dx * size, 1e-3);
        EXPECT_NEAR(centre(r).y, y + c.dy * size, 1e-3);
        // A character that the font lacks may have no width, so only its position is checked.
        if (c.text != "\uF8FF") {
            EXPECT_GT(r.GetWidth(), 0);
        }
    }
    EXPECT_GT(list.VtxBuffer.Size, 0);
}

TEST(ThemeEasing, EaseOutProgress) {
    gui::Memory memory;
    int frames = 0;
    auto frame = [&] { ++frames; };
    // Memory stores the start time under the id. The first call stores 10.0 and returns 0, and
    // each call that is not finished asks for one more frame.
    EXPECT_EQ(ease_out_progress(memory, 7, 10.0, 0.2f, false, frame), 0.0f); // first sight starts it
    EXPECT_EQ(frames, 1);
    // Half of the 0.2 seconds has passed, and the curve is cubic: 1 - (1 - 0.5)^3 = 0.875.
    EXPECT_NEAR(ease_out_progress(memory, 7, 10.1, 0.2f, false, frame), 0.875f, 1e-4);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(ease_out_progress(memory, 7, 10.2, 0.2f, false, frame), 1.0f);
    EXPECT_EQ(ease_out_progress(memory, 7, 99.0, 0.2f, false, frame), 1.0f);
    EXPECT_EQ(frames, 2); // no frames once finished

    // With the flag set, even an id seen for the first time is finished at once and asks for no
    // frame.
    EXPECT_EQ(ease_out_progress(memory, 8, 10.0, 0.22f, true, frame), 1.0f);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(ease_out_progress(memory, 9, 10.0, 0.0f, false, frame), 1.0f); // no duration: done

    memory.insert(10, -std::numeric_limits<double>::infinity()); // a start at minus infinity is finished
    EXPECT_EQ(ease_out_progress(memory, 10, 10.0, 0.2f, false, frame), 1.0f);
    memory.remove(7); // removing the start restarts the animation
    EXPECT_EQ(ease_out_progress(memory, 7, 50.0, 0.2f, false, frame), 0.0f);
}

} // namespace

#include "base/perf.h"
#include "gui/headless.h"

namespace {

// Notes the progress on every pass of the interface. It holds only a reference to the vector, so
// the tests declare the vector before the runner that owns the app.
class EasingApp : public gui::AppHooks {
public:
    explicit EasingApp(std::vector<float>& seen) : seen_(seen) {}
    void ui(gui::Ctx& ctx) override { seen_.push_back(ease_out_progress(ctx, gui::Id(42), 0.2f)); }

private:
    std::vector<float>& seen_;
};

TEST(ThemeEasing, OnTheToolkitsClockWithFramesOnlyWhileMoving) {
    std::vector<float> seen;
    gui::HeadlessRunner runner({}, [&](gui::Ctx& ctx, gui::KvStore*) {
        install_fonts(ctx); // as the App does while it is built
        return std::make_unique<EasingApp>(seen);
    });
    {
        // Makes the runner's ImGui context the current one, since ImGui::GetStyle reads whichever
        // context is current.
        gui::ContextScope scope(runner.ctx().imgui());
        EXPECT_EQ(ImGui::GetStyle().ItemSpacing.y, 6);
        EXPECT_EQ(ImGui::GetStyle().FramePadding.x, 12);
    }
    EXPECT_EQ(installed_fonts().families.at("bold").at(1), "phosphor");
    EXPECT_EQ(ui_style().text_styles.at(TextStyle::Body).size, 13.5f);

    runner.step(0.0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 0.0f);
    // While the animation is moving, the app itself has to ask for the next frame; otherwise it
    // would stand still until some input arrived.
    EXPECT_TRUE(runner.next_repaint().has_value());
    runner.step(0.1);
    EXPECT_NEAR(seen.back(), 0.875f, 1e-3);
    runner.step(0.1);
    EXPECT_EQ(seen.back(), 1.0f);
    runner.run_until_idle();
    // Moves the clock on by a second after the last frame, to show that the finished animation has
    // left no later frame scheduled.
    runner.advance(1.0);
    EXPECT_FALSE(runner.repaint_due()); // finished: nothing more asked for
}

TEST(ThemeEasing, MotionOffFinishesAtOnce) {
    bool saved = motion_off.load();
    motion_off = true;
    std::vector<float> seen;
    gui::HeadlessRunner runner({},
                               [&](gui::Ctx&, gui::KvStore*) { return std::make_unique<EasingApp>(seen); });
    runner.step(0.0);
    // motion_off is shared by the whole program. It is put back before the first assertion,
    // because a failed ASSERT returns at once and would leave it set for later tests.
    motion_off = saved;
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 1.0f);
}

TEST(ThemeStyle, TheMiniPlayerDrawsInTheSameStyle) {
    struct Mini : gui::AppHooks {
        explicit Mini(gui::Ctx& ctx) { install_fonts(ctx); }
        void ui(gui::Ctx& ctx) override {
            gui::WindowOptions o;
            o.width = 200;
            o.height = 80;
            // The style is read inside the second viewport's callback. Only there does it show
            // whether the fonts and style installed through the first context reach the other
            // window.
            gui::show_viewport(ctx, 7, o, [&](gui::Ctx&) {
                spacing = ImGui::GetStyle().ItemSpacing;
                padding = ImGui::GetStyle().FramePadding;
                scroll_bar = ImGui::GetStyle().ScrollbarSize;
            });
        }
        ImVec2 spacing, padding;
        float scroll_bar = 0;
    };
    Mini* app = nullptr;
    gui::HeadlessRunner runner({}, [&](gui::Ctx& ctx, gui::KvStore*) {
        auto a = std::make_unique<Mini>(ctx);
        // The pointer is taken before ownership passes to the runner and stays valid for as long
        // as the runner keeps the app.
        app = a.get();
        return a;
    });
    runner.step();
    runner.step();
    EXPECT_EQ(app->spacing.x, 8);
    EXPECT_EQ(app->spacing.y, 6);
    EXPECT_EQ(app->padding.x, 12);
    EXPECT_EQ(app->padding.y, 7);
    EXPECT_EQ(app->scroll_bar, 8);
}

} // namespace

#include <dlfcn.h>
#include <filesystem>

#include <stb_image_write.h>

#include "gui/artcache.h"
#include "gui/fonts.h"
#include "base/picture.h"
#include "gui/pictures.h"
#include "gui/runner.h"
#include "gui/textures.h"
#include "support/temp.h"

namespace {

// Under the test display: one line of text in each weight with icons (one inside the text), and a cover that
// reaches the screen through the art loader and the toolkit's loader registry.
struct CaptureResult {
    // Shared with the download thread, and kept here so that the test can still push to it after
    // the window and its app are gone.
    std::shared_ptr<ArtQueue> queue = std::make_shared<ArtQueue>();
    std::thread downloader; // ends after the run, once the toolkit has dropped the loader
    std::shared_ptr<const painter::ColorImage> image;
    bool cover_drawn = false;
    int frames = 0;
};

class SpecimenApp : public gui::AppHooks {
public:
    SpecimenApp(gui::Ctx& ctx, CaptureResult& result, std::string cover)
        : result_(result), cover_(std::move(cover)) {
        install_fonts(ctx); // the toolkit bakes them before the first frame
        auto loader = std::make_shared<ArtLoader>(result.queue, ArtClock{}, art_repaint(ctx.repaint()));
        // The thread gets a weak pointer, made before the loader is moved away on the next line.
        // The toolkit thus stays the only lasting owner, and dropping its loader lets the thread
        // end.
        result.downloader = std::thread(art_download_thread, result.queue, std::weak_ptr<ArtLoader>(loader));
        ctx.loaders().add(std::move(loader)); // the toolkit owns the loader
    }
    void ui(gui::Ctx& ctx) override {
        ++result_.frames;
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        FontResolver resolve = [&](const FontId& id) { return ctx.fonts().font(id); };
        // The rows lie at y = 30, 64, 98 and 132. The pixel checks in the test rely on these
        // values and on the x positions below.
        float y = 30;
        for (const char* family : {"proportional", "medium", "semibold", "bold"}) {
            paint_icon_text(*dl, resolve, 150, y, std::string("Vorna \uE33C ") + family, FontId{family, 22},
                            IM_COL32_WHITE);
            paint_icon_text(*dl, resolve, 290, y, "\uE3D0", FontId{family, 22}, IM_COL32_WHITE);
            paint_icon_text(*dl, resolve, 320, y, "\uE2A8", FontId{"phosphor-fill", 22}, IM_COL32_WHITE);
            y += 34;
        }
        auto poll = ctx.loaders().load_texture(cover_);
        if (poll.state == gui::TexturePoll::State::Ready) {
            // The cover fills a square of 100 x 100 whose middle is (410, 70), the point the test
            // samples.
            dl->AddImage(gui::TextureManager::to_imgui(poll.texture), ImVec2(360, 20), ImVec2(460, 120));
            if (!result_.cover_drawn) {
                result_.cover_drawn = true;
                // The screenshot is asked for two frames after the cover first appears. Until then
                // capture_at_ is -1, which the frame count never equals.
                capture_at_ = result_.frames + 2;
            }
        }
        if (result_.frames == capture_at_)
            ctx.request_screenshot(1);
        for (const auto& shot : ctx.screenshots())
            if (shot.item == 1)
                result_.image = shot.image;
        // Closes once the image has arrived, or after 600 frames so that a cover that never loads
        // cannot hang the test. Otherwise another frame is requested, since nothing else would
        // wake an idle window to poll again.
        if (result_.image || result_.frames > 600)
            ctx.send(gui::ViewportCommand::close());
        else
            ctx.request_repaint_after(0.01);
    }

private:
    CaptureResult& result_;
    std::string cover_;
    int capture_at_ = -1;
};

TEST(ThemeWindow, TextInEachWeightWithIconsAndACover) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    if (!test::ui_fonts_embedded())
        GTEST_SKIP() << "the UI fonts were not there at build time";
    // Keeps the CPU Vulkan driver loaded to the end, so the leak check can name what it keeps.
    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
    test::TempDir data;
    test::ScopedEnv env;
    // Set before the run starts, so that the program's data directory is the temporary one holding
    // the cover.
    env.set("VORNA_DATA_DIR", data.path().string());
    // An orange cover, larger than 640 px, so it is shrunk on the way.
    Pixels orange{900, 900, 3, {}};
    for (int i = 0; i < 900 * 900; ++i)
        orange.data.insert(orange.data.end(), {255, 128, 0});
    test::write_file(data / "covers" / "a.jpg", test::text_of(encode_jpeg(orange, 90).value()));

    CaptureResult result;
    gui::RunOptions options;
    options.window.title = "Vorna fonts";
    options.window.width = 480;
    options.window.height = 160;
    options.window.resizable = false;
    const std::string cover = "file://" + (data / "covers" / "a.jpg").string();
    auto ran = gui::run(options, [&](gui::Ctx& ctx, gui::KvStore*) {
        return std::make_unique<SpecimenApp>(ctx, result, cover);
    });
    // Joined before the checks below, which may return early: destroying a std::thread that is
    // still joinable ends the program. If the app was never built, there is no thread to join. The
    // pushed item gives a thread waiting on the queue something to wake up for.
    if (result.downloader.joinable()) {
        result.queue->push("stop", {});
        result.downloader.join();
    }
    // rfind with position 0 tests for a prefix. Only a missing graphics adapter skips the test;
    // other errors fail it on the next line.
    if (!ran && ran.error().rfind("RequestAdapterError", 0) == 0)
        GTEST_SKIP() << "no Vulkan device: " << ran.error();
    ASSERT_TRUE(ran) << ran.error();
    ASSERT_TRUE(result.cover_drawn) << "after " << result.frames << " frames";
    ASSERT_TRUE(result.image);
    const auto& img = *result.image;
    // Written before the pixel checks, so the picture is there to look at when one of them fails.
    std::filesystem::create_directories("test-artifacts");
    stbi_write_png("test-artifacts/theme_specimen.png", int(img.width), int(img.height), 4, img.rgba.data(),
                   int(img.width * 4));
    auto at = [&](uint32_t x, uint32_t y) { return img.rgba.data() + (size_t(y) * img.width + x) * 4; };
    for (uint32_t line = 0; line < 4; ++line) {
        int lit = 0, icon = 0;
        for (uint32_t y = 30 + 34 * line - 10; y < 30 + 34 * line + 10; ++y) {
            for (uint32_t x = 40; x < 260; ++x)
                lit += at(x, y)[0] > 160;
            for (uint32_t x = 280; x < 332; ++x)
                icon += at(x, y)[0] > 160;
        }
        EXPECT_GT(lit, 100) << "text of line " << line;
        EXPECT_GT(icon, 40) << "icons of line " << line;
    }
    const uint8_t* c = at(410, 70);
    // The tolerance of 8 leaves room for the small colour changes that JPEG coding brings.
    EXPECT_NEAR(c[0], 255, 8);
    EXPECT_NEAR(c[1], 128, 8);
    EXPECT_NEAR(c[2], 0, 8);
}

} // namespace
