// Reading a 10,000-line LRC (about 570 KB, CRLF, some lines with two tags) into timed lines, beside
// the floor of splitting the same text into trimmed lines copied into a vector of strings.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.h"
#include "online/lyrics.h"

using namespace vorna;

namespace {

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
    const std::string_view t = text();
    for (auto _ : state) {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < t.size()) {
            size_t nl = t.find('\n', start);
            size_t end = nl == std::string_view::npos ? t.size() : nl;
            lines.emplace_back(trim_white_space(t.substr(start, end - start)));
            start = end + 1;
        }
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}

} // namespace

BENCHMARK(BM_ParseSyncedLyrics)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplitTrimmedLines)->Unit(benchmark::kMicrosecond);
