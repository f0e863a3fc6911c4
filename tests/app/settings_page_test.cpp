// The settings page on the headless App: every row clicked by its label through the accessibility
// log, with its setting and where the change lands; the choosers through the fake zenity.
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "app/start/switches.h"
#include "audio/dsp.h"
#include "base/paths.h"
#include "base/tr.h"
#include "gui/access_log.h"
#include "gui/artcache.h"
#include "library/backup_json.h"
#include "net/account.h"
#include "net/replay_cache.h"
#include "router_harness.h"
#include "themes/theme_list.h"
#include "ui/pages/settings_backups.h"
#include "ui/pages/settings_links.h"
#include "ui/pages/settings_page.h"

namespace vorna::test {
namespace {

// Every test starts from this fixture: the constructor swaps the page's outgoing links for
// recorders, start_settings() builds the App and opens the page, and the tests click rows and read
// back app->saved. Restores and account actions end up in the two lists below instead of opening
// dialogs. A stored library or an environment value the App needs at start has to be set before
// start_settings().
class SettingsPage : public RouterHarness {
protected:
    // What the page handed to the restore link, oldest first: the label for the dialog and the
    // library record itself.
    std::vector<std::pair<std::string, Saved>> restores;
    // Sign-out and account requests in click order. An account entry is the AccountOpen value as a
    // number, then the email, so value 0 with no email reads "account:0:".
    std::vector<std::string> links_log;

    SettingsPage() {
        // PATH is searched from left to right, so the fake desktop tools win over programs of the
        // same name in /usr/bin.
        env.set("PATH", std::string(VORNA_TEST_DIR) + "/fakes/desktop:/usr/bin:/bin");
        env.set("VORNA_FAKE_DESKTOP_LOG", (dir / "desktop.log").string());
        env.set("VORNA_FAKE_CHOOSER_ANSWER", std::nullopt);
        env.set("VORNA_FAKE_CHOOSER_EXIT", std::nullopt);
        env.set("VORNA_DEBUG_ACCOUNTS", "");
        pages::SettingsLinks& l = pages::settings_links();
        // settings_links() hands out one shared object, so it is copied before the recorders
        // replace its members. The recorders capture this fixture and must not outlive it.
        saved_links = l;
        l.restore = [this](App&, std::string label, Saved s) { restores.emplace_back(std::move(label), std::move(s)); };
        l.sign_out = [this](App&, gui::Ctx&) { links_log.push_back("sign_out"); };
        l.open_account = [this](App&, pages::AccountOpen m, const std::string& email) {
            links_log.push_back("account:" + std::to_string(static_cast<int>(m)) + ":" + email);
        };
    }
    // Runs before the base class and the members are torn down, so the original links are back
    // while `saved_links` still exists.
    ~SettingsPage() override { pages::settings_links() = saved_links; }

