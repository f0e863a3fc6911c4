/*
 * Turns replies already parsed as JSON into records, and songs back into JSON. Each object reader
 * lists its keys as small closures that write into the fields of a local record, and one shared
 * loop runs the closure that matches each key found. Nested records and arrays pass through that
 * loop again, because their closures call another reader. The first failure travels up unchanged
 * and discards the half-filled record, so a caller gets a complete record or an error. Songs take
 * another route: they are written out as text again and read by the library's own reader.
 */
#include "online/accounts/accounts_records.h"

#include <functional>
#include <initializer_list>

#include "base/json_reader.h"
#include "library/backup_json.h"

namespace vorna {
using Json = nlohmann::json;

namespace {

// Accepts both ways the JSON library stores an integer: parsed text gives an unsigned 7, while
// code that assigns a plain int gives a signed one. -1 and 7.0 are both refused.
bool whole_number(const Json& v) {
    return v.is_number_unsigned() || (v.is_number_integer() && v.get<int64_t>() >= 0);
}

// The text names the key but not the record it was in, and errors from nested readers are passed
// on without adding a path.
Result<void> wrong_type(std::string_view key) {
    return fail("invalid type for `" + std::string(key) + "`");
}

// One key of an object record and what reads its value into the record.
struct Member {
    std::string_view key;
    // The closures built below hold references to fields of the record being read, so a Member
    // must not outlive that record. The readers keep to this by building the list inside the call
    // to read_members.
    std::function<Result<void>(const Json&, std::string_view key)> read; // gets the key for its error text
};

// The one reader of every object record: each member whose key the record knows is read in turn
// (the first failure fails the whole); every other key is skipped without looking at its value.
// Keys not seen keep the record's defaults.
Result<void> read_members(const Json& value, std::string_view what, std::initializer_list<Member> members) {
    // Null, arrays and plain values are refused here, while an empty object succeeds and gives a
    // record of defaults.
    if (!value.is_object())
        return fail(std::string(what) + " is not an object");
    for (auto it = value.begin(); it != value.end(); ++it)
        for (const Member& m : members)
            if (it.key() == m.key) {
                // The failure text comes from the closure, so it names the innermost key that was
                // wrong.
                if (auto ok = m.read(it.value(), m.key); !ok)
                    return ok;
                break;
            }
    return {};
}

// A null is refused here, unlike in link: a text field may be missing from the object but not
// null.
Member text(std::string_view key, std::string& out) {
    return {key, [&out](const Json& v, std::string_view name) -> Result<void> {
                if (!v.is_string())
                    return wrong_type(name);
                out = v.get<std::string>();
                return {};
            }};
}

Member number(std::string_view key, uint64_t& out) {
    return {key, [&out](const Json& v, std::string_view name) -> Result<void> {
                if (!whole_number(v))
                    return wrong_type(name);
                out = v.get<uint64_t>();
                return {};
            }};
}

// A picture link: null is none, and only http(s) links are kept.
Member link(std::string_view key, std::optional<std::string>& out) {
    // Has three outcomes: null clears the field, a value that is not text fails the record, and
    // text that is not a web link becomes none without failing. One odd link therefore does not
    // cost the whole reply.
    return {key, [&out](const Json& v, std::string_view name) -> Result<void> {
                if (v.is_null()) {
                    out.reset();
                    return {};
                }
                if (!v.is_string())
                    return wrong_type(name);
                out = web_link_only(v.get<std::string>());
                return {};
            }};
}

// Reads the elements in order with read_one and stops at the first that fails, so one bad entry
// makes the whole list, and with it the record around it, unreadable. An empty array gives an
// empty list, and null is refused.
template <class T, class Read> Member list(std::string_view key, std::vector<T>& out, Read read_one) {
    return {key, [&out, read_one](const Json& v, std::string_view name) -> Result<void> {
                if (!v.is_array())
                    return wrong_type(name);
                out.clear();
                out.reserve(v.size());
                for (const auto& element : v) {
                    auto one = read_one(element);
                    if (!one)
                        return fail(std::move(one.error()));
                    out.push_back(std::move(*one));
                }
                return {};
            }};
}

// The key is not used, since a failure already carries the text of the inner reader. The field is
// replaced only after the inner record was read completely.
template <class T, class Read> Member object(std::string_view key, T& out, Read read_one) {
    return {key, [&out, read_one](const Json& v, std::string_view) -> Result<void> {
                auto one = read_one(v);
                if (!one)
                    return fail(std::move(one.error()));
                out = std::move(*one);
                return {};
            }};
}

} // namespace

// A reply of {"username": "ann"} gives a user with an empty bio, created 0 and no avatar, as no
// key is required.
Result<User> user_from_json(const Json& value) {
    User user;
    if (auto ok = read_members(value, "a user",
                               {text("username", user.username), text("bio", user.bio),
                                number("created", user.created), link("avatar", user.avatar)});
        !ok)
        return fail(std::move(ok.error()));
    return user;
}

Result<Listed> listed_from_json(const Json& value) {
    Listed out;
    if (auto ok = read_members(value, "a listed playlist",
                               {text("id", out.id), text("name", out.name), link("cover", out.cover),
                                number("count", out.count), number("updated", out.updated)});
        !ok)
        return fail(std::move(ok.error()));
    return out;
}

// Both members hand over to the readers above, so a wrong type in any one listed playlist fails
// the page.
Result<UserPage> user_page_from_json(const Json& value) {
    UserPage page;
    if (auto ok = read_members(value, "a user page",
                               {object("user", page.user, user_from_json),
                                list("playlists", page.playlists, listed_from_json)});
        !ok)
        return fail(std::move(ok.error()));
    return page;
}

// Dumps the value to text because the library's reader works on text. The replace handler puts a
// substitute character where a string holds invalid UTF-8; with the default handler, dump would
// throw.
Result<Track> public_track_from_json(const Json& value) {
    if (!value.is_object())
        return fail("a song is not an object");
    // The library's own strict reader knows every key, type and default of a song.
    const std::string dumped = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    // The reader can fail without leaving a text, so a general one stands in for it.
    Track track;
    json::Reader r(dumped);
    if (!track_from_json(r, track))
        return fail(r.error().empty() ? std::string("a song could not be read") : r.error());
    // Pictures from outside are web links only.
    track.cover_small = web_link_only(std::move(track.cover_small));
    track.cover_big = web_link_only(std::move(track.cover_big));
    // The preview gets the same filter as the pictures, because it is also a link that comes from
    // outside.
    track.preview = web_link_only(std::move(track.preview));
    track.artist.picture = web_link_only(std::move(track.artist.picture));
    for (auto& f : track.featured)
        f.picture = web_link_only(std::move(f.picture));
    // Cleared after reading, so that nothing the reply says about artwork reaches the track.
    track.artwork = {};
    return track;
}

// Local songs are removed after the whole list has been read. A song with a "local:" id must
// therefore still be readable, or it fails the playlist like any other, and the number of tracks
// can be smaller than the number sent.
Result<Public> public_from_json(const Json& value) {
    Public out;
    if (auto ok = read_members(value, "a public playlist",
                               {text("id", out.id), text("name", out.name), text("description", out.description),
                                text("username", out.username), link("cover", out.cover),
                                number("created", out.created), number("updated", out.updated),
                                list("tracks", out.tracks, public_track_from_json)});
        !ok)
        return fail(std::move(ok.error()));
    // Someone else's list never names files on this computer: such songs are left out.
    std::erase_if(out.tracks, [](const Track& t) { return t.id.starts_with("local:"); });
    return out;
}

namespace {

// The picture key is written even without a picture, as null, so each artist object has the same
// three keys.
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

// Follows each pointer without a test, so none may be null; the songs must stay alive for the call
// only, as the values are copied. The order is kept, and no songs give an empty array, not null.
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
            // The key stays present with null, unlike "rank", which is left out altogether when it
            // is 0.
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
        if (t->rank != 0)
            o["rank"] = t->rank;
        o["title"] = t->title;
        out.push_back(std::move(o));
    }
    return out;
}

} // namespace vorna
