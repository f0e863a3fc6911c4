/*
 * Builds the same synthetic library on every call, since each value is computed from a running
 * index with no clock or random source. make_library draws all its songs from make_track with one
 * counter, then fills the maps with keys computed by the same formulas. started_library_text turns
 * such a library into text for a start.
 */
#include "support/big_library.h"

#include <string>

namespace vorna::bench {

// Remainders set how values repeat: index 8001 reuses artist 2001 and album 1 of index 1 but keeps
// its own id.
Track make_track(int i) {
    Track t;
    t.id = "dz:" + std::to_string(100000000 + i);
    t.title = "Song title number " + std::to_string(i) + (i % 7 == 0 ? " (feat. Someone \"Quoted\")" : "");
    t.duration = 120 + static_cast<uint32_t>(i % 300);
    t.artist = {std::to_string(1000 + i % 3000), "Artist name " + std::to_string(i % 3000),
                "https://cdn-images.dzcdn.net/images/artist/" + std::to_string(i % 3000) + "/250x250.jpg"};
    if (i % 3 != 0)
        t.album = AlbumRef{std::to_string(50000 + i % 8000), "Album title " + std::to_string(i % 8000)};
    t.cover_small = "https://cdn-images.dzcdn.net/images/cover/" + std::to_string(i % 8000) + "/56x56.jpg";
    t.cover_big = "https://cdn-images.dzcdn.net/images/cover/" + std::to_string(i % 8000) + "/500x500.jpg";
    t.explicit_ = i % 5 == 0;
    if (i % 2 == 0)
        t.preview = "https://cdnt-preview.dzcdn.net/api/1/1/" + std::to_string(i) + ".mp3";
    if (i % 4 == 0)
        t.featured.push_back(
            {std::to_string(9000 + i % 100), "Guest " + std::to_string(i % 100), std::nullopt});
    // Widened before multiplying; index 49999 gives 1849963, so a rank of 849963.
    t.rank = static_cast<uint64_t>(i) * 37 % 1000000;
    return t;
}

Saved make_library() {
    Saved s;
    // Runs on through the liked songs (0 to 19999) and the playlists (20000 to 49999), so no song
    // id occurs twice.
    int n = 0;
    for (int i = 0; i < 20000; ++i)
        s.liked.push_back(make_track(n++));
    for (int p = 0; p < 200; ++p) {
        LocalPlaylist pl;
        pl.name = "Playlist " + std::to_string(p);
        for (int i = 0; i < 150; ++i) {
            pl.tracks.push_back(make_track(n++));
            pl.added[pl.tracks.back().id] = 1700000000 + static_cast<uint64_t>(i);
        }
        if (p % 10 == 0) {
            pl.public_id = "pub" + std::to_string(p);
            // Taken once the name and tracks are filled in, so it describes the finished playlist.
            pl.published = pl.fingerprint();
        }
        s.playlists.push_back(std::move(pl));
    }
    for (int i = 0; i < 10000; ++i)
        s.visits.push_back({i % 2 ? Place::album(std::to_string(i)) : Place::artist(std::to_string(i)),
                            "Visited place " + std::to_string(i), i % 2 ? "Album" : "Artist",
                            "https://cdn-images.dzcdn.net/images/cover/" + std::to_string(i) + "/250x250.jpg",
                            i % 2 == 0, static_cast<uint32_t>(i % 9 + 1),
                            1700000000 + static_cast<uint64_t>(i)});
    // Indexes the liked songs directly, so this bound must not exceed their count.
    for (int i = 0; i < 20000; ++i) {
        s.liked_added[s.liked[static_cast<size_t>(i)].id] = 1700000000 + static_cast<uint64_t>(i);
        s.featured_checked.insert(s.liked[static_cast<size_t>(i)].id);
    }
    // These ids repeat make_track's offsets, so the entries belong to the first 5000 liked songs;
    // change both together.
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
    // Weights fall evenly from 1.0 to about 0.504.
    for (int i = 0; i < 120; ++i)
        s.taste_related.emplace_back(std::to_string(i), 1.0 - i / 240.0);
    for (int i = 0; i < 3000; ++i)
        s.last_queue.push_back(s.liked[static_cast<size_t>(i)]);
    return s;
}

// Works on its own copy of the library. Without a song, the queue and position stay as given.
std::string started_library_text(Saved s, const std::optional<Track>& song) {
    s.setup_done = true;
    s.account_asked = true;
    s.intro_seen = true;
    if (song) {
        s.last_track = *song;
        s.last_queue = {*song};
        // The queue now holds one song, so 0 is its only valid position.
        s.last_queue_pos = 0;
        s.last_position = 0;
    }
    return *Saved::write_text(s);
}

} // namespace vorna::bench
