#pragma once
// The radio: songs like a seed song, for when the queue runs out with autoplay on. YouTube Music's
// up-next queue of the seed's video is matched to catalogue songs; related artists' top songs and,
// when little was found, the catalogue's own radio fill in; the mix then groups, filters, limits
// and spaces them by artist.
//
// Files: radio.cpp (the builder and its sources), radio_up_next.cpp (the "next" requests and the
// reading of their replies), radio_mix.cpp (keys, filters, the mix and the spacing).
//
// Nothing here is drawn at random, and nothing touches the App: build_radio runs on the radio job's
// thread, its fan-out on scoped threads that it joins before it returns.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/result.h"
#include "library/records.h"
#include "library/track.h"
#include "online/catalog/search_entry.h"
#include "online/youtube/youtube.h"

namespace vorna {

// What the autoplay caller tells the radio about the listener; the radio needs nothing above it.
struct RadioContext {
    std::unordered_set<std::string> exclude_ids;  // the queue and the first 50 recently played songs
    std::unordered_set<std::string> exclude_keys; // their radio_dedupe_key values
    std::unordered_map<std::string, uint32_t> recent_artists; // artist key → plays among the last 20
    std::unordered_map<std::string, uint32_t> artist_weights; // match_key of a name → taste weight
};

// One song of a radio, with the YouTube video found for it (only up-next matches carry one).
struct RadioSong {
    Track song;
    std::optional<std::string> video_id;
    bool operator==(const RadioSong&) const = default;
};

// One entry of YouTube Music's up-next queue.
using UpNextItem = MusicQueueItem;

// ---- The mix ----

// match_key of the artist's name, else the artist's id.
std::string radio_artist_key(const Track& song);
// The title cut at its featuring marker and at its first " (", " [" or " - ", as a match key, then
// "|" and the artist key: releases of one song by one artist share it. One copy in the program: the
// autoplay code's (app/app_autoplay.cpp), which fills the exclusions with it.
std::string radio_dedupe_key(const Track& song);
// A mash-up or a joint remix: " x ", " mashup " or " aftermix " among the title's words.
bool radio_blocked_title(std::string_view title);

// Groups, mixes in six slots, filters, limits per artist and spaces by artist. Never fails.
std::vector<RadioSong> radio_mix(const Track& seed, std::vector<RadioSong> up_next,
                                 const std::unordered_set<std::string>& related_names,
                                 std::vector<RadioSong> extra, const RadioContext& context);

// ---- The up-next queue ----

// The "next" endpoint: YouTube Music's origin with this path and query.
inline constexpr std::string_view radio_next_path = "/youtubei/v1/next";
inline constexpr size_t radio_next_max_body = 8 * 1024 * 1024;

// The request bodies, exactly as sent.
std::string radio_next_first_body(std::string_view video_id);
std::string radio_next_continuation_body(std::string_view token);

// What one reply holds: its queue items in document order (each video once) and the first
// continuation token, depth first. A reply that is not JSON, or nests deeper than the reader
// allows, gives nothing.
struct UpNextReply {
    bool readable = false;
    std::vector<UpNextItem> items;
    std::optional<std::string> continuation;
};
UpNextReply read_up_next_reply(std::string_view body);
// The continuation token of a reply, or none.
std::optional<std::string> radio_continuation_token(std::string_view body);

// POSTs one body to the endpoint; the reply body or a failure (any network error or error status).
using UpNextPost = std::function<Result<std::string>(const std::string& body)>;
// Through api_agent, with the JSON content type and the "Origin" header.
Result<std::string> radio_next_post(const std::string& body);

// The queue after the video, from at most two replies (the first and one continuation), each video
// once. Never fails: a failure ends the fetch with what was gathered before it.
std::vector<UpNextItem> radio_up_next_thread(const std::optional<std::string>& video_id,
                                             const UpNextPost& post = radio_next_post);

// ---- The builder ----

// The outside calls of the builder, the real ones by default; tests give fakes.
struct RadioCalls {
    std::function<std::optional<std::string>(const std::string& song_id)> fixed_video;
    std::function<Result<std::vector<SearchEntry>>(const std::string& query)> music_search;
    std::function<std::vector<SearchEntry>(const Track& song, const std::vector<SearchEntry>& found)> rank;
    std::function<bool(const Track& song, const SearchEntry& candidate)> confident;
    std::function<int32_t(const Track& song, const SearchEntry& candidate)> score;
    std::function<std::vector<UpNextItem>(const std::optional<std::string>& video_id)> up_next;
    std::function<Result<std::optional<Track>>(const std::string& artist, const std::string& title,
                                               uint32_t duration)>
        search_track;
    std::function<Result<std::optional<std::string>>(const std::string& name)> find_artist;
    std::function<std::vector<ArtistInfo>(const std::string& artist_id, uint32_t limit)> related_artists;
    std::function<std::vector<Track>(const std::vector<std::string>& artist_ids, uint8_t per_artist)> top_tracks;
    std::function<Result<std::vector<Track>>(const Track& seed)> artist_radio;
};

// The Deezer client, the catalogue search, the YouTube searches and the "next" fetch.
const RadioCalls& default_radio_calls();

// Matching stops once this many songs were found (up to three more may still arrive).
inline constexpr uint32_t radio_match_limit = 36;
inline constexpr size_t radio_match_workers = 4;

// The seed artist's related catalogue artists, at most 20; empty on any failure.
std::vector<ArtistInfo> radio_related_artists(const Track& song, const RadioCalls& calls = default_radio_calls());

// What the matching workers share.
struct RadioMatchState {
    const std::vector<UpNextItem>* items = nullptr;
    const RadioCalls* calls = nullptr;
    std::atomic<uint32_t> next{0};
    std::atomic<uint32_t> found{0};
    uint32_t limit = radio_match_limit;
    std::mutex m; // guards matches
    struct Match {
        size_t position;
        RadioSong song;
    };
    std::vector<Match> matches;
};
// The loop of one matching worker.
void radio_match_worker(RadioMatchState& state);

// Songs like the seed. Never fails: a source that fails is empty, and an empty list means that
// nothing was found.
std::vector<RadioSong> build_radio(const Track& seed, const std::optional<std::string>& known_video,
                                   const RadioContext& context, const RadioCalls& calls = default_radio_calls());

} // namespace vorna
