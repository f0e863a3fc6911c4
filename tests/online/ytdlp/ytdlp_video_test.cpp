/*
 * Follows a video id to a playable stream: reading a yt-dlp reply, checking that the title fits
 * the song, and reusing a yt-dlp process started ahead of time. The StreamFromReply and WarmFits
 * tests call the deciding functions directly, while ResolveVideoTest runs the fake tools through
 * resolve_video and ytdlp_prewarm. The warm process sits in one slot shared by the whole program
 * and is filled from the background, so tests poll for it with an upper bound instead of expecting
 * it at once. Clock and sleep are replaced through seams, which have to be reset at the end of a
 * test.
 */
#include <gtest/gtest.h>

#include <thread>

#include "base/perf.h"
#include "online/resolver/resolver_fixture.h"
#include "online/youtube/youtube_video.h"
#include "online/ytdlp/ytdlp_run.h"
#include "online/ytdlp/ytdlp_video.h"
#include "online/ytdlp/ytdlp_warm.h"

namespace vorna {
namespace {

using test::song;
using test::video_json;

// Errors are compared by their start, as the parser's own message follows the first one. The
// extension is matched by exact case and quoted as received, so "M4A" is refused. Links other than
// web links count as no link at all.
TEST(StreamFromReply, TableOfReplies) {
    struct Row {
        std::string reply;
        std::string error; // empty: a stream
    } rows[] = {
        {"not json", "Unexpected YouTube reply ("},
        {R"({"url":"https://a/b","ext":"M4A"})", "YouTube only has this song in a format Vorna can't play yet (M4A)."},
        {R"({"url":"https://a/b","ext":"webm"})", "YouTube only has this song in a format Vorna can't play yet (webm)."},
        {R"({"url":"https://a/b"})", "YouTube only has this song in a format Vorna can't play yet (unknown)."},
        {R"({"requested_downloads":[]})", "YouTube didn't give an audio link for this song."},
        {R"({"requested_downloads":[{"ext":"m4a"}]})", "YouTube didn't give an audio link for this song."},
        {R"({"url":"file:///etc/passwd","ext":"m4a"})", "YouTube didn't give an audio link for this song."},
        {R"({"url":"ftp://x/y","ext":"m4a"})", "YouTube didn't give an audio link for this song."},
        {R"({"url":"https://a/b","ext":"m4a","available_at":1031})",
         "YouTube won't release this song's audio yet. Try again in a minute."},
        {R"({"url":"https://a/b","ext":"mp3"})", ""},
        {R"({"url":"https://a/b","ext":"m4a","available_at":1030})", ""},
    };
    std::vector<std::chrono::seconds> waits;
    // The clock stands at 1000 and waiting just records its length. A release at 1030 is 30
    // seconds away and is waited for; 1031 is one second too far and is refused without waiting.
    set_release_seams({[] { return uint64_t{1000}; }, [&](std::chrono::seconds s) { waits.push_back(s); }});
    for (const Row& row : rows) {
        auto r = stream_from_ytdlp_reply(row.reply);
        // The streamed message is evaluated only when the expectation fails, so r.error() is not
        // touched on a good stream.
        if (row.error.empty())
            EXPECT_TRUE(r) << row.reply << ": " << r.error();
        else
            EXPECT_TRUE(!r && r.error().starts_with(row.error)) << row.reply << ": " << (r ? "stream" : r.error());
    }
    // One wait in total also proves that the refused rows did not wait first.
    EXPECT_EQ(waits, std::vector<std::chrono::seconds>{std::chrono::seconds(30)});
    // The recorder holds a reference to the local waits, so it must be removed before this test
    // returns.
    set_release_seams({});
}

TEST(StreamFromReply, FormatChoiceSizesDurationsAndHeaders) {
    // A top-level link wins over the requested downloads, and its size is its own estimate of 77,
    // not the 5 of the other format. A duration of 0 means unknown. Of six headers two survive:
    // accept-encoding goes in either case, "Y" for the line break in its value, which would start
    // another header, and "Z Z" for the space in its name.
    auto top = stream_from_ytdlp_reply(
        R"({"url":"https://top","ext":"m4a","filesize_approx":77,"duration":0,
            "http_headers":{"User-Agent":"UA","ACCEPT-ENCODING":"x","accept-encoding":"y","X":"1","Y":"a\r\nB: c","Z Z":"1"},
            "requested_downloads":[{"url":"https://first","ext":"mp3","filesize":5}]})");
    ASSERT_TRUE(top) << top.error();
    EXPECT_EQ(top->url, "https://top");
    EXPECT_EQ(top->kind, AudioKind::Mp4);
    EXPECT_EQ(top->size, 77u);
    EXPECT_FALSE(top->duration);
    EXPECT_EQ(top->headers.size(), 2u);
    for (auto& [name, value] : top->headers)
        EXPECT_TRUE(name == "User-Agent" || name == "X") << name;

    // Without a top-level link the first requested download is used, with its own type and size,
    // even though a second follows. The duration is still read from the top level, where a
    // negative one is dropped.
    auto first = stream_from_ytdlp_reply(
        R"({"duration":-3,"requested_downloads":[{"url":"https://first","ext":"mp3","filesize":5},{"url":"https://second","ext":"m4a"}]})");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->url, "https://first");
    EXPECT_EQ(first->kind, AudioKind::Mp3);
    EXPECT_EQ(first->size, 5u);
    EXPECT_FALSE(first->duration);
    EXPECT_FALSE(first->note);
    EXPECT_FALSE(first->cache_copy);
    auto none = stream_from_ytdlp_reply(R"({"url":"https://a","ext":"m4a","duration":215})");
    EXPECT_EQ(none->duration, 215.0);
    EXPECT_FALSE(none->size);
}

// The mode and the warm slot outlive a single test. Both are put into a known state before each
// one, and the slot is emptied again afterwards so that no process is carried over.
struct ResolveVideoTest : test::ResolverFixture {
    ToolPaths paths;
    void SetUp() override {
        ResolverFixture::SetUp();
        paths = tool_paths();
        perf_set_mode(Mode::Normal, {});
        ytdlp_drop_prewarmed();
    }
    void TearDown() override { ytdlp_drop_prewarmed(); }
};

TEST_F(ResolveVideoTest, TitleCheckAndReplies) {
    // The raw string needs its own delimiter J: the title ends in a bracket followed by a quote,
    // which would close a plain raw string there.
    tools->scenario(R"J({"rules": [
        {"match": "aaaaaaaaaaa", "json": {"title": "Artist - Song (Official)", "url": "https://m/a", "ext": "m4a"}},
        {"match": "bbbbbbbbbbb", "json": {"title": "Something Else", "url": "https://m/b", "ext": "webm"}},
        {"match": "ccccccccccc", "json": {"url": "https://m/c", "ext": "m4a"}},
        {"match": "ddddddddddd", "stdout": "garbage"},
        {"match": "eeeeeeeeeee", "stderr": "ERROR: [youtube] e: Video unavailable\n", "exit": 1}
    ]})J");
    Track s = song("dz:1", "Song", "Artist");
    auto a = resolve_video(paths, "aaaaaaaaaaa", Quality::Auto, &s);
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->url, "https://m/a");
    // The title check runs before the format check.
    EXPECT_EQ(resolve_video(paths, "bbbbbbbbbbb", Quality::Auto, &s).error(), "That video isn't this song.");
    // With no track to compare against, the title check is skipped and the same reply now fails on
    // its webm format.
    EXPECT_TRUE(resolve_video(paths, "bbbbbbbbbbb", Quality::Auto, nullptr).error().starts_with("YouTube only has"));
    // A reply without a title can't be compared, so it is accepted.
    EXPECT_TRUE(resolve_video(paths, "ccccccccccc", Quality::Auto, &s));
    EXPECT_TRUE(resolve_video(paths, "ddddddddddd", Quality::Auto, &s).error().starts_with("Unexpected YouTube reply ("));
    EXPECT_EQ(resolve_video(paths, "eeeeeeeeeee", Quality::Auto, &s).error(),
              "This song isn't available on YouTube where you are.");
    // Odd ids never reach a command line.
    EXPECT_FALSE(resolve_video(paths, "aaaaaaaaaa\n", Quality::Auto, &s));
    auto argv = tools->argvs();
    // Six runs for seven calls: "bbbbbbbbbbb" ran twice, and the id ending in a newline started
    // nothing even though it has 11 characters.
    ASSERT_EQ(argv.size(), 6u);
    auto expected = ytdlp_format_by_quality(paths, Quality::Auto);
    expected.push_back("--");
    expected.push_back("https://www.youtube.com/watch?v=aaaaaaaaaaa");
    EXPECT_EQ(argv[0], expected);
    std::string log;
    // The log file may lag behind the calls. Waiting up to about 10 seconds for the line of the
    // last run means the earlier lines should be there too.
    for (int i = 0; i < 1000 && log.find("eeeeeeeeeee: failed in ") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        log = test::read_file(tmp / "data" / "logs" / "playback-debug.log");
    }
    EXPECT_NE(log.find("yt-dlp: audio link for aaaaaaaaaaa: ok in "), std::string::npos);
    EXPECT_NE(log.find("yt-dlp: bbbbbbbbbbb is not this song, skipped"), std::string::npos);
    EXPECT_NE(log.find("yt-dlp: audio link for eeeeeeeeeee: failed in "), std::string::npos);
}

TEST_F(ResolveVideoTest, FittingWarmProcessAnswersAndIsStartedAgain) {
    tools->scenario(R"({"default": {"json": {"title": "Song", "url": "https://m/a", "ext": "m4a"}}})");
    ytdlp_prewarm(Quality::Auto);
    // Up to about 20 seconds, since the process is started in the background.
    for (int i = 0; i < 2000 && !warm_slot_filled(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(warm_slot_filled());
    Track s = song("dz:1", "Song", "Artist");
    auto a = resolve_video(paths, "aaaaaaaaaaa", Quality::Auto, &s);
    ASSERT_TRUE(a) << a.error();
    // The warm-up is still wanted, so a new warm process follows.
    for (int i = 0; i < 2000 && !warm_slot_filled(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(warm_slot_filled());
    for (int i = 0; i < 2000 && tools->starts().size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto starts = tools->starts();
    ASSERT_GE(starts.size(), 2u);
    auto first = starts[0]["argv"].get<std::vector<std::string>>();
    // "-a -" makes yt-dlp read its links from standard input. That is what lets it start before
    // the video is known; the link is then written to it, as the next check shows.
    EXPECT_EQ(std::vector<std::string>(first.end() - 2, first.end()), (std::vector<std::string>{"-a", "-"}));
    EXPECT_EQ(starts[0]["stdin"], nlohmann::json::parse(R"(["https://www.youtube.com/watch?v=aaaaaaaaaaa"])"));
}

TEST_F(ResolveVideoTest, UnfittingWarmProcessIsKilledAndAFreshOneRuns) {
    tools->scenario(R"({"default": {"json": {"title": "Song", "url": "https://m/a", "ext": "m4a"}}})");
    // Low and High differ in the format selector, so this process can't serve the request below.
    ytdlp_prewarm(Quality::Low);
    for (int i = 0; i < 2000 && !warm_slot_filled(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(warm_slot_filled());
    int warm_pid = 0;
    // The slot can be filled before the fake has recorded its start, so the pid is waited for
    // separately.
    for (int i = 0; i < 2000 && tools->starts().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    warm_pid = tools->starts().at(0)["pid"].get<int>();
    Track s = song("dz:1", "Song", "Artist");
    ASSERT_TRUE(resolve_video(paths, "aaaaaaaaaaa", Quality::High, &s));
    EXPECT_FALSE(fakes::process_alive(warm_pid));
    EXPECT_FALSE(warm_slot_filled());
    auto argv = tools->argvs();
    // Entry 0 is the warm process, entry 1 the fresh one, which gets the link on its command line
    // instead of through standard input.
    ASSERT_EQ(argv.size(), 2u);
    EXPECT_EQ(argv[1].back(), "https://www.youtube.com/watch?v=aaaaaaaaaaa");
}

TEST_F(ResolveVideoTest, WarmUpFollowsModeToolsAndItsDeadline) {
    using Clock = std::chrono::steady_clock;
    // Holds raw clock ticks. The seam copies the shared pointer, so the counter stays alive for as
    // long as a background thread can still call it.
    auto now = std::make_shared<std::atomic<int64_t>>(Clock::now().time_since_epoch().count());
    set_warm_seams({[now] { return Clock::time_point(Clock::duration(now->load())); }, nullptr});
    ytdlp_prewarm(Quality::Auto);
    EXPECT_TRUE(ytdlp_prewarm_active());
    // Twenty requests in a burst leave one process.
    for (int i = 0; i < 20; ++i)
        ytdlp_prewarm(Quality::Auto);
    for (int i = 0; i < 2000 && tools->starts().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Gives a wrongly started second process time to show up; without the pause the count of 1
    // could be read too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(tools->starts().size(), 1u);
    // One second past the minute for which a request keeps the warm-up wanted. The clock is moved
    // by hand, so nothing really waits.
    now->fetch_add(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(61)).count());
    EXPECT_FALSE(ytdlp_prewarm_active());
    perf_set_mode(Mode::Gaming, {});
    ytdlp_prewarm(Quality::Auto);
    EXPECT_FALSE(warm_slot_filled());
    EXPECT_FALSE(ytdlp_prewarm_active());
    perf_set_mode(Mode::Normal, {});
    // During an install nothing is started.
    ytdlp_install_busy().store(true);
    // Calls the worker directly, going around ytdlp_prewarm, to show that the worker itself
    // respects the install flag.
    ytdlp_prewarm_worker(paths, ytdlp_format_by_quality(paths, Quality::Auto));
    EXPECT_FALSE(warm_slot_filled());
    // The flag is shared with later tests, which could not warm up if it stayed set.
    ytdlp_install_busy().store(false);
    set_warm_seams({});
}

TEST_F(ResolveVideoTest, WatcherEndsTheWarmProcessAMinuteAfterTheLastRequest) {
    using Clock = std::chrono::steady_clock;
    auto base = Clock::now();
    auto fake_ms = std::make_shared<std::atomic<int64_t>>(0);
    auto hold = std::make_shared<std::atomic<bool>>(false);
    // Fake time moves only when the sleep seam is called, by the length asked for. While hold is
    // set the sleep does not return, so the clock stays at 0 however slowly the process starts.
    set_warm_seams({[base, fake_ms] { return base + std::chrono::milliseconds(fake_ms->load()); },
                    [fake_ms, hold](std::chrono::milliseconds d) {
                        // Sleeps at least once even when hold is off, so each fake step takes some
                        // 20 ms and the polling loops below can keep up.
                        do
                            std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        while (hold->load());
                        fake_ms->fetch_add(d.count());
                    }});
    hold->store(true); // the watcher waits until the process is in the slot
    ytdlp_prewarm(Quality::Auto);
    for (int i = 0; i < 2000 && !warm_slot_filled(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(warm_slot_filled());
    hold->store(false);
    // A request at 50 s keeps it until 110 to 115 s.
    for (int i = 0; i < 4000 && fake_ms->load() < 50000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ytdlp_prewarm(Quality::Auto);
    int64_t seen = fake_ms->load();
    // seen is the fake time last read while the slot was still filled, so it can trail the real
    // end by a step. That is why the lower bound is 105 s although the deadline is 50 + 60 = 110
    // s. Had the second request not extended it, the slot would have emptied near 60 s.
    for (int i = 0; i < 20000 && warm_slot_filled(); ++i) {
        seen = fake_ms->load();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(warm_slot_filled());
    EXPECT_GE(seen, 105000);
    EXPECT_LE(seen, 115000);
    // The watcher has to end by itself once the slot is empty, and this happens before the real
    // clock and sleep are put back.
    for (int i = 0; i < 2000 && prewarm_watcher_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(prewarm_watcher_running());
    set_warm_seams({});
}

// A warm process is usable below 600 seconds of age: started at 1000, it fits at 1599 and no
// longer at 1600. A clock reading before the start still fits. The arguments must be equal in
// full, so a shorter list that matches at the front is refused.
TEST(WarmFits, ArgumentsAndAge) {
    using Clock = std::chrono::steady_clock;
    WarmYtdlp w;
    w.args = {"a", "b"};
    w.started = Clock::time_point(std::chrono::seconds(1000));
    EXPECT_TRUE(warm_ytdlp_fits(w, {"a", "b"}, Clock::time_point(std::chrono::seconds(1599))));
    EXPECT_FALSE(warm_ytdlp_fits(w, {"a", "b"}, Clock::time_point(std::chrono::seconds(1600))));
    EXPECT_TRUE(warm_ytdlp_fits(w, {"a", "b"}, Clock::time_point(std::chrono::seconds(10))));
    EXPECT_FALSE(warm_ytdlp_fits(w, {"a", "c"}, Clock::time_point(std::chrono::seconds(1001))));
    EXPECT_FALSE(warm_ytdlp_fits(w, {"a"}, Clock::time_point(std::chrono::seconds(1001))));
}

} // namespace
} // namespace vorna
