#pragma once
// The one entry that turns an online song into something playable: tools set up, the known video,
// else the catalogue fix, else three searches ranked and at most three tries, with SoundCloud as
// the fallback and one yt-dlp update and retry after an unexpected failure.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "library/settings.h"
#include "library/track.h"
#include "net/resolved_stream.h"
#include "online/catalog/online_song.h"
#include "online/ytdlp/ytdlp_reply.h"
#include "online/ytdlp/ytdlp_tools.h"

namespace vorna {

// What one search thread sends back.
struct CandidateMessage {
    bool from_music = false;
    Result<std::vector<SearchEntry>> result;
};

// One song's whole look-up after the tools are set up (the known video, the searches, the tries and
// SoundCloud), in limit seconds: past it the look-up ends with ytdlp_timeout_text. As long as the
// longest single link run, so no run is cut shorter than its own limit would.
inline constexpr uint64_t song_lookup_limit = 60;

Result<OnlineSong> play_online_song(const Track& song, const std::optional<std::string>& known_video,
                                    Quality quality, bool allow_soundcloud, const ResolveStatus& status);

// For the App's jobs (songs prepared ahead, hover look-ups, downloads): SoundCloud allowed, the
// stage texts unused; the stream and its video.
Result<std::pair<ResolvedStream, std::optional<std::string>>> play_online_song_for_job(
    const Track& song, const std::optional<std::string>& known_video, Quality quality);

// The road without tool set-up and update; `check` is the song to check titles against (none with
// a catalogue fix).
Result<OnlineSong> resolve_online_song(const std::optional<std::string>& known_video, const ToolPaths& paths,
                                       const Track& song, Quality quality, const Track* check,
                                       bool allow_soundcloud, const ResolveStatus& status);

// First: artist, space, the title (cut at its featuring marker, quotes removed) in quotes.
// Second: artist, " - ", that title.
std::pair<std::string, std::string> youtube_queries_for_song(const Track& song);
// "https://music.youtube.com/search?q={encoded}#songs".
std::string youtube_music_search_link(std::string_view query);

// A known video the road may use: an 11-character YouTube id, or "sc:" and a SoundCloud track link
// without white space or control characters. Anything else counts as no known video.
bool known_video_is_usable(std::string_view video);

// Wraps a status callback so that "Switching to SoundCloud" is also kept for the App's toast.
ResolveStatus note_soundcloud_switch(ResolveStatus inner);
// Takes the kept note out (the App's drain shows it once).
std::optional<std::string> take_soundcloud_switch_note();

// Tests: the 40 s wait for each search message.
void set_candidate_wait(std::chrono::milliseconds wait);

} // namespace vorna
