// Painter speed on the Vulkan device at 1280 × 800: a frame of 20,000 vertices over 50 textures,
// painted; and the same frame again while the identical-frame skip is on (hash and skip).
#include <benchmark/benchmark.h>

#include "painter/frame_stats.h"
#include "painter/painter.h"
#include "support/painter_window.h"

namespace vorna::painter {
namespace {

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
    s.w.painter->paint_frame(0, 1.0f, clear, s.primitives, none, {}, &s.w.win);
    for (auto _ : state) {
        TexturesDelta empty;
        benchmark::DoNotOptimize(s.w.painter->paint_frame(0, 1.0f, clear, s.primitives, empty, {}, &s.w.win));
    }
    frame_skip_enabled = false;
    s.w.painter->set_clock([] { return std::chrono::steady_clock::now(); });
}
BENCHMARK(BM_IdenticalFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorna::painter
