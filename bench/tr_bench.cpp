#include "base/tr.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#if defined(__GNUC__) && !defined(__clang__)
// The replaced operators below pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Every allocation of this program is counted, so a benchmark can show that its loop allocates nothing.
namespace {
std::atomic<size_t> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using vorna::text_table;

// The keys as the callers hold them: separate copies, not the table's own bytes.
std::vector<std::string> table_keys() {
    std::vector<std::string> keys;
    for (const auto& row : text_table)
        keys.emplace_back(row[0]);
    return keys;
}

std::vector<std::string> missing_texts() {
    std::vector<std::string> texts;
    for (const auto& row : text_table)
        texts.push_back(std::string(row[0]) + " "); // a trailing blank is never a key
    return texts;
}

void report(benchmark::State& state, size_t lookups, size_t allocs) {
    const double total = static_cast<double>(state.iterations()) * static_cast<double>(lookups);
    state.SetItemsProcessed(static_cast<int64_t>(total));
    state.counters["allocs_per_lookup"] = static_cast<double>(allocs) / total;
}

// tr of every row in one language (0 English, 1 Spanish, 2 Portuguese, 3 French, 4 German).
void BM_TrEveryRow(benchmark::State& state) {
    const auto keys = table_keys();
    vorna::ui_language.store(static_cast<uint8_t>(state.range(0)));
    benchmark::DoNotOptimize(vorna::tr(keys[0])); // the map is built once per run, outside the loop
    const size_t before = allocations.load();
    for (auto _ : state)
        for (const auto& key : keys)
            benchmark::DoNotOptimize(vorna::tr(key));
    report(state, keys.size(), allocations.load() - before);
    vorna::ui_language.store(0);
}
BENCHMARK(BM_TrEveryRow)->DenseRange(0, 4)->ArgName("language");

// Texts that are not in the table, such as error texts from a server.
void BM_TrMiss(benchmark::State& state) {
    const auto texts = missing_texts();
    vorna::ui_language.store(static_cast<uint8_t>(state.range(0)));
    benchmark::DoNotOptimize(vorna::tr(texts[0]));
    const size_t before = allocations.load();
    for (auto _ : state)
        for (const auto& text : texts)
            benchmark::DoNotOptimize(vorna::tr(text));
    report(state, texts.size(), allocations.load() - before);
    vorna::ui_language.store(0);
}
BENCHMARK(BM_TrMiss)->Arg(1)->Arg(4)->ArgName("language");

// The one-time cost of the first non-English lookup: building the map.
void BM_TextMapBuild(benchmark::State& state) {
    size_t allocs = 0;
    for (auto _ : state) {
        vorna::TextMap map;
        const size_t before = allocations.load();
        benchmark::DoNotOptimize(map.lookup(1, "Liked Songs"));
        allocs += allocations.load() - before;
    }
    state.counters["allocs_per_build"] =
        static_cast<double>(allocs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TextMapBuild);

} // namespace
