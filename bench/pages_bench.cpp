// Pages on the UI thread: a frame while page loads hang on a stalled fake server against the same
// frame with nothing loading; queueing catalogue look-ups for a long list against a short one; a
// playlist's share code against zlib's level-9 deflate alone of the same JSON.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <zlib.h>

#include "app/app.h"
#include "app/share_code.h"
#include "fakes/fake_server.h"
#include "gui/headless.h"
#include "gui/kvstore.h"
#include "net/net.h"

namespace {

using namespace vorna;

// Builds n songs whose fields depend on the index alone, so each run measures the same data. Every
// third song has an "imp:" id and a cover, the others a "dz:" id and no cover: i = 3 gives "imp:3"
// with a cover, i = 4 gives "dz:3000004" without. Artists repeat after 3000 songs.
std::vector<Track> catalogue_songs(size_t n) {
    std::vector<Track> songs;
    songs.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        Track t;
        t.id = fmt::format("dz:{}", 3000000 + i);
        t.title = fmt::format("Song number {} (Remastered)", i);
        t.duration = 180 + static_cast<uint32_t>(i % 120);
        t.artist.id = fmt::format("{}", i % 3000);
        t.artist.name = fmt::format("Artist {}", i % 3000);
        if (i % 3 == 0) {
            t.id = fmt::format("imp:{}", i);
            t.cover_big = fmt::format("https://e-cdns-images.dzcdn.net/images/cover/{:032x}/500x500.jpg", i);
        }
        songs.push_back(std::move(t));
    }
    return songs;
}

// The App on the headless runner; page-data jobs on threads the fixture joins at its end.
struct BenchApp {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "vorna-pages-bench";
    gui::KvStore store;
    std::unique_ptr<gui::HeadlessRunner> runner;
    // Not owned: the factory lambda sets it and hands the App itself to the runner, so it dangles
    // once the runner is reset.
    App* app = nullptr;
    // Guards `threads` while jobs are being added. join() walks the vector without it, so call
    // join() only when nothing can start another job.
    std::mutex threads_mutex;
    std::vector<std::thread> threads;

    explicit BenchApp(PageLoaders loaders) {
        std::filesystem::create_directories(dir);
        ::setenv("VORNA_DATA_DIR", dir.c_str(), 1);
        AppOptions options;
        options.open_output = [] {
            return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000));
        };
        options.start_player_thread = false;
        options.start_jobs = false;
        options.page_loaders = std::move(loaders);
        // Keeps each job's thread instead of detaching it, so that join() can wait for it. The
        // lambda holds `this`, so the fixture has to stay where it was built.
        options.start_job = [this](std::string, std::function<void()> body) {
            std::lock_guard lock(threads_mutex);
            threads.emplace_back(std::move(body));
            return true;
        };
        // The factory refers to this constructor's locals, so it may run only while the
        // constructor does.
        runner = std::make_unique<gui::HeadlessRunner>(
            gui::HeadlessOptions{},
            [&](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
                auto made = std::make_unique<App>(ctx, kv, options);
                app = made.get();
                return made;
            },
            &store);
    }
    void join() {
        for (auto& t : threads)
            t.join();
        // Joining a thread twice throws, so the vector is emptied; this lets the destructor call
        // join() again after a bench already has.
        threads.clear();
    }
    ~BenchApp() {
        // The order matters: jobs end before the App that started them goes, and the App goes
        // before its data directory is deleted.
        join();
        runner.reset();
        std::filesystem::remove_all(dir);
    }
};

