/*
 * Reads account records from parsed JSON and writes songs back as JSON. Each reader walks the keys
 * of one object, passes the known ones to a typed helper and returns at the first failure, so the
 * caller gets either a whole record or an error text. Unknown keys are skipped, and a missing key
 * leaves its field at the default. The page and playlist readers hand nested objects to the
 * smaller readers, so one bad element fails the whole record. Links are filtered through
 * web_link_only while reading; the writer copies them as they stand.
 */
#include "online/accounts_records.h"

#include "base/json_reader.h"
#include "library/backup_json.h"

namespace vorna {
using Json = nlohmann::json;

namespace {

// The unsigned test comes first so that values above the int64_t range are accepted without the
// signed read. The second half takes integers stored as signed, when not negative. -1 and 12.0 are
// both refused, the latter because it is held as a floating-point number.
bool whole_number(const Json& v) {
    return v.is_number_unsigned() || (v.is_number_integer() && v.get<int64_t>() >= 0);
}

// Null is refused like any other non-text value, and out keeps its old content on failure.
Result<void> read_text(const Json& v, std::string_view key, std::string& out) {
    if (!v.is_string())
        return fail("invalid type for `" + std::string(key) + "`");
    out = v.get<std::string>();
    return {};
}

// The check must come before the read: get<uint64_t> converts a negative number without complaint,
// so -1 would become 18446744073709551615.
Result<void> read_number(const Json& v, std::string_view key, uint64_t& out) {
    if (!whole_number(v))
        return fail("invalid type for `" + std::string(key) + "`");
    out = v.get<uint64_t>();
    return {};
}

// Null is a valid answer here and clears the link, unlike in read_text. Other text is stored only
// as web_link_only returns it, so a link it turns down is not reported as an error.
Result<void> read_link(const Json& v, std::string_view key, std::optional<std::string>& out) {
    if (v.is_null()) {
        out.reset();
        return {};
    }
    if (!v.is_string())
        return fail("invalid type for `" + std::string(key) + "`");
    out = web_link_only(v.get<std::string>());
    return {};
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace


Result<User> user_from_json(const Json& value) {
    if (!value.is_object())
        return fail("a user is not an object");
    User user;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        // Starts as success, so a key that no branch knows passes the check below and is ignored.
        Result<void> ok;
        if (key == "username")
            ok = read_text(v, key, user.username);
        else if (key == "bio")
            ok = read_text(v, key, user.bio);
        else if (key == "created")
            ok = read_number(v, key, user.created);
        else if (key == "avatar")
            ok = read_link(v, key, user.avatar);
        if (!ok)
            return fail(ok.error());
    }
    return user;
}

// Keys arrive in ascending order, because the JSON object is a sorted map. With both a bad "count"
// and a bad "name", the error is therefore the one for "count".
Result<Listed> listed_from_json(const Json& value) {
    if (!value.is_object())
        return fail("a listed playlist is not an object");
    Listed out;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        Result<void> ok;
        if (key == "id")
            ok = read_text(v, key, out.id);
        else if (key == "name")
            ok = read_text(v, key, out.name);
        else if (key == "cover")
            ok = read_link(v, key, out.cover);
        else if (key == "count")
            ok = read_number(v, key, out.count);
        else if (key == "updated")
            ok = read_number(v, key, out.updated);
        if (!ok)
            return fail(ok.error());
    }
    return out;
}

Result<UserPage> user_page_from_json(const Json& value) {
    if (!value.is_object())
        return fail("a user page is not an object");
    UserPage page;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it.key() == "user") {
            auto user = user_from_json(it.value());
            if (!user)
                return fail(user.error());
            page.user = std::move(*user);
        } else if (it.key() == "playlists") {
            // A null or an object is an error here, while a page without the key simply has an
            // empty list.
            if (!it.value().is_array())
                return fail("invalid type for `playlists`");
            for (const auto& element : it.value()) {
                auto listed = listed_from_json(element);
                if (!listed)
                    return fail(listed.error());
                page.playlists.push_back(std::move(*listed));
            }
        }
    }
    return page;
}

