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

int rounds() {
    const char* v = std::getenv("VORNA_BENCH_ROUNDS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 2;
}

// A folder for one benchmark, removed with everything in it at the end.
struct BenchDir {
    fs::path path;
    explicit BenchDir(const std::string& name)
        : path(fs::temp_directory_path() / fmt::format("vorna-{}-{}", name, ::getpid())) {
        std::error_code ec;
        fs::remove_all(path, ec);
        fs::create_directories(path, ec);
    }
    ~BenchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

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

// A library past the first-run setup and the intro, the song loaded but not playing.
std::string library_text(Saved s, const std::optional<Track>& song) {
    s.setup_done = true;
    s.account_asked = true;
    s.intro_seen = true;
    if (song) {
        s.last_track = *song;
        s.last_queue = {*song};
        s.last_queue_pos = 0;
        s.last_position = 0;
    }
    return *Saved::write_text(s);
}

// Waits (at most `limit_secs`) until a second passes with at most two frames: the start's frames,
// the intro among them, are over. False when it stayed busy.
bool wait_until_quiet(bench::RunningProgram& p, double limit_secs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit_secs);
    while (std::chrono::steady_clock::now() < end && p.alive()) {
        const uint64_t before = p.frames_so_far();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (p.frames_so_far() - before <= 2)
            return true;
    }
    return false;
}

bool playback_started(const fs::path& dir) {
    std::ifstream in(dir / "logs" / "playback-debug.log");
    std::string line;
    while (std::getline(in, line))
        if (line.find("song handed to the player") != std::string::npos)
            return true;
    return false;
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
    (void)wait_until_quiet(p, 20);
    if (play) {
        if (!p.press_key("space")) {
            out.error = "could not press a key in the window (X test extension)";
            return out;
        }
        for (int i = 0; i < 100 && !playback_started(dir); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!playback_started(dir)) {
            out.error = "the song did not start";
            return out;
        }
        (void)wait_until_quiet(p, 10); // past the song's start and the intro the key skipped
    }
    const uint64_t first = p.frames_so_far();
    out.span = bench::measure_program(p, secs, meanwhile, period);
    out.causes = p.causes_after(first);
    if (!p.alive())
        out.error = "the program ended while it was measured";
    p.stop();
    return out;
}

std::string top_causes(const std::map<std::string, uint64_t>& causes, size_t count) {
    std::vector<std::pair<std::string, uint64_t>> v(causes.begin(), causes.end());
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string out;
    for (size_t i = 0; i < v.size() && i < count; ++i)
        out += fmt::format("{}{} x{}", i ? " | " : "", v[i].first, v[i].second);
    return out.empty() ? "none" : out;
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
    BenchDir dir("playing-bench");
    const fs::path song = made_song(dir.path, kind);
    if (song.empty()) {
        state.SkipWithError("ffmpeg could not make the song");
        return;
    }
    const std::string library = library_text(Saved{}, local_song(song));
    std::vector<double> window, chain, alone, ratio, frames;
    for (auto _ : state) {
        for (int round = 0; round < rounds(); ++round) {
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
                       top_causes(c.causes, 4));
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
    BenchDir dir("repaint-bench");
    const fs::path song = made_song(dir.path, flac);
    if (song.empty()) {
        state.SkipWithError("ffmpeg could not make the song");
        return;
    }
    const Track track = local_song(song);
    const std::string libraries[2] = {library_text(Saved{}, track),
                                      library_text(bench::make_library(), track)};
    const char* library_names[2] = {"empty", "large"};
    // The page of liked songs: all 50,000 with a cover each in the large library.
    const char* page = "liked";
    std::vector<double> cpu_min[2][2], frames_min[2][2]; // [library][playing]
    for (auto _ : state) {
        for (int round = 0; round < rounds(); ++round)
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
                        bench::busiest_threads(c.span, 4), top_causes(c.causes, 4));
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
