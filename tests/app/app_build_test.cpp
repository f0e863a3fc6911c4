// Building the App and applying changed settings, on the headless runner: the process-wide flags,
// the cache limits, the sound settings handed to the audio thread, the crash notice and the themes
// folder.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app_harness.h"
#include "base/perf.h"
#include "base/tr.h"
#include "gui/artcache.h"
#include "gui/headless.h"
#include "gui/kvstore.h"
#include "net/replay_cache.h"
#include "painter/frame_stats.h"
#include "support/temp.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Builds the App from a stored library on the headless runner and reads back what the build and
// later settings changes did to process-wide state, the sound record and the files in the data
// folder. A test passes a Saved to start, which stores it and then builds the App from it. To
// change a setting, it copies the current settings, edits app->saved.settings and calls
// apply_settings with the old copy, which is compared with the new values. The flags and limits
// outlive the App, so the fixture puts them back after each test.
class AppBuild : public test::AppHarness {
protected:
    // Both limits are read as the fixture is built, before a test body can start an App that
    // changes them.
    const uint64_t art_limit_before = art_cache_limit_mb.load();
    const uint64_t replay_limit_before = audio_cache_limit();

    // The runner goes first, so it can't run another frame once the flags are reset. The two
    // limits return to their earlier values, while language, explicit songs and mode go to fixed
    // defaults.
    ~AppBuild() override {
        runner.reset();
        ui_language.store(0);
        explicit_allowed.store(true);
        perf_set_mode(Mode::Normal, {});
        art_cache_limit_mb.store(art_limit_before);
        audio_cache_set_limit(replay_limit_before);
    }

    // Hides the harness's start(). The library has to be stored before the App is built, since the
    // build reads it. It can be called repeatedly in one test, each call being a fresh start on
    // the same folder.
    void start(const Saved& saved) {
        stored_library(saved);
        AppHarness::start();
    }
};

TEST_F(AppBuild, SettingsTakeEffectWhileTheAppIsBuilt) {
    struct Case {
        uint64_t art_cache_mb, limit;
        EqGains gains;
        bool eq_active;
        float crossfade, stored_crossfade;
    };
    // The first two rows lie outside the bounds: 0 MB is raised to 20, a crossfade of 12.5 is cut
    // to 10 and -1 is raised to 0. The third passes through unchanged. The equalizer is switched
    // on in each row, yet counts as active only where a gain exceeds 0.01, as 0.011 does.
    const Case cases[] = {
        {0, 20, {0.005f, 0.005f, 0.005f, 0.005f, 0.005f, 0.005f}, false, 12.5f, 10.0f},
        {20, 20, {0, 0, 0, 0.011f, 0, 0}, true, -1.0f, 0.0f},
        {21, 21, {0, 0, 0, 0, 0, 0}, false, 4.0f, 4.0f},
    };
    for (const Case& c : cases) {
        Saved s;
        s.settings.art_cache_mb = c.art_cache_mb;
        s.settings.replay_cache_mb = 777;
        s.settings.eq_enabled = true;
        s.settings.eq_gains = c.gains;
        s.settings.crossfade_secs = c.crossfade;
        s.settings.mono = true;
        s.settings.language = Language::French;
        s.settings.explicit_ = false;
        start(s);
        EXPECT_EQ(art_cache_limit_mb.load(), c.limit) << c.art_cache_mb;
        EXPECT_EQ(audio_cache_limit(), 777u);
        // One load gives one copy of the record, so the checks below look at the same state.
        const DspRecord dsp = app->player->dsp->load();
        EXPECT_EQ(dsp.eq.has_value(), c.eq_active) << c.art_cache_mb;
        EXPECT_FLOAT_EQ(dsp.crossfade_secs, c.stored_crossfade);
        EXPECT_TRUE(dsp.mono);
        EXPECT_EQ(ui_language.load(), static_cast<uint8_t>(Language::French));
        EXPECT_FALSE(explicit_allowed.load());
        EXPECT_FLOAT_EQ(app->saved.settings.crossfade_secs, c.crossfade) << "the setting itself is kept";
    }
}

TEST_F(AppBuild, ChangedSettingsReachCachesSoundAndFlags) {
    start(Saved{});
    runner->step();
    gui::Ctx& ctx = runner->ctx();

    // Only the language: the flags follow, nothing else happens.
    Settings old = app->saved.settings;
    // A marker value: a measurement of the cache would clear it, so finding 123 afterwards shows
    // that none was asked for.
    app->cache_size = 123;
    app->saved.settings.language = Language::German;
    app->apply_settings(old, ctx);
    EXPECT_EQ(ui_language.load(), static_cast<uint8_t>(Language::German));
    EXPECT_FALSE(app->toast_slot);
    EXPECT_FALSE(app->mode_changed_at);
    EXPECT_EQ(app->cache_size, 123u);

    // The covers cache: never below 20 MB, measured again afterwards.
    old = app->saved.settings;
    app->saved.settings.art_cache_mb = 5;
    app->apply_settings(old, ctx);
    EXPECT_EQ(art_cache_limit_mb.load(), 20u);
    EXPECT_FALSE(app->cache_size);
    // The old copy is taken anew before each change, so that the call sees just the one difference
    // under test.
    old = app->saved.settings;
    app->saved.settings.art_cache_mb = 21;
    app->apply_settings(old, ctx);
    EXPECT_EQ(art_cache_limit_mb.load(), 21u);

    // The replay cache.
    app->cache_size = 5;
    // The size was set again above, because the covers change had already cleared it and the check
    // below would prove nothing.
    old = app->saved.settings;
    app->saved.settings.replay_cache_mb = 4321;
    app->apply_settings(old, ctx);
    EXPECT_EQ(audio_cache_limit(), 4321u);
    EXPECT_FALSE(app->cache_size);

    // The sound settings are stored on every call.
    old = app->saved.settings;
    app->saved.settings.eq_enabled = true;
    // One gain sits exactly on 0.01 and still counts as off. The 0.011 set further down is the
    // first to switch the equalizer on.
    app->saved.settings.eq_gains = {0, 0.01f, 0, 0, 0, -0.005f};
    app->saved.settings.crossfade_secs = 12.5f;
    app->apply_settings(old, ctx);
    EXPECT_FALSE(app->player->dsp->load().eq) << "gains within 0.01 count as off";
    EXPECT_FLOAT_EQ(app->player->dsp->load().crossfade_secs, 10.0f);
    app->saved.settings.eq_gains[2] = 0.011f;
    // The current settings are passed as the old ones, so there is no difference to find, and the
    // changed gain must still reach the sound record.
    app->apply_settings(app->saved.settings, ctx);
    EXPECT_TRUE(app->player->dsp->load().eq);

    // Only the extras kept in a mode: the flags are derived again, without a toast or a trim.
    app->saved.settings.perf_mode = Mode::Gaming;
    // Old and new are the same here too, so the step into Gaming isn't seen as a change of mode
    // and brings no toast, while the flags are still derived from it.
    app->apply_settings(app->saved.settings, ctx);
    const PerfFlags paused = active_perf_flags.load();
    // A set bit means that the extra is paused. Keeping "animations" clears the bit again, and
    // motion_off follows it.
    EXPECT_NE(paused & perf::animations, 0);
    EXPECT_TRUE(motion_off.load());
    old = app->saved.settings;
    app->saved.settings.perf_keep = {"animations"};
    app->apply_settings(old, ctx);
    EXPECT_EQ(active_perf_flags.load() & perf::animations, 0);
    EXPECT_FALSE(motion_off.load());
    EXPECT_FALSE(app->toast_slot);
    EXPECT_FALSE(app->mode_changed_at);
}

// With two reports present, the one numbered 200 wins over 100.
TEST_F(AppBuild, CrashNoticeOfTheNewestUnseenReport) {
    const fs::path reports = dir / "crash-reports";
    test::write_file(reports / "crash-100.txt", "older");
    test::write_file(reports / "crash-200.txt", "Vorna crash report\n");
    start(Saved{});
    ASSERT_TRUE(app->crash_notice);
    EXPECT_EQ(app->crash_notice->report, reports / "crash-200.txt");
    EXPECT_EQ(app->crash_notice->text, "Vorna crash report\n");
    EXPECT_FALSE(fs::exists(reports / "last-seen.txt")) << "only closing the notice marks it seen";

    // The file holds the name of the last report seen, and its trailing newline must not spoil the
    // comparison. The older, also unseen report isn't offered in its place.
    test::write_file(reports / "last-seen.txt", "crash-200.txt\n");
    start(Saved{});
    EXPECT_FALSE(app->crash_notice);
}

TEST_F(AppBuild, ThemesFolderGuideAndWatcher) {
    start(Saved{});
    EXPECT_TRUE(app->theme_watcher);
    EXPECT_EQ(test::read_file(dir / "themes" / "README.txt"), std::string(themes_readme));

    // The user's own guide is kept; a deleted one comes back.
    test::write_file(dir / "themes" / "README.txt", "my notes");
    // The guide is dealt with while the App is built, so each change to the folder needs a new
    // start to show its effect.
    start(Saved{});
    EXPECT_EQ(test::read_file(dir / "themes" / "README.txt"), "my notes");
    fs::remove(dir / "themes" / "README.txt");
    start(Saved{});
    EXPECT_EQ(test::read_file(dir / "themes" / "README.txt"), std::string(themes_readme));

    // A file where the folder belongs: no guide, no watcher, the start goes on.
    runner.reset();
    // The runner was dropped first, so the App and its watcher are done with the folder before it
    // is deleted.
    fs::remove_all(dir / "themes");
    test::write_file(dir / "themes", "not a folder");
    start(Saved{});
    EXPECT_FALSE(app->theme_watcher);
    // A frame must also run without a watcher, not just the build.
    runner->step();
}

} // namespace
} // namespace vorna