    // The default window holds the whole page, so every row is drawn. `whole_window`: the program's
    // own window with the shell and the page's scroll area, instead of the page area alone.
    void start_settings(float height = 9000, bool whole_window = false) {
        options.page_loaders = loaders;
        runner.reset();
        gui::HeadlessOptions ho;
        ho.window.width = 1100;
        ho.window.height = height;
        runner = std::make_unique<gui::HeadlessRunner>(
            ho,
            [this, whole_window](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
                // The raw pointer is taken before ownership moves on to the runner. `app` is
                // therefore valid only while this runner lives, and a second start_settings()
                // replaces it.
                auto made = std::make_unique<App>(ctx, kv, options);
                app = made.get();
                // Without recorded shapes there is no drawn text to search, and drew_prefix() and
                // drawn_with() would find nothing.
                ctx.shapes().enable(true);
                if (whole_window)
                    return made;
                return std::make_unique<RouterHooks>(std::move(made));
            },
            store.get());
        frame();
        open(Page(Page::Kind::Settings));
    }
    void run_jobs() {
        while (!jobs.empty()) {
            // The job is moved out and erased before its body runs, because a body may queue
            // further jobs and so change the list. The loop runs those as well.
            auto job = std::move(jobs.front());
            jobs.erase(jobs.begin());
            job.body();
        }
        frame();
        frame();
    }
    // Frames until the chooser has answered and been acted on.
    void await_chooser() {
        // The chooser is a separate process, so real time has to pass between frames. The limit is
        // 2000 waits of 5 ms, about 10 s; running out fails nothing here, and the caller's own
        // checks then see the unchanged state.
        for (int i = 0; i < 2000 && app->chooser_open(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            frame();
        }
        frame();
    }
    // No toast and an empty toast both read as "", so a test can compare without checking the slot
    // first.
    std::string toast() const { return app->toast_slot ? app->toast_slot->text : std::string(); }
    // For lines whose tail varies, such as a size or a date; the match is at the start of the text
    // only.
    bool drew_prefix(const std::string& prefix) {
        for (const auto& s : ctx().shapes().shapes())
            if (s.kind == gui::ShapeKind::Text && s.text.starts_with(prefix))
                return true;
        return false;
    }
    // Gives the whole text of the first match, or an empty string when nothing on screen starts
    // that way.
    std::string drawn_with(const std::string& prefix) {
        for (const auto& s : ctx().shapes().shapes())
            if (s.kind == gui::ShapeKind::Text && s.text.starts_with(prefix))
                return s.text;
        return {};
    }

private:
    pages::SettingsLinks saved_links;
};

// Each row goes through the same steps: read the setting, click the label, expect the setting to
// have flipped, and expect the control's own selected state to agree with it.
TEST_F(SettingsPage, SwitchRowsChangeTheirSettingAndWhereItLands) {
    start_settings();
    struct Case {
        const char* label;
        std::function<bool(const App&)> value;
        // What the change must cause outside the saved settings. Rows that return true have no
        // such effect checked here.
        std::function<bool()> effect;
    };
    const Case cases[] = {
        {"Explicit songs", [](const App& a) { return a.saved.settings.explicit_; }, [] { return !explicit_allowed.load(); }},
        {"Reduce motion", [](const App& a) { return a.saved.settings.reduce_motion; }, [] { return motion_off.load(); }},
        {"Mono audio", [](const App& a) { return a.saved.settings.mono; }, [this] { return app->player->dsp->load().mono; }},
        {"Gapless playback", [](const App& a) { return a.saved.settings.gapless; }, [] { return true; }},
        {"Automix", [](const App& a) { return a.saved.settings.automix; }, [] { return true; }},
        {"Show the mini player", [](const App& a) { return a.saved.settings.mini_open; }, [] { return true; }},
        {"Always on top", [](const App& a) { return a.saved.settings.mini_on_top; }, [] { return true; }},
        {"Show the lyric being sung", [](const App& a) { return a.saved.settings.mini_lyrics; }, [] { return true; }},
        {"High contrast mode", [](const App& a) { return a.saved.settings.high_contrast; }, [] { return true; }},
        {"Moving background", [](const App& a) { return a.saved.settings.moving_background; }, [] { return true; }},
        {"Check for updates", [](const App& a) { return a.saved.settings.check_updates; }, [] { return true; }},
        {"Show what you're listening to", [](const App& a) { return a.saved.settings.discord_status; }, [] { return true; }},
        {"Autoplay", [](const App& a) { return a.saved.autoplay; }, [] { return true; }},
    };
    for (const Case& c : cases) {
        const bool before = c.value(*app);
        ASSERT_TRUE(click(c.label)) << c.label;
        EXPECT_NE(c.value(*app), before) << c.label;
        // The five names are the switches expected to start on, and each effect is written for the
        // first click away from that start. "Explicit songs" starts true and is in the list, so
        // true == true and its "off" effect is checked; "Mono audio" starts false and is not, so
        // false == false and its "on" effect is checked. A row that starts the other way skips the
        // effect.
        if (before == (std::string(c.label) == "Explicit songs" || std::string(c.label) == "Check for updates" ||
                       std::string(c.label) == "Always on top" || std::string(c.label) == "Moving background" ||
                       std::string(c.label) == "Gapless playback"))
            EXPECT_TRUE(c.effect()) << c.label;
        const gui::WidgetInfo* w = widget(c.label);
        ASSERT_TRUE(w) << c.label;
        EXPECT_EQ(w->selected, c.value(*app)) << c.label;
    }
}

TEST_F(SettingsPage, CrossfadeSwitchAndLength) {
    Saved s;
    // The length doubles as the switch: 0 means off and any other value is on with that many
    // seconds.
    s.settings.crossfade_secs = 3;
    stored_library(s);
    start_settings();
    EXPECT_TRUE(drew("3 s"));
    ASSERT_TRUE(click("Crossfade songs"));
    EXPECT_EQ(app->saved.settings.crossfade_secs, 0);
    EXPECT_FALSE(drew("10 s")); // the length line is gone
    ASSERT_TRUE(click("Crossfade songs"));
    // Switching off stored 0 over the earlier 3, so switching on again starts from 5 and not from
    // the old length.
    EXPECT_EQ(app->saved.settings.crossfade_secs, 5);
    frame();
    EXPECT_TRUE(drew("5 s"));
    EXPECT_EQ(app->player->dsp->load().crossfade_secs, 5);
}

TEST_F(SettingsPage, PickersStoreOnlyANewValue) {
    start_settings();
    ASSERT_TRUE(click("Automatic")); // the streaming quality's closed box (the first of the two)
    frame();
    {
        // The lock lives in its own block so that it is released before the next click: the page
        // clears the same links on this thread, and std::mutex can't be locked twice by one
        // thread.
        std::lock_guard lock(app->ready_links->mutex);
        app->ready_links->links["x"] = {ResolvedStream{}, ReadyLinks::Clock::now()};
    }
    ASSERT_TRUE(click("Low"));
    EXPECT_EQ(app->saved.settings.stream_quality, Quality::Low);
    // Both quality rows show the same texts, so this proves that the streaming row was the one
    // clicked.
    EXPECT_EQ(app->saved.settings.download_quality, Quality::High);
    {
        std::lock_guard lock(app->ready_links->mutex);
        EXPECT_TRUE(app->ready_links->links.empty());
    }
    ASSERT_TRUE(click("English"));
    frame();
    ASSERT_TRUE(click("Deutsch"));
    EXPECT_EQ(app->saved.settings.language, Language::German);
    // The number is the language's column in the text table: 0 is English and 4 is German.
    EXPECT_EQ(ui_language.load(), 4);
    frame();
    EXPECT_TRUE(widget("Einstellungen") || drew("Einstellungen"));
    // The closed box now carries the new language's name. Going back to English matters beyond
    // this test, as ui_language is shared by the whole process.
    ASSERT_TRUE(click("Deutsch"));
    frame();
    ASSERT_TRUE(click("English"));
    EXPECT_EQ(ui_language.load(), 0);
}

TEST_F(SettingsPage, SizeAndModeChoices) {
    start_settings();
    ASSERT_TRUE(click("1 GB")); // the first "1 GB" is the pictures row's
    EXPECT_EQ(app->saved.settings.art_cache_mb, 1000u);
    // The running limit must follow the click at once; it is compared through the same conversion
    // the setting uses, not with a fixed number.
    EXPECT_EQ(art_cache_limit_mb.load(), art_cache_limit_from_setting(1000));
    ASSERT_TRUE(click("Off")); // the played-songs row's "Off" comes before the mode's
    EXPECT_EQ(app->saved.settings.replay_cache_mb, 0u);
    EXPECT_EQ(audio_cache_limit(), 0u);
    ASSERT_TRUE(click("Gaming Mode"));
    EXPECT_EQ(app->saved.settings.perf_mode, Mode::Gaming);
    EXPECT_EQ(toast(), "Gaming Mode on: extras paused, music unchanged");
    frame();
    // Gaming mode lists four pause items, ultra-low five.
    EXPECT_TRUE(widget("Smooth progress bar"));
    EXPECT_FALSE(widget("Covers in song lists and the song-colored background"));
    ASSERT_TRUE(click("Smooth progress bar"));
    // perf_keep names the extras that stay on although the mode would pause them. One click adds
    // the id and the next removes it, leaving the list empty.
    EXPECT_EQ(app->saved.settings.perf_keep, std::vector<std::string>{"live_progress"});
    ASSERT_TRUE(click("Smooth progress bar"));
    EXPECT_TRUE(app->saved.settings.perf_keep.empty());
    ASSERT_TRUE(click("Ultra-low resource"));
    frame();
    EXPECT_TRUE(widget("Covers in song lists and the song-colored background"));
    // The performance mode is held outside the App, so it is put back for the tests that follow.
    perf_set_mode(Mode::Normal, {});
}

TEST_F(SettingsPage, ClearCacheTwiceReadsZero) {
    start_settings();
    for (const auto& f : cache_folders())
        write_file(f / "x.bin", std::string(2048, 'x'));
    // The page remembers the measured size; dropping it makes the next frame measure the files
    // just written.
    app->cache_size.reset();
    frame();
    const std::string measured = drawn_with("Temporary files Vorna can download again: ");
    EXPECT_FALSE(measured.empty());
    // The space before the zero matters: without it a size such as "10 B" would also end in "0 B".
    EXPECT_FALSE(measured.ends_with(" 0 B")) << measured;
    {
        std::lock_guard lock(app->ready_links->mutex);
        app->ready_links->links["x"] = {ResolvedStream{}, ReadyLinks::Clock::now()};
    }
    // The second round clears folders that are already gone, which must give the same toast and
    // the same zero instead of an error.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(click("Clear cache"));
        EXPECT_EQ(toast(), "Cache cleared");
        frame();
        EXPECT_TRUE(drew("Temporary files Vorna can download again: 0 B")) << i;
        // Dropped so that the second round can't pass on the first round's toast.
        app->toast_slot.reset();
    }
    // The folders themselves are removed, not just the files in them.
    for (const auto& f : cache_folders())
        EXPECT_FALSE(std::filesystem::exists(f));
    std::lock_guard lock(app->ready_links->mutex);
    EXPECT_TRUE(app->ready_links->links.empty());
}

TEST_F(SettingsPage, LocalFilesSwitchStartsTheScan) {
    // Points the home folder at the test's own directory, so the scan never walks the real user's
    // music.
    env.set("HOME", dir.path().string());
    std::filesystem::create_directories(dir / "Music");
    start_settings();
    ASSERT_TRUE(click("Show Local Files"));
    EXPECT_TRUE(app->saved.settings.show_local_files);
    // The scan may have got as far as a queued job, an open receiver or the running flag by now;
    // any of the three shows that the click started it.
    EXPECT_TRUE(app->local_scanning || app->local_scan_rx.has_value() || !jobs.empty());
}

TEST_F(SettingsPage, OfflineFolderThroughTheChooser) {
    start_settings();
    // The row's Reset appears only once a folder has been chosen. The equaliser has a Reset too,
    // but its card is closed here.
    EXPECT_FALSE(widget("Reset"));
    const auto chosen = dir / "Songs here";
    std::filesystem::create_directories(chosen);
    env.set("VORNA_FAKE_CHOOSER_ANSWER", chosen.string());
    ASSERT_TRUE(click("Change location"));
    await_chooser();
    ASSERT_TRUE(app->saved.settings.offline_dir);
    EXPECT_EQ(*app->saved.settings.offline_dir, chosen);
    EXPECT_EQ(app->saved.settings.offline_folder(), chosen);
    EXPECT_TRUE(widget("Reset"));
    // A cancelled chooser changes nothing; a path that isn't a folder is refused.
    env.set("VORNA_FAKE_CHOOSER_ANSWER", std::nullopt);
    // The chooser now has no answer to give, which stands for the user cancelling.
    ASSERT_TRUE(click("Change location"));
    await_chooser();
    EXPECT_EQ(*app->saved.settings.offline_dir, chosen);
    write_file(dir / "file.txt", "x");
    env.set("VORNA_FAKE_CHOOSER_ANSWER", (dir / "file.txt").string());
    ASSERT_TRUE(click("Change location"));
    await_chooser();
    EXPECT_EQ(*app->saved.settings.offline_dir, chosen);
    ASSERT_TRUE(click("Reset"));
    EXPECT_FALSE(app->saved.settings.offline_dir);
    const std::string log = read_file(dir / "desktop.log");
    // The log separates the arguments by tabs. This checks that a folder was asked for and that a
    // starting place was passed along.
    EXPECT_NE(log.find("zenity\t--file-selection\t--directory\t--filename="), std::string::npos) << log;
}

TEST_F(SettingsPage, ImportAndExportThroughTheChooser) {
    start_settings();
    // Not a backup, a FIFO and a folder: a toast each, no restore.
    write_file(dir / "notes.json", "{\"hello\": 1}");
    // Opening a FIFO for reading normally blocks until someone writes to it, so the import has to
    // turn it down instead of waiting for ever.
    ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "folder.json");
    const std::pair<std::string, std::string> bad[] = {
        {"notes.json", "That file isn't a Vorna backup."},
        {"pipe.json", "Couldn't open the file ("},
        {"folder.json", "Couldn't open the file ("},
    };
    // Only the start of each toast is compared, as the reason in the brackets comes after it and
    // may differ between systems.
    for (const auto& [name, text] : bad) {
        env.set("VORNA_FAKE_CHOOSER_ANSWER", (dir / name).string());
        ASSERT_TRUE(click("Import\u2026"));
        await_chooser();
        EXPECT_TRUE(toast().starts_with(text)) << name << ": " << toast();
        // Two of the cases expect the same text, so a toast left over from one would let the next
        // pass unearned.
        app->toast_slot.reset();
    }
    EXPECT_TRUE(restores.empty());
    // A real export, then importing it hands the record to the restore dialog under the file's name.
    app->saved.liked.push_back(song("1", "One"));
    env.set("VORNA_FAKE_CHOOSER_ANSWER", (dir / "out.json").string());
    ASSERT_TRUE(click("Export\u2026"));
    await_chooser();
    EXPECT_EQ(toast(), "Library exported");
    ASSERT_TRUE(click("Import\u2026"));
    await_chooser();
    // Exactly one: the three refused files added nothing and the real backup added its record.
    ASSERT_EQ(restores.size(), 1u);
    EXPECT_EQ(restores[0].first, "out.json");
    EXPECT_EQ(restores[0].second.liked.size(), 1u);
    // Export to a place that can't be written.
    env.set("VORNA_FAKE_CHOOSER_ANSWER", (dir / "missing" / "deeper" / "out.json").string());
    // The parent folders don't exist, so the write fails whatever rights the test runs with.
    ASSERT_TRUE(click("Export\u2026"));
    await_chooser();
    EXPECT_TRUE(toast().starts_with("Couldn't save the backup (")) << toast();
    const std::string log = read_file(dir / "desktop.log");
    EXPECT_NE(log.find("--save\t--confirm-overwrite\t--filename=vorna-library.json\t--file-filter=Vorna backup | *.json *.JSON"),
              std::string::npos)
        << log;
}

TEST_F(SettingsPage, ChooserMissingIsAToast) {
    // This directory is never created, so no zenity can be found, neither the fake nor a real one.
    // It replaces the PATH set by the fixture.
    env.set("PATH", (dir / "nothing").string());
    start_settings();
    ASSERT_TRUE(click("Import\u2026"));
    await_chooser();
    EXPECT_TRUE(toast().starts_with("Couldn't open the file chooser (")) << toast();
}

TEST_F(SettingsPage, BackupsListRefreshesWithoutFlashingEmpty) {
    start_settings();
    // The listing is done by a queued job, and backup_list stays unset until that job has run and
    // a frame has taken in its result.
    run_jobs();
    ASSERT_TRUE(app->backup_list);
    EXPECT_TRUE(drew("No backups yet. The first one is made today."));
    ASSERT_TRUE(click("Back up now"));
    EXPECT_EQ(toast(), "Library backed up");
    frame(); // a new listing starts; the old list stays on screen meanwhile
    // The receiver shows that a listing is under way, while the text below still comes from the
    // previous result.
    EXPECT_TRUE(app->backup_list_rx.has_value());
    EXPECT_TRUE(drew("No backups yet. The first one is made today."));
    run_jobs();
    ASSERT_EQ(app->backup_list->size(), 1u);
    EXPECT_TRUE(drew_prefix("Saved by you \u00b7 0 liked"));
    ASSERT_TRUE(click("Restore"));
    ASSERT_EQ(restores.size(), 1u);
    // The dialog's label is the backup's date as the page writes it, not its file name.
    EXPECT_EQ(restores[0].first, pages::backup_date_text(app->backup_list->front().modified));
    // Seven backups: six rows and "Show all (7)".
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(write_backup(app->saved, BackupKind::Saved, backups_dir(), 1000 + i));
    // The six files were written behind the page's back, so it has to be told that its list is out
    // of date. With the one made by the click that gives 7.
    app->backups_stale = true;
    frame();
    run_jobs();
    ASSERT_EQ(app->backup_list->size(), 7u);
    EXPECT_TRUE(widget("Show all (7)"));
    EXPECT_EQ(ctx().find_widget("Restore") != nullptr, true);
    ASSERT_TRUE(click("Show all (7)"));
    frame();
    EXPECT_TRUE(widget("Show fewer"));
}

TEST_F(SettingsPage, BackupFailureIsShown) {
    start_settings();
    // The backups folder is a file: writing fails (also as root).
    write_file(backups_dir(), "not a folder");
    ASSERT_TRUE(click("Back up now"));
    EXPECT_TRUE(toast().starts_with("Couldn't")) << toast();
}

TEST_F(SettingsPage, NothingChangedMeansNoApply) {
    start_settings();
    // A frame without input leaves the toast slot and the stream links alone.
    {
        std::lock_guard lock(app->ready_links->mutex);
        app->ready_links->links["x"] = {ResolvedStream{}, ReadyLinks::Clock::now()};
    }
    ASSERT_TRUE(click("Automatic"));
    frame();
    // Picking the entry that is already set must not count as a change. A real change empties the
    // link map, so the one link still being there shows that nothing was applied.
    ASSERT_TRUE(click("Automatic")); // the current entry again
    std::lock_guard lock(app->ready_links->mutex);
    EXPECT_EQ(app->ready_links->links.size(), 1u);
}

TEST_F(SettingsPage, EqualizerCardAndItsBands) {
    start_settings();
    EXPECT_FALSE(widget("60Hz band"));
    ASSERT_TRUE(click("Equalizer"));
    frame();
    const gui::WidgetInfo* band = widget("1KHz band");
    ASSERT_TRUE(band);
    // Drag the 1 kHz point to the top: +12 dB, preset "Manual", the engine's equaliser on.
    const ImVec2 at = band->rect.GetCenter();
    // Move, press, drag and release each get a frame of their own, so the page sees the pointer
    // over the band before the button goes down.
    runner->push(gui::Event::moved(at.x, at.y));
    frame();
    runner->push(gui::Event::press(0, true));
    frame();
    // 500 pixels is far more than the band's travel, so the gain has to stop at its limit of 12.
    runner->push(gui::Event::moved(at.x, at.y - 500));
    frame();
    runner->push(gui::Event::press(0, false));
    frame();
    EXPECT_EQ(app->saved.settings.eq_gains[3], 12.0f);
    EXPECT_EQ(app->saved.settings.eq_preset, "Manual");
    // The engine's equaliser is an optional value: present while it shapes the sound, absent when
    // it has nothing to do.
    EXPECT_TRUE(app->player->dsp->load().eq.has_value());
    ASSERT_TRUE(click("Save preset"));
    EXPECT_EQ(app->saved.settings.eq_preset, "My preset 1");
    frame();
    ASSERT_TRUE(click("Reset"));
    EXPECT_EQ(app->saved.settings.eq_preset, "Flat");
    EXPECT_FALSE(app->player->dsp->load().eq.has_value());
    // Reset goes back to "Flat" but leaves the preset saved just before in the list.
    EXPECT_EQ(app->saved.settings.eq_custom.size(), 1u);
}

// The page's equaliser heard through the real player on the capture output: a two-tone song played
// after a band drag comes out as the engine's own DSP stage makes it offline with the same gains.
class SettingsEqualizerSound : public SettingsPage {
protected:
    static constexpr uint32_t rate = 48000;
    std::vector<float> tone; // interleaved stereo, as the song file holds it
    // The same tone twice: playing the song that plays already would only pause it.
    std::filesystem::path song_file = dir / "tone.wav";
    std::filesystem::path song_again = dir / "tone again.wav";

