/*
 * Looks up corrections for songs on the accounts server and keeps them in memory for all threads.
 * Fetching fills one map with the server's answers, a second map holds durations measured here,
 * and the duration lookup prefers the measured one. The lookups of durations only read the maps,
 * so a fetch has to come first for a server value to be found. Each map has its own mutex, the two
 * are not held together, and no lock is held during a request. Extra data for artists is requested
 * anew on each call and not kept.
 */
#include "online/accounts/fixes.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "net/account.h"
#include "net/net.h"

namespace vorna {
using Json = nlohmann::json;

namespace {

constexpr const char* unreadable = "The accounts server sent something Vorna couldn't read.";
constexpr size_t batch_size = 100;
// Counts bytes of the joined titles before they are URL-encoded.
constexpr size_t titles_limit = 1500;

std::mutex fixes_m; // guards fix_cache
// An id with an empty value was asked about and has no fix; an id not in the map has not been
// answered yet. Only the second kind is requested.
std::unordered_map<std::string, std::optional<Fix>> fix_cache;
std::mutex measured_m; // guards measured
std::unordered_map<std::string, uint32_t> measured;

// The limit includes 30 and also 0, so a song whose duration was set to 0 for want of a fix still
// counts as short.
bool is_short_catalog_song(const Track& t) {
    return t.id.rfind("dz:", 0) == 0 && t.duration <= 30;
}

// A missing or null video means none, but a null duration is refused, as only an unsigned number
// will do. The upper limit matters for the cast: 4294967296 would otherwise turn into 0.
std::optional<Fix> read_fix(const Json& v) {
    if (!v.is_object())
        return std::nullopt;
    Fix f;
    if (auto it = v.find("video"); it != v.end()) {
        if (it->is_string())
            f.video = it->get<std::string>();
        else if (!it->is_null())
            return std::nullopt;
    }
    if (auto it = v.find("duration"); it != v.end()) {
        if (!it->is_number_unsigned() || it->get<uint64_t>() > UINT32_MAX)
            return std::nullopt;
        f.duration = static_cast<uint32_t>(it->get<uint64_t>());
    }
    return f;
}

// The reply's "fixes" map, or none when any part of it is unreadable.
std::optional<std::unordered_map<std::string, Fix>> read_fixes_reply(const Json& reply) {
    if (!reply.is_object())
        return std::nullopt;
    // A reply without "fixes" is unreadable and not empty. Taken as empty, it would mark every id
    // of the batch as having no fix.
    auto it = reply.find("fixes");
    if (it == reply.end() || !it->is_object())
        return std::nullopt;
    std::unordered_map<std::string, Fix> out;
    for (auto& [id, value] : it->items()) {
        auto fix = read_fix(value);
        if (!fix)
            return std::nullopt;
        out.emplace(id, std::move(*fix));
    }
    return out;
}

// A missing key is fine and leaves the list empty, while null or a single element that is not a
// string fails.
bool read_strings(const Json& obj, const char* key, std::vector<std::string>& out) {
    auto it = obj.find(key);
    if (it == obj.end())
        return true;
    if (!it->is_array())
        return false;
    for (const auto& e : *it) {
        if (!e.is_string())
            return false;
        out.push_back(e.get<std::string>());
    }
    return true;
}

// Reads both kinds of entry with one body: id_field points to the member that takes the value of
// id_key, which is isrc for tracks and upc for albums. A missing id or title keeps its default,
// but one of the wrong type fails the whole list.
template <typename T>
bool read_entries(const Json& obj, const char* key, const char* id_key, std::vector<T>& out,
                  std::string T::*id_field) {
    auto it = obj.find(key);
    if (it == obj.end())
        return true;
    if (!it->is_array())
        return false;
    for (const auto& e : *it) {
        if (!e.is_object())
            return false;
        T item;
        for (auto [name, field] : {std::pair{id_key, id_field}, std::pair{"title", &T::title}}) {
            auto m = e.find(name);
            if (m == e.end())
                continue;
            if (!m->is_string())
                return false;
            item.*field = m->template get<std::string>();
        }
        out.push_back(std::move(item));
    }
    return true;
}

// An empty object is a valid answer and gives four empty lists.
std::optional<ArtistExtra> read_artist_extra(const Json& v) {
    if (!v.is_object())
        return std::nullopt;
    ArtistExtra x;
    if (!read_strings(v, "add", x.add) || !read_strings(v, "hide", x.hide) ||
        !read_entries(v, "tracks", "isrc", x.tracks, &ExtraTrack::isrc) ||
        !read_entries(v, "albums", "upc", x.albums, &ExtraAlbum::upc))
        return std::nullopt;
    return x;
}

bool youtube_id(std::string_view s) {
    if (s.size() != 11)
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
}

} // namespace

// Blocks while it asks the server for the ids not yet in the cache. Two threads can ask for the
// same id at once; both then store an answer and the later one stays.
void fetch_fixes(const std::vector<std::string>& ids) {
    std::vector<std::string> wanted;
    {
        std::lock_guard lock(fixes_m);
        for (const auto& id : ids)
            if (!fix_cache.count(id))
                wanted.push_back(id);
    }
    // Sorting puts equal ids side by side, which unique needs to drop them: b, a, b becomes a, b.
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    // 250 ids go out as requests of 100, 100 and 50.
    for (size_t at = 0; at < wanted.size(); at += batch_size) {
        std::vector<std::string> batch(
            wanted.begin() + static_cast<std::ptrdiff_t>(at),
            wanted.begin() + static_cast<std::ptrdiff_t>(std::min(wanted.size(), at + batch_size)));
        std::string joined;
        for (const auto& id : batch) {
            if (!joined.empty())
                joined += ',';
            joined += id;
        }
        auto reply = accounts_request("GET", "/fixes?ids=" + url_encode(joined), std::nullopt, false);
        // A failed batch does not stop the ones after it, and its ids stay out of the cache, so
        // the next call asks for them again.
        if (!reply)
            continue;
        auto fixes = read_fixes_reply(*reply);
        if (!fixes)
            continue; // unreadable: asked again next time
        std::lock_guard lock(fixes_m);
        // Goes through the ids asked for, not those answered, so that ids without a fix are
        // remembered too and not requested every time. Ids in the reply that were not asked for
        // are ignored.
        for (const auto& id : batch) {
            auto it = fixes->find(id);
            fix_cache[id] = it == fixes->end() ? std::nullopt : std::optional<Fix>(it->second);
        }
    }
}

// A measured duration is returned even when the server has another. A fix with duration 0 counts
// as having none. The first lock is released before the second is taken.
std::optional<uint32_t> fixed_duration(std::string_view id) {
    std::string key(id);
    {
        std::lock_guard lock(measured_m);
        if (auto it = measured.find(key); it != measured.end())
            return it->second;
    }
    std::lock_guard lock(fixes_m);
    if (auto it = fix_cache.find(key); it != fix_cache.end() && it->second && it->second->duration != 0)
        return it->second->duration;
    return std::nullopt;
}

// For a short catalog song the track's own number is not used, and 0 stands for unknown. With a
// fix of 212, a "dz:" song of 30 seconds gives 212, while one of 31 seconds keeps its 31.
uint32_t effective_duration(const Track& track) {
    if (is_short_catalog_song(track))
        return fixed_duration(track.id).value_or(0);
    return track.duration;
}

void fetch_fixes_for_previews(std::vector<Track>& tracks) {
    std::vector<std::string> ids;
    for (const auto& t : tracks)
        if (is_short_catalog_song(t))
            ids.push_back(t.id);
    if (ids.empty())
        return;
    fetch_fixes(ids);
    // Overwrites the durations in place. A song set to 212 is no longer short and is skipped by a
    // later call; one set to 0 is looked up again, without a new request if the server has already
    // answered.
    for (auto& t : tracks)
        if (is_short_catalog_song(t))
            t.duration = fixed_duration(t.id).value_or(0);
}

std::optional<std::string> fixed_video_for_song(const std::string& id) {
    // Must finish before the lock below is taken, because fetch_fixes locks the same mutex, which
    // can't be locked twice by one thread.
    fetch_fixes({id});
    std::lock_guard lock(fixes_m);
    auto it = fix_cache.find(id);
    if (it == fix_cache.end() || !it->second || !it->second->video)
        return std::nullopt;
    // A view into the cached string, so the lock has to be held until the result is copied out.
    std::string_view v = *it->second->video;
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\n' || v.front() == '\r'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\n' || v.back() == '\r'))
        v.remove_suffix(1);
    if (!youtube_id(v))
        return std::nullopt;
    return std::string(v);
}

