// A frame of the window shell on the headless App: the pointer moving over the sidebar and the
// player bar, a current song, the mini player open, the queue page behind. Once with the
// 50,000-song library (200 playlists in the sidebar), once with an empty one, side by side.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "app/app.h"
#include "gui/headless.h"
#include "gui/kvstore.h"
#include "support/big_library.h"
#include "support/page_bench.h"

namespace {

using namespace vorna;

struct ShellApp {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "vorna-shell-bench";
    std::unique_ptr<gui::KvStore> store;
    std::unique_ptr<gui::HeadlessRunner> runner;
    App* app = nullptr;

    explicit ShellApp(bool big) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ::setenv("VORNA_DATA_DIR", dir.c_str(), 1);
        ::setenv("VORNA_DEBUG_ACCOUNTS", "", 1);
        // Cover pictures and look-ups meet a closed local port, never the network.
        ::setenv("VORNA_DEBUG_CONNECT_TO", "::127.0.0.1:9", 1);
        store = std::make_unique<gui::KvStore>(dir / "app.ron");
        AppOptions options = bench::bench_app_options();
        options.intro = false;
        options.first_run_setup = false;
        options.update_checks = false;
        runner = std::make_unique<gui::HeadlessRunner>(
            gui::HeadlessOptions{},
            [&](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
                auto made = std::make_unique<App>(ctx, kv, options);
                app = made.get();
                return made;
            },
            store.get());
        gui::ViewportInfo info = runner->ctx().info();
        info.width = 1280;
        info.height = 800;
        info.focused = true;
        runner->runtime().set_info(gui::main_viewport, info);
        if (big)
            app->saved = bench::make_library();
        app->liked_snapshot.reset();
        const Track song = bench::make_track(7);
        app->queue = {song};
        app->queue_pos = 0;
        app->now_playing = song;
        app->playback_ended = true;
        app->saved.settings.mini_open = true;
        app->navigate(Page(Page::Kind::Queue), runner->ctx());
        for (int i = 0; i < 30; ++i)
            runner->step(0.02);
    }
    ~ShellApp() {
        runner.reset();
        std::filesystem::remove_all(dir);
    }
};

// Arg: 1 the big library, 0 an empty one.
void BM_ShellFrame(benchmark::State& state) {
    ShellApp bench(state.range(0) == 1);
    // A path over the sidebar's entries and playlists, then along the player bar.
    std::vector<ImVec2> path;
    for (int i = 0; i < 40; ++i)
        path.emplace_back(120.0f, 80.0f + 15.0f * float(i));
    for (int i = 0; i < 40; ++i)
        path.emplace_back(40.0f + 30.0f * float(i), 760.0f);
    size_t at = 0;
    for (auto _ : state) {
        const ImVec2 p = path[at++ % path.size()];
        bench.runner->push(gui::Event::moved(p.x, p.y));
        // Millisecond steps keep the runner's periodic library save (every 15 s) out of the frames.
        bench.runner->step(0.001);
    }
    state.counters["playlists"] = static_cast<double>(bench.app->saved.playlists.size());
    state.counters["songs"] = static_cast<double>(bench.app->saved.liked.size());
}
BENCHMARK(BM_ShellFrame)->Arg(0)->Arg(1)->ArgName("big")->Unit(benchmark::kMicrosecond);

} // namespace