// Arg 0: nothing loading (every page already in the cache); arg 1: four loads hang on the server.
void BM_PageFrame(benchmark::State& state) {
    const bool hanging = state.range(0) == 1;
    // The server and the net environment are declared before the fixture, so they are destroyed
    // after it and still exist while its destructor joins the loads.
    fakes::FakeServer fake({"api.deezer.com"});
    fakes::ScopedNetEnv net(fake);
    fakes::Reply stalled = fakes::Reply::json("{}");
    stalled.delay = fakes::forever;
    for (int i = 1; i <= 4; ++i)
        fake.on("api.deezer.com", fmt::format("/album/{}", i), stalled);

    PageLoaders loaders;
    // Runs on a job's thread. In the hanging case it blocks in the request until the server lets
    // go; otherwise it returns an empty page at once.
    loaders.album = [hanging](std::string id) -> PageOutcome {
        if (hanging) {
            auto body = net_get_page("https://api.deezer.com/album/" + id);
            if (!body)
                return fail(std::move(body.error()));
        }
        return PageDataBox{};
    };
    BenchApp bench(loaders);
    App& app = *bench.app;
    gui::Ctx& ctx = bench.runner->ctx();
    for (int i = 1; i <= 4; ++i)
        app.navigate(Page::album(std::to_string(i)), ctx);
    // join() makes sure all loaders have returned, and only then does draining hand their results
    // to the page cache; the other way round, some pages could still count as loading when the
    // timing starts.
    if (!hanging) {
        bench.join();
        app.drain_channels(ctx);
    }
    const std::vector<Track> list = catalogue_songs(200);
    for (auto _ : state) {
        bench.runner->step();
        app.load_current_page(ctx);
        // Albums 1 and 2 were opened before the loop, so this times asking for pages already
        // known, not starting new loads.
        app.prefetch_page(Page::album("1"), ctx);
        app.prefetch_page(Page::album("2"), ctx);
        app.queue_track_lookups(list);
        // Without this the queue would carry over, and later iterations would not do the same work
        // as the first.
        app.details_queue.clear();
    }
    state.counters["loading"] = static_cast<double>(
        std::count_if(app.page_cache.begin(), app.page_cache.end(), [](const auto& e) { return e.second.loading(); }));
    // A load that failed instead of hanging or finishing would make the timing meaningless, so it
    // is reported as an error.
    for (const auto& [key, entry] : app.page_cache)
        if (entry.error())
            state.SkipWithError((key + ": " + *entry.error()).c_str());
    // Has to come before the fixture is destroyed: its destructor joins the loads, which would
    // otherwise wait on the stalled replies forever.
    fake.release_stalls();
}
BENCHMARK(BM_PageFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Arg: the list's length. Only the first 80 songs are ever looked at.
void BM_QueueTrackLookups(benchmark::State& state) {
    BenchApp bench({});
    // Of the first 80 songs, 27 (i = 0, 3, ... 78) have an "imp:" id and a cover, whichever length
    // is asked for, so both arguments present the same mix.
    const std::vector<Track> list = catalogue_songs(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        bench.app->queue_track_lookups(list);
        benchmark::DoNotOptimize(bench.app->details_queue.size());
        bench.app->details_queue.clear();
    }
}
BENCHMARK(BM_QueueTrackLookups)->Arg(80)->Arg(10000)->Unit(benchmark::kMicrosecond);

LocalPlaylist big_playlist() {
    LocalPlaylist p;
    p.name = "Five thousand songs";
    p.tracks = catalogue_songs(5000);
    return p;
}

void BM_CopyShareCode(benchmark::State& state) {
    BenchApp bench({});
    bench.app->saved.playlists = {big_playlist()};
    // The same name goes into the JSON of the deflate bench below, so that both compress the same
    // text.
    bench.app->saved.profile.name = "Mirae";
    for (auto _ : state)
        bench.app->copy_share_code(0, bench.runner->ctx());
    state.counters["code_kB"] = static_cast<double>(bench.runner->clipboard_text.size()) / 1024.0;
}
BENCHMARK(BM_CopyShareCode)->Unit(benchmark::kMillisecond);

void BM_DeflateAloneOfTheSameJson(benchmark::State& state) {
    const LocalPlaylist p = big_playlist();
    const std::string json = share_code_json(p.name, "Mirae", p.tracks);
    // Allocated once outside the timed loop, at zlib's bound for the input size, so one deflate
    // call can finish the stream.
    std::string out(compressBound(static_cast<uLong>(json.size())), '\0');
    for (auto _ : state) {
        // The zeroed struct selects zlib's default allocator. Setting up and freeing the stream
        // are part of the time measured.
        z_stream z{};
        // Negative window bits mean raw deflate with a 32 KB window, without zlib's header and
        // checksum.
        deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(json.data()));
        z.avail_in = static_cast<uInt>(json.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        benchmark::DoNotOptimize(z.total_out);
        deflateEnd(&z);
    }
    state.counters["json_kB"] = static_cast<double>(json.size()) / 1024.0;
}
BENCHMARK(BM_DeflateAloneOfTheSameJson)->Unit(benchmark::kMillisecond);

} // namespace

namespace {
// Times building the JSON without compressing it; beside the deflate bench it shows which of the
// two steps dominates a share code's cost.
void BM_ShareJsonAlone(benchmark::State& state) {
    const LocalPlaylist p = big_playlist();
    for (auto _ : state)
        benchmark::DoNotOptimize(share_code_json(p.name, "Mirae", p.tracks));
}
BENCHMARK(BM_ShareJsonAlone)->Unit(benchmark::kMillisecond);
} // namespace
