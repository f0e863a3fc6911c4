#pragma once
// The Spotify source, from public pages only: the embed page of a playlist, album or track (its
// "__NEXT_DATA__" script holds the entity), the playlist's own page for its real song count, and
// for a pasted list of track links every track's embed page, four at a time.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "online/imports/import.h"

namespace vorna {

inline constexpr std::string_view spotify_base = "https://open.spotify.com";
inline constexpr std::string_view spotify_changed_text = "Spotify's page has changed; Vorna couldn't read it.";
inline constexpr std::string_view spotify_private_text = "This Spotify playlist is private or doesn't exist.";
inline constexpr std::string_view spotify_not_link_text = "That doesn't look like a Spotify playlist or album link.";
inline constexpr std::string_view spotify_list_failed_text =
    "Vorna couldn't read those Spotify songs. Check your connection and try again.";

// ("playlist" | "album" | "track", id) of a link, or none.
std::optional<std::pair<std::string, std::string>> spotify_link_kind(std::string_view link);

// Every 22-character id after "track/" or "track:", each once, in the order of the text.
std::vector<std::string> spotify_track_ids(std::string_view text);

// The list name and songs of an embed page; no request.
Result<std::pair<std::string, std::vector<ImportedSong>>> import_spotify_embed(std::string_view page);

// The song count in a playlist page's description ("… · 1,234 songs"), or none.
std::optional<uint64_t> spotify_description_count(std::string_view page);
std::optional<uint64_t> import_spotify_description(const std::string& id);

// "Spotify's link only shares the first {} of {} songs. …"
std::string spotify_note(uint64_t read, uint64_t count);

struct SpotifyImport {
    std::string name;
    std::vector<ImportedSong> songs;
    std::optional<std::string> note;
};

Result<SpotifyImport> import_spotify(std::string_view text, ImportProgress& progress, const std::atomic<bool>& cancel,
                                     const ImportEnv& env = {});

} // namespace vorna
