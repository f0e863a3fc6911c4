// The settings page's parts that work alone: the equaliser's labels, plot, curve, mesh and preset
// edits, the backups' date texts, the theme preview's shapes and "Make a copy".
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "base/fileops.h"
#include "gui/headless.h"
#include "support/temp.h"
#include "themes/theme.h"
#include "ui/pages/settings_backups.h"
#include "ui/pages/settings_equalizer.h"
#include "ui/pages/settings_rows.h"
#include "ui/pages/settings_themes.h"

namespace vorna::pages {
namespace {

TEST(SettingsEqualizer, LabelsAndGainTexts) {
    // A whole number of kilohertz has no decimal, while 2400 keeps one: 1000 gives "1KHz" and 2400
    // gives "2.4KHz".
    const std::pair<float, const char*> bands[] = {{60, "60Hz"},    {150, "150Hz"},    {400, "400Hz"},
                                                   {1000, "1KHz"},  {2400, "2.4KHz"},  {15000, "15KHz"}};
    for (auto [hz, text] : bands)
        EXPECT_EQ(eq_band_label(hz), text);
    // The sign is decided after rounding to one decimal: -0.04 rounds to zero and must read "+0.0
    // dB", not "-0.0 dB". NaN reads as zero too, so a broken gain never shows up as text.
    const std::pair<float, const char*> gains[] = {{3.5f, "+3.5 dB"}, {-2, "-2.0 dB"}, {0, "+0.0 dB"},
                                                   {-0.04f, "+0.0 dB"}, {12, "+12.0 dB"}, {NAN, "+0.0 dB"}};
    for (auto [g, text] : gains)
        EXPECT_EQ(eq_gain_text(g), text) << g;
}

TEST(SettingsEqualizer, PlotMappingAndTheHalfDecibelGrid) {
    // The plot is the rectangle less its margins for labels: 100 + 52 = 152 on the left, 700 - 20
    // = 680 on the right, 50 + 8 = 58 on top and 250 - 30 = 220 at the bottom.
    const EqPlot p = eq_plot(ImRect(100, 50, 700, 250));
    EXPECT_EQ(p.left, 152);
    EXPECT_EQ(p.right, 680);
    EXPECT_EQ(p.top, 58);
    EXPECT_EQ(p.bottom, 220);
    EXPECT_EQ(p.band_x(0), 152);
    EXPECT_EQ(p.band_x(5), 680);
    // Screen y grows downwards, so +12 dB is the top edge. The 162 px of height cover 24 dB, which
    // is 6.75 px per decibel, and 0 dB falls at 58 + 81 = 139.
    EXPECT_EQ(p.gain_y(12), 58);
    EXPECT_EQ(p.gain_y(-12), 220);
    EXPECT_EQ(p.gain_y(0), 139);
    // The way back from a height clamps to ±12 dB and snaps to half decibels: 0.3 dB above the
    // middle is nearer to 0.5 than to 0. A NaN height gives 0 dB.
    const std::pair<float, float> heights[] = {{58, 12}, {220, -12}, {-1000, 12}, {5000, -12}, {139, 0},
                                               {139 - 6.75f * 0.3f, 0.5f}, {NAN, 0}};
    for (auto [y, g] : heights)
        EXPECT_EQ(p.gain_at(y), g) << y;
}

TEST(SettingsEqualizer, CurveHas81PointsInsideThePlot) {
    const EqPlot p = eq_plot(ImRect(0, 0, 600, 200));
    const EqGains flat{};
    auto c = eq_curve(p, flat);
    // Six bands leave five gaps, and 5 * 16 + 1 = 81, so the count allows 16 steps per gap plus
    // the closing point.
    ASSERT_EQ(c.size(), 81u);
    for (const ImVec2& pt : c)
        EXPECT_FLOAT_EQ(pt.y, (p.top + p.bottom) / 2);
    EXPECT_EQ(c.front().x, p.band_x(0));
    EXPECT_EQ(c.back().x, p.band_x(5));
    // Alternating extremes overshoot between the points: the curve runs along the edges instead.
    auto wild = eq_curve(p, EqGains{12, -12, 12, -12, 12, -40});
    // The last gain, -40, lies outside the range by itself, so the curve has to hold both
    // overshoot and bad input within the plot.
    for (const ImVec2& pt : wild) {
        EXPECT_GE(pt.y, p.top);
        EXPECT_LE(pt.y, p.bottom);
    }
}

TEST(SettingsEqualizer, FillMeshFadesDown) {
    const EqPlot p = eq_plot(ImRect(0, 0, 600, 200));
    const auto curve = eq_curve(p, EqGains{});
    const EqMesh m = eq_fill_mesh(p, curve, Color{200, 100, 40, 200});
    // Each of the 81 curve points has two vertices, one on the curve and one below it on the
    // plot's bottom. The 80 strips between neighbours take two triangles each, hence six indices.
    ASSERT_EQ(m.vertices.size(), 162u);
    ASSERT_EQ(m.indices.size(), 80u * 6);
    // The fill goes from 75% of the colour at the curve to 5% at the bottom. Alpha scales along
    // with red, green and blue, as premultiplied colours need: 200 becomes 150 and then 10.
    EXPECT_EQ(m.vertices[0].color, (Color{150, 75, 30, 150}));
    EXPECT_EQ(m.vertices[1].color, (Color{10, 5, 2, 10}));
    EXPECT_EQ(m.vertices[1].pos.y, p.bottom);
    // Even vertices are on the curve and odd ones on the bottom. The two triangles share the edge
    // 1–2 and turn the same way round.
    EXPECT_EQ((std::vector<uint32_t>(m.indices.begin(), m.indices.begin() + 6)), (std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));
}

TEST(SettingsEqualizer, PresetNumberingAndDeletion) {
    Settings s;
    s.eq_preset = "Manual";
    s.eq_gains = {1, 2, 3, 4, 5, 6};
    save_eq_preset(s);
    EXPECT_EQ(s.eq_preset, "My preset 1");
    // Saving selects the new preset by its name, so the test goes back to "Manual" before it saves
    // the next one.
    s.eq_preset = "Manual";
    save_eq_preset(s);
    EXPECT_EQ(s.eq_preset, "My preset 2");
    s.eq_preset = "My preset 1";
    // Deletion acts on the preset selected by name and leaves "Manual" selected.
    delete_eq_preset(s);
    EXPECT_EQ(s.eq_preset, "Manual");
    // The number is the count of saved presets plus one, not the first free number, so names can
    // repeat and code that looks a preset up by name must cope with two matches.
    save_eq_preset(s); // the list has one entry: the new one is number 2 again
    ASSERT_EQ(s.eq_custom.size(), 2u);
    EXPECT_EQ(s.eq_custom[0].name, "My preset 2");
    EXPECT_EQ(s.eq_custom[1].name, "My preset 2");
    delete_eq_preset(s); // only the first of the two
    ASSERT_EQ(s.eq_custom.size(), 1u);
    // Neither saving nor deleting touches the gains in use: they are still those set at the start.
    EXPECT_EQ(s.eq_gains, (EqGains{1, 2, 3, 4, 5, 6}));
    // This relies on the order of the built-in table: entry 1 has to be the one with these gains.
    choose_eq_preset(s, "Bass Booster", builtin_eq_presets()[1].gains);
    EXPECT_EQ(s.eq_gains, (EqGains{6, 4.5f, 1, 0, 0, 0}));
    reset_eq(s);
    EXPECT_EQ(s.eq_preset, "Flat");
    EXPECT_EQ(s.eq_gains, EqGains{});
    // A hand-edited ±40 dB is kept within ±12 by every edit.
    choose_eq_preset(s, "x", EqGains{40, -40, 0, 0, 0, NAN});
    // NaN has to become 0 here, since a NaN left in the gains would not even compare equal to
    // itself.
    EXPECT_EQ(s.eq_gains, (EqGains{12, -12, 0, 0, 0, 0}));
}

TEST(SettingsBackups, DatesAreUtcWhateverTheZone) {
    const char* old = std::getenv("TZ");
    // The text is copied before setenv, which may invalidate the pointer getenv returned. From
    // then on the pointer only tells whether TZ was set at all.
    std::string saved = old ? old : "";
    ::setenv("TZ", "Asia/Tokyo", 1);
    ::tzset();
    // Tokyo is nine hours ahead of UTC, so a conversion to local time would show 09:00 for the
    // first case. Seconds are cut off, not rounded: the last second of 9999 still reads 23:59.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "1970-01-01 00:00"},
        {951782400, "2000-02-29 00:00"},
        {1767225600 - 60, "2025-12-31 23:59"},
        {4102444800, "2100-01-01 00:00"},
        {253402300799ull, "9999-12-31 23:59"},
    };
    for (auto [t, text] : cases)
        EXPECT_EQ(backup_date_text(t), text) << t;
    EXPECT_FALSE(backup_date_text(UINT64_MAX).empty()); // far past 9999: still a text, no crash
    // TZ belongs to the whole process, so later tests would inherit Tokyo. A variable that was
    // unset is removed again, because an empty TZ is not the same as none. Only EXPECT checks come
    // before this point, so a failing case can't skip it.
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
    // The label is the last part of the path, with a byte that is not valid UTF-8 replaced by
    // U+FFFD. The literals are split so that the "a" isn't read as part of the hex escape.
    EXPECT_EQ(import_label("/x/\xff" "a.json"), "\xef\xbf\xbd" "a.json");
    EXPECT_EQ(import_label("/"), "");
}

TEST(SettingsRows, LabelWidthAndSizeTexts) {
    // Widths of 400 and 100 both end at the floor of 240, so the label column can be wider than
    // the space given.
    EXPECT_EQ(settings_label_width(400), 240);
    EXPECT_EQ(settings_label_width(860), 600);
    EXPECT_EQ(settings_label_width(100), 240);
    EXPECT_EQ(size_choice_text(100), "100 MB");
    // A gigabyte is 1000 MB here, not 1024.
    EXPECT_EQ(size_choice_text(1000), "1 GB");
    EXPECT_EQ(size_choice_text(3000), "3 GB");
    Theme t;
    t.schemes.resize(2);
    t.schemes[0].name = "Dark";
    t.schemes[1].name = "Ocean Night";
    // The name is matched without regard to case. An unknown name falls back to the first scheme,
    // so the result can index any theme that has at least one.
    EXPECT_EQ(scheme_index(t, "ocean night"), 1u);
    EXPECT_EQ(scheme_index(t, "nothing"), 0u);
}

// Paints the preview for one headless frame and keeps the recorded shapes, so tests can check
// geometry and colours without reading pixels.
class ThemePreview : public ::testing::Test {
protected:
    std::unique_ptr<gui::HeadlessRunner> runner;
    std::vector<gui::Shape> shapes;
    void paint(ImRect r, const ColorScheme& s) {
        struct Hooks : gui::AppHooks {
            ImRect r;
            ColorScheme s;
            std::vector<gui::Shape>* out;
            void logic(gui::Ctx&) override {}
            void ui(gui::Ctx& ctx) override {
                // Recording has to be on and empty before the preview is painted: a test takes the
                // first shape to be the preview's background.
                ctx.shapes().enable(true);
                ctx.shapes().clear();
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImVec2(800, 600));
                ImGui::Begin("##t", nullptr, ImGuiWindowFlags_NoDecoration);
                gui::Ui ui = gui::Ui::root(ctx, "t");
                paint_theme_preview(ui, r, s);
                ImGui::End();
                *out = ctx.shapes().shapes();
            }
            void save(gui::KvStore&) override {}
        };
        // The factory copies the rectangle and the scheme into the hooks, which outlive this call.
        // Only the output still points into the fixture.
        runner = std::make_unique<gui::HeadlessRunner>(gui::HeadlessOptions{}, [&](gui::Ctx&, gui::KvStore*) {
            auto h = std::make_unique<Hooks>();
            h->r = r;
            h->s = s;
            h->out = &shapes;
            return h;
        });
        runner->step();
    }
};

