// Lyrics: reading a 10,000-line LRC (about 570 KB, CRLF, some lines with two tags) into timed lines,
// beside the floor of splitting the same text into trimmed lines copied into a vector of strings;
// the frames the timed view asks for while a song plays and while it is paused; a Lyrics page frame
// with 200 timed lines against one with 20; and a look-up answered from a trusted cache entry.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <imgui/imgui.h>

#include "app/app.h"
#include "audio/player.h"
#include "base/fileops.h"
#include "base/unicode.h"
#include "fakes/fake_server.h"
#include "gui/headless.h"
#include "gui/kvstore.h"
#include "online/lyrics/lyrics.h"
#include "online/lyrics/lyrics_state.h"
#include "support/page_bench.h"
#include "ui/pages/lyrics_page.h"

using namespace vorna;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// This thread's processor time: the ratios below are of work alone, which a loaded machine's
// waits for a core leave out.
double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::string big_lrc() {
    std::string out;
    char tag[32];
    for (int i = 0; i < 10000; ++i) {
        const int cs = i * 37;
        std::snprintf(tag, sizeof tag, "[%02d:%02d.%02d]", cs / 6000 % 100, cs / 100 % 60, cs % 100);
        out += tag;
        if (i % 5 == 0) {
            std::snprintf(tag, sizeof tag, "[%02d:%02d.%02d]", (cs + 3000) / 6000 % 100, (cs + 3000) / 100 % 60,
                          cs % 100);
            out += tag;
        }
        out += " A line of lyrics that runs on for a while, number ";
        out += std::to_string(i);
        out += "\r\n";
    }
    return out;
}

const std::string& text() {
    static const std::string t = big_lrc();
    return t;
}

std::vector<std::string> split_trimmed(std::string_view t) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < t.size()) {
        size_t nl = t.find('\n', start);
        size_t end = nl == std::string_view::npos ? t.size() : nl;
        lines.emplace_back(trim_white_space(t.substr(start, end - start)));
        start = end + 1;
    }
    return lines;
}

