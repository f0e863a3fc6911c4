// The search results page on the headless App in its "Songs" view: the first frame after opening a
// search whose results hold 10,000 songs against one of 10, and a later frame of each.
#include <benchmark/benchmark.h>

#include "app/app.h"
#include "online/deezer/deezer_pages.h"
#include "online/search/search.h"
#include "support/page_bench.h"
#include "ui/pages/search.h"

namespace {

using namespace vorna;

std::vector<Track> found_songs(size_t n) {
    return bench::page_songs(n, {.first_id = 5000000,
                                 .title = "Found song ",
                                 .suffix = " (Radio Edit)",
                                 .duration = 160,
                                 .duration_spread = 150,
                                 .artists = 2500,
                                 .first_album = 700000,
                                 .albums = 900});
}

// A ready search entry whose results hold n songs, shown in the "Songs" view.
void fill_search(App& app, gui::Ctx& ctx, size_t n) {
    auto results = std::make_shared<CatalogResults>();
    results->songs = found_songs(n);
    auto data = std::make_shared<PageData>();
    data->value = PageData::Search{results};
    app.page_cache["search:found"] = PageEntry{PageEntry::Ready{data}};
    pages::set_search_filter(ctx, pages::SearchFilter::Songs);
}

using bench::tick;

// Args: songs, first (1) or later (0) frame.
void BM_SearchSongsViewFrame(benchmark::State& state) {
    bench::PageBenchApp bench("vorna-search-page-bench", [&](App& app, gui::Ctx& ctx) {
        fill_search(app, ctx, static_cast<size_t>(state.range(0)));
    });
    App& app = *bench.app;
    gui::Ctx& ctx = bench.runner->ctx();
    const Page target = Page::search("found");
    const bool first = state.range(1) == 1;
    app.navigate(target, ctx);
    // Warm-up: fonts baked, and past the 0.3 s after which the songs go to the look-ups ahead.
    bench.runner->step(0.5);
    for (int i = 0; i < 30; ++i)
        bench.runner->step(tick);
    bench::time_page_frames(state, bench, target, first, Page(Page::Kind::Queue));
}
BENCHMARK(BM_SearchSongsViewFrame)
    ->ArgsProduct({{10, 10000}, {1, 0}})
    ->ArgNames({"songs", "first"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5);

} // namespace
