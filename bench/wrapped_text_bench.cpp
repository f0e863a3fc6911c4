// Wrapped text whose length the user or a file decides, on the headless App in a 1280 × 800 window: a
// frame of the Lyrics page showing plain lyrics of n and of 8n lines, at the top and scrolled half
// way, and a frame of the open theme notes in the settings page's scroll area, n and 8n notes. Only what is
// in view should be laid out, so a frame should cost about the same at 8n as at n: each benchmark reports
// us_n, us_8n and ratio = t(8n)/t(n), the frames' processor time taken in turn so that a loaded machine slows
// both alike. Then one long word, which is broken into lines where the width ends: wrapped_lines of one word
// (plain, CJK without spaces, Hebrew, Arabic) at n and 8n bytes beside words of the same size
// (Scaling/wrapped_lines/...), and the pages that show such a text: the Lyrics page with one line of
// plain lyrics, a public playlist's description and a user theme's description in Settings, the
// first frame and a later one, in one word and in words, up to each text's limit.
// Last, a later frame of the public playlist page with descriptions of n and 8n bytes beside one with
// an ordinary description.
#include <benchmark/benchmark.h>

#include <ctime>
#include <fstream>
#include <malloc.h>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui/imgui.h>

#include "app/app.h"
#include "gui/ctx.h"
#include "gui/fonts.h"
#include "gui/headless.h"
#include "gui/popup.h"
#include "gui/theme.h"
#include "gui/ui.h"
#include "online/deezer/deezer_pages.h"
#include "online/lyrics/lyrics.h"
#include "online/lyrics/lyrics_state.h"
#include "support/memory.h"
#include "support/page_bench.h"
#include "support/root_ui.h"
#include "support/scaling.h"
#include "themes/theme.h"
#include "ui/pages/settings_links.h"
#include "ui/pages/settings_themes.h"
#include "widgets/focus.h"
#include "widgets/text.h"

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
            out += fmt::format(
                "Line {} of the song runs on and on, past the edge of the page and into a second row "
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
                app.lyrics_cache[song.id].state =
                    LyricsState::Ready{std::make_shared<const Lyrics>(std::move(l))};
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

// ---- one long word ----

// The body font of a headless window, its atlas baked.
struct Measuring {
    std::unique_ptr<gui::HeadlessRunner> runner = bench::root_runner(1280, 800, [](gui::Ui&) {});
    Measuring() {
        for (int i = 0; i < 3; ++i)
            runner->step(bench::tick);
    }
};

gui::Ctx& measuring_ctx() {
    static Measuring m;
    return m.runner->ctx();
}

// wrapped_lines at a width that changes with every run, so that no run finds the lines of an earlier
// one kept.
void wrap_once(std::string_view text) {
    static int run = 0;
    const float width = 400.0f + 0.25f * static_cast<float>(run++ % 64);
    const auto lines = wrapped_lines(measuring_ctx(), text, font(family_proportional, 13.5f), Color{}, width);
    benchmark::DoNotOptimize(lines.data());
}

bench::ScalingCase long_word(std::string shape, std::string_view unit, size_t n) {
    return {"wrapped_lines", std::move(shape), n,
            [unit = std::string(unit)](size_t bytes) { return bench::repeat_to(bytes, unit); }, wrap_once};
}

constexpr std::string_view plain_unit = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view cjk_unit = "日本語のテキストを折り返す";
constexpr std::string_view hebrew_unit = "שלוםעולםומהשלומך";
constexpr std::string_view arabic_unit = "مرحباسلامعليكمبالعالم"; // joined letters and lam-alef
constexpr std::string_view words_unit = "several words of a song, ";
constexpr std::string_view lines_unit = "A short line of notes.\n";

const bool long_words_registered = bench::add_scaling({
    long_word("one plain word", plain_unit, 32 * 1024),
    long_word("one CJK word", cjk_unit, 32 * 1024),
    long_word("one Hebrew word", hebrew_unit, 32 * 1024),
    long_word("one Arabic word", arabic_unit, 32 * 1024),
    long_word("words", words_unit, 32 * 1024),
    long_word("one plain word to 1 MiB", plain_unit, 128 * 1024),
    long_word("one CJK word to 1 MiB", cjk_unit, 128 * 1024),
    long_word("one Hebrew word to 1 MiB", hebrew_unit, 128 * 1024),
    long_word("one Arabic word to 1 MiB", arabic_unit, 128 * 1024),
    long_word("words to 1 MiB", words_unit, 128 * 1024),
});

// A text of about `bytes` bytes: one word (shape 0), words (1) or short lines (2); `variant` changes
// its first letters, so that a text laid out before is not found kept.
std::string long_text(size_t bytes, int64_t shape, uint64_t variant = 0) {
    std::string out = bench::repeat_to(bytes, shape == 0 ? plain_unit : shape == 1 ? words_unit : lines_unit);
    for (size_t i = 0; i < 8 && variant; ++i, variant /= 26)
        out[i] = static_cast<char>('a' + variant % 26);
    return out;
}

Track long_line_song() {
    Track t;
    t.id = "dz:7700001";
    t.title = "One long line";
    t.artist.name = "Singer";
    t.duration = 240;
    return t;
}

void show_plain_lyrics(App& app, std::string text) {
    Lyrics l;
    l.plain = std::move(text);
    app.lyrics_cache[long_line_song().id].state =
        LyricsState::Ready{std::make_shared<const Lyrics>(std::move(l))};
}

std::unique_ptr<bench::PageBenchApp> lyrics_app(const char* name, std::string text) {
    auto b = std::make_unique<bench::PageBenchApp>(
        name,
        [&](App& app, gui::Ctx& ctx) {
            show_plain_lyrics(app, std::move(text));
            app.now_playing = long_line_song();
            app.playback_ended = true;
            app.navigate(Page(Page::Kind::Lyrics), ctx);
        },
        bench::bench_app_options(), true, false);
    whole_window(*b);
    for (int i = 0; i < 10; ++i) // the font atlas
        b->runner->step(bench::tick);
    return b;
}

// The Lyrics page with one line of plain lyrics; args: bytes, shape (0 one word, 1 words), first
// (1 the frame the lyrics arrive in, 0 a later frame).
void BM_LongLyricLineFrame(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0));
    const int64_t shape = state.range(1);
    const bool first = state.range(2) == 1;
    auto b = lyrics_app("vorna-wrap-bench-long-lyric", long_text(bytes, shape));
    uint64_t variant = 1;
    for (auto _ : state) {
        if (first)
            show_plain_lyrics(*b->app, long_text(bytes, shape, variant++));
        const double start = cpu_seconds();
        b->runner->step(bench::tick);
        state.SetIterationTime(cpu_seconds() - start);
    }
}
BENCHMARK(BM_LongLyricLineFrame)
    ->ArgsProduct({{256 << 10}, {0, 1}, {1, 0}})
    ->ArgsProduct({{10 << 20}, {0, 1}, {1, 0}})
    ->ArgNames({"bytes", "shape", "first"})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The frame one line of plain lyrics arrives in, n and 8n bytes in one word, in turn; arg: n.
void BM_LongLyricLineFirstFrameRatio(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    auto small = lyrics_app("vorna-wrap-bench-long-lyric-n", long_text(n, 0));
    auto large = lyrics_app("vorna-wrap-bench-long-lyric-8n", long_text(8 * n, 0));
    uint64_t variant = 1;
    double t_n = 0, t_8n = 0;
    auto first_frame = [&](bench::PageBenchApp& b, size_t bytes) {
        show_plain_lyrics(*b.app, long_text(bytes, 0, variant++));
        const double start = cpu_seconds();
        b.runner->step(bench::tick);
        return cpu_seconds() - start;
    };
    for (auto _ : state) {
        t_n += first_frame(*small, n);
        t_8n += first_frame(*large, 8 * n);
    }
    const double k = 1e3 / static_cast<double>(state.iterations());
    state.counters["ms_n"] = t_n * k;
    state.counters["ms_8n"] = t_8n * k;
    state.counters["ratio"] = t_8n / t_n;
}
BENCHMARK(BM_LongLyricLineFirstFrameRatio)
    ->Arg(32 << 10)
    ->Arg(1280 << 10)
    ->ArgNames({"n"})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// A public playlist whose description is one long text, in its page data as a server's reply
// brings it. Without `router` the page is drawn in the App's window alone.
struct PublicPlaylistBench {
    std::unique_ptr<bench::PageBenchApp> b;
    const Page page = Page::public_playlist("LongDesc01");

    explicit PublicPlaylistBench(std::string description, const std::string& name = "vorna-wrap-bench-public",
                                 bool router = true) {
        b = std::make_unique<bench::PageBenchApp>(
            name,
            [&](App& app, gui::Ctx& ctx) {
                set_description(app, std::move(description));
                app.navigate(page, ctx);
            },
            bench::bench_app_options(), true, router);
        whole_window(*b);
        for (int i = 0; i < 10; ++i)
            b->runner->step(bench::tick);
    }
    // New page data, as a reload brings it.
    static void set_description(App& app, std::string description) {
        Public p;
        p.id = "LongDesc01";
        p.name = "Long description";
        p.description = std::move(description);
        p.username = "mira";
        app.page_cache["public:LongDesc01"] =
            PageEntry{PageEntry::Ready{std::make_shared<const PageData>(PageData{std::move(p)})}};
    }
};

