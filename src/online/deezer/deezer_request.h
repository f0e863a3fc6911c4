#pragma once
// The one road to the public Deezer API: a GET of a path with ordered query pairs, answered from a
// process-wide memory cache of reply bodies when a recent one is there, retried while Deezer says it
// is busy, read into the expected record, and every failure turned into one finished English text.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "online/deezer/deezer_records.h"

namespace vorna {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

inline constexpr const char* deezer_api_base = "https://api.deezer.com";
inline constexpr size_t deezer_body_limit = 20971520; // a body this long or longer fails the read

// The failure texts of the client; English only, never through tr.
inline constexpr const char* deezer_busy_text = "Deezer is busy right now. Wait a few seconds and try again.";
inline constexpr const char* deezer_not_found_text = "Not found on Deezer.";
std::string deezer_error_text(std::string_view message);  // "Deezer error: {}"
std::string deezer_unreadable_text(std::string_view why); // "Couldn't read Deezer's reply ({})"
std::string deezer_unexpected_text(std::string_view why); // "Deezer sent something unexpected ({})"

// The cache identity of a request: the path, then "&key=value" per pair, values unchanged.
std::string request_key(std::string_view path, const QueryPairs& query);

// A query value for the URL: letters, digits and -._~!()* as they are, every other byte %XX.
std::string deezer_query_encode(std::string_view text);

// The URL as sent: the API base, the path, and the encoded pairs after "?" when there are any.
std::string deezer_url(std::string_view path, const QueryPairs& query);

// --- Reply cache ---------------------------------------------------------------------------------

inline constexpr std::chrono::seconds deezer_cache_fresh{600};
inline constexpr size_t deezer_cache_max_body = 524288;
inline constexpr size_t deezer_cache_max_entries = 160;

using SharedBody = std::shared_ptr<const std::string>;

// The stored body of a fresh entry, or nothing.
SharedBody deezer_cache_get(const std::string& key);
// Keeps the body unless it is too long; drops stale entries and, when full, the earliest one first.
void deezer_cache_put(std::string key, std::string_view body);
// Number of entries, stale ones included (tests).
size_t deezer_cache_size();

// --- Seams ---------------------------------------------------------------------------------------

// What tests replace; every field empty means the real one.
struct DeezerSeams {
    std::function<std::chrono::steady_clock::time_point()> now; // the cache's monotonic clock
    std::function<void(std::chrono::milliseconds)> sleep;       // the waits between busy retries
    std::function<int64_t()> utc_day;                           // whole days since 1970-01-01 UTC
};
// Replaces the seams for the whole process (tests set them before any request and restore them).
void set_deezer_seams(DeezerSeams seams);
// Empties the reply cache (tests).
void reset_deezer_cache();
// Today as whole days since 1970-01-01 UTC (0 before 1970), through the seam.
int64_t deezer_utc_day();

// --- Requests ------------------------------------------------------------------------------------

// Reads a body, from the network or the cache, as T; Deezer's error object gives its text.
template <class T> Result<T> parse_deezer_reply(std::string_view body);

namespace detail {
// One parse of a body into a caller's record: nothing on success, else the error object's code (for
// the busy retries) and the finished text.
struct DzParse {
    bool ok = false;
    std::optional<int64_t> error_code; // set when the body was Deezer's error object
    std::string text;
};
using DzParser = std::function<DzParse(std::string_view body)>;
DzParse deezer_get_with(std::string_view path, const QueryPairs& query, const DzParser& parse);
template <class T> DzParse parse_into(std::string_view body, std::optional<T>& out);
} // namespace detail

// The generic GET: cache, attempts (waits of 700, 1400 and 2800 ms while Deezer is busy), reading,
// storing only a body that read as T.
template <class T> Result<T> deezer_get(std::string_view path, const QueryPairs& query = {}) {
    std::optional<T> out;
    auto done = detail::deezer_get_with(
        path, query, [&out](std::string_view body) { return detail::parse_into<T>(body, out); });
    if (!done.ok)
        return fail(std::move(done.text));
    return std::move(*out);
}

Result<List<DzAlbum>> deezer_get_album_list(std::string_view path, const QueryPairs& query);
Result<List<DzTrack>> deezer_get_track_list(std::string_view path, const QueryPairs& query);
Result<List<DzArtist>> deezer_get_artist_list(std::string_view path, const QueryPairs& query);
Result<DzAlbumLabel> deezer_get_album_label(std::string_view path);
Result<DzAlbum> deezer_get_album(std::string_view path);
Result<DzTrack> deezer_get_track(std::string_view path);
Result<DzArtist> deezer_get_artist(std::string_view path);

} // namespace vorna
