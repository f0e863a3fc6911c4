#pragma once
// The App on the headless runner for the page benchmarks: a data folder of its own, no player
// thread and no jobs (a job asked for never runs), no sleeps; each frame draws the App and then
// its page router alone across the window. And the frame timing they share.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "gui/headless.h"
#include "gui/kvstore.h"

namespace vorna::bench {

// A tiny step of the runner's clock, so that the App's 15-second housekeeping (saving the library)
// stays out of the measured frames.
constexpr double tick = 1e-4;

// The App's options in the benchmarks: the capture output, no player thread and no jobs (a job
// asked for never runs), no sleeps, no working-set trims.
AppOptions bench_app_options();

// How the generated songs look: song i is `prefix` + (first_id + i), titled `title` + i + `suffix`,
// of `artists` artists and `albums` albums with covers.
struct SongShape {
    std::string_view prefix = "dz:";
    size_t first_id = 4000000;
    std::string_view title = "Song number ", suffix = " (Live)";
    uint32_t duration = 150, duration_spread = 200;
    size_t artists = 2000;
    size_t first_album = 900000, albums = 800;
};
std::vector<Track> page_songs(size_t n, const SongShape& shape);
inline std::vector<Track> page_songs(size_t n, std::string_view prefix) {
    return page_songs(n, SongShape{.prefix = prefix});
}

class PageBenchApp {
public:
    // `fill` puts the page's data in before the first frame. Without `app_ui` a frame draws the
    // page router alone; without `router` the App's own window alone, its page in the page's
    // scroll area.
    PageBenchApp(const std::string& name, const std::function<void(App&, gui::Ctx&)>& fill,
                 const AppOptions& options = bench_app_options(), bool app_ui = true, bool router = true);
    ~PageBenchApp();
    PageBenchApp(const PageBenchApp&) = delete;
    PageBenchApp& operator=(const PageBenchApp&) = delete;

    std::filesystem::path dir;
    gui::KvStore store;
    std::unique_ptr<gui::HeadlessRunner> runner;
    App* app = nullptr;
};

// Times one frame a round: with `first`, the frame that opens `target` after a frame on `away`
// (`on_away` runs then, untimed); without, a later frame on it.
void time_page_frames(benchmark::State& state, PageBenchApp& bench, const Page& target, bool first,
                      const Page& away, const std::function<void(App&)>& on_away = {});

// Scrolls the tallest scroll area of the window (the page's) to `fraction` of its range, and
// steps until the rows there are drawn.
void scroll_page(PageBenchApp& bench, float fraction);

} // namespace vorna::bench
