/*
 * Turns an API path and ordered query pairs into a parsed Deezer record. The typed getters go
 * through deezer_get, which gives deezer_get_with a parser that fills the caller's record. A fresh
 * cached body is parsed straight away; otherwise the body is fetched, read whole, checked as
 * UTF-8, parsed, and stored if it parsed. Failures travel as finished text in DzParse until a
 * template wrapper turns them into a Result. The cache and the replaceable clock, sleep and day
 * functions are process-wide, each behind its own mutex; seams_mutex may be taken while the cache
 * mutex is held, never the other way round.
 */
#include "online/deezer/deezer_request.h"

#include <mutex>
#include <thread>
#include <unordered_map>

#include <fmt/format.h>

#include "base/unicode.h"
#include "net/net.h"

namespace vorna {

std::string deezer_error_text(std::string_view message) {
    return fmt::format("Deezer error: {}", message);
}
std::string deezer_unreadable_text(std::string_view why) {
    return fmt::format("Couldn't read Deezer's reply ({})", why);
}
std::string deezer_unexpected_text(std::string_view why) {
    return fmt::format("Deezer sent something unexpected ({})", why);
}

// Pairs are joined in the given order, so the same pairs in another order make a separate cache
// entry. Path "/search" with q = "a b" and limit = "5" gives "/search&q=a b&limit=5".
std::string request_key(std::string_view path, const QueryPairs& query) {
    std::string key(path);
    for (const auto& [k, v] : query) {
        key += '&';
        key += k;
        key += '=';
        key += v;
    }
    return key;
}

std::string deezer_query_encode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Read as unsigned so that the shift and mask below index hex with 0 to 15 even for bytes from
    // 0x80 up. "é" is C3 A9 in UTF-8 and becomes %C3%A9; a space becomes %20.
    for (unsigned char c : text) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~' || c == '!' || c == '(' || c == ')' || c == '*';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string deezer_url(std::string_view path, const QueryPairs& query) {
    std::string url = std::string(deezer_api_base) + std::string(path);
    char sep = '?';
    for (const auto& [k, v] : query) {
        url += sep;
        url += deezer_query_encode(k);
        url += '=';
        url += deezer_query_encode(v);
        sep = '&';
    }
    return url;
}

// --- Seams ---------------------------------------------------------------------------------------

namespace {

std::mutex seams_mutex; // guards seams
DeezerSeams seams;

// Returns a copy so that callers run the function after seams_mutex is released: a long sleep then
// holds up no other thread, and a replacement made meanwhile leaves the copy intact.
DeezerSeams current_seams() {
    std::lock_guard lock(seams_mutex);
    return seams;
}

// Entries are stamped and aged by this same clock. The cache calls it with its own mutex held, so
// a replaced now must not call back into the cache.
std::chrono::steady_clock::time_point cache_now() {
    auto s = current_seams();
    return s.now ? s.now() : std::chrono::steady_clock::now();
}

void retry_sleep(std::chrono::milliseconds wait) {
    auto s = current_seams();
    if (s.sleep)
        s.sleep(wait);
    else
        std::this_thread::sleep_for(wait);
}

} // namespace

void set_deezer_seams(DeezerSeams s) {
    std::lock_guard lock(seams_mutex);
    seams = std::move(s);
}

int64_t deezer_utc_day() {
    auto s = current_seams();
    if (s.utc_day)
        return s.utc_day();
    // Whole seconds divided by 86400 give the day: second 86399 is still day 0, second 86400 is
    // day 1.
    auto secs =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return secs < 0 ? 0 : secs / 86400;
}

// --- Reply cache ---------------------------------------------------------------------------------

namespace {

struct CachedReply {
    std::chrono::steady_clock::time_point stored_at;
    SharedBody body;
};

struct ReplyCache {
    std::mutex mutex; // guards entries
    std::unordered_map<std::string, CachedReply> entries;
};

ReplyCache& reply_cache() {
    static ReplyCache cache;
    return cache;
}

} // namespace

