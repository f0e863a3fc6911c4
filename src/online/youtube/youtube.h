#pragma once
// YouTube: the YouTube web and YouTube Music searches with their reply readers, the queue items of
// YouTube Music "next" replies, and the scoring that decides which video is a catalogue song. The
// search page's entry (typed text or a pasted video link) is online/search/youtube_entry.h.
//
// Files: youtube.cpp (titles, title matching), youtube_reply.cpp (depth-limited reply trees,
// renderers, texts, clock lengths), youtube_web.cpp (web search), youtube_music.cpp (YouTube Music
// search and queue items), youtube_rank.cpp (candidate scores and ranking); youtube_calls.h (the
// calls the stream resolver makes, as one record) and youtube_video.h (one video to its stream).
//
// Everything here runs on job and worker threads, keeps no state and may run on many threads at once.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "base/text.h"
#include "online/catalog/search_entry.h"
#include "online/ytdlp/ytdlp_reply.h"
#include "online/ytdlp/ytdlp_tools.h"

namespace vorna {

struct Track; // library/track.h

// ---- Titles ----

// cut_at_feat_marker and title_feat_key (the title cut at its featuring marker) are in base/text.h.

// Artist and title read from a video's title and its channel name: bracketed video words
// ("(Official Video)", "[HD]", ...) dropped, "Artist - Title" split at the first separator kind that
// occurs, otherwise the channel without " - Topic" / "VEVO" as the artist.
std::pair<std::string, std::string> clean_import_title(std::string_view title, std::string_view channel);

// The normal form of a title for finding it in a video title: cut at its featuring marker, every
// bracketed part dropped, cut before " - ", then match_key.
std::string yt_title_key(std::string_view title);

// Whether found_title (a video or track title) names the song titled song_title. One-sided: the
// found title may carry more words; near misses, 70 % pieces and censored stars are allowed.
bool titles_match(std::string_view song_title, std::string_view found_title);

// ---- Hosts ----

inline constexpr std::string_view youtube_web_origin = "https://www.youtube.com";
inline constexpr std::string_view youtube_music_origin = "https://music.youtube.com";

// ---- Reply trees ----

// The deepest nesting of arrays and objects a YouTube reply may have; deeper is not JSON.
inline constexpr int youtube_max_depth = 128;
// The largest reply body read.
inline constexpr size_t youtube_max_body = 8 * 1024 * 1024;

// A reply body as a value tree; a body nested deeper than youtube_max_depth fails like bad JSON.
Result<nlohmann::json> read_youtube_json(std::string_view body);

// Every value found under `key`, depth first in array order and ascending key order; the walk does
// not look inside an object that holds `key`.
std::vector<const nlohmann::json*> collect_renderers(const nlohmann::json& value, std::string_view key);

// The text of a YouTube text object ("simpleText", else the joined "runs"), or none.
std::optional<std::string> read_text(const nlohmann::json& value);

// A clock length ("3:45", "1:02:03") in seconds; none for anything else, never 0 for a bad one.
std::optional<double> parse_clock_length(std::string_view text);

// One web-search candidate from a "videoRenderer", or none without a text "videoId".
std::optional<SearchEntry> read_video_renderer(const nlohmann::json& renderer);

// ---- Web search ----

// The yt-dlp search: (tools, "ytsearch{count}:{query}", count).
using YtdlpSearch =
    std::function<Result<std::vector<SearchEntry>>(const ToolPaths& paths, std::string term, uint32_t count)>;

// YouTube's own web search, at most `limit` candidates in reply order. Any failure of the web
// request, its reply or an empty result answers with the yt-dlp search instead. `paths` only
// goes on to the fallback.
Result<std::vector<SearchEntry>> youtube_search_web(const ToolPaths& paths, std::string_view query,
                                                    uint32_t limit,
                                                    const YtdlpSearch& fallback = ytdlp_search);

// ---- YouTube Music ----

// Song rows of YouTube Music's search, in reply order, each with its artist's topic channel.
Result<std::vector<SearchEntry>> youtube_music_search(std::string_view query);

// One song row of a YouTube Music reply, or none without a text video id.
std::optional<SearchEntry> read_music_list_item(const nlohmann::json& item);
// The joined runs of flex column i of a song row; empty when missing.
std::string read_flex_column(const nlohmann::json& item, size_t i);

enum class MusicVideoType : uint8_t { AudioTrack, OfficialVideo, Other };

// One entry of a YouTube Music "next" reply (the radio's queue).
struct MusicQueueItem {
    std::string video_id;
    std::string title;                // never empty
    std::vector<std::string> artists; // never empty
    std::optional<uint32_t> length;   // seconds
    bool explicit_ = false;
    MusicVideoType video_type = MusicVideoType::Other;
    bool operator==(const MusicQueueItem&) const = default;
};

// The next queue item among `entries` (from collect_renderers(reply, "playlistPanelVideoRenderer")),
// consuming entries from the front until one is made or none are left. `seen` holds the ids taken
// from this reply so far.
std::optional<MusicQueueItem> parse_music_song_item(std::span<const nlohmann::json* const>& entries,
                                                    std::unordered_set<std::string>& seen);
// The names of the byline runs that link to an artist page; else the runs' text split at "," and "&".
std::vector<std::string> artist_run_names(std::span<const nlohmann::json* const> runs);
// The joined "text" of the "runs" of a value; empty when it has none.
std::string read_runs_text(const nlohmann::json& value);

// ---- Candidate scoring ----

// Points for how well a candidate is the song (may be negative). Reads the explicit setting.
int32_t score_youtube_candidate(const Track& song, const SearchEntry& candidate);
// The candidates worth trying, best first: duplicates, ids that are not 11 characters of
// [A-Za-z0-9_-] and negative scores dropped; music videos after the rest when the song is no video.
std::vector<const SearchEntry*> rank_youtube_candidates(const Track& song,
                                                        std::span<const SearchEntry> candidates);
// A topic-channel candidate good enough to take without further checks.
bool youtube_candidate_confident(const Track& song, const SearchEntry& candidate);
// The title reads like a music video and the song's own title does not.
bool prefer_audio_over_video(const Track& song, std::string_view title);
bool is_music_video_title(std::string_view text);
// Some name key lies in match_key(text), or that key (over 3 bytes) lies in a name.
bool text_has_any_word(std::span<const std::string> names, std::string_view text);

// A YouTube video id: exactly 11 of [A-Za-z0-9_-].
bool is_video_id(std::string_view id);

} // namespace vorna
