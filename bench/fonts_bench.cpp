// Fonts: frames of a page of 500 CJK titles while the glyphs its rows show are baked on their thread,
// against frames that need no new glyph; and the CPU the start spends on font bakes until the
// window's fonts settle.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <random>

#include "base/unicode.h"
#include "gui/fonts.h"
#include "support/page_bench.h"

namespace vorna::bench {
namespace {

double cpu_seconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// 500 titles of two to six common CJK characters, a fresh set of characters for each round.
std::vector<Track> cjk_songs(uint32_t round) {
    std::mt19937 rng(round);
    std::vector<Track> songs = page_songs(500, "dz:");
    const char32_t first = 0x4E00 + (round % 40) * 500;
    for (Track& t : songs) {
        std::string title;
        const int n = 2 + int(rng() % 5);
        for (int i = 0; i < n; ++i)
            append_utf8(title, first + rng() % 500);
        t.title = std::move(title);
    }
    return songs;
}

// First arg 0: frames of the page once its glyphs are baked. 1: frames while they bake: each time a
// bake has been swapped in, the page gets titles of new characters (untimed), so every timed frame
// is one during a bake or the one that swaps it in. Second arg 0: each bake rasters every glyph
// again instead of only those it adds.
void BM_CjkPageFrames(benchmark::State& state) {
    const bool baking = state.range(0) == 1;
    uint32_t round = 0;
    PageBenchApp bench(
        "fonts", [&](App& app, gui::Ctx&) { app.saved.liked = cjk_songs(round); }, bench_app_options(),
        false);
    gui::FontCache& fonts = bench.runner->ctx().fonts();
    fonts.keep_glyphs(state.range(1) == 1);
    fonts.bake_in_background(true);
    uint32_t now = 1000; // the glyphs of earlier rounds go unused long enough to make room
    fonts.set_clock([&] { return now; });
    bench.app->page = Page(Page::Kind::Liked);
    auto settle = [&] {
        for (int i = 0; i < 100000 && fonts.pending(); ++i) {
            bench.runner->step(tick);
            if (fonts.baking())
                fonts.wait();
        }
    };
    auto new_titles = [&] {
        bench.app->saved.liked = cjk_songs(++round);
        bench.app->liked_snapshot.reset();
        now += 2 * gui::drawn_glyph_idle_s;
    };
    settle();
    bench.runner->step(tick);
    int64_t frames_in_bake = 0, bakes = 0;
    double ui_cpu = 0; // this thread's CPU in the timed frames: the bakes run on theirs
    for (auto _ : state) {
        if (baking && !fonts.pending()) {
            state.PauseTiming();
            new_titles();
            ++bakes;
            state.ResumeTiming();
        }
        if (baking && fonts.pending())
            ++frames_in_bake;
        const double cpu = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
        bench.runner->step(tick);
        ui_cpu += cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - cpu;
    }
    state.counters["ui_cpu_us"] = ui_cpu * 1e6 / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["bakes"] = double(bakes);
    state.counters["frames_in_bake"] = double(frames_in_bake);
    state.counters["drawn_glyphs"] = double(fonts.drawn_glyphs());
    state.counters["atlas_kib"] = double(fonts.atlas_width()) * fonts.atlas_height() / 1024.0;
}
BENCHMARK(BM_CjkPageFrames)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

// The CPU a start spends from the App's creation until no font bake is pending (the bakes at once,
// as the first frames of a window wait for them): most of it is the bakes. Arg 0: each bake after
// the first rasters every glyph again instead of only those it adds.
void BM_StartFontBakes(benchmark::State& state) {
    for (auto _ : state) {
        const double cpu = cpu_seconds();
        PageBenchApp bench("fonts-start",
                           [](App& app, gui::Ctx&) { app.saved.liked = page_songs(200, "dz:"); });
        bench.runner->ctx().fonts().keep_glyphs(state.range(0) == 1);
        for (int i = 0; i < 200 && (i < 10 || bench.runner->ctx().fonts().pending()); ++i)
            bench.runner->step(tick);
        state.counters["cpu_ms"] = (cpu_seconds() - cpu) * 1e3;
        state.counters["bakes"] = double(bench.runner->ctx().fonts().generation());
        state.counters["rastered_glyphs"] = double(bench.runner->ctx().fonts().rastered_glyphs());
        state.counters["atlas_kib"] = double(bench.runner->ctx().fonts().atlas_width()) *
                                      bench.runner->ctx().fonts().atlas_height() / 1024.0;
    }
}
BENCHMARK(BM_StartFontBakes)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
} // namespace vorna::bench
