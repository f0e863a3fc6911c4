// Headless App frames with the Discord status on against the same frames with it off: a song is
// current and its status does not change, so the presence costs a comparison per frame. Arg 0: off;
// 1: on with a peer that answers; 2: on with a peer that never answers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/app.h"
#include "fakes/fake_discord.h"
#include "gui/headless.h"
#include "gui/kvstore.h"

namespace {

using namespace vorna;

void BM_PresenceFrame(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    vorna::testing::TempRuntimeDir runtime;
    vorna::testing::FakeDiscord fake(runtime.path() + "/discord-ipc-0");
    if (mode == 2)
        fake.script({vorna::testing::FakeReply{vorna::testing::FakeReply::Kind::Silent}});
    ::setenv("VORNA_DEBUG_DISCORD_ID", "12345", 1);
    const std::filesystem::path dir = runtime.path() + "/data";
    ::setenv("VORNA_DATA_DIR", dir.c_str(), 1);
    gui::KvStore store(dir / "app.ron");
    AppOptions options;
    options.open_output = [] { return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000)); };
    options.start_player_thread = false;
    options.start_jobs = false;
    options.start_job = [](std::string, std::function<void()>) { return true; };
    App* app = nullptr;
    auto runner = std::make_unique<gui::HeadlessRunner>(
        gui::HeadlessOptions{},
        [&](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
            auto made = std::make_unique<App>(ctx, kv, options);
            app = made.get();
            return made;
        },
        &store);
    Track song;
    song.id = "dz:1";
    song.title = "Night Drive";
    song.duration = 200;
    song.artist.name = "Band";
    song.cover_big = "https://img.example/c.jpg";
    app->now_playing = song;
    app->playback_ended = false;
    app->saved.settings.discord_status = mode != 0;
    runner->step();
    if (mode == 1) // the status has reached the peer
        for (int i = 0; i < 500 && fake.all_frames().size() < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));

    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        runner->step();
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_us"] = times[times.size() / 2];
        state.counters["p99_us"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    }
    state.counters["commands"] = static_cast<double>(fake.all_frames().size());
    runner.reset();
    ::unsetenv("VORNA_DEBUG_DISCORD_ID");
}
BENCHMARK(BM_PresenceFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace
