// The strict record reader and the library backup against nlohmann/json's tree parse and dump of
// the same texts, 50,000 songs each.
#include "base/json_reader.h"
#include "library/backup_json.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace {
using namespace vorna::json;

struct Artist {
    std::string id, name;
    std::optional<std::string> picture;
};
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

constexpr Field<Artist> artist_fields[] = {
    {"id", [](Reader& r, Artist& a) { return r.read(a.id); }},
    {"name", [](Reader& r, Artist& a) { return r.read(a.name); }},
    {"picture", [](Reader& r, Artist& a) { return read_text_opt(r, a.picture); }},
};
constexpr Record<Artist> artist_record{"struct Artist", artist_fields};

constexpr Field<Song> song_fields[] = {
    {"id", [](Reader& r, Song& s) { return r.read(s.id); }},
    {"title", [](Reader& r, Song& s) { return r.read(s.title); }},
    {"duration", [](Reader& r, Song& s) { return r.read(s.duration); }},
    {"artist", [](Reader& r, Song& s) { return read_record(r, artist_record, s.artist); }},
    {"cover", [](Reader& r, Song& s) { return read_text_opt(r, s.cover); }},
    {"explicit", [](Reader& r, Song& s) { return r.read(s.explicit_); }},
    {"featured",
     [](Reader& r, Song& s) {
         return read_list(r, s.featured,
                          [](Reader& rr, Artist& a) { return read_record(rr, artist_record, a); });
     }},
    {"rank", [](Reader& r, Song& s) { return r.read(s.rank); }},
    {"gain", [](Reader& r, Song& s) { return r.read(s.gain); }},
};
constexpr Record<Song> song_record{"struct Song", song_fields};

const std::string& songs_text() {
    static const std::string text = [] {
        std::string t = "{\"liked\":[";
        for (int i = 0; i < 50'000; ++i) {
            if (i)
                t += ',';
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

void BM_StrictReaderCheckOnly(benchmark::State& state) {
    const std::string& text = songs_text();
    for (auto _ : state)
        benchmark::DoNotOptimize(check_text(text).has_value());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_StrictReaderCheckOnly)->Unit(benchmark::kMillisecond);

void BM_NlohmannParse(benchmark::State& state) {
    const std::string& text = songs_text();
    for (auto _ : state) {
        auto tree = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(tree.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

// The library store benchmark's library (50,000 songs, 200 playlists, 10,000 history entries, maps),
// made the same way here.
vorna::Track make_track(int i) {
    vorna::Track t;
    t.id = "dz:" + std::to_string(100000000 + i);
    t.title = "Song title number " + std::to_string(i) + (i % 7 == 0 ? " (feat. Someone \"Quoted\")" : "");
    t.duration = 120 + static_cast<uint32_t>(i % 300);
    t.artist = {std::to_string(1000 + i % 3000), "Artist name " + std::to_string(i % 3000),
                "https://cdn-images.dzcdn.net/images/artist/" + std::to_string(i % 3000) + "/250x250.jpg"};
    if (i % 3 != 0)
        t.album =
            vorna::AlbumRef{std::to_string(50000 + i % 8000), "Album title " + std::to_string(i % 8000)};
    t.cover_small = "https://cdn-images.dzcdn.net/images/cover/" + std::to_string(i % 8000) + "/56x56.jpg";
    t.cover_big = "https://cdn-images.dzcdn.net/images/cover/" + std::to_string(i % 8000) + "/500x500.jpg";
    t.explicit_ = i % 5 == 0;
    if (i % 2 == 0)
        t.preview = "https://cdnt-preview.dzcdn.net/api/1/1/" + std::to_string(i) + ".mp3";
    if (i % 4 == 0)
        t.featured.push_back(
            {std::to_string(9000 + i % 100), "Guest " + std::to_string(i % 100), std::nullopt});
    t.rank = static_cast<uint64_t>(i) * 37 % 1000000;
    return t;
}

vorna::Saved make_library() {
    vorna::Saved s;
    int n = 0;
    for (int i = 0; i < 20000; ++i)
        s.liked.push_back(make_track(n++));
    for (int p = 0; p < 200; ++p) {
        vorna::LocalPlaylist pl;
        pl.name = "Playlist " + std::to_string(p);
        for (int i = 0; i < 150; ++i) {
            pl.tracks.push_back(make_track(n++));
            pl.added[pl.tracks.back().id] = 1700000000 + static_cast<uint64_t>(i);
        }
        if (p % 10 == 0) {
            pl.public_id = "pub" + std::to_string(p);
            pl.published = pl.fingerprint();
        }
        s.playlists.push_back(std::move(pl));
    }
    for (int i = 0; i < 10000; ++i)
        s.visits.push_back(
            {i % 2 ? vorna::Place::album(std::to_string(i)) : vorna::Place::artist(std::to_string(i)),
             "Visited place " + std::to_string(i), i % 2 ? "Album" : "Artist",
             "https://cdn-images.dzcdn.net/images/cover/" + std::to_string(i) + "/250x250.jpg", i % 2 == 0,
             static_cast<uint32_t>(i % 9 + 1), 1700000000 + static_cast<uint64_t>(i)});
    for (int i = 0; i < 20000; ++i) {
        s.liked_added[s.liked[static_cast<size_t>(i)].id] = 1700000000 + static_cast<uint64_t>(i);
        s.featured_checked.insert(s.liked[static_cast<size_t>(i)].id);
    }
    for (int i = 0; i < 5000; ++i) {
        s.youtube_ids["dz:" + std::to_string(100000000 + i)] = "abcdefghij" + std::to_string(i % 10);
        s.album_genres[std::to_string(50000 + i)] = {"Pop", "Dance"};
        s.views["dz:" + std::to_string(100000000 + i)] = {123456 + static_cast<uint64_t>(i), 1700000000};
    }
    for (int i = 0; i < 1000; ++i)
        s.downloads["dz:" + std::to_string(100000000 + i)] =
            "/home/user/.local/share/vorna-player/offline/Artist - Song [dz" + std::to_string(i) + "].m4a";
    for (int i = 0; i < 2000; ++i)
        s.artist_ids["Artist name " + std::to_string(i)] = std::to_string(1000 + i);
    for (int i = 0; i < 120; ++i)
        s.taste_related.emplace_back(std::to_string(i), 1.0 - i / 240.0);
    for (int i = 0; i < 3000; ++i)
        s.last_queue.push_back(s.liked[static_cast<size_t>(i)]);
    return s;
}

const vorna::Saved& big_library() {
    static const vorna::Saved saved = make_library();
    return saved;
}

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