SharedBody deezer_cache_get(const std::string& key) {
    auto& c = reply_cache();
    std::lock_guard lock(c.mutex);
    auto it = c.entries.find(key);
    if (it == c.entries.end())
        return nullptr;
    // An entry exactly deezer_cache_fresh old is already stale. It stays in the map until a put
    // that stores a body sweeps it out or the cache is reset.
    if (cache_now() - it->second.stored_at >= deezer_cache_fresh)
        return nullptr;
    // The shared pointer keeps the body alive after the lock is released, even if another thread
    // erases or replaces the entry.
    return it->second.body;
}

void deezer_cache_put(std::string key, std::string_view body) {
    // A body of exactly deezer_cache_max_body bytes is still kept. A longer one leaves any entry
    // already stored under the key as it was.
    if (body.size() > deezer_cache_max_body)
        return;
    auto& c = reply_cache();
    std::lock_guard lock(c.mutex);
    for (auto it = c.entries.begin(); it != c.entries.end();) {
        if (cache_now() - it->second.stored_at >= deezer_cache_fresh)
            it = c.entries.erase(it);
        else
            ++it;
    }
    // The sweep comes first so that a fresh entry is given up only when fresh ones alone fill the
    // cache. At 160 entries one leaves, and the insert below brings the count to at most 160
    // again.
    if (c.entries.size() >= deezer_cache_max_entries) {
        auto earliest = c.entries.begin();
        for (auto it = c.entries.begin(); it != c.entries.end(); ++it)
            if (it->second.stored_at < earliest->second.stored_at)
                earliest = it;
        c.entries.erase(earliest);
    }
    auto block = std::make_shared<const std::string>(body);
    // Assigning restarts the age of a key that is already present, as when two threads missed the
    // cache together and both fetched.
    c.entries.insert_or_assign(std::move(key), CachedReply{cache_now(), std::move(block)});
}

size_t deezer_cache_size() {
    auto& c = reply_cache();
    std::lock_guard lock(c.mutex);
    return c.entries.size();
}

void reset_deezer_cache() {
    auto& c = reply_cache();
    std::lock_guard lock(c.mutex);
    c.entries.clear();
}

// --- Requests ------------------------------------------------------------------------------------

namespace {

// The whole body, shorter than the limit and valid UTF-8, or the description of the failure.
Result<std::string> read_body(Response& response) {
    std::string body;
    char buf[65536];
    for (;;) {
        auto got = response.read(std::span<char>(buf, sizeof buf));
        if (!got)
            return fail(got.error().detail.empty() ? net_error_text(got.error()) : got.error().detail);
        if (*got == 0)
            break;
        body.append(buf, *got);
        // Checked after each piece, so an endless body is given up at most one buffer past the
        // limit.
        if (body.size() >= deezer_body_limit)
            return fail(fmt::format("the response body is larger than request limit: {}", deezer_body_limit));
    }
    // Checked only once the body is whole, because a multi-byte character may be split between two
    // reads.
    if (!is_valid_utf8(body))
        return fail("io: stream did not contain valid UTF-8");
    return body;
}

} // namespace

