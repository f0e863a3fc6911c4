#pragma once
// The YouTube playlist source: yt-dlp lists the playlist flat (no video resolved), one song per
// video with a cleaned artist and title, its thumbnail and its id.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "online/catalog/search_entry.h"
#include "online/imports/import.h"

namespace vorna {

inline constexpr std::string_view youtube_image_host = "https://i.ytimg.com";
inline constexpr size_t youtube_playlist_most = 5000;

struct YtPlaylist {
    std::optional<std::string> title;
    std::vector<SearchEntry> entries; // null entries left out, the first youtube_playlist_most kept
};

// One JSON object (or the array of its two values), nothing but white space after it.
Result<YtPlaylist> parse_youtube_playlist(std::string_view bytes);

// Songs of the reply's first 5000 entries; ids that are not YouTube ids serve nothing.
std::vector<ImportedSong> youtube_playlist_songs(const YtPlaylist& playlist);

// Only an http(s) link on a YouTube host reaches yt-dlp, after "--".
bool is_youtube_link(std::string_view link);

Result<std::pair<std::string, std::vector<ImportedSong>>> import_youtube(std::string_view link,
                                                                         ImportProgress& progress);

} // namespace vorna
