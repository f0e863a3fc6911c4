// Songs prepared ahead: which songs get work, the look-up gate, downloads into the replay cache from
// the fake HTTPS server, and the one worker.
#include <atomic>
#include <condition_variable>
#include <thread>

#include <gtest/gtest.h>

#include "app/ahead.h"
#include "app/app.h"
#include "app_harness.h"
#include "audio/audio_test_util.h"
#include "audio/download.h"
#include "fakes/fake_server.h"
#include "net/replay_cache.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using fakes::FakeServer;
using fakes::RecordedRequest;
using fakes::Reply;
using fakes::ScopedNetEnv;
namespace fs = std::filesystem;

// Look-ups build their links with this name and the fake server answers for it, so a download
// really goes through the network code.
const std::string host = "cdn.example.com";

// Fixture for songs prepared ahead. The look-up and the job starter are replaced through `options`
// before the App starts; `resolved` records the songs looked up, in order, and `run_inline`
// decides whether a worker runs at once or is only kept.
class AheadTest : public test::AppHarness {
protected:
    FakeServer fake{{host}};
    ScopedNetEnv net{fake};
    std::mutex mutex; // guards resolved, fail_ids
    std::vector<std::string> resolved;
    std::unordered_set<std::string> fail_ids;
    // When true, the worker runs inside download_ahead, so all its work is done on return. When
    // false, the body is stored and not run, and the queue stays as the call left it.
    bool run_inline = true;
    std::atomic<int> resolving{0}, most_resolving{0};
    std::vector<std::function<void()>> kept;

    AheadTest() {
        options.play_online_song =
            [this](const Track& song, const std::optional<std::string>&,
                   Quality) -> Result<std::pair<ResolvedStream, std::optional<std::string>>> {
            // Counts look-ups that overlap and keeps the highest number seen. A failed exchange
            // reloads `seen`: with now = 2 and another thread having just stored 3, the loop ends
            // and 3 stays.
            const int now = ++resolving;
            int seen = most_resolving.load();
            while (now > seen && !most_resolving.compare_exchange_weak(seen, now)) {
            }
            // Gives way while this look-up is still counted, so that a second worker, if there
            // were one, has a chance to overlap with it.
            std::this_thread::yield();
            --resolving;
            std::lock_guard lock(mutex);
            // Recorded before the failure is decided, so failed look-ups count as attempts too.
            resolved.push_back(song.id);
            if (fail_ids.contains(song.id))
                return fail(std::string("not found"));
            ResolvedStream s;
            // Drops the three characters "dz:" from the id: "dz:1" is served as /1.m4a.
            s.url = "https://" + host + "/" + song.id.substr(3) + ".m4a";
            return std::pair{s, std::optional<std::string>("vid-" + song.id)};
        };
        options.start_job = [this](std::string, std::function<void()> body) {
            if (run_inline)
                body();
            else
                kept.push_back(std::move(body));
            return true;
        };
    }
    // The cache limit is global to the process, so it is set again for the tests that follow.
    ~AheadTest() override { audio_cache_set_limit(1000); }