    SettingsEqualizerSound() {
        options.link_resolver = {}; // the song opens from its file through the program's own resolver
        // Two seconds: 96000 frames, which makes 192000 interleaved samples.
        const size_t frames = 2 * rate;
        for (size_t n = 0; n < frames; ++n) {
            const double t = static_cast<double>(n) / rate;
            // One tone sits on the band that the test drags and the other well below it. The
            // phases keep the very first sample away from zero, at about 0.3 * 0.479 + 0.3 * 0.841
            // = 0.40, and hear() relies on that to find where the song starts.
            const auto v = static_cast<float>(0.3 * std::sin(2 * M_PI * 1000 * t + 0.5) +
                                              0.3 * std::sin(2 * M_PI * 150 * t + 1.0));
            tone.push_back(v);
            // The right channel is the left one inverted, so swapped channels would differ and a
            // mono mix would cancel to silence.
            tone.push_back(-v);
        }
        // 32-bit float samples, so the decoded song is the tone to the bit.
        std::ofstream f(song_file, std::ios::binary);
        // Both helpers write the number as it lies in memory. WAV is little-endian, so this needs
        // a little-endian machine.
        auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        const auto bytes = static_cast<uint32_t>(tone.size() * 4);
        f.write("RIFF", 4);
        // The RIFF size counts everything after this field: 4 bytes for "WAVE", 24 for the format
        // chunk, 8 for the data header, then the samples.
        u32(36 + bytes);
        f.write("WAVEfmt ", 8);
        u32(16);
        // Format 3 is IEEE float. The fields after it follow from 2 channels of 4 bytes: 8 bytes a
        // frame, and 48000 * 8 = 384000 bytes a second.
        u16(3);
        u16(2);
        u32(rate);
        u32(rate * 8);
        u16(8);
        u16(32);
        f.write("data", 4);
        u32(bytes);
        f.write(reinterpret_cast<const char*>(tone.data()), bytes);
        // Closed before the copy so that buffered samples reach the disk; otherwise the second
        // file could come out short.
        f.close();
        std::filesystem::copy_file(song_file, song_again);
    }
    // Waits until the player holds the last reference to the load status, so that no loading work
    // still uses it when the fixture goes away.
    ~SettingsEqualizerSound() override {
        if (app)
            test::eventually([&] { return app->player->load_status_slot.use_count() == 1; });
    }