TEST_F(ThemePreview, ShapesOfTheMiniatureWindow) {
    ColorScheme s;
    s.main = Color::rgb(1, 1, 1);
    s.button = Color::rgb(200, 100, 10);
    s.text = Color::rgb(250, 250, 250);
    paint(ImRect(10, 20, 186, 120), s);
    ASSERT_FALSE(shapes.empty());
    EXPECT_EQ(shapes[0].rect.Min.x, 10);
    EXPECT_EQ(shapes[0].rect.Max.y, 120);
    bool cover = false, row_title = false;
    for (const gui::Shape& sh : shapes) {
        // The cover is the button colour at 70%, alpha included: 200, 100, 10, 255 become 140, 70,
        // 7 and 179, the last rounded up from 178.5.
        if (sh.color == (Color{140, 70, 7, 179}) && sh.rect.Min.x == 69)
            cover = true;
        // Each text-coloured shape at this x sets the flag anew, so the last one decides. The
        // tolerance is for float arithmetic.
        if (sh.color == s.text && sh.rect.Min.x == 124)
            row_title = std::abs(sh.rect.GetWidth() - 34.8f) < 0.01f;
    }
    EXPECT_TRUE(cover);
    EXPECT_TRUE(row_title);
}

TEST_F(ThemePreview, NarrowRectangleNeverInverts) {
    ColorScheme s;
    s.text = Color::rgb(250, 250, 250);
    // In the wider preview the row title starts 114 px from the left edge, which is more than this
    // whole rectangle, so widths worked out by plain subtraction could turn negative.
    paint(ImRect(0, 0, 90, 60), s);
    for (const gui::Shape& sh : shapes) {
        EXPECT_LE(sh.rect.Min.x, sh.rect.Max.x);
        EXPECT_LE(sh.rect.Min.y, sh.rect.Max.y);
    }
}

