/*
 * Measures how many bytes per second siphash13 hashes, running it over and over on one 64 KiB
 * string.
 */
#include "base/hash.h"

#include <benchmark/benchmark.h>

#include <string>

static void BM_SipHash13_64KiB(benchmark::State& state) {
    std::string text(64 * 1024, 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(vorna::siphash13(text));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SipHash13_64KiB);
