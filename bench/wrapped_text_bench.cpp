// Wrapped text whose length the user or a file decides, on the headless App in a 1280 × 800 window: a
// frame of the Lyrics page showing plain lyrics of n and of 8n lines, at the top and scrolled half
// way, and a frame of the open theme notes in the settings page's scroll area, n and 8n notes. Only what is in
// view should be laid out, so a frame should cost about the same at 8n as at n: each benchmark
// reports us_n, us_8n and ratio = t(8n)/t(n), the frames' processor time taken in turn so that a
// loaded machine slows both alike.
#include <benchmark/benchmark.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui/imgui.h>

#include "app/app.h"
#include "gui/ctx.h"
#include "gui/headless.h"
#include "online/lyrics/lyrics.h"
#include "online/lyrics/lyrics_state.h"
#include "support/page_bench.h"
#include "support/root_ui.h"
#include "gui/fonts.h"
#include "gui/popup.h"
#include "gui/theme.h"
#include "gui/ui.h"
#include "ui/pages/settings_themes.h"

using namespace vorna;

namespace {

double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void whole_window(bench::PageBenchApp& b) {
    gui::ViewportInfo info = b.runner->ctx().info();
    info.width = 1280;
    info.height = 800;
    info.focused = true;
    b.runner->runtime().set_info(gui::main_viewport, info);
}

// Lines of a song's words, some long enough to wrap, with a blank line between verses.
std::string plain_lyrics(size_t lines) {
    std::string out;
    for (size_t i = 0; i < lines; ++i) {
        if (i % 9 == 8)
            out += "\n";
        else if (i % 3 == 0)
            out += fmt::format("Line {} of the song runs on and on, past the edge of the page and into a second row "
                               "of words that keeps going a while longer\n",
                               i);
        else
            out += fmt::format("A short line of the song, number {}\n", i);
    }
    return out;
}

Track lyrics_song(size_t lines) {
    Track t;
    t.id = fmt::format("dz:{}", 880000 + lines);
    t.title = "Plain words";
    t.artist.name = "Singer";
    t.duration = 240;
    return t;
}

// Two Apps on the Lyrics page, one with n lines and one with 8n; args: n, scrolled (0 top, 1 half way).
void BM_PlainLyricsFrame(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const bool scrolled = state.range(1) == 1;
    auto make = [&](size_t lines, const char* name) {
        auto b = std::make_unique<bench::PageBenchApp>(
            name,
            [&](App& app, gui::Ctx& ctx) {
                Lyrics l;
                l.plain = plain_lyrics(lines);
                const Track song = lyrics_song(lines);
                app.lyrics_cache[song.id].state = LyricsState::Ready{std::make_shared<const Lyrics>(std::move(l))};
                app.now_playing = song;
                app.playback_ended = true;
                app.navigate(Page(Page::Kind::Lyrics), ctx);
            },
            bench::bench_app_options(), true, false);
        whole_window(*b);
        for (int i = 0; i < 30; ++i) // the font atlas and whatever the page keeps
            b->runner->step(bench::tick);
        if (scrolled)
            bench::scroll_page(*b, 0.5f);
        for (int i = 0; i < 10; ++i)
            b->runner->step(bench::tick);
        return b;
    };
    auto small = make(n, "vorna-wrap-bench-lyrics-n");
    auto large = make(8 * n, "vorna-wrap-bench-lyrics-8n");
    double t_n = 0, t_8n = 0;
    for (auto _ : state) {
        double start = cpu_seconds();
        small->runner->step(bench::tick);
        t_n += cpu_seconds() - start;
        start = cpu_seconds();
        large->runner->step(bench::tick);
        t_8n += cpu_seconds() - start;
    }
    const double k = 1e6 / static_cast<double>(state.iterations());
    state.counters["us_n"] = t_n * k;
    state.counters["us_8n"] = t_8n * k;
    state.counters["ratio"] = t_8n / t_n;
}
BENCHMARK(BM_PlainLyricsFrame)
    ->ArgsProduct({{2000}, {0, 1}})
    ->ArgNames({"n", "scrolled"})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5);

std::vector<std::string> theme_notes(size_t notes) {
    std::vector<std::string> out;
    for (size_t i = 0; i < notes; ++i)
        out.push_back(fmt::format("color.ini line {}: \"accent-{}\" is not a colour this theme knows, so the "
                                  "scheme's own accent is used in its place",
                                  i + 1, i));
    return out;
}

// The open theme notes in an 800-px scroll area of a 1280-px window, n and 8n notes; arg: n.
void BM_ThemeNotesFrame(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const std::vector<std::string> few = theme_notes(n), many = theme_notes(8 * n);
    auto make = [](const std::vector<std::string>& notes) {
        // The settings page's scroll area, its notes a screen below the top and scrolled to them.
        auto r = bench::root_runner(1280, 800, [&notes](gui::Ui& root) {
            gui::scroll_area(root, gui::make_id(0, "bench-notes"), ImVec2(0, 800), [&](gui::Ui& inner) {
                ImGui::SetScrollY(600);
                inner.add_space(400);
                pages::theme_notes_ui(inner, notes);
            });
        });
        for (int i = 0; i < 10; ++i)
            r->step(bench::tick);
        return r;
    };
    auto small = make(few);
    auto large = make(many);
    double t_n = 0, t_8n = 0;
    for (auto _ : state) {
        double start = cpu_seconds();
        small->step(bench::tick);
        t_n += cpu_seconds() - start;
        start = cpu_seconds();
        large->step(bench::tick);
        t_8n += cpu_seconds() - start;
    }
    const double k = 1e6 / static_cast<double>(state.iterations());
    state.counters["us_n"] = t_n * k;
    state.counters["us_8n"] = t_8n * k;
    state.counters["ratio"] = t_8n / t_n;
}
BENCHMARK(BM_ThemeNotesFrame)->Arg(300)->ArgNames({"n"})->Unit(benchmark::kMicrosecond)->MinTime(0.5);

} // namespace