// args: bytes, shape (0 one word, 1 words), first (1 the frame that opens the page, 0 a later one).
void BM_PublicDescriptionFrame(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0));
    const int64_t shape = state.range(1);
    PublicPlaylistBench p(long_text(bytes, shape));
    uint64_t variant = 1;
    bench::time_page_frames(state, *p.b, p.page, state.range(2) == 1, Page(Page::Kind::Home), [&](App& app) {
        PublicPlaylistBench::set_description(app, long_text(bytes, shape, variant++));
    });
}
BENCHMARK(BM_PublicDescriptionFrame)
    ->ArgsProduct({{256 << 10}, {0, 1}, {1, 0}})
    ->ArgsProduct({{8 << 20}, {0, 1}, {1, 0}})
    ->ArgNames({"bytes", "shape", "first"})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// A later frame of the page in the App's window with an ordinary description and with ones of n and
// 8n bytes, taken in turn; args: n, shape (0 one word, 1 words, 2 short lines). Only the lines in
// view are painted, so a long one should cost what a view of text costs, whatever its length:
// ratio = t(8n)/t(n), over_ordinary = t(8n)/t(ordinary). At 16 KiB the lines already fill the view.
void BM_PublicDescriptionSettledFrameRatio(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const int64_t shape = state.range(1);
    PublicPlaylistBench ordinary("Songs for the long drive north, with the windows down",
                                 "vorna-wrap-bench-public-ordinary", false);
    PublicPlaylistBench small(long_text(n, shape), "vorna-wrap-bench-public-n", false);
    PublicPlaylistBench large(long_text(8 * n, shape), "vorna-wrap-bench-public-8n", false);
    for (int i = 0; i < 20; ++i) // the font atlas and whatever the page keeps
        for (PublicPlaylistBench* p : {&ordinary, &small, &large})
            p->b->runner->step(bench::tick);
    auto frame = [](PublicPlaylistBench& p) {
        const double start = cpu_seconds();
        p.b->runner->step(bench::tick);
        return cpu_seconds() - start;
    };
    double t_ordinary = 0, t_n = 0, t_8n = 0;
    for (auto _ : state) {
        t_ordinary += frame(ordinary);
        t_n += frame(small);
        t_8n += frame(large);
    }
    const double k = 1e6 / static_cast<double>(state.iterations());
    state.counters["us_ordinary"] = t_ordinary * k;
    state.counters["us_n"] = t_n * k;
    state.counters["us_8n"] = t_8n * k;
    state.counters["ratio"] = t_8n / t_n;
    state.counters["over_ordinary"] = t_8n / t_ordinary;
}
BENCHMARK(BM_PublicDescriptionSettledFrameRatio)
    ->ArgsProduct({{16 << 10, 1 << 20}, {0, 1, 2}})
    ->ArgNames({"n", "shape"})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5);

// Opening a public playlist whose description is n and 8n bytes long, in a fresh App's window
// that shows Home first: the UI thread's processor time of the frames from the one that opens the
// page until the fonts its glyphs ask for are baked and it settles (the bakes run on a thread of
// their own, left out: they cost what the glyphs cost, not the lines), the memory the process held at its peak
// above where it stood before, and the frames that lay it out again for a narrower window. Shapes:
// 0 distinct short lines ("0\n1\n2\n…", each its own paragraph), 1 prose (words in one
// paragraph), 2 line breaks alone. A description is laid out once for its text and width at a
// small cost for each line, so the goals are: open_ratio = t(8n)/t(n) and width_ratio at most 10,
// peak_x (the peak at 8n over 8n) at most 30, and for short lines over_prose (their 8n opening
// over that of 8n of prose) at most 4.
std::string public_description(size_t bytes, int64_t shape) {
    std::string out;
    out.reserve(bytes + 16);
    if (shape == 1)
        return long_text(bytes, 1);
    if (shape == 2)
        return std::string(bytes, '\n');
    for (size_t i = 0; out.size() < bytes; ++i)
        out += fmt::format("{}\n", i);
    return out;
}

struct DescriptionOpening {
    double open_s = 0, width_s = 0;
    uint64_t peak = 0;
};

