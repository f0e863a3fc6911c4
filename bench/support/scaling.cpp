#include "support/scaling.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <utility>

#include "support/memory.h"

namespace vorna::bench {
namespace {

double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The best of several runs, so that one slow run on a busy machine does not make the ratio.
double best_seconds(const ScalingCase& c, const std::string& input) {
    double best = 1e300;
    double spent = 0;
    for (int run = 0; run < 20 && (run < 3 || spent < 0.3); ++run) {
        const double start = cpu_seconds();
        c.read(input);
        const double took = cpu_seconds() - start;
        best = std::min(best, took);
        spent += took;
    }
    return best;
}

// Peak resident memory above the start while the reader runs once, in bytes. The kernel's
// high-water mark is reset first, so the peak is this run's alone, and the pages the earlier runs
// freed are handed back, so that the reader's own allocations show.
uint64_t peak_bytes(const ScalingCase& c, const std::string& input) {
    ::malloc_trim(0);
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
    }
    const uint64_t before = status_kib("VmRSS");
    c.read(input);
    const uint64_t hwm = status_kib("VmHWM");
    return hwm > before ? (hwm - before) * 1024 : 0;
}

} // namespace

void register_scaling(ScalingCase c) {
    const std::string name = "Scaling/" + c.reader + "/" + c.shape;
    benchmark::RegisterBenchmark(name.c_str(), [c = std::move(c)](benchmark::State& state) {
        const std::string small = c.make(c.n);
        const std::string large = c.make(8 * c.n);
        double t_n = 0;
        double t_8n = 0;
        uint64_t peak = 0;
        for (auto _ : state) {
            t_n = best_seconds(c, small);
            t_8n = best_seconds(c, large);
            peak = peak_bytes(c, large);
        }
        state.counters["n_kib"] = static_cast<double>(small.size()) / 1024.0;
        state.counters["t_n_ms"] = t_n * 1e3;
        state.counters["t_8n_ms"] = t_8n * 1e3;
        state.counters["ratio"] = t_n > 0 ? t_8n / t_n : 0;
        state.counters["peak_mib"] = static_cast<double>(peak) / (1024.0 * 1024.0);
        state.counters["peak_x"] = large.empty() ? 0 : static_cast<double>(peak) / static_cast<double>(large.size());
    })->Iterations(1)->Unit(benchmark::kMillisecond);
}

bool add_scaling(std::initializer_list<ScalingCase> cases) {
    for (const ScalingCase& c : cases)
        register_scaling(c);
    return true;
}

std::string repeat_to(size_t bytes, std::string_view unit, std::string_view head, std::string_view tail) {
    std::string out(head);
    out.reserve(bytes + unit.size() + tail.size());
    while (out.size() + tail.size() < bytes && !unit.empty())
        out += unit;
    out += tail;
    return out;
}

} // namespace vorna::bench
