/*
 * Checks how a song becomes a playable stream: a known or fixed video first, then the searches
 * with a limited number of tries, then SoundCloud if it is allowed. Each test scripts the fake
 * yt-dlp with a scenario, replaces the searches it cares about, calls the resolver, and compares
 * the answer with the status texts and the videos asked for. The last tests cover the look-up's
 * deadline, with a shortened clock and with a deadline already passed. Rules for one video match
 * on its id, so ids here are distinct runs of one letter.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "fakes/fake_server.h"
#include "online/accounts/fixes.h"
#include "online/resolver/resolver.h"
#include "online/resolver/resolver_fixture.h"
#include "online/ytdlp/ytdlp_reply.h"
#include "online/ytdlp/ytdlp_run.h"
#include "online/ytdlp/ytdlp_tools.h"
#include "online/ytdlp/ytdlp_warm.h"
#include "platform/child_process.h"

namespace vorna {
namespace {

using fakes::FakeServer;
using fakes::Reply;
using test::song;

// The title equals the fixture track's, so a hit passes the plain title match. An empty channel
// leaves the field unset, and the plain confident() accepts only the channel "confident".
SearchEntry hit(std::string id, std::string channel = "") {
    SearchEntry e;
    e.id = std::move(id);
    e.title = "Song";
    if (!channel.empty())
        e.channel = channel;
    return e;
}

// Adds a recorder for status texts and short ways to script and call the resolver. The mutex
// guards the writes, since a status may come from another thread; the tests read the list without
// it once the call has returned.
struct ResolverTest : test::ResolverFixture {
    ToolPaths paths;
    std::vector<std::string> statuses;
    std::mutex statuses_mutex;
    ResolveStatus status = [this](const std::string& s) {
        std::lock_guard lock(statuses_mutex);
        statuses.push_back(s);
    };
    Track track = song("dz:1", "Song", "Artist");

    void SetUp() override {
        ResolverFixture::SetUp();
        env.set("VORNA_DEBUG_ACCOUNTS", "");
        // Fixes are kept outside the fixture and the tests share the song id dz:1, so a fix
        // learned in one test would choose the video in the next. They are dropped before and
        // after each test.
        forget_fixes();
        paths = tool_paths();
        ytdlp_drop_prewarmed();
        set_candidate_wait(std::chrono::milliseconds(40000));
    }
    void TearDown() override { forget_fixes(); }

    // yt-dlp answers "good" ids with the song, "other" ids with another song, the rest fail.
    void videos(const std::string& good_ids, const std::string& extra_rules = "") {
        std::string rules = extra_rules;
        // Ids are 11 characters with one separator, hence the step of 12: "aaaaaaaaaaa
        // bbbbbbbbbbb" yields rules from positions 0 and 12. An empty text yields none, so a video
        // without an extra rule gets the "Video unavailable" default.
        for (size_t at = 0; at + 11 <= good_ids.size(); at += 12) {
            if (!rules.empty())
                rules += ",";
            rules += R"({"match": ")" + good_ids.substr(at, 11) + R"(", "json": )" + test::video_json("Song") + "}";
        }
        tools->scenario(R"({"rules": [)" + rules +
                        R"(], "default": {"stderr": "ERROR: [youtube] x: Video unavailable\n", "exit": 1}})");
    }
    Result<OnlineSong> resolve(std::optional<std::string> known, bool soundcloud = false) {
        // The track is passed twice: as the song to find and, by pointer, for the check of the
        // reply's title.
        return resolve_online_song(known, paths, track, Quality::Auto, &track, soundcloud, status);
    }
};

TEST_F(ResolverTest, KnownVideoThatResolvesSkipsTheSearch) {
    // Atomic because a search may run on a thread other than the test's.
    std::atomic<int> searches{0};
    YoutubeCalls c;
    c.web_search = [&](const ToolPaths&, const std::string&, uint32_t) -> Result<std::vector<SearchEntry>> {
        ++searches;
        return fail("x");
    };
    use_calls(c);
    videos("aaaaaaaaaaa");
    auto r = resolve(std::string("aaaaaaaaaaa"));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->video, "aaaaaaaaaaa");
    EXPECT_EQ(statuses, std::vector<std::string>{"Loading audio\u2026"});
    EXPECT_EQ(searches.load(), 0);
}

TEST_F(ResolverTest, FailedKnownVideoLeadsToTheSearchAndItIsNotTriedTwice) {
    YoutubeCalls c;
    c.web_search = [](const ToolPaths&, const std::string&, uint32_t) -> Result<std::vector<SearchEntry>> {
        // The search returns the known video again as its best hit. It has already failed, so the
        // resolver must pass over it and ask for the second one.
        return std::vector<SearchEntry>{hit("kkkkkkkkkkk"), hit("bbbbbbbbbbb")};
    };
    use_calls(c);
    videos("bbbbbbbbbbb");
    auto r = resolve(std::string("kkkkkkkkkkk"));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->video, "bbbbbbbbbbb");
    EXPECT_EQ(asked_videos(), (std::vector<std::string>{"kkkkkkkkkkk", "bbbbbbbbbbb"}));
    EXPECT_EQ(statuses, (std::vector<std::string>{"Loading audio\u2026", "Finding song on YouTube\u2026",
                                                  "Loading audio\u2026"}));
    std::string log;
    // The log line may arrive after the resolver has returned, so the test polls for up to 1000
    // times 10 ms, ten seconds, and stops as soon as it is there.
    for (int i = 0; i < 1000 && log.find("search: ") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        log = test::read_file(tmp / "data" / "logs" / "playback-debug.log");
    }
    // The count is taken before duplicates go: two web queries with two hits each make 4 results.
    // The best one named is still the video that had failed.
    EXPECT_NE(log.find("search: 4 results, best kkkkkkkkkkk, in "), std::string::npos) << log;
}

TEST_F(ResolverTest, AtMostThreeTriesAndTheFirstErrorWins) {
    YoutubeCalls c;
    c.web_search = [](const ToolPaths&, const std::string&, uint32_t) -> Result<std::vector<SearchEntry>> {
        return std::vector<SearchEntry>{hit("aaaaaaaaaaa"), hit("bbbbbbbbbbb"), hit("ccccccccccc"),
                                        hit("ddddddddddd"), hit("eeeeeeeeeee")};
    };
    use_calls(c);
    // Only the first video has an error text of its own; the others fail with the default. The
    // answer must carry "first one", although b and c were tried after it, and d and e must never
    // be asked for.
    videos("", R"({"match": "aaaaaaaaaaa", "stderr": "ERROR: first one\n", "exit": 1})");
    auto r = resolve(std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "YouTube playback failed: first one");
    EXPECT_EQ(asked_videos(), (std::vector<std::string>{"aaaaaaaaaaa", "bbbbbbbbbbb", "ccccccccccc"}));
}

TEST_F(ResolverTest, SearchFailuresAndEmptyRankings) {
    // Every search fails: the last error received is the answer.
    auto r = resolve(std::nullopt);
    ASSERT_FALSE(r);
    // Which search fails last depends on timing. The web searches say "web down", while the failed
    // music search goes on to a yt-dlp run with error texts of its own, so several answers are
    // right.
    EXPECT_TRUE(r.error() == "web down" || r.error().starts_with("Couldn't start") ||
                r.error().starts_with("Unexpected") || r.error().starts_with("YouTube"))
        << r.error();
    // Candidates that all rank out.
    YoutubeCalls c;
    c.web_search = [](const ToolPaths&, const std::string&, uint32_t) -> Result<std::vector<SearchEntry>> {
        // Five characters, so the plain ranking drops it. The searches succeeded but left no
        // candidate, which has its own error text.
        return std::vector<SearchEntry>{hit("short")};
    };
    use_calls(c);
    EXPECT_EQ(resolve(std::nullopt).error(), "Couldn't find this song on YouTube.");
}

TEST_F(ResolverTest, MusicSearchFallsBackToYtdlpWithItsLink) {
    tools->scenario(R"({"rules": [{"match": "music.youtube.com", "json": {"entries": [{"id": "mmmmmmmmmmm", "title": "Song"}]}},
                                  {"match": "mmmmmmmmmmm", "json": )" +
                    test::video_json("Song Live feat X") + R"(}], "default": {"exit": 1}})");
    // Quotes, brackets and the featured artist must all vanish from the queries, leaving "Song
    // Live". The reply's title below still holds that key, so the title check passes.
    track.title = "Song \"Live\" (feat. X)";
    auto r = resolve(std::nullopt);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->video, "mmmmmmmmmmm");
    // The link must be the last argument, after "--", which ends the options, and after the result
    // limit of 6. In the link, spaces become %20 and the songs filter follows as a fragment.
    bool saw = false;
    for (auto& argv : tools->argvs())
        if (argv.back().starts_with("https://music.youtube.com/search?q="))
            saw = argv.back() == "https://music.youtube.com/search?q=Artist%20-%20Song%20Live#songs" &&
                  argv[argv.size() - 2] == "--" && argv[argv.size() - 3] == "6";
    EXPECT_TRUE(saw) << nlohmann::json(tools->argvs()).dump();
    auto [first, second] = youtube_queries_for_song(track);
    EXPECT_EQ(first, "Artist \"Song Live\"");
    EXPECT_EQ(second, "Artist - Song Live");
}

TEST_F(ResolverTest, ConfidentMusicCandidateStopsTheWait) {
    // Shared by value with the web search, whose thread may still be running when the test body
    // has ended; a reference to a local would then dangle.
    auto release = std::make_shared<std::atomic<bool>>(false);
    YoutubeCalls c;
    c.music_search = [](const std::string&) -> Result<std::vector<SearchEntry>> {
        return std::vector<SearchEntry>{hit("mmmmmmmmmmm", "confident")};
    };
    c.web_search = [release](const ToolPaths&, const std::string&, uint32_t) -> Result<std::vector<SearchEntry>> {
        for (int i = 0; i < 300 && !release->load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return std::vector<SearchEntry>{hit("wwwwwwwwwww")};
    };
    use_calls(c);
    videos("mmmmmmmmmmm");
    auto r = resolve(std::nullopt);
    bool web_done = release->load();
    // Set before the first ASSERT, which leaves the function on failure, so the waiting web search
    // is let go on every path and does not sit out its 300 times 10 ms.
    release->store(true);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->video, "mmmmmmmmmmm");
    EXPECT_FALSE(web_done);
}

TEST_F(ResolverTest, NetworkFailuresAndTheSwitchKeepSoundcloudOut) {
    YoutubeCalls c;
    c.web_search = [](const ToolPaths&, const std::string&, uint32_t) -> Result<std::vector<SearchEntry>> {
        return std::vector<SearchEntry>{hit("aaaaaaaaaaa")};
    };
    use_calls(c);
    videos("", R"({"match": "aaaaaaaaaaa", "stderr": "ERROR: Unable to download webpage\n", "exit": 1})");
    // SoundCloud is allowed here, but the failure is one of the network, so the resolver reports
    // that instead of switching.
    auto r = resolve(std::nullopt, true);
    EXPECT_EQ(r.error(), "Couldn't reach YouTube. Check your internet connection.");
    // The reverse case: the video is now unavailable, which could lead to SoundCloud, but the
    // switch is off. The statuses of both calls are still in the list, so the loop below covers
    // both.
    videos("");
    r = resolve(std::nullopt, false);
    EXPECT_EQ(r.error(), "This song isn't available on YouTube where you are.");
    for (auto& s : statuses)
        EXPECT_NE(s, "Switching to SoundCloud");
}

TEST_F(ResolverTest, OddKnownVideosCountAsNone) {
    videos("");
    // Another host after the "sc:" mark, a space inside the link, a text of exactly 11 characters
    // with a line break in it, and a text that looks like an option. Each must go straight to the
    // search, without a "Loading audio" status first.
    for (std::string odd : {"sc:https://evil.example/x", "sc:https://soundcloud.com/a b", "abc\ndefghij", "-rf"}) {
        statuses.clear();
        (void)resolve(odd);
        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(statuses.front(), "Finding song on YouTube\u2026") << odd;
    }
    EXPECT_TRUE(asked_videos().empty());
}

TEST_F(ResolverTest, CatalogueFixIsTheOnlyVideoTriedWithoutTitleCheck) {
    FakeServer fake({"accounts.example.test"});
    fakes::ScopedNetEnv net(fake);
    env.set("VORNA_DEBUG_ACCOUNTS", "https://accounts.example.test");
    // The fix is keyed by the song's id, dz:1, the same as the fixture's track.
    fake.on("accounts.example.test", "/fixes", Reply::json(R"({"fixes":{"dz:1":{"video":"fffffffffff"}}})"));
    std::atomic<int> searches{0};
    YoutubeCalls c;
    c.web_search = [&](const ToolPaths&, const std::string&, uint32_t) -> Result<std::vector<SearchEntry>> {
        ++searches;
        return fail("x");
    };
    use_calls(c);
    tools->scenario(R"({"rules": [{"match": "fffffffffff", "json": )" + test::video_json("Unrelated Title") + "}]}");
    // Called directly because resolve() passes the track for the title check. With null there,
    // "Unrelated Title" is accepted, though the plain title match would refuse it for "Song".
    auto r = resolve_online_song(std::nullopt, paths, track, Quality::Auto, nullptr, false, status);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->video, "fffffffffff");
    EXPECT_EQ(searches.load(), 0);
}

TEST_F(ResolverTest, UnexpectedFailureUpdatesYtdlpOnceAndTriesAgain) {
    FakeServer fake({"github.com"});
    fakes::ScopedNetEnv net(fake);
    // One sum serves for both archive names, so the test holds on either processor type. The same
    // sum is stored beside the tool, so the update finds nothing newer, and the server offers no
    // archive to fetch.
    std::string sums(64, 'a');
    fake.on("github.com", "/yt-dlp/yt-dlp/releases/latest/download/SHA2-256SUMS",
            Reply::text(sums + "  yt-dlp_linux.zip\n" + sums + "  yt-dlp_linux_aarch64.zip\n"));
    test::write_file(tools->dir() / "yt-dlp.sha256", sums);
    ASSERT_TRUE(write_update_stamp(tools->dir()));
    YoutubeCalls c;
    c.web_search = [](const ToolPaths&, const std::string&, uint32_t) -> Result<std::vector<SearchEntry>> {
        return std::vector<SearchEntry>{hit("aaaaaaaaaaa")};
    };
    use_calls(c);
    videos("", R"({"match": "aaaaaaaaaaa", "stderr": "ERROR: weird\n", "exit": 1})");
    auto r = play_online_song(track, std::nullopt, Quality::Auto, false, status);
    EXPECT_EQ(r.error(), "YouTube playback failed: weird");
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "Updating YouTube support\u2026"), 1);
    // One try before the update and one after it. Both web queries return the same id, but the
    // ranking folds them into one candidate, so each round asks once.
    EXPECT_EQ(asked_videos().size(), 2u);
    EXPECT_EQ(fake.requests_to("/yt-dlp/yt-dlp/releases/latest/download/SHA2-256SUMS").size(), 1u);
}

TEST_F(ResolverTest, SoundcloudRoadWhenYoutubeHasNothing) {
    // Three rules in the order of the road: the SoundCloud search finds the page, the page link
    // yields an mp3 file, and everything else, YouTube included, is unavailable.
    tools->scenario(R"({"rules": [
        {"match": "scsearch8:Artist Song", "json": {"entries": [
            {"title": "Song", "uploader": "Artist", "duration": 200, "webpage_url": "https://soundcloud.com/a/s"}]}},
        {"match": "https://soundcloud.com/a/s", "json": {"title": "Song"}, "file": {"ext": "mp3", "size": 3000}}
    ], "default": {"stderr": "ERROR: Video unavailable\n", "exit": 1}})");
    auto r = resolve(std::nullopt, true);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->video, "sc:https://soundcloud.com/a/s");
    EXPECT_EQ(r->stream.kind, AudioKind::Mp3);
    EXPECT_FALSE(r->stream.note);
    EXPECT_EQ(statuses.back(), "Switching to SoundCloud");

    // The stored SoundCloud video plays again from its file, with its note and no search.
    statuses.clear();
    // With the log emptied, the later check that no arguments were recorded proves that the second
    // play started no yt-dlp at all.
    tools->clear_log();
    auto again = resolve(std::string("sc:https://soundcloud.com/a/s"), true);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->video, "sc:https://soundcloud.com/a/s");
    EXPECT_EQ(again->stream.note, "Playing from SoundCloud");
    EXPECT_EQ(statuses, std::vector<std::string>{"Loading audio from SoundCloud\u2026"});
    EXPECT_TRUE(tools->argvs().empty());

    // When SoundCloud has nothing either, the YouTube failure is the answer.
    tools->scenario(R"({"default": {"stderr": "ERROR: Video unavailable\n", "exit": 1}})");
    YoutubeCalls c;
    c.web_search = [](const ToolPaths&, const std::string&, uint32_t) -> Result<std::vector<SearchEntry>> {
        return std::vector<SearchEntry>{hit("aaaaaaaaaaa")};
    };
    use_calls(c);
    EXPECT_EQ(resolve(std::nullopt, true).error(), "This song isn't available on YouTube where you are.");
}

TEST_F(ResolverTest, ProgramSearchesFallBackToYtdlp) {
    calls.reset(); // the program's own searches, ranking and title check
    FakeServer fake({"www.youtube.com", "music.youtube.com"});
    fakes::ScopedNetEnv net(fake);
    // Both search hosts refuse with status 429, so each search has to move on to yt-dlp. The music
    // reply there is empty, and the song comes from the "ytsearch" rule.
    fake.on("www.youtube.com", "/youtubei/v1/search", Reply::text("slow down", 429));
    fake.on("music.youtube.com", "/youtubei/v1/search", Reply::text("slow down", 429));
    tools->scenario(R"({"rules": [
        {"match": "ytsearch", "json": {"entries": [{"id": "aaaaaaaaaaa", "title": "Song", "channel": "Artist - Topic",
                                                    "duration": 200, "view_count": 1000}]}},
        {"match": "music.youtube.com", "json": {"entries": []}},
        {"match": "watch?v=aaaaaaaaaaa", "json": )" + test::video_json("Song") + R"(}
    ], "default": {"exit": 1}})");
    auto r = resolve(std::nullopt);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->video, "aaaaaaaaaaa");
    std::vector<std::string> terms;
    for (auto& argv : tools->argvs())
        if (argv.back().starts_with("ytsearch"))
            terms.push_back(argv.back());
    // The two searches may finish in either order, so the terms are sorted before they are
    // compared.
    std::sort(terms.begin(), terms.end());
    EXPECT_EQ(terms, (std::vector<std::string>{"ytsearch8:Artist \"Song\"", "ytsearch8:Artist - Song"}));
}

// The note is kept outside the fixture, so the test first takes whatever an earlier one left. The
// wrapper passes every text on but keeps only the switch text, and taking it clears it: the second
// take is empty.
TEST_F(ResolverTest, SoundcloudSwitchNoteIsKeptOnce) {
    (void)take_soundcloud_switch_note();
    std::vector<std::string> seen;
    auto wrapped = note_soundcloud_switch([&](const std::string& s) { seen.push_back(s); });
    wrapped("Loading audio\u2026");
    EXPECT_FALSE(take_soundcloud_switch_note());
    wrapped("Switching to SoundCloud");
    EXPECT_EQ(take_soundcloud_switch_note(), "Switching to SoundCloud");
    EXPECT_FALSE(take_soundcloud_switch_note());
    EXPECT_EQ(seen.size(), 2u);
}

} // namespace
} // namespace vorna

namespace vorna {
namespace {

// A yt-dlp that never answers (and starts a child of its own) ends one song's look-up at its
// deadline with a clear text: nothing is started after it, no SoundCloud road, and the hung runs
// are gone with their children. Limit seconds are 10 ms here, and the clock only starts once the
// stuck run has started its child and hangs: Python may take longer than the look-up's 0.6 s to
// start on a busy machine.
TEST_F(ResolverTest, StuckYtdlpEndsTheLookupAtItsDeadline) {
    FakeServer fake({"github.com"});
    fakes::ScopedNetEnv net(fake);
    test::write_file(tools->dir() / "yt-dlp.sha256", std::string(64, 'a'));
    ASSERT_TRUE(write_update_stamp(tools->dir()));
    ProcessSeams seams;
    // A limit of 60 seconds thus lasts 60 times 10 ms, 0.6 seconds.
    seams.second = std::chrono::milliseconds(10);
    seams.now = tools->clock_held_until("hang");
    ScopedProcessSeams scoped(seams);
    YoutubeCalls c;
    // Searches go through the real yt-dlp road here, so one started after the deadline would leave
    // a record among the tool's starts.
    c.web_search = [](const ToolPaths& p, const std::string& q, uint32_t n) { return ytdlp_search(p, q, n); };
    use_calls(c);
    tools->scenario(R"({"rules": [{"match": "aaaaaaaaaaa", "hang": true, "grandchild": true},
                                  {"match": "search", "hang": true}], "default": {}})");

    auto r = play_online_song(track, std::string("aaaaaaaaaaa"), Quality::Auto, true, status);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), ytdlp_timeout_text);
    EXPECT_EQ(asked_videos(), std::vector<std::string>{"aaaaaaaaaaa"});
    size_t searches = 0;
    // Looks for "search" anywhere in the record, which catches the ytsearch and scsearch terms and
    // the music search link alike.
    for (auto& start : tools->starts())
        searches += start.dump().find("search") != std::string::npos;
    EXPECT_EQ(searches, 0u) << "no search started once the look-up's time was up";
    for (auto& s : statuses)
        EXPECT_NE(s, "Switching to SoundCloud");
    auto grandchildren = tools->events("grandchild");
    ASSERT_EQ(grandchildren.size(), 1u);
    EXPECT_FALSE(fakes::process_alive(tools->events("hang").at(0)["pid"].get<int>()));
    // Its parent is gone, so init reaps it: a wait for that, however long a busy machine takes.
    const int gpid = grandchildren[0]["pid"].get<int>();
    for (int i = 0; i < 3000 && fakes::process_alive(gpid); ++i)
        ::usleep(10000);
    EXPECT_FALSE(fakes::process_alive(gpid));
}

// The deadline belongs to the thread that set it, and a run started after it never starts.
TEST_F(ResolverTest, RunsAfterTheDeadlineNeverStart) {
    tools->scenario(R"({"default": {"stdout": "fine"}})");
    {
        // The deadline lies 1 ms in the past, so the run is refused with the timeout text although
        // its own limit of 60 seconds is untouched.
        ScopedYtdlpDeadline passed(process_clock_now() - std::chrono::milliseconds(1));
        auto r = run_ytdlp_args(paths, {"--", "x"}, 60);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), ytdlp_timeout_text);
        // The join comes before the value is read, so the two threads never touch it at once. The
        // optional is filled only if the call returned.
        std::optional<Result<std::string>> elsewhere;
        std::thread([&] { elsewhere = run_ytdlp_args(paths, {"--", "y"}, 60); }).join();
        EXPECT_TRUE(elsewhere && *elsewhere) << "another thread has no deadline";
    }
    // Only "y" from the other thread counts: "x" was refused before a process was started.
    EXPECT_EQ(tools->starts().size(), 1u);
    EXPECT_EQ(run_ytdlp_args(paths, {"--", "z"}, 60).value_or(""), "fine") << "the guard's end lifts it";
}

} // namespace
} // namespace vorna
