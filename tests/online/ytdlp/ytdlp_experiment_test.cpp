/*
 * Drives the yt-dlp experiment against fake tools and a fake media server, and judges it by what
 * it leaves in the debug log and by the recorded argument lists. An experiment goes on after the
 * call that starts it has returned, so the tests poll the log for a late line before checking the
 * rest. The list of recent ids and the experiment clock live outside the fixture and are reset
 * around each test.
 */
#include "online/ytdlp/ytdlp_experiment.h"

#include <gtest/gtest.h>

#include <thread>

#include "fakes/fake_server.h"
#include "online/resolver/resolver_fixture.h"
#include "online/ytdlp/ytdlp_run.h"

namespace vorna {
namespace {

using Clock = std::chrono::steady_clock;
using fakes::FakeServer;
using fakes::Reply;

// Adds the tool paths and log helpers to the resolver fixture; the log is read from the test's own
// data folder under tmp.
struct ExperimentTest : test::ResolverFixture {
    ToolPaths paths;
    void SetUp() override {
        ResolverFixture::SetUp();
        paths = tool_paths();
        reset_experiment_state();
    }
    void TearDown() override {
        // A test's clock must not outlive it, or the next test would measure its minute by a time
        // that stands still.
        set_experiment_clock(nullptr);
        reset_experiment_state();
    }
    std::string log_text() const { return test::read_file(tmp / "data" / "logs" / "playback-debug.log"); }
    // Polls up to 1500 times with 10 ms between, so about 15 seconds at the least before it gives
    // up and returns false.
    bool wait_log(const std::string& part) const {
        for (int i = 0; i < 1500; ++i) {
            if (log_text().find(part) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

TEST_F(ExperimentTest, RecentIdsAreNewestFirstAndAtMostSix) {
    // After seven ids the list is g f e d c b, "a" having dropped off; noting "d" again moves it
    // to the front instead of adding it twice.
    for (std::string id : {"a", "b", "c", "d", "e", "f", "g"})
        note_resolved_video(paths, id, Quality::Auto);
    note_resolved_video(paths, "d", Quality::Auto);
    EXPECT_EQ(recent_resolved_ids(), (std::vector<std::string>{"d", "g", "f", "e", "c", "b"}));
    EXPECT_TRUE(tools->starts().empty()); // no marker, no experiment
}

TEST_F(ExperimentTest, MarkerFileStartsAtMostOneExperimentAMinute) {
    std::filesystem::create_directories(tmp / "data" / "logs" / "ytdlp-experiment.on");
    note_resolved_video(paths, "aaaaaaaaaaa", Quality::Auto);
    std::filesystem::remove(tmp / "data" / "logs" / "ytdlp-experiment.on");
    test::write_file(tmp / "data" / "logs" / "ytdlp-experiment.on", "");

    // Shared and atomic because the clock function keeps its own copy and may be called from
    // another thread while the test moves the time.
    auto now = std::make_shared<std::atomic<int64_t>>(0);
    auto base = Clock::now();
    set_experiment_clock([now, base] { return base + std::chrono::seconds(now->load()); });
    tools->scenario(R"({"default": {"exit": 1}})");
    // Noted at 0, 30 and 61 seconds: the second falls within the minute of the first and starts
    // nothing, the third is past it and starts another.
    note_resolved_video(paths, "aaaaaaaaaaa", Quality::Auto);
    now->store(30);
    note_resolved_video(paths, "aaaaaaaaaaa", Quality::Auto);
    now->store(61);
    note_resolved_video(paths, "aaaaaaaaaaa", Quality::Auto);
    // An experiment passes -v in its normal lookup, so counting that argument over the recorded
    // runs counts the experiments.
    auto verbose_runs = [&] {
        size_t n = 0;
        for (auto& argv : tools->argvs())
            n += std::count(argv.begin(), argv.end(), "-v");
        return n;
    };
    // Each experiment ends with its batch run; two experiments make two batch lines.
    for (int i = 0; i < 1500; ++i) {
        std::string log = log_text();
        size_t batches = 0;
        for (size_t at = log.find("experiment: batch of"); at != std::string::npos; at = log.find("experiment: batch of", at + 1))
            ++batches;
        // Running out of tries doesn't fail here; the count of -v runs below decides.
        if (batches >= 2)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(verbose_runs(), 2u);
}

TEST_F(ExperimentTest, LinesOfOneExperiment) {
    FakeServer media({"media.example.test"});
    fakes::ScopedNetEnv net(media);
    std::string audio(4096, 'a');
    // One link for each outcome the log tells apart: a range honoured, the whole file sent
    // regardless, and a refusal.
    media.on("media.example.test", "/ranged", [audio](const fakes::RecordedRequest& r) { return fakes::ranged_reply(r, audio); });
    media.on("media.example.test", "/plain", Reply::bytes(audio));
    media.on("media.example.test", "/denied", Reply::text("no", 403));
    std::string debug_lines;
    // Every fifth line from 0 to 95 holds "jsc", which makes 20 of 100. The doubled backslash
    // leaves an escape for the JSON below to turn into a newline.
    for (int i = 0; i < 100; ++i)
        debug_lines += std::string("[debug] line ") + (i % 5 == 0 ? "jsc " : "") + std::to_string(i) + "\\n";
    // The filesize of 10240 shows in the log as 10 KB; the replies without one show as 0 KB.
    tools->scenario(R"({"rules": [
        {"argv_has": "-v", "stderr": "first line\n)" + debug_lines + R"(", "json": {"url": "https://media.example.test/ranged", "ext": "m4a"}},
        {"argv_has": "youtube:player_client=android_vr", "json": {"url": "https://media.example.test/ranged", "ext": "m4a", "filesize": 10240}},
        {"argv_has": "youtube:player_client=tv_simply", "json": {"url": "https://media.example.test/plain", "ext": "mp3"}},
        {"argv_has": "youtube:player_client=web_music", "json": {"url": "https://media.example.test/denied", "ext": "m4a"}},
        {"argv_has": "youtube:player_client=ios", "stderr": "ERROR: nope\n", "exit": 1},
        {"argv_has": "-j", "stderr": "ERROR: [youtube] aaaaaaaaaaa: Video unavailable\n",
         "lines": ["{\"id\": \"bbbbbbbbbbb\", \"url\": \"https://media.example.test/ranged\", \"ext\": \"m4a\"}"]}
    ]})");
    // Puts the id among the recent ones, which gives the batch its one real video; without a
    // marker file this starts no experiment.
    note_resolved_video(paths, "bbbbbbbbbbb", Quality::Auto);
    ytdlp_experiment(paths, "bbbbbbbbbbb", Quality::Auto);
    // The checks below share one copy of the log, so it is taken only once the batch line is
    // there.
    ASSERT_TRUE(wait_log("experiment: batch of 2 (1 real + 1 made up)"));
    std::string log = log_text();
    EXPECT_NE(log.find("experiment: bbbbbbbbbbb normal lookup with -v: "), std::string::npos);
    EXPECT_NE(log.find(" ms  first line"), std::string::npos);
    size_t selected = 0;
    for (size_t at = log.find("experiment:   "); at != std::string::npos; at = log.find("experiment:   ", at + 1))
        ++selected;
    EXPECT_EQ(selected, 21u); // the first line and the 20 "jsc" lines
    EXPECT_NE(log.find("with client android_vr: "), std::string::npos);
    EXPECT_NE(log.find("ok, Mp4, 10 KB, range request ok"), std::string::npos);
    EXPECT_NE(log.find("ok, Mp3, 0 KB, no range support"), std::string::npos);
    EXPECT_NE(log.find("ok, Mp4, 0 KB, link didn't answer"), std::string::npos);
    EXPECT_NE(log.find("with client ios: "), std::string::npos);
    EXPECT_NE(log.find("failed: ERROR: nope"), std::string::npos);
    EXPECT_NE(log.find("experiment: batch: bbbbbbbbbbb arrived at "), std::string::npos);
    EXPECT_NE(log.find("(usable link)"), std::string::npos);
    EXPECT_NE(log.find("1 error line(s): ERROR: [youtube] aaaaaaaaaaa: Video unavailable"), std::string::npos);
    auto argv = tools->argvs();
    // One verbose lookup, four clients and the batch; the batch comes last and ends with the real
    // id followed by the made up one.
    ASSERT_EQ(argv.size(), 6u);
    EXPECT_EQ(argv[5].back(), "https://www.youtube.com/watch?v=aaaaaaaaaaa");
    EXPECT_EQ(argv[5][argv[5].size() - 2], "https://www.youtube.com/watch?v=bbbbbbbbbbb");
}

TEST_F(ExperimentTest, MissingProgramLogsFailuresAndNoBatch) {
    ToolPaths missing = paths;
    missing.ytdlp = tmp / "none";
    ytdlp_experiment(missing, "bbbbbbbbbbb", Quality::Auto);
    ASSERT_TRUE(wait_log("with client ios: 0 ms, CPU ? ms, failed: Couldn't start"));
    // A line's absence can only be checked after a while: this gives a batch started by mistake
    // time to log itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(log_text().find("normal lookup with -v: 0 ms total, yt-dlp CPU ? ms, failed"), std::string::npos);
    EXPECT_EQ(log_text().find("batch"), std::string::npos);
}

} // namespace
} // namespace vorna
