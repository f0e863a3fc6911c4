// The library pages on the headless App: the first frame after opening an own playlist, Local
// Files or Liked Songs of 10,000 songs against one of 10, and a later frame of each. Liked Songs'
// copy of the liked list is built on the first frame; it is measured on its own as well.
#include <benchmark/benchmark.h>

#include "app/app.h"
#include "support/page_bench.h"

namespace {

using namespace vorna;

using bench::page_songs;

// An own playlist, Liked Songs and Local Files of n songs each.
void fill_library(App& app, size_t n) {
    LocalPlaylist list;
    list.name = "Big";
    list.tracks = page_songs(n, "dz:");
    app.saved.playlists = {list};
    app.saved.liked = page_songs(n, "dz:");
    app.liked_snapshot.reset();
    app.local_tracks = page_songs(n, "local:/music/");
}

Page page_of(int64_t kind) {
    switch (kind) {
    case 0:
        return Page::local(0);
    case 1:
        return Page(Page::Kind::LocalFiles);
    default:
        return Page(Page::Kind::Liked);
    }
}

using bench::tick;

// Args: page (0 own playlist, 1 Local Files, 2 Liked Songs), songs, first (1) or later (0) frame.
void BM_LibraryPageFrame(benchmark::State& state) {
    bench::PageBenchApp bench("vorna-library-pages-bench", [&](App& app, gui::Ctx&) {
        fill_library(app, static_cast<size_t>(state.range(1)));
    });
    App& app = *bench.app;
    gui::Ctx& ctx = bench.runner->ctx();
    const Page target = page_of(state.range(0));
    const bool first = state.range(2) == 1;
    app.navigate(target, ctx);
    // Warm-up: the font atlas bakes the sizes a page asks for over its first frames.
    for (int i = 0; i < 30; ++i)
        bench.runner->step(tick);
    bench::time_page_frames(state, bench, target, first, Page(Page::Kind::Home), [](App& a) {
        a.liked_snapshot.reset(); // a liked list just changed, as on a first opening
    });
}
BENCHMARK(BM_LibraryPageFrame)
    ->ArgsProduct({{0, 1, 2}, {10, 10000}, {1, 0}})
    ->ArgNames({"page", "songs", "first"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5);

// A later frame of Liked Songs in the App's own window, its page scrolled to the top (0), the
// middle (1) or the end (2), of 50,000 songs, and of none for the empty page. Rows are reached
// directly, so the offset must not change a frame's cost.
void BM_LikedScrolledFrame(benchmark::State& state) {
    const size_t songs = static_cast<size_t>(state.range(1));
    bench::PageBenchApp bench(
        "vorna-liked-scroll-bench",
        [&](App& app, gui::Ctx&) {
            app.saved.liked = page_songs(songs, "dz:");
            app.liked_snapshot.reset();
        },
        bench::bench_app_options(), true, false);
    App& app = *bench.app;
    gui::Ctx& ctx = bench.runner->ctx();
    app.navigate(Page(Page::Kind::Liked), ctx);
    for (int i = 0; i < 30; ++i)
        bench.runner->step(tick);
    bench::scroll_page(bench, static_cast<float>(state.range(0)) / 2.0f);
    for (int i = 0; i < 30; ++i)
        bench.runner->step(tick);
    // The page's fade-in and the window's other entrances run to their end (a second in all, well
    // inside the 15-second housekeeping), so that every frame timed draws the same settled page:
    // mid-fade, a frame's cost would depend on how many frames came before it.
    for (int i = 0; i < 10; ++i)
        bench.runner->step(0.1);
    bench::time_page_frames(state, bench, Page(Page::Kind::Liked), false, Page(Page::Kind::Home));
}
BENCHMARK(BM_LikedScrolledFrame)
    ->Args({0, 0})
    ->Args({0, 50000})
    ->Args({1, 50000})
    ->Args({2, 50000})
    ->ArgNames({"at", "songs"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5);

// The Liked Songs copy alone.
void BM_LikedSnapshot(benchmark::State& state) {
    const std::vector<Track> liked = page_songs(static_cast<size_t>(state.range(0)), "dz:");
    for (auto _ : state) {
        auto snapshot = std::make_shared<const std::vector<Track>>(liked);
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_LikedSnapshot)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