DescriptionOpening open_public_description(std::string description) {
    constexpr int frames = 8; // the opening frame, and those that bring its glyphs and settle
    bench::PageBenchApp b("vorna-wrap-bench-public-open", [](App&, gui::Ctx&) {}, bench::bench_app_options(),
                          true, false);
    whole_window(b);
    for (int i = 0; i < 10; ++i)
        b.runner->step(bench::tick);
    PublicPlaylistBench::set_description(*b.app, std::move(description));
    DescriptionOpening out;
    ::malloc_trim(0);
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const uint64_t before = bench::status_kib("VmRSS");
    double start = cpu_seconds();
    b.app->navigate(Page::public_playlist("LongDesc01"), b.runner->ctx());
    for (int i = 0; i < frames; ++i)
        b.runner->step(bench::tick);
    out.open_s = cpu_seconds() - start;
    const uint64_t hwm = bench::status_kib("VmHWM");
    out.peak = hwm > before ? (hwm - before) * 1024 : 0;
    gui::ViewportInfo info = b.runner->ctx().info();
    info.width = 1000;
    b.runner->runtime().set_info(gui::main_viewport, info);
    start = cpu_seconds();
    for (int i = 0; i < frames; ++i)
        b.runner->step(bench::tick);
    out.width_s = cpu_seconds() - start;
    return out;
}

// args: n, shape.
void BM_PublicDescriptionOpenGrowth(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const int64_t shape = state.range(1);
    DescriptionOpening small, large, prose;
    for (auto _ : state) {
        small = open_public_description(public_description(n, shape));
        large = open_public_description(public_description(8 * n, shape));
        if (shape == 0)
            prose = open_public_description(public_description(8 * n, 1));
    }
    state.counters["open_ms_n"] = small.open_s * 1e3;
    state.counters["open_ms_8n"] = large.open_s * 1e3;
    state.counters["open_ratio"] = large.open_s / small.open_s;
    state.counters["width_ms_n"] = small.width_s * 1e3;
    state.counters["width_ms_8n"] = large.width_s * 1e3;
    state.counters["width_ratio"] = large.width_s / small.width_s;
    state.counters["peak_mib"] = static_cast<double>(large.peak) / (1024.0 * 1024.0);
    state.counters["peak_x"] = static_cast<double>(large.peak) / static_cast<double>(8 * n);
    if (shape == 0)
        state.counters["over_prose"] = large.open_s / prose.open_s;
}
BENCHMARK(BM_PublicDescriptionOpenGrowth)
    ->ArgsProduct({{1 << 20}, {0, 1, 2}})
    ->ArgNames({"n", "shape"})
    ->Iterations(1)
    ->Repetitions(5) // one opening of 1 MiB is short enough for a busy machine to double it
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The current theme a user theme whose description is one long text.
struct ThemeBench {
    std::vector<Theme> themes;
    pages::SettingsLinks links = pages::settings_links();
    std::unique_ptr<bench::PageBenchApp> b;

    explicit ThemeBench(std::string description) {
        Theme t;
        t.name = "Long notes";
        t.author = "Someone";
        t.description = std::move(description);
        ColorScheme s;
        s.name = "Dark";
        s.main = Color::rgb(20, 20, 20);
        s.text = Color::rgb(240, 240, 240);
        s.button = Color::rgb(120, 80, 240);
        t.schemes = {s};
        themes = {t};
        pages::settings_links().themes = [this](App&) -> const std::vector<Theme>& { return themes; };
        b = std::make_unique<bench::PageBenchApp>("vorna-wrap-bench-theme", [&](App& app, gui::Ctx& ctx) {
            app.saved.settings.theme = "Long notes";
            app.navigate(Page(Page::Kind::Settings), ctx);
        });
        whole_window(*b);
        for (int i = 0; i < 10; ++i)
            b->runner->step(bench::tick);
    }
    ~ThemeBench() {
        b.reset();
        pages::settings_links() = links;
    }
};

// args: bytes, shape (0 one word, 1 words), first (1 the frame that opens Settings, 0 a later one).
void BM_ThemeDescriptionFrame(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0));
    const int64_t shape = state.range(1);
    ThemeBench t(long_text(bytes, shape));
    uint64_t variant = 1;
    bench::time_page_frames(state, *t.b, Page(Page::Kind::Settings), state.range(2) == 1,
                            Page(Page::Kind::Home),
                            [&](App&) { t.themes[0].description = long_text(bytes, shape, variant++); });
}
BENCHMARK(BM_ThemeDescriptionFrame)
    ->ArgsProduct({{256 << 10, 1 << 20}, {0, 1}, {1, 0}})
    ->ArgNames({"bytes", "shape", "first"})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
