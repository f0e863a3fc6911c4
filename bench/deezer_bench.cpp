// The Deezer reply reader on a 1 MB "/search/track" page carrying every key real replies carry,
// into a List of DzTrack, against nlohmann/json's tree parse of the same bytes; and the peak memory
// a page of one empty record past the limit costs before it is refused.
#include "online/deezer/deezer_request.h"
#include "support/memory.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string search_track_page(size_t min_bytes) {
    std::string body = R"({"data":[)";
    for (size_t i = 0; body.size() < min_bytes; ++i) {
        if (i)
            body += ',';
        // Doubled braces come out as single ones, and {0} to {4} index the arguments so that one
        // value can fill several places. Record 0 has id 3135556, duration 120, artist 27 and
        // album 302127; record 250 has duration 170, artist 27 again and album 302137.
        body += fmt::format(
            R"({{"id":{0},"readable":true,"title":"Song number {0} feat. Someone","title_short":"Song number {0}",)"
            R"("title_version":"","link":"https:\/\/www.deezer.com\/track\/{0}","duration":{1},"rank":{2},)"
            R"("explicit_lyrics":false,"explicit_content_lyrics":0,"explicit_content_cover":0,)"
            R"("preview":"https:\/\/cdns-preview-d.dzcdn.net\/stream\/c-deda7fa9316d9e9e880d2c6207e92260-8.mp3",)"
            R"("md5_image":"2e018122cb56986277102d2041a592c8","artist":{{"id":{3},"name":"Beyonc\u00e9 {3}",)"
            R"("link":"https:\/\/www.deezer.com\/artist\/{3}","picture":"https:\/\/api.deezer.com\/artist\/{3}\/image",)"
            R"("picture_small":"https:\/\/e-cdns-images.dzcdn.net\/images\/artist\/x\/56x56-000000-80-0-0.jpg",)"
            R"("picture_medium":"https:\/\/e-cdns-images.dzcdn.net\/images\/artist\/x\/250x250-000000-80-0-0.jpg",)"
            R"("picture_big":"https:\/\/e-cdns-images.dzcdn.net\/images\/artist\/x\/500x500-000000-80-0-0.jpg",)"
            R"("picture_xl":"https:\/\/e-cdns-images.dzcdn.net\/images\/artist\/x\/1000x1000-000000-80-0-0.jpg",)"
            R"("tracklist":"https:\/\/api.deezer.com\/artist\/{3}\/top?limit=50","type":"artist"}},)"
            R"("album":{{"id":{4},"title":"Album {4}","cover":"https:\/\/api.deezer.com\/album\/{4}\/image",)"
            R"("cover_small":"https:\/\/e-cdns-images.dzcdn.net\/images\/cover\/y\/56x56-000000-80-0-0.jpg",)"
            R"("cover_medium":"https:\/\/e-cdns-images.dzcdn.net\/images\/cover\/y\/250x250-000000-80-0-0.jpg",)"
            R"("cover_big":"https:\/\/e-cdns-images.dzcdn.net\/images\/cover\/y\/500x500-000000-80-0-0.jpg",)"
            R"("cover_xl":"https:\/\/e-cdns-images.dzcdn.net\/images\/cover\/y\/1000x1000-000000-80-0-0.jpg",)"
            R"("md5_image":"y","tracklist":"https:\/\/api.deezer.com\/album\/{4}\/tracks","type":"album"}},"type":"track"}})",
            3135556 + i, 120 + i % 200, 900000 - i, 27 + i % 50, 302127 + i % 80);
    }
    // This piece doesn't pass through fmt, so its braces are single.
    body += R"(],"total":10000,"next":"https:\/\/api.deezer.com\/search\/track?q=x&index=25"})";
    return body;
}

const std::string& page() {
    // Built on the first call and kept, so both benchmarks read identical bytes; they call page()
    // ahead of their loops, which keeps the building out of the timing.
    static const std::string p = search_track_page(1 << 20);
    return p;
}

void BM_DeezerReplyTrackList(benchmark::State& state) {
    const auto& body = page();
    for (auto _ : state) {
        // The result dies at the end of each pass, so freeing the list is timed too, as it is for
        // the tree below.
        auto r = vorna::parse_deezer_reply<vorna::List<vorna::DzTrack>>(body);
        if (!r)
            state.SkipWithError(r.error().c_str());
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_DeezerReplyTrackList)->Unit(benchmark::kMillisecond);

void BM_DeezerReplyNlohmannTree(benchmark::State& state) {
    const auto& body = page();
    for (auto _ : state) {
        auto j = nlohmann::json::parse(body);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_DeezerReplyNlohmannTree)->Unit(benchmark::kMillisecond);

// {"data":[{},{},...]} with one empty record more than a reply may hold (600 KB): the growth of the
// peak resident size (its mark reset first) and of the largest heap in use a sampler saw.
void BM_DeezerTooManyRecordsPeakMemory(benchmark::State& state) {
    std::string body = "{\"data\":[";
    // The <= makes it one record too many: a limit of 2 would give {},{},{}.
    for (size_t i = 0; i <= vorna::dz_max_records; ++i)
        body += i ? ",{}" : "{}";
    body += "]}";
    double rss_growth = 0, heap_growth = 0;
    for (auto _ : state) {
        // Heap pages kept from an earlier pass would hide growth in this one, so free memory goes
        // back to the system first, untimed.
        state.PauseTiming();
        ::malloc_trim(0);
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        // The inner block above closes its stream, so the reset is written before the mark is read
        // here.
        const uint64_t rss_before = vorna::bench::status_kib("VmHWM") * 1024;
        const uint64_t heap_before = vorna::bench::heap_in_use();
        std::atomic<bool> done{false};
        // Starting from heap_before keeps the later subtraction from wrapping below zero when no
        // sample is higher.
        std::atomic<uint64_t> heap_peak{heap_before};
        std::thread sampler([&] {
            while (!done.load()) {
                const uint64_t now = vorna::bench::heap_in_use();
                // Only the sampler writes heap_peak, so a separate load and store lose no update.
                if (now > heap_peak.load())
                    heap_peak.store(now);
                // A spike shorter than the gap between samples can be missed, so the heap figure
                // is a lower bound.
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
        state.ResumeTiming();
        auto r = vorna::parse_deezer_reply<vorna::List<vorna::DzTrack>>(body);
        state.PauseTiming();
        // Must come before the join, which would otherwise wait forever on the sampler's loop.
        done.store(true);
        sampler.join();
        // Here a successful parse is the failure.
        if (r)
            state.SkipWithError("the reply was not refused");
        benchmark::DoNotOptimize(r);
        rss_growth =
            std::max(rss_growth, static_cast<double>(vorna::bench::status_kib("VmHWM") * 1024 - rss_before));
        heap_growth = std::max(heap_growth, static_cast<double>(heap_peak.load() - heap_before));
        // The next pass begins with PauseTiming, which expects a running timer.
        state.ResumeTiming();
    }
    state.counters["reply_kib"] = static_cast<double>(body.size()) / 1024;
    state.counters["rss_peak_growth_mib"] = rss_growth / (1 << 20);
    state.counters["heap_peak_growth_mib"] = heap_growth / (1 << 20);
    // For example, 6 MiB of growth on a 600 KiB reply gives about 10.
    state.counters["heap_growth_per_reply_byte"] = heap_growth / static_cast<double>(body.size());
}
// The count is fixed because the untimed setup in each pass wouldn't count towards an automatic
// one.
BENCHMARK(BM_DeezerTooManyRecordsPeakMemory)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