// A later measurement replaces the earlier one, and from then on fixed_duration returns it for
// this id.
void remember_measured_duration(const std::string& id, uint32_t seconds) {
    std::lock_guard lock(measured_m);
    measured[id] = seconds;
}

// Asks for the repaint even when requests failed; an empty function is allowed.
void fixes_fetch_job(const std::vector<std::string>& ids, const std::function<void()>& request_repaint) {
    fetch_fixes(ids);
    if (request_repaint)
        request_repaint();
}

// Joins the titles with "|", so a "|" inside a title first becomes a space: "A|B" and "C" give "A
// B|C". Titles are not cut: the first that doesn't fit ends the list, even if a shorter one
// follows.
std::string artist_extra_titles(const std::vector<std::string>& titles) {
    std::string out;
    for (std::string t : titles) {
        std::replace(t.begin(), t.end(), '|', ' ');
        if (out.size() + t.size() > titles_limit)
            break;
        if (!out.empty())
            out += '|';
        out += t;
    }
    return out;
}

// A failed request passes on its own error text; a reply of the wrong shape gives the general
// unreadable message.
Result<ArtistExtra> fetch_artist_extras(const std::string& artist_id, const std::string& name,
                                        const std::vector<std::string>& titles) {
    std::string path = "/artist-extra?artist=" + url_encode(artist_id) + "&name=" + url_encode(name) +
                       "&t=" + url_encode(artist_extra_titles(titles));
    auto reply = accounts_request("GET", path, std::nullopt, false);
    if (!reply)
        return fail(reply.error());
    auto extra = read_artist_extra(*reply);
    if (!extra)
        return fail(unreadable);
    return std::move(*extra);
}

// Drops the "no fix" entries as well, so the next fetch asks the server about every id again.
void forget_fixes() {
    {
        std::lock_guard lock(fixes_m);
        fix_cache.clear();
    }
    std::lock_guard lock(measured_m);
    measured.clear();
}

} // namespace vorna
