// Painter speed on the Vulkan device at 1280 × 800: a frame of 20,000 vertices over 50 textures,
// painted; the same frame again while the identical-frame skip is on (hash and skip); and the
// program's window while only the seek bar moves.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/app.h"
#include "gui/headless.h"
#include "gui/kvstore.h"
#include "painter/frame_stats.h"
#include "painter/painter.h"
#include "support/big_library.h"
#include "support/page_bench.h"
#include "support/painter_window.h"

namespace vorna::painter {
namespace {

// Uploads the textures once, with a first painted frame, so the benches can pass an empty texture
// delta. When the window fails, the constructor stops early with no primitives, and users must
// check `w.error` before painting.
struct Scene {
    bench::PainterWindow w{"painter bench"};
    std::vector<ClippedPrimitive> primitives;

    Scene() {
        if (!w.error.empty())
            return;
        TexturesDelta textures;
        bench::add_textured_quads(textures, primitives);
        const float clear[4] = {0.05f, 0.05f, 0.05f, 1};
        w.painter->paint_frame(0, 1.0f, clear, primitives, textures, {}, &w.win);
    }
};

// Built on first use and shared by the two benches below, so a bench that changes the painter's
// clock has to put it back.
Scene& scene() {
    static Scene s;
    return s;
}

void BM_PaintFrame(benchmark::State& state) {
    Scene& s = scene();
    if (!s.w.error.empty()) {
        state.SkipWithError(s.w.error.c_str());
        return;
    }
    // The loop paints the same primitives each time; with the skip on, it would measure skipped
    // frames instead of painted ones.
    frame_skip_enabled = false;
    const float clear[4] = {0.05f, 0.05f, 0.05f, 1};
    for (auto _ : state) {
        TexturesDelta none;
        benchmark::DoNotOptimize(s.w.painter->paint_frame(0, 1.0f, clear, s.primitives, none, {}, &s.w.win));
    }
    state.counters["vertices"] = 20000;
}
BENCHMARK(BM_PaintFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_IdenticalFrame(benchmark::State& state) {
    Scene& s = scene();
    if (!s.w.error.empty()) {
        state.SkipWithError(s.w.error.c_str());
        return;
    }
    frame_skip_enabled = true;
    auto fixed = std::chrono::steady_clock::now();
    s.w.painter->set_clock([fixed] { return fixed; }); // always within the second: pure hash and skip
    const float clear[4] = {0.05f, 0.05f, 0.05f, 1};
    TexturesDelta none;
    // Painted untimed, so that the loop's first frame already has an identical one before it.
    s.w.painter->paint_frame(0, 1.0f, clear, s.primitives, none, {}, &s.w.win);
    for (auto _ : state) {
        TexturesDelta empty;
        benchmark::DoNotOptimize(s.w.painter->paint_frame(0, 1.0f, clear, s.primitives, empty, {}, &s.w.win));
    }
    // The flag and the painter outlive this bench, so both the flag and the real clock are
    // restored for whatever runs next.
    frame_skip_enabled = false;
    s.w.painter->set_clock([] { return std::chrono::steady_clock::now(); });
}
BENCHMARK(BM_IdenticalFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorna::painter

// The program's own window while a song plays and nothing else moves: two frames of the headless
// App 1280 × 800 whose only difference is the seek bar (and its time), painted in turn, once drawn
// whole each time and once drawing only what changed.
namespace vorna::painter {
namespace {

// Runs the App headless once and records what it would paint. `frames` and `textures` are filled
// together, so index i in both belongs to the same pass; the bench replays them in that order.
struct PlayerFrames {
    std::vector<std::vector<ClippedPrimitive>> frames; // every pass, then the two of the bench
    std::vector<TexturesDelta> textures;
    std::array<float, 4> clear{0, 0, 0, 1};
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "vorna-painter-bench";

    PlayerFrames() {
        // Clears what an interrupted earlier run may have left, so that the App starts from an
        // empty directory.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ::setenv("VORNA_DATA_DIR", dir.c_str(), 1);
        ::setenv("VORNA_DEBUG_ACCOUNTS", "", 1);
        ::setenv("VORNA_DEBUG_CONNECT_TO", "::127.0.0.1:9", 1);
        gui::KvStore store(dir / "app.ron");
        AppOptions options = bench::bench_app_options();
        options.intro = false;
        options.first_run_setup = false;
        options.update_checks = false;
        App* app = nullptr;
        gui::HeadlessOptions headless;
        // Texture uploads are spread over the passes, and a painter that missed an early one would
        // lack textures the last frames use.
        headless.keep_every_pass = true;
        gui::HeadlessRunner runner(
            headless,
            [&](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
                auto made = std::make_unique<App>(ctx, kv, options);
                app = made.get();
                return made;
            },
            &store);
        gui::ViewportInfo info = runner.ctx().info();
        // The same size as the bench divides by for `redrawn_share`; change both together.
        info.width = 1280;
        info.height = 800;
        info.focused = true;
        runner.runtime().set_info(gui::main_viewport, info);
        const Track song = bench::make_track(7);
        app->queue = {song};
        app->queue_pos = 0;
        app->now_playing = song;
        app->playback_ended = true;
        app->navigate(Page(Page::Kind::Queue), runner.ctx());
        // Steps 0 to 30 hold the bar at 0.30, giving the page time to settle; step 31 alone moves
        // it to 0.31, which makes the last two frames differ.
        for (int i = 0; i < 32; ++i) {
            app->seek_drag = i == 31 ? 0.31f : 0.30f;
            runner.step(0.02);
        }
        // Each pass is taken by value, so the moves below empty the copy and not the runner's own
        // record.
        for (auto pass : runner.passes()) {
            if (pass.viewports.empty())
                continue;
            clear = pass.viewports[0].clear;
            frames.push_back(std::move(pass.viewports[0].primitives));
            textures.push_back(std::move(pass.textures));
        }
    }
    ~PlayerFrames() { std::filesystem::remove_all(dir); }
};

PainterConfig changes_only(bool on) {
    PainterConfig config;
    config.redraw_changes_only = on;
    return config;
}

void BM_PlayingWindowFrame(benchmark::State& state) {
    static PlayerFrames scene;
    // Both windows stay for the run, as the other painter benches' one does.
    static bench::PainterWindow whole("player bench", changes_only(false)),
        kept("player bench", changes_only(true));
    // Each argument has its own window and painter, since the setting is fixed when the painter is
    // made and neither should inherit the other's kept frame.
    bench::PainterWindow& w = state.range(0) == 1 ? kept : whole;
    if (!w.error.empty() || scene.frames.size() < 2) {
        state.SkipWithError(w.error.empty() ? "no frames" : w.error.c_str());
        return;
    }
    frame_skip_enabled = true; // the painter's statistics
    // Replays all passes in order to give this window's painter every texture. The delta is copied
    // because the static scene is replayed again for the other argument.
    for (size_t i = 0; i < scene.frames.size(); ++i) {
        TexturesDelta t = scene.textures[i];
        w.painter->paint_frame(0, 1.0f, scene.clear.data(), scene.frames[i], t, {}, &w.win);
    }
    // Drops what the replay added to the statistics, so the counters below cover the timed frames
    // alone.
    RenderStats::take();
    const auto& a = scene.frames[scene.frames.size() - 2];
    const auto& b = scene.frames.back();
    size_t n = 0;
    for (auto _ : state) {
        TexturesDelta none;
        // Begins with `a` because the replay ended on `b`: n = 0 paints a, n = 1 paints b. No
        // frame equals the one before it, so the identical-frame skip, which is on here, has
        // nothing to skip.
        w.painter->paint_frame(0, 1.0f, scene.clear.data(), n++ % 2 ? b : a, none, {}, &w.win);
    }
    const RenderStats stats = RenderStats::take();
    frame_skip_enabled = false;
    // A share of the window's 1,024,000 pixels: 102,400 redrawn pixels give 0.1, and a whole
    // redraw gives 1.
    state.counters["redrawn_share"] = double(stats.redrawn_pixels) / (1280.0 * 800.0);
    state.counters["triangles"] = stats.triangles;
    state.counters["font_atlas_MB"] = double(stats.coverage_texture_bytes) / (1024.0 * 1024.0);
    state.counters["textures_MB"] = double(stats.texture_bytes) / (1024.0 * 1024.0);
    state.counters["kept_frame_MB"] = double(stats.frame_texture_bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_PlayingWindowFrame)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("changes_only")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorna::painter
