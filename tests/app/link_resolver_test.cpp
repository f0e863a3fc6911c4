#include "app/link_resolver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "app/jobs/youtube_lookup.h"
#include "online/resolver/resolver_fixture.h"
#include "online/soundcloud/soundcloud.h"

namespace vorna {
namespace {

using Clock = std::chrono::steady_clock;
using test::song;

// Tables shaped like the App's.
struct TestRunning {
    std::mutex mutex;
    // A song id stands here while its look-up runs; a resolver that finds its song marked waits
    // rather than starting a second one.
    std::unordered_set<std::string> ids;
};
struct TestReady {
    std::mutex mutex;
    // Each link is kept with the time it was filed, which is what its age is judged from.
    std::unordered_map<std::string, std::pair<ResolvedStream, Clock::time_point>> links;
};
struct TestVideos {
    std::mutex mutex;
    // Song id to the video last found for it: a plain video id, or "sc:" followed by a SoundCloud
    // page. It outlives the link, so a later resolution can skip the search.
    std::unordered_map<std::string, std::string> ids;
};

ResolvedStream web_stream(std::string url) {
    ResolvedStream s;
    s.url = std::move(url);
    return s;
}

bool log_has(const std::filesystem::path& data, const std::string& line) {
    // The file is read afresh up to 1000 times, 10 ms apart, so a line written a little late is
    // still found. A missing line costs about ten seconds before the check fails.
    for (int i = 0; i < 1000; ++i) {
        if (test::read_file(data / "logs" / "playback-debug.log").find(line) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

struct LinkResolverTest : test::ResolverFixture {
    std::shared_ptr<TestRunning> running = std::make_shared<TestRunning>();
    std::shared_ptr<TestReady> ready = std::make_shared<TestReady>();
    std::shared_ptr<TestVideos> videos = std::make_shared<TestVideos>();
    // Atomic because the eight-thread test may reach play_online_song from several threads.
    std::atomic<int> online_calls{0};
    // The job's play_online_song looks this up when it is called, so a test may replace the answer
    // after building a job, but must do so before its threads start.
    std::function<Result<OnlineSong>(const std::optional<std::string>&)> online = [](const std::optional<std::string>&) {
        return Result<OnlineSong>(OnlineSong{web_stream("https://media/a.m4a"), "vvvvvvvvvvv"});
    };
    std::optional<std::string> last_known;

    // Every job gets fresh calls but the same three tables. The calls hold the fixture's address,
    // so a job must finish before its test does.
    LinkResolverJob job(Track s = song("dz:1", "Song", "Artist")) {
        LinkResolverJob j;
        j.song = std::move(s);
        j.tables = link_tables(running, ready, videos);
        // Three outcomes: an error ends the resolution, a stream answers it, and nullopt sends it
        // on to the next source. The "local:" check comes first, so such an id fails even when a
        // path is given.
        j.calls.local_file_stream = [](const std::string& id, const std::optional<std::filesystem::path>& path)
            -> std::optional<Result<ResolvedStream>> {
            if (id.starts_with("local:"))
                return Result<ResolvedStream>(fail("This file was moved or deleted."));
            if (path)
                return Result<ResolvedStream>(web_stream("file://" + path->string()));
            return std::nullopt;
        };
        j.calls.audio_cache_open = [](const std::string&) { return std::optional<std::filesystem::path>(); };
        // The path works as a marker: a stream that carries it has been through this step, and one
        // without it has not.
        j.calls.with_cache_copy_path = [](ResolvedStream s, const Track&) {
            s.cache_copy = "/cache/copy.m4a";
            return s;
        };
        j.calls.play_online_song = [this](const Track&, const std::optional<std::string>& known, Quality, bool allow,
                                          const ResolveStatus&) {
            EXPECT_TRUE(allow);
            ++online_calls;
            last_known = known;
            return online(known);
        };
        return j;
    }
};

TEST_F(LinkResolverTest, LocalSongsAndCopiesOnThisComputerNeedNoNetwork) {
    auto gone = run_link_resolver(job(song("local:/music/gone.mp3", "x", "y")), nullptr);
    EXPECT_EQ(gone.error(), "This file was moved or deleted.");
    EXPECT_TRUE(log_has(tmp / "data", "link: on this PC (downloaded or kept)"));

    auto j = job();
    j.downloaded_path = "/downloads/song.m4a";
    auto downloaded = run_link_resolver(std::move(j), nullptr);
    EXPECT_EQ(downloaded->url, "file:///downloads/song.m4a");
    EXPECT_FALSE(downloaded->cache_copy);

    // The earlier job was moved from, so j is given a whole new one before it is used again.
    j = job();
    j.calls.audio_cache_open = [](const std::string&) { return std::optional<std::filesystem::path>("/c/dz_1.m4a"); };
    EXPECT_EQ(run_link_resolver(std::move(j), nullptr)->url, "file:///c/dz_1.m4a");
    EXPECT_EQ(online_calls.load(), 0);
    EXPECT_TRUE(ready->links.empty() && videos->ids.empty());
}

TEST_F(LinkResolverTest, SuccessIsFiledAndReusedForFourHours) {
    auto first = run_link_resolver(job(), nullptr);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->cache_copy, std::filesystem::path("/cache/copy.m4a"));
    EXPECT_EQ(videos->ids.at("dz:1"), "vvvvvvvvvvv");
    ASSERT_EQ(ready->links.count("dz:1"), 1u);
    // Only the caller's stream has the cache path; the filed one is kept without it.
    EXPECT_FALSE(ready->links.at("dz:1").first.cache_copy);
    auto again = run_link_resolver(job(), nullptr);
    EXPECT_EQ(again->url, "https://media/a.m4a");
    EXPECT_EQ(online_calls.load(), 1);
    EXPECT_TRUE(log_has(tmp / "data", "link: found ahead of time, ready "));

    // Four hours on, the link is not used and a new resolution replaces it.
    auto j = job();
    // Read after the first link was filed, so base + 14400 s makes that link at least four hours
    // old.
    auto base = Clock::now();
    j.calls.now = [base] { return base + std::chrono::seconds(14400); };
    online = [](const std::optional<std::string>&) {
        return Result<OnlineSong>(OnlineSong{web_stream("https://media/new.m4a"), "vvvvvvvvvvv"});
    };
    EXPECT_EQ(run_link_resolver(std::move(j), nullptr)->url, "https://media/new.m4a");
    // The link was too old to use but the video id was still good, and went along as the known
    // video.
    EXPECT_EQ(last_known, "vvvvvvvvvvv");
    EXPECT_EQ(online_calls.load(), 2);
}

TEST_F(LinkResolverTest, FileLinksFromTheTableMustBeSoundcloudFilesOfOurs) {
    // Filed just now, so age can't be why it is passed over: the count going from 0 to 1 shows the
    // path itself was refused.
    ready->links["dz:1"] = {web_stream("file:///etc/passwd"), Clock::now()};
    (void)run_link_resolver(job(), nullptr);
    EXPECT_EQ(online_calls.load(), 1);

    // The accepted link names a file that really exists in the SoundCloud cache directory. The
    // count stays at 1 from the run above, so dz:2 made no online call.
    std::filesystem::create_directories(soundcloud_cache_dir());
    auto file = soundcloud_cache_dir() / "sc-0123456789abcdef.m4a";
    test::write_file(file, "audio");
    ready->links["dz:2"] = {web_stream("file://" + file.string()), Clock::now()};
    EXPECT_EQ(run_link_resolver(job(song("dz:2", "a", "b")), nullptr)->url, "file://" + file.string());
    EXPECT_EQ(online_calls.load(), 1);
}

TEST_F(LinkResolverTest, FailuresForgetTheVideoOnlyWhenTheyAreAboutIt) {
    // Errors about the video itself drop its id, so the next try can search for another. Errors
    // about the connection or the service say nothing against the video, so its id stays.
    struct Row {
        std::string error;
        bool forgotten;
    } rows[] = {
        {"That video isn't this song.", true},
        {"This song isn't available on YouTube where you are.", true},
        {"YouTube didn't give an audio link for this song.", true},
        {"YouTube only has this song in a format Vorna can't play yet (webm).", true},
        {"Couldn't reach YouTube. Check your internet connection.", false},
        {"YouTube took too long to answer. Try again.", false},
        {"YouTube wants to check you're not a bot. Try again in a little while.", false},
    };
    for (const Row& row : rows) {
        // Filed again for each row, since the row before may have removed it.
        videos->ids["dz:1"] = "kkkkkkkkkkk";
        online = [&](const std::optional<std::string>&) { return Result<OnlineSong>(fail(row.error)); };
        EXPECT_EQ(run_link_resolver(job(), nullptr).error(), row.error);
        EXPECT_EQ(videos->ids.count("dz:1") == 0, row.forgotten) << row.error;
        // A mark left behind by a failure would make the next resolver of this song wait for a
        // look-up that no longer exists.
        EXPECT_TRUE(running->ids.empty());
        EXPECT_TRUE(ready->links.empty());
    }
    EXPECT_EQ(last_known, "kkkkkkkkkkk");
}

TEST_F(LinkResolverTest, ResolversOfOneSongMakeOneResolution) {
    std::atomic<bool> go{false};
    online = [&](const std::optional<std::string>&) {
        // Holds the first resolution open long enough for the other threads to arrive and find the
        // song marked.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return Result<OnlineSong>(OnlineSong{web_stream("https://media/a.m4a"), "vvvvvvvvvvv"});
    };
    std::vector<std::thread> threads;
    // Sized before the threads start, so each writes its own slot with no lock and the vector
    // never moves. A slot left unwritten still holds a failure.
    std::vector<Result<ResolvedStream>> results(8, fail("unset"));
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            auto j = job();
            // The jobs are built before this gate, so the threads reach the resolver as close
            // together as possible.
            while (!go.load())
                std::this_thread::yield();
            results[static_cast<size_t>(i)] = run_link_resolver(std::move(j), nullptr);
        });
    go.store(true);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(online_calls.load(), 1);
    for (auto& r : results)
        EXPECT_EQ(r.value_or(web_stream("failed")).url, "https://media/a.m4a");
    EXPECT_TRUE(running->ids.empty());
}

TEST_F(LinkResolverTest, WaitsForALookupAlreadyRunningAtMostTwelveSeconds) {
    // Another look-up holds the song and files its link after 3 (fake) seconds.
    running->ids.insert("dz:1");
    // Fake milliseconds shared by now and sleep: a sleep only moves this number on, so long waits
    // pass at once.
    auto clock = std::make_shared<std::atomic<int64_t>>(0);
    auto j = job();
    auto base = Clock::now();
    j.calls.now = [clock, base] { return base + std::chrono::milliseconds(clock->load()); };
    j.calls.sleep = [this, clock](std::chrono::milliseconds d) {
        // fetch_add returns the value before the addition, so d is added again to get the new
        // time: 2900 and a sleep of 100 give 3000, and the link is filed.
        if (clock->fetch_add(d.count()) + d.count() >= 3000) {
            // The link goes in before the mark comes off. In the other order a resolver could see
            // the mark gone, find no link and go online.
            std::lock_guard lock(ready->mutex);
            ready->links["dz:1"] = {web_stream("https://media/ahead.m4a"), Clock::now()};
            std::lock_guard l2(running->mutex);
            running->ids.erase("dz:1");
        }
    };
    EXPECT_EQ(run_link_resolver(std::move(j), nullptr)->url, "https://media/ahead.m4a");
    EXPECT_EQ(online_calls.load(), 0);
    EXPECT_TRUE(log_has(tmp / "data", "link: waited 3000 ms for the lookup already running"));

    // One that never ends costs 12 s, then the resolver goes online itself.
    ready->links.clear();
    // The first half took the mark away, so it is set again; this time the sleep never removes it,
    // and only the time limit ends the wait.
    running->ids.insert("dz:1");
    clock->store(0);
    auto k = job();
    k.calls.now = [clock, base] { return base + std::chrono::milliseconds(clock->load()); };
    k.calls.sleep = [clock](std::chrono::milliseconds d) { clock->fetch_add(d.count()); };
    EXPECT_TRUE(run_link_resolver(std::move(k), nullptr));
    EXPECT_EQ(online_calls.load(), 1);
    EXPECT_TRUE(log_has(tmp / "data", "link: waited 12000 ms for the lookup already running"));
    EXPECT_EQ(running->ids.count("dz:1"), 1u); // the other look-up's mark is not ours to take away
}

TEST_F(LinkResolverTest, SoundcloudVideoIsPassedOnAndTheSwitchIsNoted) {
    videos->ids["dz:1"] = "sc:https://soundcloud.com/a/b";
    (void)take_soundcloud_switch_note();
    online = [](const std::optional<std::string>&) {
        return Result<OnlineSong>(OnlineSong{web_stream("https://media/a.m4a"), "vvvvvvvvvvv"});
    };
    auto j = job();
    // Replaces the fixture's call, so this run is not counted in online_calls; it reports a status
    // before it answers.
    j.calls.play_online_song = [this](const Track&, const std::optional<std::string>& known, Quality, bool,
                                      const ResolveStatus& status) {
        last_known = known;
        status("Switching to SoundCloud");
        return Result<OnlineSong>(OnlineSong{web_stream("https://media/a.m4a"), "sc:https://soundcloud.com/a/b"});
    };
    std::vector<std::string> seen;
    EXPECT_TRUE(run_link_resolver(std::move(j), [&](const std::string& s) { seen.push_back(s); }));
    EXPECT_EQ(last_known, "sc:https://soundcloud.com/a/b");
    EXPECT_EQ(seen, std::vector<std::string>{"Switching to SoundCloud"});
    // The note was emptied at the start of the test, so this text comes from the status call
    // above, which also reached the caller's own callback.
    EXPECT_EQ(take_soundcloud_switch_note(), "Switching to SoundCloud");
    EXPECT_TRUE(log_has(tmp / "data", "link: asking yt-dlp now (video already known, no search)"));
}

TEST_F(LinkResolverTest, LoadJobsOfTheAppBecomeResolvers) {
    // A type local to the test, with its own names for the tables. It is filled by position below,
    // so the order of its fields matters.
    struct LoadJob {
        Track song;
        std::optional<std::filesystem::path> download;
        std::shared_ptr<TestRunning> lookups_running;
        std::shared_ptr<TestReady> links_ahead;
        std::shared_ptr<TestVideos> video_ids;
        Quality quality = Quality::Auto;
    };
    // No calls are replaced here; the filed link answers before anything online is needed.
    ready->links["dz:5"] = {web_stream("https://media/ahead.m4a"), Clock::now()};
    auto resolver = link_resolver_for(LoadJob{song("dz:5", "a", "b"), std::nullopt, running, ready, videos, Quality::Low});
    EXPECT_EQ(resolver(nullptr)->url, "https://media/ahead.m4a");
}

struct YoutubeLookupTest : test::ResolverFixture {};

TEST_F(YoutubeLookupTest, BestRankedHitWithViewsIsTheVideo) {
    std::atomic<int> searches{0};
    std::string asked;
    YoutubeCalls c;
    c.web_search = [&](const ToolPaths&, const std::string& q, uint32_t limit) -> Result<std::vector<SearchEntry>> {
        ++searches;
        asked = q;
        EXPECT_EQ(limit, 6u);
        // The first hit has no view count and is passed over; of the two that have one, b with 42
        // is chosen over d with 7.
        SearchEntry a, b, d;
        a.id = "aaaaaaaaaaa";
        b.id = "bbbbbbbbbbb";
        b.view_count = 42;
        d.id = "ddddddddddd";
        d.view_count = 7;
        return std::vector<SearchEntry>{a, b, d};
    };
    use_calls(c);
    auto [tx, rx] = make_channel<YoutubeLookupResult>();
    int repaints = 0;
    youtube_lookup_job(tx, song("dz:1", "Song (feat. Z)", "Artist"), [&] { ++repaints; });
    // Read without waiting: the job must have sent its result by the time it returns.
    auto r = rx.try_recv();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->song_id, "dz:1");
    EXPECT_EQ(r->video_id, "bbbbbbbbbbb");
    EXPECT_EQ(r->view_count, 42u);
    // The artist goes first and the "(feat. Z)" part of the title is left out of the search.
    EXPECT_EQ(asked, "Artist - Song");
    EXPECT_EQ(repaints, 1);

