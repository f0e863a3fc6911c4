// The real program's cost while it is left alone, under the display on the CPU Vulkan device, with
// every online service pointed at a closed port on 127.0.0.1:
//   BM_PlayingWindowCpu/flac, /mp3: a local song (made here) played in the untouched window against
//     the same seconds of that song decoded, resampled and run through the player's dsp alone in
//     this thread (chain_cpu_s), and through the same chain into a real output on SDL's dummy
//     driver, at the speed of sound (player_alone_cpu_s). Goal: window_to_chain <= 3.
//   BM_OfflineRepaintRate: frames run and CPU seconds per minute, idle and playing, on the liked
//     songs page of the 50,000-song library whose covers all fail against the empty library, all in
//     one run, over 30 s (past the 15 s in which a failed cover is not asked for again).
// Every case starts the program afresh and is measured once the start's frames are over (the
// frames are counted from the repaint trace on its stderr). Each case is taken VORNA_BENCH_ROUNDS
// times (default 2) in turns; the counters are medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>

#include "audio/dsp.h"
#include "audio/loader.h"
#include "audio/local_files.h"
#include "audio/source.h"
#include "library/saved.h"
#include "platform/audio_output.h"
#include "support/big_library.h"
#include "support/program.h"

using namespace vorna;

namespace {

namespace fs = std::filesystem;

constexpr double song_secs = 150;     // longer than any case plays it
constexpr double measured_secs = 20;  // of wall time per case
constexpr double chain_pull_secs = 5; // of sound the chain alone gives at a pull, a pull as often
// Offline: past the end of the 15 s in which a failed cover is not asked for again.
constexpr double offline_secs = 30;
constexpr double settle_secs = 3; // after the window shows, before anything is measured

struct SongKind {
    const char* extension;
    std::vector<std::string> codec;
};
const SongKind flac{"flac", {"-c:a", "flac"}};
const SongKind mp3{"mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}};

// Pink noise in 44.1 kHz stereo: it compresses about as badly as music does.
fs::path made_song(const fs::path& dir, const SongKind& kind) {
    return bench::make_song(dir / fmt::format("song.{}", kind.extension),
                            "anoisesrc=color=pink:sample_rate=44100:amplitude=0.3", song_secs, kind.codec);
}

Track local_song(const fs::path& file) {
    Track t;
    t.id = "local:" + file.string();
    t.title = "Pink noise";
    t.artist.name = "Bench";
    t.duration = static_cast<uint32_t>(song_secs);
    return t;
}

// One case: the program on `library` showing `page`, playing its song when `play`, left alone and
// measured; an error text when it could not be measured.
struct Case {
    bench::ProgramSpan span;
    std::map<std::string, uint64_t> causes;
    std::string error;
};
Case run_program(const fs::path& program, const fs::path& dir, const std::string& library, const char* page,
                 bool play, double secs, const std::function<void()>& meanwhile = {}, double period = 1.0) {
    Case out;
    std::error_code ec;
    fs::remove_all(dir / "data", ec);
    fs::remove_all(dir / "logs", ec);
    std::ofstream(dir / "library.ron") << library;
    std::vector<std::string> env = {
        fmt::format("VORNA_DEBUG_CONNECT_TO=::127.0.0.1:{}", bench::closed_port())};
    if (page)
        env.push_back(std::string("VORNA_DEBUG_OPEN=") + page);
    bench::RunningProgram p(program, dir, env);
    if (!p.started() || !p.wait_for_window(60)) {
        out.error = "the program's window did not show";
        return out;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(settle_secs));
    (void)bench::wait_until_quiet(p, 20);
    if (play) {
        out.error = bench::start_playing(p, dir);
        if (!out.error.empty())
            return out;
        (void)bench::wait_until_quiet(p, 10); // past the song's start and the intro the key skipped
    }
    const uint64_t first = p.frames_so_far();
    out.span = bench::measure_program(p, secs, meanwhile, period);
    out.causes = p.causes_after(first);
    if (!p.alive())
        out.error = "the program ended while it was measured";
    p.stop();
    return out;
}

std::unique_ptr<SongSource> open_song(const fs::path& file, std::string& error) {
    auto link = local_file_stream("local:" + file.string(), std::nullopt);
    if (!link || !*link) {
        error = link ? link->error() : "not a local song";
        return nullptr;
    }
    auto core = open_stream_link(
        **link, "bench", [] { return true; }, nullptr);
    if (!core) {
        error = core.error();
        return nullptr;
    }
    return Dsp::create(std::move(*core), std::make_shared<DspSettings>(), std::make_shared<GainRamp>(), 1.0f,
                       false);
}

// The player's chain alone, pulled in this thread a few seconds of sound at a time while the
// program plays, so that both are measured under the same load of the machine: a hot loop's cost
// here varies by half from one moment to the next, with the machine's other guests. Each pull is
// tens of milliseconds of work, long enough that waking for it costs next to nothing.
class ChainSlices {
public:
    explicit ChainSlices(std::unique_ptr<SongSource> song) : song_(std::move(song)) {}

    void pull(double secs) {
        const double start = bench::thread_cpu_secs();
        const size_t wanted = static_cast<size_t>(secs * resample_target_rate()) * 2;
        size_t total = 0, got = 0;
        while (total < wanted &&
               (got = song_->fill(chunk_.data(), std::min(chunk_.size(), wanted - total))) > 0) {
            benchmark::DoNotOptimize(chunk_.data());
            total += got;
        }
        cpu_secs_ += bench::thread_cpu_secs() - start;
        samples_ += total;
        ended_ = ended_ || total < wanted;
    }

    // CPU seconds for `secs` of sound.
    std::optional<double> cpu_secs_for(double secs, std::string& error) const {
        if (ended_ || samples_ == 0) {
            error = "the song ended early";
            return std::nullopt;
        }
        return cpu_secs_ * secs / (double(samples_) / 2 / resample_target_rate());
    }

private:
    std::unique_ptr<SongSource> song_;
    std::vector<float> chunk_ = std::vector<float>(960);
    double cpu_secs_ = 0;
    size_t samples_ = 0;
    bool ended_ = false;
};

// CPU seconds of this process while the chain plays `secs` into SDL's dummy output device.
std::optional<double> player_alone_cpu_secs(const fs::path& file, double secs, std::string& error) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const double start = bench::process_cpu_secs();
    auto out = OutputStream::open_default();
    if (!out) {
        error = out.error();
        return std::nullopt;
    }
    auto song = open_song(file, error);
    if (!song)
        return std::nullopt;
    auto sink = (*out)->new_sink();
    sink->append(std::move(song));
    sink->play();
    std::this_thread::sleep_for(std::chrono::duration<double>(secs));
    const double used = bench::process_cpu_secs() - start;
    if (sink->empty()) {
        error = "the song ended early";
        return std::nullopt;
    }
    return used;
}

void BM_PlayingWindowCpu(benchmark::State& state, const SongKind& kind) {
    const auto program = bench::program_beside_benchmarks();
    if (!std::getenv("DISPLAY") || !program) {
        state.SkipWithError("needs a display and the program built beside the benchmarks");
        return;
    }
    bench::BenchDir dir("playing-bench");
    const fs::path song = made_song(dir.path, kind);
    if (song.empty()) {
        state.SkipWithError("ffmpeg could not make the song");
        return;
    }
    const std::string library = bench::started_library_text(Saved{}, local_song(song));
    std::vector<double> window, chain, alone, ratio, frames;
    for (auto _ : state) {
        for (int round = 0; round < bench::env_count("VORNA_BENCH_ROUNDS", 2); ++round) {
            std::string error;
            auto chain_song = open_song(song, error);
            if (!chain_song) {
                state.SkipWithError(error.c_str());
                return;
            }
            ChainSlices slices(std::move(chain_song));
            Case c = run_program(
                *program, dir.path, library, nullptr, true, measured_secs,
                [&] { slices.pull(chain_pull_secs); }, chain_pull_secs);
            if (error.empty())
                error = c.error;
            const auto chain_secs = error.empty() ? slices.cpu_secs_for(c.span.secs, error) : std::nullopt;
            const auto alone_secs =
                error.empty() ? player_alone_cpu_secs(song, c.span.secs, error) : std::nullopt;
            if (!chain_secs || !alone_secs) {
                state.SkipWithError(error.c_str());
                return;
            }
            window.push_back(c.span.cpu_secs);
            chain.push_back(*chain_secs);
            alone.push_back(*alone_secs);
            ratio.push_back(*chain_secs > 0 ? c.span.cpu_secs / *chain_secs : 0.0);
            frames.push_back(double(c.span.frames));
            fmt::print(stderr,
                       "playing window, {} s of a {} song: program {:.2f} CPU-s ({} frames; {}), chain alone "
                       "{:.3f} CPU-s, into the dummy device {:.3f} CPU-s: window {:.2f}x the chain\n"
                       "  frames asked by: {}\n",
                       c.span.secs, kind.extension, c.span.cpu_secs, c.span.frames,
                       bench::busiest_threads(c.span, 5), *chain_secs, *alone_secs, ratio.back(),
                       bench::top_causes(c.causes, 4));
        }
    }
    state.counters["window_cpu_s"] = bench::median_of(window);
    state.counters["chain_cpu_s"] = bench::median_of(chain);
    state.counters["player_alone_cpu_s"] = bench::median_of(alone);
    state.counters["window_to_chain"] = bench::median_of(ratio);
    state.counters["frames"] = bench::median_of(frames);
}
BENCHMARK_CAPTURE(BM_PlayingWindowCpu, flac, flac)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PlayingWindowCpu, mp3, mp3)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_OfflineRepaintRate(benchmark::State& state) {
    const auto program = bench::program_beside_benchmarks();
    if (!std::getenv("DISPLAY") || !program) {
        state.SkipWithError("needs a display and the program built beside the benchmarks");
        return;
    }
    bench::BenchDir dir("repaint-bench");
    const fs::path song = made_song(dir.path, flac);
    if (song.empty()) {
        state.SkipWithError("ffmpeg could not make the song");
        return;
    }
    const Track track = local_song(song);
    const std::string libraries[2] = {bench::started_library_text(Saved{}, track),
                                      bench::started_library_text(bench::make_library(), track)};
    const char* library_names[2] = {"empty", "large"};
    // The page of liked songs: all 50,000 with a cover each in the large library.
    const char* page = "liked";
    std::vector<double> cpu_min[2][2], frames_min[2][2]; // [library][playing]
    for (auto _ : state) {
        for (int round = 0; round < bench::env_count("VORNA_BENCH_ROUNDS", 2); ++round)
            for (int playing = 0; playing < 2; ++playing)
                for (int lib = 0; lib < 2; ++lib) {
                    Case c =
                        run_program(*program, dir.path, libraries[lib], page, playing == 1, offline_secs);
                    if (!c.error.empty()) {
                        state.SkipWithError(c.error.c_str());
                        return;
                    }
                    cpu_min[lib][playing].push_back(c.span.cpu_per_minute());
                    frames_min[lib][playing].push_back(c.span.frames_per_minute());
                    fmt::print(
                        stderr,
                        "{} library, {}: {:.2f} CPU-s/min, {:.0f} frames/min ({:.2f}/s) over {:.1f} s; "
                        "{}\n  frames asked by: {}\n",
                        library_names[lib], playing ? "playing" : "idle", c.span.cpu_per_minute(),
                        c.span.frames_per_minute(), c.span.frames_per_minute() / 60.0, c.span.secs,
                        bench::busiest_threads(c.span, 4), bench::top_causes(c.causes, 4));
                }
    }
    for (int playing = 0; playing < 2; ++playing) {
        const std::string state_name = playing ? "playing" : "idle";
        for (int lib = 0; lib < 2; ++lib) {
            state.counters[fmt::format("{}_{}_cpu_s_per_min", library_names[lib], state_name)] =
                bench::median_of(cpu_min[lib][playing]);
            state.counters[fmt::format("{}_{}_frames_per_min", library_names[lib], state_name)] =
                bench::median_of(frames_min[lib][playing]);
        }
        const double empty = bench::median_of(cpu_min[0][playing]);
        state.counters[fmt::format("{}_cpu_ratio", state_name)] =
            empty > 0 ? bench::median_of(cpu_min[1][playing]) / empty : 0.0;
    }
}
BENCHMARK(BM_OfflineRepaintRate)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
