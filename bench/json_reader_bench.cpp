// The strict record reader and the library backup against nlohmann/json's tree parse and dump of
// the same texts, 50,000 songs each.
#include "base/json_reader.h"
#include "library/backup_json.h"
#include "support/big_library.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace {
using namespace vorna::json;

// The records that the strict reader fills directly from the text, with no tree in between. An
// empty picture stands for a null in the JSON.
struct Artist {
    std::string id, name;
    std::optional<std::string> picture;
};
// The trailing underscore in explicit_ is there because explicit is a C++ keyword; the JSON key
// has none.
struct Song {
    std::string id, title;
    uint32_t duration = 0;
    Artist artist;
    std::optional<std::string> cover;
    bool explicit_ = false;
    std::vector<Artist> featured;
    uint64_t rank = 0;
    float gain = 0;
};

bool read_text_opt(Reader& r, std::optional<std::string>& v) {
    return read_optional(r, v, [](Reader& rr, std::string& s) { return rr.read(s); });
}

// Pairs each JSON key with a lambda that reads its value into the member. The keys have to match
// the ones songs_text writes, so a change to one side needs the same change on the other.
constexpr Field<Artist> artist_fields[] = {
    {"id", [](Reader& r, Artist& a) { return r.read(a.id); }},
    {"name", [](Reader& r, Artist& a) { return r.read(a.name); }},
    {"picture", [](Reader& r, Artist& a) { return read_text_opt(r, a.picture); }},
};
constexpr Record<Artist> artist_record{"struct Artist", artist_fields};

// Comes after artist_record because the artist and featured entries read nested objects through
// it. The order here follows the order of the keys in the generated text.
constexpr Field<Song> song_fields[] = {
    {"id", [](Reader& r, Song& s) { return r.read(s.id); }},
    {"title", [](Reader& r, Song& s) { return r.read(s.title); }},
    {"duration", [](Reader& r, Song& s) { return r.read(s.duration); }},
    {"artist", [](Reader& r, Song& s) { return read_record(r, artist_record, s.artist); }},
    {"cover", [](Reader& r, Song& s) { return read_text_opt(r, s.cover); }},
    {"explicit", [](Reader& r, Song& s) { return r.read(s.explicit_); }},
    {"featured",
     [](Reader& r, Song& s) {
         // Every generated song carries one featured artist with a null picture, so each song runs
         // both the list path and the null path.
         return read_list(r, s.featured,
                          [](Reader& rr, Artist& a) { return read_record(rr, artist_record, a); });
     }},
    {"rank", [](Reader& r, Song& s) { return r.read(s.rank); }},
    {"gain", [](Reader& r, Song& s) { return r.read(s.gain); }},
};
constexpr Record<Song> song_record{"struct Song", song_fields};

// Builds the text on the first call and keeps it for the rest of the run. The benchmarks fetch it
// before their loops, so building it is never timed.
const std::string& songs_text() {
    static const std::string text = [] {
        std::string t = "{\"liked\":[";
        for (int i = 0; i < 50'000; ++i) {
            // The comma goes before each song but the first, which leaves no trailing comma to
            // make the array invalid.
            if (i)
                t += ',';
            // Doubled braces are fmt's escape for literal ones. For i = 25 the song has id
            // dz:1000025, duration 145, artist 25, explicit false, rank 100325 and gain 1 * 0.5 -
            // 6 = -5.5. The ULL factors keep the products in 64 bits: 49,999 * 104,729 is about
            // 5.2 billion, too much for a 32-bit int. The dash and curly quotes in the title put
            // multi-byte UTF-8 in every song.
            t += fmt::format(
                R"({{"id":"dz:{}","title":"Song number {} — “live”","duration":{},"artist":{{"id":"{}","name":"Artist {}","picture":"https://e-cdns-images.dzcdn.net/images/artist/{:x}/250x250.jpg"}},"cover":"https://e-cdns-images.dzcdn.net/images/cover/{:x}/56x56.jpg","explicit":{},"featured":[{{"id":"{}","name":"Guest","picture":null}}],"rank":{},"gain":{}}})",
                1000000 + i, i, 120 + i % 300, i % 977, i % 977, i * 7919ULL, i * 104729ULL,
                i % 3 == 0 ? "true" : "false", i % 501, 100000 + i * 13, (i % 24) * 0.5 - 6);
        }
        t += "]}";
        return t;
    }();
    return text;
}

void BM_StrictReaderToRecords(benchmark::State& state) {
    const std::string& text = songs_text();
    for (auto _ : state) {
        // Made anew in each iteration, so growing the vector and freeing the songs are part of the
        // measured time.
        std::vector<Song> songs;
        auto done = read_text(text, [&](Reader& r) {
            return r.read_object([&](Reader& rr, std::string_view key) {
                if (key != "liked")
                    return rr.skip();
                return read_list(rr, songs,
                                 [](Reader& e, Song& s) { return read_record(e, song_record, s); });
            });
        });
        if (!done)
            state.SkipWithError(done.error().c_str());
        benchmark::DoNotOptimize(songs.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_StrictReaderToRecords)->Unit(benchmark::kMillisecond);

// Goes over the same text without filling any records, so the gap to BM_StrictReaderToRecords
// shows what building the songs costs.
void BM_StrictReaderCheckOnly(benchmark::State& state) {
    const std::string& text = songs_text();
    for (auto _ : state)
        benchmark::DoNotOptimize(check_text(text).has_value());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_StrictReaderCheckOnly)->Unit(benchmark::kMillisecond);

// The tree is freed at the end of each iteration, inside the timing, just as the songs are in
// BM_StrictReaderToRecords.
void BM_NlohmannParse(benchmark::State& state) {
    const std::string& text = songs_text();
    for (auto _ : state) {
        auto tree = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(tree.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

using vorna::bench::make_library;

const vorna::Saved& big_library() {
    static const vorna::Saved saved = make_library();
    return saved;
}

// Both backup reading benchmarks take this one text, so their times and byte rates compare
// directly.
const std::string& big_library_text() {
    static const std::string text = *vorna::library_json(big_library());
    return text;
}

void BM_BackupWrite(benchmark::State& state) {
    const vorna::Saved& saved = big_library();
    size_t bytes = 0;
    for (auto _ : state) {
        auto doc = vorna::library_json(saved);
        bytes = doc->size();
        benchmark::DoNotOptimize(doc->data());
    }
    // The size of the last document stands for all of them, since the library does not change
    // between iterations.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_BackupWrite)->Unit(benchmark::kMillisecond);

void BM_BackupRead(benchmark::State& state) {
    const std::string& text = big_library_text();
    for (auto _ : state) {
        auto saved = vorna::read_backup_text(text);
        if (!saved)
            state.SkipWithError(saved.error().c_str());
        benchmark::DoNotOptimize(saved->liked.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_BackupRead)->Unit(benchmark::kMillisecond);

void BM_BackupNlohmannParse(benchmark::State& state) {
    const std::string& text = big_library_text();
    for (auto _ : state) {
        auto tree = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(tree.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_BackupNlohmannParse)->Unit(benchmark::kMillisecond);

void BM_BackupNlohmannDump(benchmark::State& state) {
    // Parsed once before the loop, so only the dump is timed. The bytes are counted from the
    // dump's own output, whose length need not equal that of the text parsed here.
    const auto tree = nlohmann::json::parse(big_library_text());
    size_t bytes = 0;
    for (auto _ : state) {
        std::string out = tree.dump();
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_BackupNlohmannDump)->Unit(benchmark::kMillisecond);

} // namespace
