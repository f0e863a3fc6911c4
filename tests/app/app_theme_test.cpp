// The App's theme steps: applying at start and on changed settings, the reload after the themes folder
// changed, and the backdrop's repaints.
#include <gtest/gtest.h>

#include "app/app_harness.h"
#include "themes/look.h"

namespace vorna {
namespace {

class AppTheme : public test::AppHarness {
protected:
    Sender<ThemeChange> changes;

    // The watcher's messages come from the test.
    void scripted_watcher() {
        auto [tx, rx] = make_channel<ThemeChange>();
        changes = std::move(tx);
        app->theme_watcher = ThemeWatch{nullptr, std::move(rx)};
    }
    void settle() {
        runner->run_until_idle();
        runner->step(20.0);
        runner->run_until_idle();
    }
    std::filesystem::path themes_dir() const { return dir / "themes"; }
    bool has_theme(std::string_view name) const {
        return std::any_of(app->themes.begin(), app->themes.end(), [&](const Theme& t) { return t.name == name; });
    }
};

TEST_F(AppTheme, StartAppliesTheChosenTheme) {
    Saved s;
    s.settings.theme = "lunar";
    s.settings.scheme = "ECLIPSE";
    stored_library(s);
    start();
    ASSERT_GE(app->themes.size(), 7u);
    EXPECT_EQ(current_look().colors.main, Color::hex(0x101010));
    EXPECT_TRUE(current_look().layout.inset);
    EXPECT_EQ(current_look().radius_lg, 16);
    EXPECT_FALSE(app->saved.light_mode);
    EXPECT_TRUE(app->theme_visuals_installed);
    EXPECT_EQ(gui::current_visuals().panel_fill, Color::hex(0x101010));
    // Applying never rewrites the choice.
    EXPECT_EQ(app->saved.settings.theme, "lunar");
    EXPECT_EQ(app->saved.settings.scheme, "ECLIPSE");
}

TEST_F(AppTheme, SettingsChangesApplyOnlyTheirThree) {
    start();
    settle();
    EXPECT_EQ(current_look().colors.main, Color::hex(0x0b0b0e));
    Settings old = app->saved.settings;
    app->saved.settings.scheme = "Light";
    app->apply_settings(old, runner->ctx());
    EXPECT_EQ(current_look().colors.main, Color::hex(0xfafafc));
    EXPECT_TRUE(app->saved.light_mode);

    old = app->saved.settings;
    app->saved.settings.high_contrast = true;
    app->apply_settings(old, runner->ctx());
    EXPECT_EQ(current_look().colors, high_contrast_colors(false));

    // Another setting leaves the look alone, even when the current look was changed behind its back.
    set_current_look(start_look());
    old = app->saved.settings;
    app->saved.settings.moving_background = !old.moving_background;
    app->apply_settings(old, runner->ctx());
    EXPECT_EQ(current_look(), start_look());
    // A byte-for-byte change of the name applies, even one that picks the same theme.
    old = app->saved.settings;
    app->saved.settings.theme = "DEFAULT";
    app->apply_settings(old, runner->ctx());
    EXPECT_EQ(current_look().colors, high_contrast_colors(false));
}

TEST_F(AppTheme, EqualLooksInstallOnce) {
    start();
    settle();
    gui::Visuals marker = gui::current_visuals();
    marker.hyperlink = Color{1, 2, 3, 255};
    gui::apply_style(runner->ctx(), marker);
    app->apply_theme(runner->ctx()); // same look: nothing installed again
    EXPECT_EQ(gui::current_visuals().hyperlink, (Color{1, 2, 3, 255}));
    app->saved.settings.scheme = "Light";
    app->apply_theme(runner->ctx());
    EXPECT_EQ(gui::current_visuals().hyperlink, Color::hex(0x6d28d9));
    // light_mode follows the scheme on every call.
    app->saved.light_mode = false;
    app->apply_theme(runner->ctx());
    EXPECT_TRUE(app->saved.light_mode);
}

TEST_F(AppTheme, RevealingTheHiddenThemeAppliesIt) {
    start();
    settle();
    app->navigate(Page::search("wobblewobble"), runner->ctx());
    EXPECT_EQ(app->saved.settings.theme, "Wobble");
    EXPECT_EQ(current_look().colors.main, Color::hex(0x1a120b));
}

TEST_F(AppTheme, ReloadWaitsForAQuarterSecondOfQuiet) {
    start();
    settle();
    scripted_watcher();
    test::write_file(themes_dir() / "mine" / "theme.toml", "name = \"Mine\"\n");
    // Three saves within 0.2 s.
    changes.send({});
    runner->step(0.1);
    changes.send({});
    runner->step(0.05);
    changes.send({});
    runner->step(0.05);
    const double last = runner->now();
    EXPECT_FALSE(has_theme("Mine"));
    ASSERT_TRUE(app->theme_changed_at);
    EXPECT_DOUBLE_EQ(*app->theme_changed_at, last);
    // While pending, a frame 0.1 s later.
    ASSERT_TRUE(runner->next_repaint());
    EXPECT_LE(*runner->next_repaint(), runner->now() + 0.1 + 1e-9);
    runner->step(0.1);
    runner->step(0.1);
    EXPECT_FALSE(has_theme("Mine")); // 0.2 s is not yet more than 0.25 s
    runner->step(0.1);
    EXPECT_TRUE(has_theme("Mine"));
    EXPECT_FALSE(app->theme_changed_at);
}

TEST_F(AppTheme, SteadyChangesKeepTheReloadPending) {
    start();
    settle();
    scripted_watcher();
    test::write_file(themes_dir() / "mine" / "theme.toml", "name = \"Mine\"\n");
    for (int i = 0; i < 10; ++i) {
        changes.send({});
        runner->step(0.2);
        EXPECT_FALSE(has_theme("Mine"));
    }
    runner->step(0.2);
    EXPECT_FALSE(has_theme("Mine"));
    runner->step(0.1);
    EXPECT_TRUE(has_theme("Mine"));
}

TEST_F(AppTheme, AReloadedThemeFileChangesTheLook) {
    test::write_file(dir / "themes" / "live" / "color.ini", "[Live]\nmain = 202020\n");
    Saved s;
    s.settings.theme = "live";
    stored_library(s);
    start();
    settle();
    ASSERT_TRUE(app->theme_watcher) << "the real watcher on the themes folder";
    EXPECT_EQ(current_look().colors.main, Color::hex(0x202020));
    test::write_file(dir / "themes" / "live" / "color.ini", "[Live]\nmain = 303030\n");
    // The event's arrival is waited for with a real limit; the UI clock is the runner's.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!app->theme_changed_at && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        runner->step(0.0);
    }
    ASSERT_TRUE(app->theme_changed_at);
    // Let the rest of the save's events arrive, then the reload comes after a quarter second of quiet.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    runner->step(0.0);
    const double at = *app->theme_changed_at;
    runner->step(0.2);
    EXPECT_EQ(current_look().colors.main, Color::hex(0x202020));
    runner->step(0.1);
    EXPECT_GT(runner->now() - at, 0.25);
    EXPECT_EQ(current_look().colors.main, Color::hex(0x303030));
    EXPECT_EQ(app->saved.settings.theme, "live");
}

TEST_F(AppTheme, BadThemeFilesNeverRewriteTheChoice) {
    test::write_file(dir / "themes" / "broken" / "color.ini", std::string("\0\xff[x\n", 5));
    test::write_file(dir / "themes" / "broken" / "theme.toml", "name = [\n");
    Saved s;
    s.settings.theme = "broken";
    s.settings.scheme = "nope";
    stored_library(s);
    start();
    settle();
    EXPECT_EQ(app->saved.settings.theme, "broken");
    EXPECT_EQ(app->saved.settings.scheme, "nope");
    EXPECT_EQ(current_look().colors, builtin_dark_colors());
}

class AppBackdrop : public AppTheme {
protected:
    std::vector<std::string> labels;
    void start_with(std::string theme, Mode mode = Mode::Normal) {
        options.start_job = [this](std::string label, std::function<void()>) {
            labels.push_back(std::move(label));
            return true;
        };
        Saved s;
        s.settings.theme = std::move(theme);
        s.settings.perf_mode = mode;
        Track song;
        song.id = "dz:1";
        song.title = "Song";
        song.cover_small = "https://covers.example/1.jpg";
        s.last_track = song;
        stored_library(s);
        start();
        settle();
    }
    size_t colour_jobs() const { return std::count(labels.begin(), labels.end(), "backdrop-colour"); }
};

TEST_F(AppBackdrop, OffInThemesWithoutIt) {
    start_with("Dreary Mono");
    EXPECT_EQ(colour_jobs(), 0u);
    EXPECT_FALSE(app->backdrop.link);
    EXPECT_FALSE(app->backdrop.color);
}

TEST_F(AppBackdrop, AsksOnceForTheCoverAndDropsStaleAnswers) {
    start_with("Default");
    EXPECT_EQ(colour_jobs(), 1u);
    ASSERT_TRUE(app->backdrop.link);
    EXPECT_EQ(*app->backdrop.link, "https://covers.example/1.jpg");
    // The glows start in the accent colour, and the song is restored, so nothing moves or repaints.
    ASSERT_TRUE(app->backdrop.color);
    EXPECT_FLOAT_EQ((*app->backdrop.color)[0], 0x7c);
    EXPECT_FALSE(runner->next_repaint());
    // An answer for another link is dropped with its channel.
    auto [tx, rx] = make_channel<CoverColor>();
    app->backdrop.rx = std::move(rx);
    tx.send(CoverColor{"https://covers.example/old.jpg", Color::rgb(1, 2, 3)});
    runner->step(0.1);
    EXPECT_FALSE(app->backdrop.cover_color);
    EXPECT_FALSE(app->backdrop.rx);
    // The right one is kept, and the colour eases toward it with repaints at once until it settles.
    auto [tx2, rx2] = make_channel<CoverColor>();
    app->backdrop.rx = std::move(rx2);
    tx2.send(CoverColor{"https://covers.example/1.jpg", Color::rgb(216, 40, 40)});
    runner->step(0.1);
    EXPECT_EQ(app->backdrop.cover_color, Color::rgb(216, 40, 40));
    EXPECT_TRUE(runner->repaint_due());
    // Frames 1/60 s apart while the colour asks for them: it settles within a few seconds, then stops.
    int frames = 0;
    while (runner->repaint_due() && frames < 1000) {
        runner->step(1.0 / 60);
        ++frames;
    }
    EXPECT_GT(frames, 60);
    EXPECT_LT(frames, 400);
    EXPECT_NEAR((*app->backdrop.color)[0], 216, 1.0);
    EXPECT_NEAR((*app->backdrop.color)[1], 40, 1.0);
    EXPECT_EQ(colour_jobs(), 1u);
}

TEST_F(AppBackdrop, OffWhileCoversInListsArePaused) {
    start_with("Default", Mode::UltraLow);
    perf_set_mode(Mode::Normal, {});
    EXPECT_EQ(colour_jobs(), 0u) << "ultra-low pauses covers in lists";
}

} // namespace
} // namespace vorna