    // The App sets the cache limit from the library as it starts: the tests turn it off after.
    void begin() {
        start();
        audio_cache_set_limit(0);
    }
    static Track song(const std::string& id) {
        Track t;
        t.id = id;
        t.title = id;
        return t;
    }
    std::vector<std::string> resolved_ids() {
        std::lock_guard lock(mutex);
        return resolved;
    }
    void link_found_ago(const std::string& id, std::chrono::seconds age) {
        ResolvedStream s;
        s.url = "https://" + host + "/" + id.substr(3) + ".m4a";
        // Dates the link back by `age`, so a test gets a link hours old without waiting.
        std::lock_guard lock(app->ready_links->mutex);
        app->ready_links->links[id] = {s, ReadyLinks::Clock::now() - age};
    }
    void serve(const std::string& name, std::string body) {
        // The body is captured by value because the handler runs later, when `serve` has long
        // returned.
        fake.on(host, "/" + name, [body](const RecordedRequest& r) { return fakes::ranged_reply(r, body); });
    }
    std::vector<std::string> cache_files() {
        std::vector<std::string> names;
        std::error_code ec;
        // With the error code a missing cache folder gives an empty list and no exception. The
        // names are sorted afterwards because a directory has no fixed order.
        for (const auto& e : fs::directory_iterator(audio_cache_dir(), ec))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(AheadTest, LinksOlderThanFourHoursAreLookedUpAgain) {
    begin();
    link_found_ago("dz:3", 3h);
    link_found_ago("dz:5", 5h);
    app->download_ahead({song("dz:3"), song("dz:5"), song("dz:7")}, false);
    // The 3-hour link is still good and is skipped. The 5-hour one and the unknown song are looked
    // up in the order given.
    EXPECT_EQ(resolved_ids(), (std::vector<std::string>{"dz:5", "dz:7"}));
    {
        std::lock_guard lock(app->found_video_ids->mutex);
        EXPECT_EQ(app->found_video_ids->ids.at("dz:7"), "vid-dz:7");
    }
    std::lock_guard lock(app->ready_links->mutex);
    EXPECT_TRUE(app->ready_links->links.contains("dz:7"));
    EXPECT_TRUE(ReadyLinks::fresh(app->ready_links->links.at("dz:5").second, ReadyLinks::Clock::now()));
    // The worker ran inline and found the queue empty, so it has to have cleared its flag, or no
    // later call would start another.
    EXPECT_FALSE(app->prepare_running->load());
}

TEST_F(AheadTest, SongsThatNeedNothingAreNeverQueued) {
    begin();
    // Turned on again after begin() so that the cached file of dz:3 counts as a reason to skip
    // that song.
    audio_cache_set_limit(100);
    app->saved.downloads["dz:2"] = "/x/2.m4a";
    test::write_file(audio_cache_file(audio_cache_dir(), "dz:3", "m4a"), "cached");
    app->ahead_failed.insert("dz:4");
    app->now_playing = song("dz:5");
    {
        std::lock_guard lock(app->links_in_progress->mutex);
        // A song under way can be listed by its plain id or with "dl:" in front, and either one
        // keeps it out of the queue.
        app->links_in_progress->ids = {"dz:6", "dl:dz:7"};
    }
    // The worker is held back, so the queue can be read before anything is taken from it.
    run_inline = false;
    app->download_ahead({song("local:/m/a.mp3"), song("dz:2"), song("dz:3"), song("dz:4"), song("dz:5"),
                         song("dz:6"), song("dz:7"), song("dz:8")},
                        false);
    std::lock_guard lock(app->prepare_queue->mutex);
    ASSERT_EQ(app->prepare_queue->songs.size(), 1u);
    EXPECT_EQ(app->prepare_queue->songs[0].id, "dz:8");
}

TEST_F(AheadTest, QueueOrderFrontAndBackCutToEight) {
    begin();
    run_inline = false;
    std::vector<Track> many;
    for (int i = 0; i < 6; ++i)
        many.push_back(song("dz:" + std::to_string(i)));
    app->download_ahead(many, false);
    // The new batch goes to the front in its own order, and dz:2 moves there and isn't listed
    // twice. That makes 4 + 5 = 9 songs; the cut to eight drops the last, dz:5.
    app->download_ahead({song("dz:10"), song("dz:11"), song("dz:12"), song("dz:2")}, true);
    EXPECT_EQ(kept.size(), 1u); // one worker for both calls
    std::vector<std::string> ids;
    {
        std::lock_guard lock(app->prepare_queue->mutex);
        for (const Track& t : app->prepare_queue->songs)
            ids.push_back(t.id);
    }
    EXPECT_EQ(ids,
              (std::vector<std::string>{"dz:10", "dz:11", "dz:12", "dz:2", "dz:0", "dz:1", "dz:3", "dz:4"}));
}

TEST_F(AheadTest, AFailedLookUpIsTriedOnceInTheRun) {
    begin();
    fail_ids = {"dz:1"};
    // Playback asks for the songs ahead on every frame; the drain pass between takes the failure.
    for (int frame = 0; frame < 5; ++frame) {
        app->download_ahead({song("dz:1"), song("dz:2")}, false);
        // The step moves the reported failure into `ahead_failed`, which stops dz:1 from being
        // queued again. dz:2 is skipped for another reason: it has a fresh link by then.
        runner->step();
    }
    EXPECT_EQ(resolved_ids(), (std::vector<std::string>{"dz:1", "dz:2"}));
    EXPECT_TRUE(app->ahead_failed.contains("dz:1"));
    EXPECT_FALSE(app->ahead_failed.contains("dz:2"));
    std::lock_guard lock(app->links_in_progress->mutex);
    EXPECT_TRUE(app->links_in_progress->ids.empty());
}

TEST_F(AheadTest, DownloadsIntoTheCacheUnderHalfItsLimit) {
    // The song loader's own download, without its pauses between attempts.
    options.download_stream = [](const ResolvedStream& s, const fs::path& target) {
        DownloadTiming timing;
        timing.sleep = [](std::chrono::milliseconds) {};
        return download_song_file(s.url, s.headers, s.size, target, {}, timing).has_value();
    };
    begin();
    audio_cache_set_limit(1); // half: 524,288 bytes
    // 100,000 bytes is below the half of 524,288. 600,000 is above it but would still fit the
    // whole limit, so the pair shows that the half is what decides.
    serve("1.m4a", std::string(100'000, 'a'));
    serve("2.m4a", std::string(600'000, 'b'));
    serve("3.m4a", "");
    link_found_ago("dz:1", 1h); // a fresh link and no file: downloaded
    app->download_ahead({song("dz:1"), song("dz:2"), song("dz:3")}, false);
    // dz:1 is missing here because its one-hour-old link is used as it is; only its file had to be
    // fetched.
    EXPECT_EQ(resolved_ids(), (std::vector<std::string>{"dz:2", "dz:3"}));
    EXPECT_TRUE(audio_cache_has("dz:1"));
    EXPECT_EQ(test::read_file(audio_cache_file(audio_cache_dir(), "dz:1", "m4a")), std::string(100'000, 'a'));
    EXPECT_FALSE(audio_cache_has("dz:2")); // too big for the cache: fetched, then deleted
    EXPECT_FALSE(audio_cache_has("dz:3")); // empty
    // An empty folder argument leaves just the file name. Comparing the whole folder also shows
    // that the rejected songs left no partial files behind.
    EXPECT_EQ(cache_files(), (std::vector<std::string>{audio_cache_file({}, "dz:1", "m4a").string()}));
    EXPECT_EQ(fake.requests_to("/2.m4a").empty(), false);
    std::lock_guard lock(app->links_in_progress->mutex);
    EXPECT_TRUE(app->links_in_progress->ids.empty());
}

TEST_F(AheadTest, CacheOffDownloadsNothingAndFileLinksAreNotCopied) {
    begin();
    serve("1.m4a", "abc");
    app->download_ahead({song("dz:1")}, false);
    // With the limit at 0 the link may still be looked up, but no audio is requested.
    EXPECT_TRUE(fake.requests().empty());
    audio_cache_set_limit(100);
    {
        ResolvedStream s;
        s.url = "file:///music/x.m4a";
        std::lock_guard lock(app->ready_links->mutex);
        app->ready_links->links["dz:9"] = {s, ReadyLinks::Clock::now()};
    }
    app->download_ahead({song("dz:9")}, false);
    EXPECT_FALSE(audio_cache_has("dz:9"));
    EXPECT_TRUE(cache_files().empty());
}

TEST_F(AheadTest, ShownSongsArePreparedOnceTheFirstFourChange) {
    begin();
    std::vector<Track> page = {song("dz:1"), song("dz:2"), song("dz:3"), song("dz:4"), song("dz:5")};
    app->prepare_ahead_list(page);
    // Only the first four of the five songs are prepared, and the next call compares just those
    // four.
    EXPECT_EQ(resolved_ids().size(), 4u);
    page[4] = song("dz:50");
    app->prepare_ahead_list(page); // the fifth changed: nothing
    app->prepare_ahead_list(page);
    EXPECT_EQ(resolved_ids().size(), 4u);
    page[0] = song("dz:10");
    app->prepare_ahead_list(page);
    // The first song changed, so all four are asked for again, but dz:2 to dz:4 have fresh links.
    // Only dz:10 adds a look-up: 4 + 1 = 5.
    EXPECT_EQ(resolved_ids().size(), 5u);
    app->prepare_ahead_list({});
    // An empty page leaves the remembered four ids in place.
    EXPECT_EQ(app->prepare_ids.size(), 4u);
}

TEST_F(AheadTest, ThirdLookUpWaitsForASlot) {
    begin();
    std::mutex m;
    std::condition_variable cv;
    int inside = 0, most = 0;
    bool open = false;
    // Built by hand from the App's shared parts but with its own slots, so the test can call
    // ahead_worker on three threads, past the single worker the App would use.
    AheadWork work;
    work.video_ids = app->found_video_ids;
    work.links = app->ready_links;
    work.in_progress = app->links_in_progress;
    work.slots = std::make_shared<JobSlot>(5ms);
    work.failed = app->ahead_tx;
    // Each look-up stays inside until `open` is set, so as many pile up as the gate lets through.
    // It captures locals by reference, which is sound because the threads are joined before the
    // test ends.
    work.resolve = [&](const Track&, const std::optional<std::string>&, Quality) -> Result<AheadLookup> {
        std::unique_lock lock(m);
        most = std::max(most, ++inside);
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
        --inside;
        return AheadLookup{};
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&, i] { ahead_worker(song("dz:" + std::to_string(i)), work); });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return inside == 2; });
    }
    ASSERT_TRUE(test::eventually([&] { return work.slots->in_use() == 2; }));
    // Gives the third thread time to get in if the gate didn't hold it.
    std::this_thread::sleep_for(30ms);
    {
        std::lock_guard lock(m);
        EXPECT_EQ(inside, 2); // the third is held back
        open = true;
    }
    cv.notify_all();
    for (auto& t : threads)
        t.join();
    // Opening lets the third look-up in only once a slot is free, so the highest count stays 2 to
    // the end.
    EXPECT_EQ(most, 2);
    EXPECT_EQ(work.slots->in_use(), 0u);
}

TEST_F(AheadTest, OneWorkerAcrossRacingCalls) {
    // Workers on threads of their own; a new song arrives just as a worker may be ending.
    std::atomic<int> started{0};
    // Guards the list of threads, which start_job fills and the end of the test joins.
    std::mutex threads_mutex;
    std::vector<std::thread> threads;
    options.start_job = [&](std::string, std::function<void()> body) {
        ++started;
        std::lock_guard lock(threads_mutex);
        threads.emplace_back(std::move(body));
        return true;
    };
    begin();
    // Each call comes as the last song's look-up ends, while its worker may be stopping.
    constexpr size_t rounds = 300;
    for (size_t i = 0; i < rounds; ++i) {
        app->download_ahead({song("dz:" + std::to_string(i))}, false);
        // The look-up is recorded before its worker has stopped, so the next call lands in the gap
        // where the worker may be giving up. A song queued there without a worker would never be
        // looked up, and this wait would fail.
        ASSERT_TRUE(test::eventually([&] { return resolved_ids().size() == i + 1; })) << i;
    }
    {
        std::lock_guard lock(threads_mutex);
        // All workers have to be finished before the counts and the running flag are read, since a
        // worker still ending could change the flag.
        for (auto& t : threads)
            t.join();
    }
    EXPECT_EQ(most_resolving.load(), 1); // two workers would look two songs up at once
    EXPECT_GE(started.load(), 1);
    auto ids = resolved_ids();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()); // each song once
    EXPECT_FALSE(app->prepare_running->load());
}

} // namespace
} // namespace vorna