    // Its fields have other names than YoutubeLookupResult's but the same order: song, video,
    // views. The repaint callback of this variant takes a number as well.
    struct AppMessage {
        std::string id;
        std::optional<std::string> video;
        uint64_t views = 0;
    };
    auto [atx, arx] = make_channel<AppMessage>();
    youtube_lookup_job_into(atx, song("dz:1", "Song", "Artist"), [&](double) { ++repaints; });
    auto m = arx.try_recv();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->video, "bbbbbbbbbbb");
    EXPECT_EQ(m->views, 42u);

    // A lone hit without views gives no video, and the failed search after it gives the same empty
    // answer rather than an error.
    c.web_search = [](const ToolPaths&, const std::string&, uint32_t) -> Result<std::vector<SearchEntry>> {
        SearchEntry a;
        a.id = "aaaaaaaaaaa";
        return std::vector<SearchEntry>{a};
    };
    use_calls(c);
    EXPECT_FALSE(youtube_lookup(song("dz:1", "Song", "Artist")).video_id);
    c.web_search = [](const ToolPaths&, const std::string&, uint32_t) -> Result<std::vector<SearchEntry>> {
        return fail("down");
    };
    use_calls(c);
    EXPECT_FALSE(youtube_lookup(song("dz:1", "Song", "Artist")).video_id);

    // Without the tools nothing is searched.
    std::filesystem::remove(tools->dir() / "deno");
    // The counter still holds the earlier searches. It is needed because a failed search would
    // also leave video_id empty; only a count of 0 shows that web_search was not called.
    searches = 0;
    c.web_search = [&](const ToolPaths&, const std::string&, uint32_t) -> Result<std::vector<SearchEntry>> {
        ++searches;
        return fail("x");
    };
    use_calls(c);
    EXPECT_FALSE(youtube_lookup(song("dz:1", "Song", "Artist")).video_id);
    EXPECT_EQ(searches.load(), 0);
}

} // namespace
} // namespace vorna
