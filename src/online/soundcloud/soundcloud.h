#pragma once
// SoundCloud as the fallback when YouTube has nothing playable: up to three searches through
// yt-dlp, the best-scored hit downloaded into <data>/cache/soundcloud, played from the file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "library/track.h"
#include "net/resolved_stream.h"
#include "online/catalog/online_song.h"
#include "online/ytdlp/ytdlp_tools.h"

namespace vorna {

struct SoundcloudEntry {
    std::string title;
    std::optional<std::string> uploader;
    std::optional<double> duration;
    std::optional<std::string> webpage_url;
};
struct SoundcloudFound {
    std::vector<std::optional<SoundcloudEntry>> entries;
};
struct SoundcloudDone {
    std::optional<double> duration;
    std::optional<std::string> filepath; // of the first requested download
};

Result<SoundcloudFound> parse_soundcloud_found(std::string_view bytes);
Result<SoundcloudDone> parse_soundcloud_done(std::string_view bytes);

// <data>/cache/soundcloud, and a track's file stem "sc-" + 16 hex digits of FNV-1a of the link.
std::filesystem::path soundcloud_cache_dir();
std::string soundcloud_stem(std::string_view link);
// A link under "https://soundcloud.com/" without white space or control characters.
bool is_soundcloud_track_link(std::string_view link);

Result<OnlineSong> soundcloud_fallback(const Track& song, const ToolPaths& paths, const ResolveStatus& status);
Result<ResolvedStream> soundcloud_download(const ToolPaths& paths, const std::string& link,
                                           const std::string& song_title);
std::optional<int> score_soundcloud_entry(const Track& song, const SoundcloudEntry& entry);
bool mentions_artist(const std::vector<std::string>& keys, std::string_view text);
Result<ResolvedStream> soundcloud_file_stream(const std::filesystem::path& path, std::optional<double> duration);
// The search texts: artist + title, artist without white space + title, title (neighbours deduped).
std::vector<std::string> soundcloud_search_texts(const Track& song);

} // namespace vorna
