// The music-folder scan as the App starts it, and the offline download list.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app_harness.h"

namespace vorna {
namespace {

// Captures the jobs the App wants to start instead of running them, so each test decides when a
// scan happens and which of two finishes first. The constructor prepares the job hook, the home
// folder and one music file, and all of that has to stand before start(). After it, run_jobs
// carries out what was captured and scan_answer polls the App's receiver.
class LocalTest : public test::AppHarness {
protected:
    std::vector<std::function<void()>> jobs;
    LocalTest() {
        options.start_job = [this](std::string, std::function<void()> body) {
            jobs.push_back(std::move(body));
            return true;
        };
        // Cleared so that the home folder of the machine running the tests can't take the place of
        // HOME.
        env.set("USERPROFILE", std::nullopt);
        env.set("HOME", (dir / "home").string());
        test::write_file(dir / "home" / "Music" / "Band - Tune.mp3", "x");
    }
    void run_jobs() {
        // Taken out first: a job that starts another one appends to the emptied list, not to the
        // one being walked.
        auto now = std::move(jobs);
        jobs.clear();
        for (auto& job : now)
            job();
    }
    // Empty both when no scan was started and when its answer hasn't arrived; local_scan_rx tells
    // the two apart.
    std::optional<std::vector<Track>> scan_answer() {
        if (!app->local_scan_rx)
            return std::nullopt;
        return app->local_scan_rx->try_recv();
    }
    static Track song(const std::string& id) {
        Track t;
        t.id = id;
        t.title = id;
        return t;
    }
    std::optional<std::string> toast_text() const {
        return app->toast_slot ? std::optional<std::string>(app->toast_slot->text) : std::nullopt;
    }
};

TEST_F(LocalTest, ScanStartsWithTheAppWhenLocalFilesAreShown) {
    Saved s;
    s.settings.show_local_files = true;
    stored_library(s);
    start();
    EXPECT_TRUE(app->local_scanning);
    ASSERT_EQ(jobs.size(), 1u);
    run_jobs();
    auto got = scan_answer();
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 1u);
    EXPECT_EQ((*got)[0].id, "local:" + (dir / "home" / "Music" / "Band - Tune.mp3").string());
    // The file holds a single "x", so the artist can only come from its name, the part before " -
    // ".
    EXPECT_EQ((*got)[0].artist.name, "Band");
}

TEST_F(LocalTest, ScanStartsWhenTheSettingIsSwitchedOn) {
    start();
    EXPECT_FALSE(app->local_scanning);
    EXPECT_TRUE(jobs.empty());
    // apply_settings compares this copy with the settings already changed in saved, so it has to
    // be taken before the change.
    Settings old = app->saved.settings;
    app->saved.settings.show_local_files = true;
    app->apply_settings(old, runner->ctx());
    EXPECT_TRUE(app->local_scanning);
    EXPECT_EQ(jobs.size(), 1u);
    // Staying on starts no second scan.
    old = app->saved.settings;
    app->apply_settings(old, runner->ctx());
    EXPECT_EQ(jobs.size(), 1u);
}

TEST_F(LocalTest, NewerScanReplacesTheOlderAnswer) {
    start();
    app->scan_music_folder(runner->ctx());
    auto first = std::move(jobs);
    jobs.clear();
    app->scan_music_folder(runner->ctx());
    for (auto& job : first)
        job(); // the older scan's answer goes nowhere
    EXPECT_FALSE(scan_answer());
    run_jobs();
    EXPECT_TRUE(scan_answer());
}

TEST_F(LocalTest, NoMusicFolderStartsNothing) {
    env.set("HOME", std::nullopt);
    start();
    Settings old = app->saved.settings;
    app->saved.settings.show_local_files = true;
    app->apply_settings(old, runner->ctx());
    EXPECT_FALSE(app->local_scanning);
    EXPECT_FALSE(app->local_scan_rx);
    EXPECT_TRUE(jobs.empty());
}

TEST_F(LocalTest, DownloadSongsQueuesWhatIsMissingAndSaysHowMany) {
    start();
    // Entered after start(), which drops downloads whose file doesn't exist; these paths don't.
    app->saved.downloads["dz:2"] = "/d/2.m4a";
    app->saved.downloads["dz:4"] = "/d/4.m4a";
    app->download_songs({song("dz:1"), song("dz:2"), song("dz:3"), song("dz:4"), song("local:/m/x.mp3")},
                        runner->ctx());
    ASSERT_EQ(app->download_queue.size(), 2u);
    EXPECT_EQ(toast_text(), "Downloading 2 songs");

    // Emptied so that a toast seen below could only come from the second call.
    app->toast_slot.reset();
    app->download_songs({song("dz:1"), song("dz:2")}, runner->ctx()); // queued once only
    EXPECT_EQ(app->download_queue.size(), 2u);
    EXPECT_FALSE(toast_text());

    // dz:6 is in neither the queue nor the downloads, yet being under way is enough to skip it: 2
    // + dz:5 makes 3.
    app->active_downloads.emplace_back(song("dz:6"), std::make_shared<SharedFraction>());
    app->download_songs({song("dz:5"), song("dz:6")}, runner->ctx());
    EXPECT_EQ(app->download_queue.size(), 3u);
    EXPECT_EQ(toast_text(), "Downloading 1 song");
}

} // namespace
} // namespace vorna
