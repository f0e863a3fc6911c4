#pragma once
// The smaller records of the saved library: own playlists, catalogue summaries, the profile, the
// history entries and the repeat mode, with their stored forms.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/track.h"

namespace vorna {

enum class Repeat : uint8_t { Off, All, One };
std::string_view to_name(Repeat r);
// Off → All → One → Off, the order of the repeat control.
Repeat next_repeat(Repeat r);

struct LocalPlaylist {
    std::string name;
    std::vector<Track> tracks;
    std::optional<std::filesystem::path> cover;
    std::unordered_map<std::string, uint64_t> added; // song id → Unix seconds
    std::optional<std::string> public_id;
    uint64_t published = 0; // content fingerprint at the last publishing; 0 = never

    // SipHash-1-3 (zero key) over the name, 0xFF, then each song's id, 0xFF, title, 0xFF; never 0.
    uint64_t fingerprint() const;
    // Published, with changes since.
    bool has_unpublished_changes() const { return public_id && fingerprint() != published; }

    bool operator==(const LocalPlaylist&) const = default;
};

struct ArtistInfo {
    std::string id;
    std::string name;
    std::optional<std::string> picture;
    std::optional<std::string> picture_xl;
    uint64_t fans = 0;
    uint64_t albums = 0;
    bool operator==(const ArtistInfo&) const = default;
};

struct AlbumInfo {
    std::string id;
    std::string title;
    std::optional<std::string> cover;
    std::optional<std::string> cover_small;
    ArtistRef artist;
    std::optional<std::string> release_date;
    std::string record_type;
    uint64_t nb_tracks = 0;
    std::optional<std::string> label;
    bool operator==(const AlbumInfo&) const = default;
};

struct PlaylistInfo {
    std::string id;
    std::string title;
    std::optional<std::string> picture;
    std::string creator;
    uint64_t nb_tracks = 0;
    bool operator==(const PlaylistInfo&) const = default;
};

struct Profile {
    std::string name;
    std::optional<std::filesystem::path> picture;
    std::string bio;
    uint64_t created = 0; // Unix seconds; 0 while no profile exists
    bool skipped = false;
    bool operator==(const Profile&) const = default;
};

// What a history entry stands for. Liked carries no value.
struct Place {
    enum class Kind : uint8_t { Album, Artist, Playlist, Yours, Liked, Mix };
    Kind kind = Kind::Liked;
    std::string value;

    static Place album(std::string id) { return {Kind::Album, std::move(id)}; }
    static Place artist(std::string id) { return {Kind::Artist, std::move(id)}; }
    static Place playlist(std::string id) { return {Kind::Playlist, std::move(id)}; }
    static Place yours(std::string name) { return {Kind::Yours, std::move(name)}; }
    static Place liked() { return {Kind::Liked, {}}; }
    static Place mix(std::string text) { return {Kind::Mix, std::move(text)}; }

    bool operator==(const Place& o) const {
        return kind == o.kind && (kind == Kind::Liked || value == o.value);
    }
};

struct Visit {
    Place place;
    std::string title;
    std::string subtitle; // stored untranslated
    std::optional<std::string> image;
    bool round = false;
    uint32_t count = 0;
    uint64_t last = 0; // Unix seconds
    bool operator==(const Visit&) const = default;
};

void write_local_playlist(NotationWriter& w, const LocalPlaylist& p);
void write_artist_info(NotationWriter& w, const ArtistInfo& a);
void write_album_info(NotationWriter& w, const AlbumInfo& a);
void write_playlist_info(NotationWriter& w, const PlaylistInfo& p);
void write_profile(NotationWriter& w, const Profile& p); // profile:(...)
void write_visit(NotationWriter& w, const Visit& v);
// key:[...] for the three history lists.
void write_visits(NotationWriter& w, std::string_view key, const std::vector<Visit>& visits);
// liked_albums:[...], liked_playlists:[...], followed_artists:[...].
void write_liked_albums(NotationWriter& w, const std::vector<AlbumInfo>& albums);
void write_liked_playlists(NotationWriter& w, const std::vector<PlaylistInfo>& playlists);
void write_followed_artists(NotationWriter& w, const std::vector<ArtistInfo>& artists);

bool read_local_playlist(NotationReader& r, LocalPlaylist& out);
bool read_artist_info(NotationReader& r, ArtistInfo& out);
bool read_album_info(NotationReader& r, AlbumInfo& out);
bool read_playlist_info(NotationReader& r, PlaylistInfo& out);
bool read_profile(NotationReader& r, Profile& out);
bool read_visit(NotationReader& r, Visit& out);
bool read_visits(NotationReader& r, std::vector<Visit>& out);

} // namespace vorna
