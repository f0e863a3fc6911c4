// The drain pass under load, on the headless App with the 50,000-song library:
// - one frame that applies 1,000 song-changing results (YouTube videos, featured artists, catalogue
//   matches) against one plain walk over every stored copy of a song (the target: at most 10×);
// - frame times with 50 jobs in flight (50 page loads blocked on a gate, the look-ups and
//   downloads held at their caps) against an idle App (targets: median at most 1.5×, p99 at most 3×).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>

#include <stdlib.h>

#include <fmt/format.h>

#include "app/app.h"
#include "app/song_copies.h"
#include "gui/headless.h"
#include "gui/kvstore.h"
#include "fakes/fake_server.h"
#include "support/big_library.h"

namespace {

using namespace vorna;

struct Rig {
    std::unique_ptr<gui::HeadlessRunner> runner;
    App* app = nullptr;
    Monotonic clock{std::chrono::hours(1)};

    explicit Rig(JobLauncher launcher = [](std::string, std::function<void()>) { return true; }) {
        AppOptions options;
        options.open_output = [] { return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000)); };
        options.start_player_thread = false;
        options.start_jobs = false;
        options.monotonic = [this] { return clock; };
        options.trim_working_set = [] {};
        options.sleep = [](std::chrono::nanoseconds) {};
        options.start_job = std::move(launcher);
        JobCalls calls;
        calls.youtube_tools_ready = [] { return true; };
        calls.youtube_lookup = [](Sender<YoutubeLookupResult>, Track, const std::function<void()>&) {};
        options.job_calls = calls;
        runner = std::make_unique<gui::HeadlessRunner>(
            gui::HeadlessOptions{},
            [&](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
                auto made = std::make_unique<App>(ctx, kv, options);
                app = made.get();
                return made;
            },
            nullptr);
        app->saved = bench::make_library();
        app->queue.assign(app->saved.liked.begin(), app->saved.liked.begin() + std::min<size_t>(500, app->saved.liked.size()));
        runner->step();
    }
};

std::vector<std::string> some_ids(const App& app, size_t n) {
    std::vector<std::string> ids;
    for (size_t i = 0; i < app.saved.liked.size() && ids.size() < n; i += 7)
        ids.push_back(app.saved.liked[i].id);
    return ids;
}

void BM_DrainThousandSongResults(benchmark::State& state) {
    Rig rig;
    App& app = *rig.app;
    const auto ids = some_ids(app, 1000);
    // Imported songs of a batch matched to catalogue songs; the imported ones are held nowhere by
    // then, so every run changes the same copies.
    std::vector<Track> matches;
    for (size_t i = 0; i < 200; ++i)
        matches.push_back(bench::make_track(900000 + static_cast<int>(i)));
    const size_t kinds = static_cast<size_t>(state.range(0)); // 7: all three, else one kind only
    for (auto _ : state) {
        state.PauseTiming();
        auto [tx, rx] = make_channel<SongListMessage>();
        app.song_list_rx = std::move(rx);
        for (size_t i = 0; i < 1000; ++i) {
            const std::string& id = ids[i % ids.size()];
            if (i < 400) {
                if (kinds & 1) {
                    app.youtube_lookups_pending.insert(id);
                    app.youtube_lookup_tx.send({id, std::string("abcdefghijk"), i});
                }
            } else if (i < 800) {
                if (kinds & 2) {
                    app.details_busy = true;
                    app.details_tx.send({id, std::vector<ArtistRef>{{"9", "Guest", std::nullopt}}});
                }
            } else if (kinds & 4) {
                tx.send({fmt::format("imp:spotify:{}", i), matches[i - 800], std::nullopt});
            }
        }
        state.ResumeTiming();
        rig.runner->step();
    }
}
BENCHMARK(BM_DrainThousandSongResults)->Arg(7)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_WalkEveryStoredCopy(benchmark::State& state) {
    Rig rig;
    size_t seen = 0;
    for (auto _ : state) {
        walk_song_copies(*rig.app, [&](Track& t) { seen += t.id.size(); });
        benchmark::DoNotOptimize(seen);
    }
}
BENCHMARK(BM_WalkEveryStoredCopy)->Unit(benchmark::kMillisecond);

void report_frames(benchmark::State& state, std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return;
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

void frames(benchmark::State& state, Rig& rig) {
    std::vector<double> ms;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        rig.runner->step();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    report_frames(state, ms);
}

void BM_FrameIdle(benchmark::State& state) {
    Rig rig;
    frames(state, rig);
}
BENCHMARK(BM_FrameIdle)->Iterations(600)->Unit(benchmark::kMillisecond);

void BM_FrameFiftyJobsInFlight(benchmark::State& state) {
    char folder[] = "/tmp/vorna-jobs-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("VORNA_DATA_DIR", folder, 1);
    fakes::FakeServer fake({"api.deezer.com"});
    fakes::ScopedNetEnv net(fake);
    for (int i = 1; i <= 43; ++i) {
        fakes::Reply stalled = fakes::Reply::json("{}");
        stalled.delay = fakes::forever;
        fake.on("api.deezer.com", fmt::format("/album/{}", i), stalled);
    }
    // Page loads run on their own threads and stall on the fake server; every other job is kept
    // where it is, so the look-ups and downloads stay at their caps.
    Rig rig([](std::string label, std::function<void()> body) {
        if (label == "page-data")
            return start_detached(std::move(label), std::move(body));
        return true;
    });
    App& app = *rig.app;
    for (int i = 1; i <= 43; ++i)
        app.start_page_load(Page::album(std::to_string(i)), rig.runner->ctx(), false);
    std::vector<Track> list(app.saved.liked.begin(), app.saved.liked.begin() + 60);
    app.queue_youtube_lookups(list);
    for (int i = 0; i < 10; ++i)
        app.download_queue.push_back(app.saved.liked[i]);
    for (uint64_t n = 1; n <= 20; ++n)
        app.details_queue.push_back(n);
    rig.runner->step();
    state.counters["jobs"] = 43 + 3 + 3 + 1;
    frames(state, rig);
    // Every page load ends before the App goes, so none of them reaches a runner that is gone.
    fake.release_stalls();
    auto loading = [&] {
        return std::any_of(app.page_cache.begin(), app.page_cache.end(),
                           [](const auto& e) { return e.second.loading(); });
    };
    for (int i = 0; i < 20000 && loading(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        rig.runner->step();
    }
}
BENCHMARK(BM_FrameFiftyJobsInFlight)->Iterations(600)->Unit(benchmark::kMillisecond);

} // namespace
