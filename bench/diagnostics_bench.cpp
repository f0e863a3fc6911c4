// The diagnostics page on the headless App with the 50,000-song library, 30 recent problems, a kept
// storage report and four finished service checks: the frame in which the page opens and a later
// frame, each against the same frame of a page that draws nothing (Home). Goals: opening within 2x,
// later frames within 1.5x.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "app/app.h"
#include "base/problems.h"
#include "gui/headless.h"
#include "gui/kvstore.h"
#include "services/diag.h"
#include "support/big_library.h"

namespace {

using namespace vorna;
namespace fs = std::filesystem;

struct DiagnosticsApp {
    fs::path dir = fs::temp_directory_path() / "vorna-diagnostics-bench";
    std::unique_ptr<gui::KvStore> store;
    std::unique_ptr<gui::HeadlessRunner> runner;
    App* app = nullptr;

    DiagnosticsApp() {
        fs::remove_all(dir);
        fs::create_directories(dir / "crash-reports");
        for (int i = 0; i < 3; ++i)
            std::ofstream(dir / "crash-reports" / fmt::format("crash-2026-12-0{}_10-00-00.txt", i + 1)) << "report";
        ::setenv("VORNA_DATA_DIR", dir.c_str(), 1);
        ::setenv("VORNA_TOOLS_DIR", (dir / "tools").c_str(), 1);
        ::setenv("VORNA_DEBUG_ACCOUNTS", "", 1);
        // The list keeps the newest 30: a full one.
        for (int i = 0; i < 30; ++i)
            record_problem(fmt::format("Couldn't load the page of artist {} (the connection timed out after 10 s "
                                       "while reading the reply from api.deezer.com)",
                                       i));
        Saved lib = bench::make_library();
        store = std::make_unique<gui::KvStore>(dir / "app.ron");
        AppOptions options;
        options.open_output = [] { return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000)); };
        options.start_player_thread = false;
        options.start_jobs = false;
        options.intro = false;
        options.first_run_setup = false;
        options.update_checks = false;
        options.start_job = [](std::string, std::function<void()> body) {
            body(); // inline: the first visit's storage scan has reported by the next frame
            return true;
        };
        options.sleep = [](std::chrono::nanoseconds) {};
        // Home draws without its online feed: no request leaves the machine.
        options.page_loaders = default_page_loaders();
        options.page_loaders->home = {};
        options.trim_working_set = [] {};
        runner = std::make_unique<gui::HeadlessRunner>(
            gui::HeadlessOptions{},
            [&](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
                auto made = std::make_unique<App>(ctx, kv, options);
                app = made.get();
                return made;
            },
            store.get());
        app->saved = std::move(lib);
        app->diagnostics.graphics = "llvmpipe (LLVM 15.0.6, 256 bits) · Vulkan 1.3 · software";
        app->diagnostics.checks = {check::Working{"", 143}, check::Working{"", 88}, check::Working{"", 412},
                                   check::Working{"Newest release: v1.5.0", 1234}};
        runner->step();
        // The first visit measures the data folder once; later visits show the kept figures.
        app->navigate(Page(Page::Kind::Diagnostics), runner->ctx());
        for (int i = 0; i < 5; ++i)
            runner->step();
        app->navigate(Page(Page::Kind::Home), runner->ctx());
        runner->step();
    }
    ~DiagnosticsApp() {
        runner.reset();
        fs::remove_all(dir);
    }
};

constexpr double tick = 1e-4;

double seconds_of(gui::HeadlessRunner& runner) {
    const auto start = std::chrono::steady_clock::now();
    runner.step(tick);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Args: page (0 Home, 1 Diagnostics), frame (0 the frame that opens it, 1 a later one).
void BM_DiagnosticsFrame(benchmark::State& state) {
    DiagnosticsApp bench;
    App& app = *bench.app;
    gui::Ctx& ctx = bench.runner->ctx();
    const Page target(state.range(0) == 1 ? Page::Kind::Diagnostics : Page::Kind::Home);
    const Page away(Page::Kind::LikedAlbums);
    const bool opening = state.range(1) == 0;
    app.navigate(target, ctx);
    for (int i = 0; i < 20; ++i)
        bench.runner->step(tick);
    for (auto _ : state) {
        if (opening) {
            app.navigate(away, ctx);
            bench.runner->step(tick);
            app.navigate(target, ctx);
        }
        state.SetIterationTime(seconds_of(*bench.runner));
    }
    state.counters["problems"] = static_cast<double>(recent_problems().size());
    state.counters["page_drawn"] = ctx.find_widget(state.range(0) == 1 ? "Copy report" : "Run self-test") ? 1 : 0;
}
BENCHMARK(BM_DiagnosticsFrame)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"diagnostics", "later"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