TEST(ThemeCopy, ThreeFilesTheNameAndNeverIntoAnEarlierCopy) {
    test::TempDir dir;
    const ThemeTexts texts{"[Dark]\nmain = #000000\n", "/* css */\n", "name = \"Default\"\nauthor = \"Vorna\"\n"};
    // The themes folder isn't made beforehand, so the copy has to create it along with its own.
    auto first = make_theme_copy(dir / "themes", "Default", texts);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->filename(), "Default (my copy)");
    EXPECT_EQ(test::read_file(*first / "color.ini"), texts.color_ini);
    EXPECT_EQ(test::read_file(*first / "user.css"), texts.user_css);
    // Only the value of the name line changes, to match the folder; the other lines stay as they
    // were.
    EXPECT_EQ(test::read_file(*first / "theme.toml"), "name = \"Default (my copy)\"\nauthor = \"Vorna\"\n");
    // The edit marks the first copy, so the check after the second one shows that its files were
    // left alone.
    test::write_file(*first / "user.css", "edited by the user");
    auto second = make_theme_copy(dir / "themes", "Default", texts);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->filename(), "Default (my copy 2)");
    EXPECT_EQ(test::read_file(*second / "theme.toml"), "name = \"Default (my copy 2)\"\nauthor = \"Vorna\"\n");
    EXPECT_EQ(test::read_file(*first / "user.css"), "edited by the user");
    // A theme.toml without the name line is written as it is.
    auto plain = make_theme_copy(dir / "themes", "Plain", ThemeTexts{"", "", "author = \"x\"\n"});
    ASSERT_TRUE(plain);
    EXPECT_EQ(test::read_file(*plain / "theme.toml"), "author = \"x\"\n");
}

TEST(ThemeCopy, AFailingFileStopsTheCopyWithItsReason) {
    test::TempDir dir;
    const ThemeTexts texts{"a", "b", "c"};
    {
        // A write fails when this returns true. Matching by prefix also catches a name with
        // something added after "user.css".
        ScopedFileFaults faults(FileFaults{.write = [](const std::filesystem::path& p) {
            return p.filename().string().starts_with("user.css");
        }});
        auto failed = make_theme_copy(dir / "themes", "Default", texts);
        ASSERT_FALSE(failed);
        EXPECT_TRUE(failed.error().starts_with("Couldn't make the copy (")) << failed.error();
    }
    const auto folder = dir / "themes" / "Default (my copy)";
    // The files are written in the order color.ini, user.css, theme.toml. The first failure ends
    // the copy, and what was already written stays on disk.
    EXPECT_TRUE(std::filesystem::exists(folder / "color.ini"));
    EXPECT_FALSE(std::filesystem::exists(folder / "user.css"));
    EXPECT_FALSE(std::filesystem::exists(folder / "theme.toml"));
    // A themes path that is a file can't hold copies at all.
    test::write_file(dir / "file", "x");
    EXPECT_FALSE(make_theme_copy(dir / "file", "Default", texts));
}

} // namespace
} // namespace vorna::pages
