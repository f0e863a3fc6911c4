// The real program left alone on Liked Songs offline, under the display on the CPU Vulkan device,
// with every host pointed at a closed port on 127.0.0.1 (so every cover, song look-up and album
// look-up fails at once):
//   BM_OfflineWalkFrames/300, /50000: frames drawn from 20 s to 80 s after the window showed, with
//     that many liked catalogue songs none of whose details are known yet. Goal: at most 20.
// The frames are counted from the repaint trace on the program's stderr. VORNA_BENCH_PROGRAM names
// another build of the program to measure (the one beside the benchmarks when unset); each case is
// taken VORNA_BENCH_ROUNDS times (default 1) and the counters are medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>

#include "library/saved.h"
#include "support/big_library.h"
#include "support/program.h"

using namespace vorna;

namespace {

namespace fs = std::filesystem;

constexpr double untouched_secs = 20; // after the window showed, before the minute measured
constexpr double measured_secs = 60;

std::optional<fs::path> program_to_measure() {
    if (const char* named = std::getenv("VORNA_BENCH_PROGRAM"); named && *named)
        return fs::path(named);
    return bench::program_beside_benchmarks();
}

// Liked catalogue songs with covers and albums, none of them looked up yet, past the first-run
// setup and the intro.
std::string liked_library(int count) {
    Saved s;
    for (int i = 0; i < count; ++i) {
        Track t = bench::make_track(i);
        t.featured.clear();
        s.liked_added[t.id] = 1700000000 + static_cast<uint64_t>(i);
        s.liked.push_back(std::move(t));
    }
    s.setup_done = true;
    s.account_asked = true;
    s.intro_seen = true;
    return *Saved::write_text(s);
}

void BM_OfflineWalkFrames(benchmark::State& state) {
    const auto program = program_to_measure();
    if (!std::getenv("DISPLAY") || !program) {
        state.SkipWithError("needs a display and the program built beside the benchmarks");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const fs::path dir = fs::temp_directory_path() / fmt::format("vorna-walk-bench-{}", ::getpid());
    const std::string library = liked_library(count);
    std::vector<double> frames;
    for (auto _ : state) {
        for (int round = 0; round < bench::env_count("VORNA_BENCH_ROUNDS", 1); ++round) {
            std::error_code ec;
            fs::remove_all(dir, ec);
            fs::create_directories(dir, ec);
            std::ofstream(dir / "library.ron") << library;
            bench::RunningProgram p(
                *program, dir,
                {fmt::format("VORNA_DEBUG_CONNECT_TO=::127.0.0.1:{}", bench::closed_port()),
                 "VORNA_DEBUG_OPEN=liked"});
            if (!p.started() || !p.wait_for_window(60)) {
                state.SkipWithError("the program's window did not show");
                return;
            }
            std::this_thread::sleep_for(std::chrono::duration<double>(untouched_secs));
            const uint64_t first = p.frames_so_far();
            const bench::ProgramSpan span = bench::measure_program(p, measured_secs);
            const auto causes = p.causes_after(first);
            if (!p.alive()) {
                state.SkipWithError("the program ended while it was measured");
                return;
            }
            p.stop();
            frames.push_back(span.frames_per_minute());
            fmt::print(
                stderr,
                "{} liked songs offline, untouched: {} frames in {:.1f} s ({:.0f} a minute), {:.2f} CPU-s\n"
                "  frames asked by: {}\n",
                count, span.frames, span.secs, span.frames_per_minute(), span.cpu_secs,
                bench::top_causes(causes, 4));
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    state.counters["frames_per_idle_minute"] = bench::median_of(frames);
}
BENCHMARK(BM_OfflineWalkFrames)->Arg(300)->Arg(50000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
