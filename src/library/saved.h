#pragma once
// The whole saved library and player state (library.ron): one record of 34 fields.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/result.h"
#include "library/records.h"
#include "library/settings.h"
#include "library/track.h"

namespace vorna {

struct Saved {
    std::vector<Track> liked;
    std::vector<Track> recent;
    std::vector<LocalPlaylist> playlists;
    float volume = 0.8f;
    Repeat repeat = Repeat::Off;
    bool shuffle = false;
    std::optional<Track> last_track;
    bool light_mode = false;
    bool autoplay = true;
    std::unordered_map<std::string, std::string> youtube_ids;
    Settings settings;
    std::unordered_map<std::string, std::filesystem::path> downloads;
    std::unordered_map<std::string, uint64_t> liked_added;
    std::unordered_map<std::string, std::vector<std::string>> album_genres;
    std::unordered_map<std::string, std::pair<uint64_t, uint64_t>> views; // (count, time)
    std::vector<Visit> played_artists;
    std::vector<Visit> played_albums;
    std::vector<Visit> visits;
    Profile profile;
    std::unordered_set<std::string> featured_checked;
    bool account_asked = false;
    std::vector<AlbumInfo> liked_albums;
    std::vector<PlaylistInfo> liked_playlists;
    std::vector<ArtistInfo> followed_artists;
    bool artists_picked = false;
    bool intro_seen = false;
    bool setup_done = false;
    std::unordered_map<std::string, std::string> artist_ids;
    std::vector<std::string> recent_searches;
    std::vector<std::pair<std::string, double>> taste_related;
    uint64_t taste_related_at = 0;
    std::vector<Track> last_queue;
    uint64_t last_queue_pos = 0;
    float last_position = 0.0f;

    // The default library state (a default-constructed Saved is the same).
    static Saved defaults() { return Saved{}; }

    // Reads a whole library text. Any fault fails the whole read; the error tells line, column and
    // what was wrong.
    static Result<Saved> parse(std::string_view text);
    // The library text in the compact form, or the first error ("path contains invalid UTF-8
    // characters").
    static Result<std::string> write_text(const Saved& saved);
    // Makes the same song in several lists (liked, recent, playlists, the queue) share its texts;
    // the readers call it after a read.
    void share_songs();

    bool operator==(const Saved&) const = default;
};

// Writers of single fields, "key:value".
void write_repeat(NotationWriter& w, Repeat repeat);
void write_last_queue_pos(NotationWriter& w, uint64_t pos);

} // namespace vorna