    // What the player thread does every 40 ms beside the output.
    void tick() {
        // 48000 * 40 / 1000 = 1920 frames, or 3840 samples. hear() wants 288000 samples, three
        // seconds of stereo, which is 75 such ticks; its limit of 200 ends the wait if the output
        // stalls.
        app->player->output()->advance(rate * 40 / 1000);
        const DspRecord settings = app->player->dsp->load();
        std::lock_guard lock(app->player->state->mutex);
        player_tick(*app->player->state, app->player->state, settings, app->player->dsp,
                    app->player->ahead_generation, app->player->next_opening_starter());
    }
    // Plays the song from its start; `frames` frames of what was heard from its first sound on.
    std::vector<float> hear(const std::filesystem::path& file, size_t frames) {
        // The capture keeps growing from song to song, so this marks where the new one can begin.
        const size_t from = app->player->output()->captured().size();
        Track t;
        t.id = "local:" + file.string();
        t.title = "Tone";
        t.duration = 2;
        app->play_list({t}, 0, ctx());
        // If the song never becomes ready the result is empty, which the callers catch by checking
        // the size.
        if (!test::eventually([&] { return app->player->load_status().kind == LoadStatus::Kind::Ready; }))
            return {};
        // The whole song and the silence after it, so the next song starts from silence.
        for (int i = 0; i < 200 && app->player->output()->captured().size() < from + 2 * 3 * rate; ++i)
            tick();
        const std::vector<float>& out = app->player->output()->captured();
        size_t start = from;
        // Skips the silence before the song two samples at a time, so `start` stays on a left
        // sample.
        while (start + 1 < out.size() && out[start] == 0.0f && out[start + 1] == 0.0f)
            start += 2;
        if (start + 2 * frames > out.size())
            return {};
        return std::vector<float>(out.begin() + static_cast<std::ptrdiff_t>(start),
                                  out.begin() + static_cast<std::ptrdiff_t>(start + 2 * frames));
    }
    // The tone through a fresh DSP stage with these gains, as the engine runs it.
    std::vector<float> offline(const EqGains& gains, size_t frames) const {
        auto settings = std::make_shared<DspSettings>();
        settings->store(dsp_record_from(true, gains, 0.0f, false, false, false));
        // A new stage with its own settings and ramp shares nothing with the player, so it carries
        // no traces of earlier sound.
        Dsp dsp(settings, std::make_shared<GainRamp>(), rate, 2, 1.0f, false);
        // process() works in place, one stereo frame at a time, so it gets a copy and `tone` stays
        // usable for the later comparisons.
        std::vector<float> out(tone.begin(), tone.begin() + static_cast<std::ptrdiff_t>(2 * frames));
        for (size_t f = 0; f < frames; ++f)
            dsp.process(&out[2 * f]);
        return out;
    }
    // Compares only the length both have, and an empty input gives 0. Callers must check the sizes
    // first, or missing sound would pass as a perfect match.
    static float largest_difference(const std::vector<float>& a, const std::vector<float>& b) {
        float d = 0.0f;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            d = std::max(d, std::fabs(a[i] - b[i]));
        return d;
    }
};

TEST_F(SettingsEqualizerSound, ABandDragIsHeardAsTheEngineShapesIt) {
    Saved s;
    s.volume = 1.0f; // the output heard at full scale
    // hear() plays through the silence after the song, so nothing may follow it on its own.
    s.autoplay = false;
    stored_library(s);
    start_settings();
    ASSERT_TRUE(click("Equalizer"));
    frame();
    const gui::WidgetInfo* band = widget("1KHz band");
    ASSERT_TRUE(band);
    const ImVec2 at = band->rect.GetCenter();
    runner->push(gui::Event::moved(at.x, at.y));
    frame();
    runner->push(gui::Event::press(0, true));
    frame();
    runner->push(gui::Event::moved(at.x, at.y - 60));
    frame();
    runner->push(gui::Event::press(0, false));
    frame();
    // The gains are read back from the setting, so the test doesn't depend on how many decibels 60
    // pixels make.
    const EqGains gains = app->saved.settings.eq_gains;
    ASSERT_GT(gains[3], 0.0f);
    // Doubling turns half steps into whole numbers: 4.5 becomes 9 with no remainder, while 4.3
    // becomes 8.6 and leaves 0.6.
    EXPECT_EQ(std::fmod(gains[3] * 2.0f, 1.0f), 0.0f); // on the half-decibel grid

    const size_t frames = rate / 2;
    const std::vector<float> heard = hear(song_file, frames);
    ASSERT_EQ(heard.size(), 2 * frames);
    const std::vector<float> expected = offline(gains, frames);
    // The tolerance leaves room for float rounding only; 1e-6 is 120 dB below full scale.
    EXPECT_LE(largest_difference(heard, expected), 1e-6f);
    // And the equaliser did change what is heard.
    EXPECT_GT(largest_difference(heard, {tone.begin(), tone.begin() + 2 * frames}), 0.05f);

    ASSERT_TRUE(click("Reset"));
    EXPECT_FALSE(app->player->dsp->load().eq.has_value());
    const std::vector<float> plain = hear(song_again, frames);
    ASSERT_EQ(plain.size(), 2 * frames);
    // Exactly zero, without a tolerance: with the equaliser off and the volume at 1.0 the float
    // samples must pass through unchanged.
    EXPECT_EQ(largest_difference(plain, {tone.begin(), tone.begin() + 2 * frames}), 0.0f);
}

TEST_F(SettingsPage, AccountSectionOnlyWithAnAccountsServer) {
    start_settings();
    EXPECT_FALSE(drew("Account"));
    EXPECT_FALSE(widget("Sign in"));
    env.set("VORNA_DEBUG_ACCOUNTS", "http://127.0.0.1:9");
    // Drops the remembered session, so that the next frame works from the server address just set.
    forget_account_session_copy();
    frame();
    EXPECT_TRUE(drew("Account"));
    ASSERT_TRUE(click("Sign in"));
    ASSERT_TRUE(click("Create account"));
    // The two buttons differ only in the AccountOpen value, and no email is passed, so both
    // entries end in a colon.
    EXPECT_EQ(links_log, (std::vector<std::string>{"account:0:", "account:1:"}));
}

TEST_F(SettingsPage, MakeACopyOfTheBuiltInThemeWritesItsOwnFiles) {
    start_settings();
    ASSERT_EQ(app->saved.settings.theme, "Default");
    ASSERT_TRUE(click("Make a copy"));
    // No toast means that the copy reported no failure.
    EXPECT_EQ(toast(), "");
    const BuiltinThemeText own = builtin_theme_texts().at(0);
    ASSERT_EQ(own.name, "Default");
    const std::filesystem::path copy = data_dir() / "themes" / "Default (my copy)";
    EXPECT_EQ(read_file(copy / "color.ini"), own.color_ini);
    EXPECT_EQ(read_file(copy / "user.css"), own.user_css);
    const std::string toml = read_file(copy / "theme.toml");
    EXPECT_NE(toml.find("name = \"Default (my copy)\""), std::string::npos) << toml;
    // The closing quote right after the word keeps this search from matching "Default (my copy)",
    // so it finds only a leftover original name.
    EXPECT_EQ(toml.find("name = \"Default\""), std::string::npos) << toml;
    EXPECT_NE(read_file(dir / "desktop.log").find(copy.string()), std::string::npos) << "the copy is shown";
}

TEST_F(SettingsPage, DiscordSectionOnlyWithAnApplicationId) {
    env.set("VORNA_DEBUG_DISCORD_ID", "");
    start_settings();
    EXPECT_FALSE(drew("Discord"));
    EXPECT_FALSE(widget("Show what you're listening to"));
    EXPECT_TRUE(widget("Run again")) << "the sections below are still drawn";
    env.set("VORNA_DEBUG_DISCORD_ID", "1190000000000000001");
    // No restart in between: the page has to notice the new id on its next frame.
    frame();
    EXPECT_TRUE(drew("Discord"));
    EXPECT_TRUE(widget("Show what you're listening to"));
}

TEST_F(SettingsPage, SectionsOutOfViewKeepTheirPlaceAndCostNothing) {
    start_settings(700, true);
    // Naming a section makes the page scroll to it; the frames after it let the scrolling settle.
    app->settings_section = "Troubleshooting";
    for (int i = 0; i < 6; ++i)
        frame();
    runner->step(0.3); // the page's fade-in is over: it no longer slides
    const gui::WidgetInfo* run_again = widget("Run again");
    ASSERT_TRUE(run_again);
    const float bottom = run_again->rect.Min.y;
    EXPECT_FALSE(widget("Autoplay"));
    EXPECT_FALSE(widget("Clear cache"));
    // The Storage section is out of view: it measures nothing, and what is below stays put.
    app->cache_size.reset();
    // Counts the page's disk measurements. With the size dropped, drawing the Storage section
    // would raise it, so an unchanged count shows that the section was skipped.
    const uint64_t reads = app->settings_disk_reads;
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(app->settings_disk_reads, reads);
    EXPECT_FALSE(app->cache_size);
    ASSERT_TRUE(widget("Run again"));
    // The skipped sections must still take up their full height, or this row would jump.
    EXPECT_EQ(widget("Run again")->rect.Min.y, bottom);
    // Back in view, it is drawn and measured again.
    app->settings_section = "Storage";
    for (int i = 0; i < 6; ++i)
        frame();
    EXPECT_TRUE(widget("Clear cache"));
    EXPECT_TRUE(app->cache_size);
    // One more read over six frames: the size is measured once and then remembered.
    EXPECT_EQ(app->settings_disk_reads, reads + 1);
}

TEST_F(SettingsPage, OpenedAtASectionBySwitch) {
    env.set("VORNA_DEBUG_OPEN", "settings:Your data");
    const StartSwitch sw = start_switch_from_env();
    EXPECT_EQ(sw.page, StartSwitch::Page::Settings);
    // Everything after the colon is the section's name, the space included.
    EXPECT_EQ(sw.settings_section, std::optional<std::string>("Your data"));
}

TEST_F(SettingsPage, AccessLogLinesNameEveryControl) {
    start_settings();
    const std::string text = gui::access_log_text(ctx());
    // Fields are separated by tabs. The comma shows that the checkbox has more state after
    // "enabled", while the button's state ends there.
    EXPECT_NE(text.find("checkbox\tAutoplay\tenabled,"), std::string::npos);
    EXPECT_NE(text.find("button\tClear cache\tenabled\t"), std::string::npos);
}

TEST_F(SettingsPage, GermanLabelsAreTranslated) {
    Saved s;
    s.settings.language = Language::German;
    // This mode and the open equaliser bring extra rows onto the page, so their labels are checked
    // too.
    s.settings.perf_mode = Mode::UltraLow;
    s.settings.eq_enabled = true;
    stored_library(s);
    start_settings();
    frame();
    // Labels that rightly read the same in German: language names, sizes, and names that are kept
    // as they are.
    const std::set<std::string> kept = {"English", "Español", "Português", "Français", "Deutsch", "Default",
                                        "100 MB", "300 MB", "1 GB", "500 MB", "3 GB", "Dark", "Flat"};
    size_t checked = 0;
    const uint8_t before = ui_language.load();
    for (const gui::WidgetInfo& w : ctx().access_log()) {
        if (kept.count(w.label) || w.label.ends_with(" band") || w.label.find("Band") != std::string::npos)
            continue;
        ++checked;
        ui_language.store(0);
        // The English text of the same row: a German label must not be one.
        bool is_english = false;
        // Column 0 is the English text and column 4 the German. Rows where both are equal are
        // passed over, since such a label says nothing about whether it was translated.
        for (const TextRow& row : text_table)
            if (row[0] == w.label && row[4] != row[0])
                is_english = true;
        ui_language.store(before);
        EXPECT_FALSE(is_english) << w.label;
    }
    // Guards against an empty or nearly empty log, with which the loop would pass without checking
    // anything.
    EXPECT_GT(checked, 20u);
    perf_set_mode(Mode::Normal, {});
    ui_language.store(0);
}

} // namespace
} // namespace vorna::test
