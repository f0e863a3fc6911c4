// The catalogue playlist page on the headless App: the first frame after App::navigate to a playlist
// whose ready page-data entry holds 10,000 songs against one of 10, and a later frame of each.
#include <benchmark/benchmark.h>

#include "app/app.h"
#include "online/deezer/deezer_pages.h"
#include "support/page_bench.h"

namespace {

using namespace vorna;

// A ready page-data entry of the playlist with n songs.
void fill_playlist(App& app, size_t n) {
    PageData::Playlist list;
    list.info.id = "908622995";
    list.info.title = "Big list";
    list.info.creator = "Someone";
    list.info.nb_tracks = n;
    list.tracks = bench::page_songs(n, "dz:");
    app.page_cache["playlist:908622995"] =
        PageEntry{PageEntry::Ready{std::make_shared<const PageData>(PageData{std::move(list)})}};
}

using bench::tick;

// Args: songs, first (1) or later (0) frame.
void BM_CataloguePlaylistFrame(benchmark::State& state) {
    bench::PageBenchApp bench("vorna-catalogue-pages-bench", [&](App& app, gui::Ctx&) {
        fill_playlist(app, static_cast<size_t>(state.range(0)));
    });
    App& app = *bench.app;
    gui::Ctx& ctx = bench.runner->ctx();
    const Page target = Page::playlist("908622995");
    const bool first = state.range(1) == 1;
    app.navigate(target, ctx);
    for (int i = 0; i < 30; ++i) // the font atlas bakes the page's sizes over its first frames
        bench.runner->step(tick);
    for (int i = 0; i < 3; ++i) { // and the pages' first openings do their one-time work
        app.navigate(Page(Page::Kind::Home), ctx);
        bench.runner->step(tick);
        app.navigate(target, ctx);
        bench.runner->step(tick);
    }
    bench::time_page_frames(state, bench, target, first, Page(Page::Kind::Home));
}
BENCHMARK(BM_CataloguePlaylistFrame)
    ->ArgsProduct({{10, 10000}, {1, 0}})
    ->ArgNames({"songs", "first"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5);

} // namespace
