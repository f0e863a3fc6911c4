// Frame time of a song table and an album grid on the headless runner, short list against long
// list with the same rows in view: the long list must cost about the same, because only the rows
// in view (and a small margin) are laid out and painted.
//   BM_song_table/50 vs /50000: an 800-px scroll area scrolled 1,000 px down.
//   BM_card_grid/50 vs /2000:   album cards in a 1280-px wide, 800-px high area scrolled 500 px
//                               down, where both lists have a row of cards above and below the view.
// And the font atlas: BM_font_bake, a whole bake of the program's sizes with one size more, against
// BM_font_swap, what a frame pays to swap in such a bake made on the bake's thread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <imgui/imgui.h>

#include "gui/fonts.h"
#include "gui/headless.h"
#include "gui/popup.h"
#include "gui/theme.h"
#include "gui/ui.h"
#include "support/root_ui.h"
#include "widgets/card_grid.h"
#include "widgets/song_table.h"

using namespace vorna;

namespace {

std::unique_ptr<gui::HeadlessRunner> runner_for(float width, std::function<void(gui::Ui&)> body) {
    return bench::root_runner(width, 800, std::move(body));
}

// An 800-px scroll area held at an offset.
void scrolled_area(gui::Ui& ui, float offset, const std::function<void(gui::Ui&)>& body) {
    gui::scroll_area(ui, gui::make_id(0, "bench-area"), ImVec2(0, 800), [&](gui::Ui& inner) {
        ImGui::SetScrollY(offset);
        body(inner);
    });
}

void BM_song_table(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    std::vector<Track> songs(n);
    for (size_t i = 0; i < n; ++i) {
        songs[i].id = "dz:" + std::to_string(i + 1);
        songs[i].title = "Song number " + std::to_string(i);
        songs[i].artist = ArtistRef{std::to_string(i), "Artist " + std::to_string(i), {}};
        songs[i].album = AlbumRef{std::to_string(i), "Album " + std::to_string(i)};
        songs[i].duration = 200;
    }
    std::unordered_set<uint64_t> selected{3};
    std::unordered_set<std::string> liked{"dz:20"};
    SongTableContext cx;
    cx.selection_owner = "bench";
    cx.selected_rows = &selected;
    cx.liked_ids = &liked;
    size_t actions_seen = 0;
    auto runner = runner_for(1000, [&](gui::Ui& ui) {
        scrolled_area(ui, 1000, [&](gui::Ui& inner) {
            SongActions actions;
            song_table(inner, "bench", songs, cx, actions);
            actions_seen += actions.size();
        });
    });
    for (int i = 0; i < 5; ++i)
        runner->step();
    for (auto _ : state)
        runner->step();
    benchmark::DoNotOptimize(actions_seen);
}
BENCHMARK(BM_song_table)->Arg(50)->Arg(50000)->Unit(benchmark::kMicrosecond);

void BM_card_grid(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    std::vector<AlbumInfo> albums(n);
    for (size_t i = 0; i < n; ++i) {
        albums[i].id = std::to_string(i);
        albums[i].title = "Album " + std::to_string(i);
        albums[i].record_type = "album";
        albums[i].release_date = "2020-01-01";
        albums[i].artist.name = "Artist";
    }
    auto runner = runner_for(1280, [&](gui::Ui& ui) {
        scrolled_area(ui, 500, [&](gui::Ui& inner) {
            CardGridOutcome out = album_card_grid(inner, albums, std::nullopt);
            benchmark::DoNotOptimize(out);
        });
    });
    for (int i = 0; i < 5; ++i)
        runner->step();
    for (auto _ : state)
        runner->step();
}
BENCHMARK(BM_card_grid)->Arg(50)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A cache with the program's fonts baked, and sizes for each pass that none has asked for.
struct BakedFonts {
    gui::TextureManager textures;
    gui::FontCache cache{textures};
    float next = 20.5f; // above every size asked below
    explicit BakedFonts(bool background) {
        UiStyle style;
        apply_ui_style(style);
        cache.bake_in_background(background);
        cache.install(ui_font_definitions(), style.text_styles);
        cache.rebuild(1.0f);
        for (float size : {12.0f, 12.5f, 14.0f, 15.0f, 16.0f, 18.0f, 20.0f})
            for (const char* family : {"proportional", "medium", "semibold", "bold"})
                cache.font({family, size});
        cache.rebuild(1.0f);
        cache.wait();
    }
    void ask_new() {
        cache.font({"medium", next});
        next += 0.5f;
        if (next > gui::max_baked_size)
            next = 1.0f;
    }
};

void BM_font_bake(benchmark::State& state) {
    BakedFonts fonts(false);
    for (auto _ : state) {
        fonts.ask_new();
        fonts.cache.rebuild(1.0f);
    }
    state.SetLabel(std::to_string(fonts.cache.atlas_width()) + " x " + std::to_string(fonts.cache.atlas_height()));
}
BENCHMARK(BM_font_bake)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_font_swap(benchmark::State& state) {
    BakedFonts fonts(true);
    for (auto _ : state) {
        state.PauseTiming();
        fonts.ask_new();
        fonts.cache.rebuild(1.0f); // starts the bake
        while (!fonts.cache.baked())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.ResumeTiming();
        fonts.cache.rebuild(1.0f); // swaps it in
    }
    state.SetLabel(std::to_string(fonts.cache.atlas_width()) + " x " + std::to_string(fonts.cache.atlas_height()));
}
BENCHMARK(BM_font_swap)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