namespace detail {

// Writes out only when it returns ok, so a caller may dereference the record only then. A body
// that does not fit T leaves error_code empty, which keeps the retry loop from taking it for a
// busy reply.
template <class T> DzParse parse_into(std::string_view body, std::optional<T>& out) {
    auto reading = read_deezer_body<T>(body);
    DzParse p;
    if (reading.error) {
        p.error_code = reading.error->code;
        if (reading.error->code == 4)
            p.text = deezer_busy_text;
        else if (reading.error->code == 800)
            p.text = deezer_not_found_text;
        else
            p.text = deezer_error_text(reading.error->message);
        return p;
    }
    if (!reading.record) {
        p.text = deezer_unexpected_text(reading.problem);
        return p;
    }
    out = std::move(reading.record);
    p.ok = true;
    return p;
}

DzParse deezer_get_with(std::string_view path, const QueryPairs& query, const DzParser& parse) {
    std::string key = request_key(path, query);
    // The cache holds bodies, not records, so a hit is parsed again for the type asked for, and
    // its outcome is returned without a request even if that parse fails.
    if (auto stored = deezer_cache_get(key))
        return parse(*stored);
    auto wait = std::chrono::milliseconds(700);
    for (int attempt = 1; attempt <= 4; ++attempt) {
        Request req;
        req.url = deezer_url(path, query);
        auto sent = api_agent().send(req);
        // A failed send or an unreadable body ends the request at once; only a busy reply is tried
        // again.
        if (!sent) {
            DzParse p;
            p.text = net_error_text(sent.error());
            return p;
        }
        auto body = read_body(*sent);
        if (!body) {
            DzParse p;
            p.text = deezer_unreadable_text(body.error());
            return p;
        }
        DzParse p = parse(*body);
        // The attempt test lets a fourth busy reply fall through to the return below with its
        // text, without a wait that no request would follow. The waits before that add up to 4900
        // ms.
        if (!p.ok && p.error_code == 4 && attempt < 4) {
            retry_sleep(wait);
            wait *= 2;
            continue;
        }
        if (p.ok)
            deezer_cache_put(std::move(key), *body);
        return p;
    }
    DzParse p;
    p.text = deezer_busy_text;
    return p;
}

// The deezer_get template in the header calls parse_into, whose body is visible only here, so a
// new record type must join this list or its callers fail to link.
#define VORNA_DZ_PARSE(T) template DzParse parse_into<T>(std::string_view, std::optional<T>&);
VORNA_DZ_PARSE(DzArtist)
VORNA_DZ_PARSE(DzAlbum)
VORNA_DZ_PARSE(DzTrack)
VORNA_DZ_PARSE(DzPlaylist)
VORNA_DZ_PARSE(DzAlbumLabel)
VORNA_DZ_PARSE(DzTrackCredits)
VORNA_DZ_PARSE(DzChart)
VORNA_DZ_PARSE(DzAlbumFull)
VORNA_DZ_PARSE(List<DzTrack>)
VORNA_DZ_PARSE(List<DzAlbum>)
VORNA_DZ_PARSE(List<DzArtist>)
VORNA_DZ_PARSE(List<DzPlaylist>)
#undef VORNA_DZ_PARSE

} // namespace detail

template <class T> Result<T> parse_deezer_reply(std::string_view body) {
    std::optional<T> out;
    auto p = detail::parse_into<T>(body, out);
    if (!p.ok)
        return fail(std::move(p.text));
    return std::move(*out);
}

#define VORNA_DZ_REPLY(T) template Result<T> parse_deezer_reply<T>(std::string_view);
VORNA_DZ_REPLY(DzArtist)
VORNA_DZ_REPLY(DzAlbum)
VORNA_DZ_REPLY(DzTrack)
VORNA_DZ_REPLY(DzPlaylist)
VORNA_DZ_REPLY(DzAlbumLabel)
VORNA_DZ_REPLY(DzTrackCredits)
VORNA_DZ_REPLY(DzChart)
VORNA_DZ_REPLY(DzAlbumFull)
VORNA_DZ_REPLY(List<DzTrack>)
VORNA_DZ_REPLY(List<DzAlbum>)
VORNA_DZ_REPLY(List<DzArtist>)
VORNA_DZ_REPLY(List<DzPlaylist>)
#undef VORNA_DZ_REPLY

Result<List<DzAlbum>> deezer_get_album_list(std::string_view path, const QueryPairs& query) {
    return deezer_get<List<DzAlbum>>(path, query);
}
Result<List<DzTrack>> deezer_get_track_list(std::string_view path, const QueryPairs& query) {
    return deezer_get<List<DzTrack>>(path, query);
}
Result<List<DzArtist>> deezer_get_artist_list(std::string_view path, const QueryPairs& query) {
    return deezer_get<List<DzArtist>>(path, query);
}
Result<DzAlbumLabel> deezer_get_album_label(std::string_view path) {
    // With no query the cache key is the path alone, so the label and album getters given the same
    // path share one cached body and parse it into different records.
    return deezer_get<DzAlbumLabel>(path);
}
Result<DzAlbum> deezer_get_album(std::string_view path) {
    return deezer_get<DzAlbum>(path);
}
Result<DzTrack> deezer_get_track(std::string_view path) {
    return deezer_get<DzTrack>(path);
}
Result<DzArtist> deezer_get_artist(std::string_view path) {
    return deezer_get<DzArtist>(path);
}

} // namespace vorna