void BM_ParseSyncedLyrics(benchmark::State& state) {
    lyrics::Record r;
    r.synced_lyrics = text();
    for (auto _ : state) {
        Lyrics l = parse_synced_lyrics(r);
        benchmark::DoNotOptimize(l.synced.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}

void BM_SplitTrimmedLines(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> lines = split_trimmed(text());
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}

// Both side by side in each iteration (each freeing what it made), so that a loaded machine slows
// both alike.
void BM_ParseSyncedLyricsRatio(benchmark::State& state) {
    lyrics::Record r;
    r.synced_lyrics = text();
    double ours = 0, reference = 0;
    size_t lines = 0;
    for (auto _ : state) {
        double start = cpu_seconds();
        {
            Lyrics l = parse_synced_lyrics(r);
            benchmark::DoNotOptimize(l.synced.data());
            lines = l.synced.size();
        }
        ours += cpu_seconds() - start;
        start = cpu_seconds();
        {
            std::vector<std::string> split = split_trimmed(text());
            benchmark::DoNotOptimize(split.data());
        }
        reference += cpu_seconds() - start;
    }
    state.counters["ratio"] = ours / reference;
    state.counters["lines"] = static_cast<double>(lines);
}

std::vector<LyricLine> lines_every(float step, size_t n) {
    std::vector<LyricLine> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back({step * static_cast<float>(i + 1), fmt::format("A timed line of the song, number {}", i)});
    return out;
}

// An App on the headless runner; the hooks draw the Lyrics page through the router, or the timed
// view alone.
class Hooks : public gui::AppHooks {
public:
    Hooks(std::unique_ptr<App> app, bool view_alone) : app_(std::move(app)), view_alone_(view_alone) {}
    void logic(gui::Ctx& ctx) override {
        if (!view_alone_)
            app_->logic(ctx);
    }
    void ui(gui::Ctx& ctx) override {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("##lyrics", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        gui::Ui area = gui::Ui::root(ctx, "page_area");
        if (view_alone_) {
            if (app_->now_playing)
                ui::lyrics_page_ui(*app_, area, *app_->now_playing, 17, "page", true);
        } else {
            app_->page_router(area);
        }
        ImGui::End();
    }

private:
    std::unique_ptr<App> app_;
    bool view_alone_;
};

struct LyricsApp {
    std::filesystem::path dir;
    std::unique_ptr<gui::KvStore> store;
    std::unique_ptr<gui::HeadlessRunner> runner;
    App* app = nullptr;

    LyricsApp(const char* name, bool view_alone) : dir(std::filesystem::temp_directory_path() / name) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ::setenv("VORNA_DATA_DIR", dir.c_str(), 1);
        ::setenv("VORNA_DEBUG_ACCOUNTS", "", 1);
        store = std::make_unique<gui::KvStore>(dir / "app.ron");
        AppOptions options = bench::bench_app_options();
        options.intro = false;
        options.first_run_setup = false;
        options.update_checks = false;
        runner = std::make_unique<gui::HeadlessRunner>(
            gui::HeadlessOptions{},
            [&](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
                auto made = std::make_unique<App>(ctx, kv, options);
                app = made.get();
                return std::make_unique<Hooks>(std::move(made), view_alone);
            },
            store.get());
        gui::ViewportInfo info = runner->ctx().info();
        info.width = 1280;
        info.height = 800;
        info.focused = true;
        runner->runtime().set_info(gui::main_viewport, info);
    }
    ~LyricsApp() {
        runner.reset();
        std::filesystem::remove_all(dir);
    }
    void file_lyrics(const Track& t, std::vector<LyricLine> lines) {
        Lyrics l;
        l.synced = std::move(lines);
        app->lyrics_cache[t.id].state = LyricsState::Ready{std::make_shared<const Lyrics>(std::move(l))};
    }
};

Track timed_song(std::string id, uint32_t duration) {
    Track t;
    t.id = std::move(id);
    t.title = "Timed song";
    t.artist.name = "Singer";
    t.duration = duration;
    return t;
}

// The Lyrics page's later frame (arg: timed lines), nothing playing on: no line is current.
void BM_LyricsPageFrame(benchmark::State& state) {
    LyricsApp bench("vorna-lyrics-page-bench", false);
    App& app = *bench.app;
    const Track song = timed_song("dz:1", 600);
    app.now_playing = song;
    app.playback_ended = true;
    bench.file_lyrics(song, lines_every(2.5f, static_cast<size_t>(state.range(0))));
    app.navigate(Page(Page::Kind::Lyrics), bench.runner->ctx());
    for (int i = 0; i < 30; ++i) // the font atlas and the remembered heights
        bench.runner->step(1e-4);
    for (auto _ : state) {
        const auto start = Clock::now();
        bench.runner->step(1e-4);
        state.SetIterationTime(seconds_since(start));
    }
}
BENCHMARK(BM_LyricsPageFrame)->Arg(20)->Arg(200)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// The same two pages frame by frame in turn: two songs, one with 20 timed lines and one with 200,
// each its own remembered heights; "ratio" is the 200-line frame's processor time over the
// 20-line one's.
void BM_LyricsPageFrameRatio(benchmark::State& state) {
    LyricsApp bench("vorna-lyrics-page-ratio-bench", false);
    App& app = *bench.app;
    const Track few = timed_song("dz:20", 600), many = timed_song("dz:200", 600);
    app.playback_ended = true;
    bench.file_lyrics(few, lines_every(2.5f, 20));
    bench.file_lyrics(many, lines_every(2.5f, 200));
    app.navigate(Page(Page::Kind::Lyrics), bench.runner->ctx());
    auto frame = [&](const Track& song) {
        app.now_playing = song;
        const double start = cpu_seconds();
        bench.runner->step(1e-4);
        return cpu_seconds() - start;
    };
    for (int i = 0; i < 30; ++i) { // the font atlas and the remembered heights of both
        frame(few);
        frame(many);
    }
    double t20 = 0, t200 = 0;
    for (auto _ : state) {
        t20 += frame(few);
        t200 += frame(many);
    }
    state.counters["ratio"] = t200 / t20;
    state.counters["us_20"] = t20 * 1e6 / static_cast<double>(state.iterations());
    state.counters["us_200"] = t200 * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LyricsPageFrameRatio)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The frames the timed view alone asks for over 60 s of a playing song with a line every 3 s
// (3, 6, ... 60 s), paused for a minute half-way. The song is a 70 s silent file heard on the
// capture output, which the loop moves on exactly as far as the runner's clock while it plays. The
// frame that pauses and the one that resumes stand for the clicks and are not counted; a frame
// asked for before the pause that falls due during it is counted apart.
void BM_LyricsRepaintsWhilePlaying(benchmark::State& state) {
    LyricsApp bench("vorna-lyrics-repaint-bench", true);
    App& app = *bench.app;
    const std::filesystem::path file = bench.dir / "silence.flac";
    const std::string command = fmt::format(
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i anullsrc=r=48000:cl=stereo -t 70 -c:a flac '{}'",
        file.string());
    if (std::system(command.c_str()) != 0) {
        state.SkipWithError("ffmpeg could not write the song");
        return;
    }
    const Track song = timed_song("local:" + file.string(), 70);
    bench.file_lyrics(song, lines_every(3, 20));
    gui::Ctx& ctx = bench.runner->ctx();
    for (int i = 0; i < 30; ++i) // the font atlas and the first layout settle
        bench.runner->step(0);
    app.play_list({song}, 0, ctx);
    for (int i = 0; i < 500 && app.player->load_status().kind != LoadStatus::Kind::Ready; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (app.player->load_status().kind != LoadStatus::Kind::Ready) {
        state.SkipWithError("the song did not open");
        return;
    }
    OutputStream& out = *app.player->output();
    const uint32_t rate = out.sample_rate();
    // The song's own time, in output frames, moved on in the player thread's 40 ms steps.
    uint64_t heard = 0;
    auto play_until = [&](double song_seconds) {
        const auto target = static_cast<uint64_t>(std::llround(song_seconds * rate));
        while (heard < target) {
            const uint64_t n = std::min<uint64_t>(target - heard, rate / 25);
            out.advance(n);
            heard += n;
            DspRecord settings = app.player->dsp->load();
            std::lock_guard lock(app.player->state->mutex);
            player_tick(*app.player->state, app.player->state, settings, app.player->dsp,
                        app.player->ahead_generation, app.player->next_opening_starter());
        }
    };
    auto song_time = [&] { return static_cast<double>(heard) / rate; };
    constexpr double slack = 1e-6;
    int playing = 0, off_line = 0, paused = 0, left_over = 0;
    // Frames while playing until the song's time reaches `until`.
    auto play_frames = [&](double until) {
        for (;;) {
            const std::optional<double> next = bench.runner->next_repaint();
            const double dt = next ? std::max(0.0, *next - bench.runner->now()) : 1e9;
            if (song_time() + dt > until + slack)
                break;
            play_until(song_time() + dt);
            bench.runner->step(dt);
            ++playing;
            const double at = song_time() / 3.0;
            if (std::fabs(at - std::round(at)) > 1e-3)
                ++off_line;
        }
        bench.runner->advance(until - song_time());
        play_until(until);
    };
    for (auto _ : state) {
        bench.runner->step(0); // the frame of the click that played it
        play_frames(30.0);
        app.player->pause();
        bench.runner->step(0);
        const std::optional<double> stale = bench.runner->next_repaint();
        const double end = bench.runner->now() + 60.0;
        for (;;) {
            const std::optional<double> next = bench.runner->next_repaint();
            if (!next || *next > end)
                break;
            const bool old = stale && *next == *stale && left_over == 0;
            bench.runner->step(std::max(0.0, *next - bench.runner->now()));
            ++(old ? left_over : paused);
        }
        bench.runner->advance(end - bench.runner->now());
        app.player->resume();
        bench.runner->step(0);
        play_frames(60.0);
    }
    state.counters["frames_playing_60s"] = playing;
    state.counters["frames_not_at_a_line"] = off_line;
    state.counters["frames_paused_60s"] = paused;
    state.counters["asked_before_pause"] = left_over;
    state.counters["position_s"] = std::chrono::duration<double>(app.player->position()).count();
}
BENCHMARK(BM_LyricsRepaintsWhilePlaying)->Iterations(1)->Unit(benchmark::kMillisecond);

// A fresh cache entry answers with no request to LRCLIB or AZLyrics.
void BM_LyricsTrustedCache(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vorna-lyrics-cache-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    fakes::FakeServer fake{{"lrclib.net", "www.azlyrics.com"}};
    fakes::ScopedNetEnv net{fake};
    fakes::ScopedEnv env{{{"VORNA_DATA_DIR", dir.string()}}};
    const Track song = timed_song("dz:7", 200);
    const uint64_t now = 1'800'000'000;
    lyrics::Saved saved;
    saved.at = now - 3600;
    saved.v = lyrics::saved_version;
    Lyrics l;
    l.synced = lines_every(3, 60);
    saved.lyrics = l;
    const std::filesystem::path file = lyrics_cache_path(song);
    std::filesystem::create_directories(file.parent_path());
    if (!write_file_atomic(file, lyrics::write_saved(saved))) {
        state.SkipWithError("could not write the cache entry");
        return;
    }
    bool answered = true;
    for (auto _ : state) {
        LyricsOutcome got = lookup_lyrics(file, now, song);
        answered = answered && std::holds_alternative<Lyrics>(got);
        benchmark::DoNotOptimize(got);
    }
    if (!answered)
        state.SkipWithError("the entry did not answer");
    state.counters["requests"] = static_cast<double>(fake.requests().size());
    std::error_code ignored; // the debug log may still be writing into the folder
    std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_LyricsTrustedCache)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK(BM_ParseSyncedLyrics)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplitTrimmedLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseSyncedLyricsRatio)->Unit(benchmark::kMicrosecond);
