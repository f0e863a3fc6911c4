// The real program playing a local song offline, untouched, with the empty library and with the
// 50,000-song one: CPU seconds and bytes written to the disk (/proc's write_bytes) per minute, and
// how far behind the played position the stored one is when the program is killed (SIGKILL) at the
// end. While only the position changes the library is not written again for minutes, so the case
// runs VORNA_BENCH_SAVE_SECS of wall time (default 200, past one such spacing).
//   BM_PlayingSaveCost: goals large_to_empty_cpu <= 1.5, and the large library's bytes a quarter of
//     what every 15 s costs (4 x 58 MB a minute before).
// Each case is taken VORNA_BENCH_ROUNDS times (default 1) in turns; the counters are medians.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>

#include "gui/kvstore.h"
#include "library/saved.h"
#include "support/big_library.h"
#include "support/program.h"

using namespace vorna;

namespace {

namespace fs = std::filesystem;

constexpr double settle_secs = 3; // after the window shows, before anything is measured
constexpr std::string_view storage_key = "vorna_state_v1";

// Bytes the process had sent towards the disk: its threads' and its waited-for children's.
uint64_t write_bytes(pid_t pid) {
    std::ifstream in(fmt::format("/proc/{}/io", pid));
    std::string key;
    uint64_t value = 0;
    while (in >> key >> value)
        if (key == "write_bytes:")
            return value;
    return 0;
}

// The position a new run would resume at: the store's copy first, then library.ron.
std::optional<float> stored_position(const fs::path& dir) {
    gui::KvStore store(dir / "data" / "app.ron");
    if (store.load())
        if (auto text = store.get(storage_key))
            if (auto saved = Saved::parse(*text))
                return saved->last_position;
    std::ifstream in(dir / "library.ron");
    std::stringstream text;
    text << in.rdbuf();
    if (auto saved = Saved::parse(text.str()))
        return saved->last_position;
    return std::nullopt;
}

struct Case {
    double cpu_per_min = 0, mb_per_min = 0, position_age = 0;
    std::string threads, error;
};

Case run_case(const fs::path& program, const fs::path& dir, const std::string& library, double secs) {
    Case out;
    std::error_code ec;
    fs::remove_all(dir / "data", ec);
    fs::remove_all(dir / "logs", ec);
    std::ofstream(dir / "library.ron") << library;
    bench::RunningProgram p(program, dir,
                            {fmt::format("VORNA_DEBUG_CONNECT_TO=::127.0.0.1:{}", bench::closed_port())});
    if (!p.started() || !p.wait_for_window(60)) {
        out.error = "the program's window did not show";
        return out;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(settle_secs));
    (void)bench::wait_until_quiet(p, 20);
    out.error = bench::start_playing(p, dir);
    if (!out.error.empty())
        return out;
    const auto played_from = std::chrono::steady_clock::now();
    (void)bench::wait_until_quiet(p, 10);
    const uint64_t bytes_before = write_bytes(p.pid());
    const bench::ProgramSpan span = bench::measure_program(p, secs);
    const uint64_t bytes = write_bytes(p.pid()) - bytes_before;
    const double played =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - played_from).count();
    if (!p.alive()) {
        out.error = "the program ended while it was measured";
        return out;
    }
    ::kill(p.pid(), SIGKILL);
    p.stop(); // waits for it
    const auto position = stored_position(dir);
    if (!position) {
        out.error = "no stored position after the kill";
        return out;
    }
    out.cpu_per_min = span.cpu_per_minute();
    out.mb_per_min = double(bytes) / 1e6 * 60.0 / span.secs;
    out.position_age = played - *position;
    out.threads = bench::busiest_threads(span, 4);
    return out;
}

void BM_PlayingSaveCost(benchmark::State& state) {
    const auto program = bench::program_beside_benchmarks();
    if (!std::getenv("DISPLAY") || !program) {
        state.SkipWithError("needs a display and the program built beside the benchmarks");
        return;
    }
    const double secs = bench::env_count("VORNA_BENCH_SAVE_SECS", 200);
    bench::BenchDir dir("playing-save-bench");
    const fs::path song =
        bench::make_song(dir.path / "song.flac", "anoisesrc=color=pink:sample_rate=44100:amplitude=0.3",
                         secs + 120, {"-c:a", "flac"});
    if (song.empty()) {
        state.SkipWithError("ffmpeg could not make the song");
        return;
    }
    Track track;
    track.id = "local:" + song.string();
    track.title = "Pink noise";
    track.artist.name = "Bench";
    track.duration = static_cast<uint32_t>(secs + 120);
    const std::string libraries[2] = {bench::started_library_text(Saved{}, track),
                                      bench::started_library_text(bench::make_library(), track)};
    const char* names[2] = {"empty", "large"};
    std::vector<double> cpu[2], mb[2], age[2], ratio;
    for (auto _ : state) {
        for (int round = 0; round < bench::env_count("VORNA_BENCH_ROUNDS", 1); ++round) {
            double round_cpu[2] = {0, 0};
            for (int lib = 0; lib < 2; ++lib) {
                Case c = run_case(*program, dir.path, libraries[lib], secs);
                if (!c.error.empty()) {
                    state.SkipWithError(c.error.c_str());
                    return;
                }
                cpu[lib].push_back(c.cpu_per_min);
                mb[lib].push_back(c.mb_per_min);
                age[lib].push_back(c.position_age);
                round_cpu[lib] = c.cpu_per_min;
                fmt::print(stderr,
                           "{} library, playing {:.0f} s: {:.2f} CPU-s/min, {:.1f} MB written/min; stored "
                           "position {:.1f} s behind at the kill; {}\n",
                           names[lib], secs, c.cpu_per_min, c.mb_per_min, c.position_age, c.threads);
            }
            ratio.push_back(round_cpu[0] > 0 ? round_cpu[1] / round_cpu[0] : 0.0);
        }
    }
    for (int lib = 0; lib < 2; ++lib) {
        state.counters[fmt::format("{}_cpu_s_per_min", names[lib])] = bench::median_of(cpu[lib]);
        state.counters[fmt::format("{}_written_mb_per_min", names[lib])] = bench::median_of(mb[lib]);
        state.counters[fmt::format("{}_position_age_s", names[lib])] = bench::median_of(age[lib]);
    }
    state.counters["large_to_empty_cpu"] = bench::median_of(ratio);
}
BENCHMARK(BM_PlayingSaveCost)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