// The value is written out as text again so that track_from_json can read it. Bytes that are not
// valid UTF-8 are replaced during that step; with the default handler dump would throw instead.
Result<Track> public_track_from_json(const Json& value) {
    if (!value.is_object())
        return fail("a song is not an object");
    // The library's own strict reader knows every key, type and default of a song.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    Track track;
    json::Reader r(text);
    // The reader can refuse a song without leaving a text, and the general one keeps the error
    // from being blank.
    if (!track_from_json(r, track))
        return fail(r.error().empty() ? std::string("a song could not be read") : r.error());
    // Songs from outside never name local files, and their pictures are web links only.
    if (track.id.starts_with("local:"))
        return fail("a song names a local file");
    track.cover_small = web_link_only(std::move(track.cover_small));
    track.cover_big = web_link_only(std::move(track.cover_big));
    track.preview = web_link_only(std::move(track.preview));
    track.artist.picture = web_link_only(std::move(track.artist.picture));
    for (auto& f : track.featured)
        f.picture = web_link_only(std::move(f.picture));
    // Whatever artwork the reader filled in is dropped, so a received song starts with the default
    // value.
    track.artwork = {};
    return track;
}

Result<Public> public_from_json(const Json& value) {
    if (!value.is_object())
        return fail("a public playlist is not an object");
    Public out;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        Result<void> ok;
        if (key == "id")
            ok = read_text(v, key, out.id);
        else if (key == "name")
            ok = read_text(v, key, out.name);
        else if (key == "description")
            ok = read_text(v, key, out.description);
        else if (key == "username")
            ok = read_text(v, key, out.username);
        else if (key == "cover")
            ok = read_link(v, key, out.cover);
        else if (key == "created")
            ok = read_number(v, key, out.created);
        else if (key == "updated")
            ok = read_number(v, key, out.updated);
        else if (key == "tracks") {
            // This branch returns its own errors and leaves ok at success. One unreadable song
            // fails the whole playlist; songs are not skipped, so a list that comes back holds
            // each one received, in order.
            if (!v.is_array())
                return fail("invalid type for `tracks`");
            for (const auto& element : v) {
                auto track = public_track_from_json(element);
                if (!track)
                    return fail(track.error());
                out.tracks.push_back(std::move(*track));
            }
        }
        if (!ok)
            return fail(ok.error());
    }
    return out;
}

namespace {

// An absent picture is written as null rather than left out, so the key is present for every
// artist.
Json artist_json(const ArtistRef& a) {
    Json o = Json::object();
    o["id"] = a.id;
    o["name"] = a.name;
    o["picture"] = a.picture ? Json(*a.picture) : Json(nullptr);
    return o;
}

Json opt_text(const std::optional<std::string>& s) {
    return s ? Json(*s) : Json(nullptr);
}

} // namespace

// Every pointer must be non-null and stay valid during the call, since each is dereferenced
// unchecked. Order and duplicates are kept.
Json tracks_to_json(const std::vector<const Track*>& songs) {
    Json out = Json::array();
    for (const Track* t : songs) {
        Json o = Json::object(); // a map: keys come out in ascending order
        if (t->album) {
            Json album = Json::object();
            album["id"] = t->album->id;
            album["title"] = t->album->title;
            o["album"] = std::move(album);
        } else {
            o["album"] = nullptr;
        }
        o["artist"] = artist_json(t->artist);
        o["cover_big"] = opt_text(t->cover_big);
        o["cover_small"] = opt_text(t->cover_small);
        o["duration"] = t->duration;
        o["explicit"] = t->explicit_;
        Json featured = Json::array();
        for (const auto& f : t->featured)
            featured.push_back(artist_json(f));
        o["featured"] = std::move(featured);
        o["id"] = t->id;
        o["preview"] = opt_text(t->preview);
        // Rank is the one key left out when it has no value; absent texts and albums are written
        // as null.
        if (t->rank != 0)
            o["rank"] = t->rank;
        o["title"] = t->title;
        out.push_back(std::move(o));
    }
    return out;
}

} // namespace vorna
