/*
 * Turns the small library records into stored text and back, in two forms: the notation, and JSON.
 * Each record has a constexpr table of its fields, and the read and write functions mostly pass
 * that table, or a Codec for a list, to the generic code in `stored`. A Place is a tagged value
 * rather than a set of fields, so it has hand-written readers and writers, which PlaceForm bundles
 * for the Visit table. The code also steps the repeat mode and hashes a playlist's content.
 */
#include "library/records.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "base/hash.h"
#include "library/notation.h"
#include "library/stored.h"

namespace vorna {

namespace {

// The order must match Place::Kind, because an index here is cast to a Kind and back: "Liked" sits
// at 4, which is Kind::Liked. A new kind needs a name at the same position.
constexpr std::array<std::string_view, 6> place_names = {"Album", "Artist", "Playlist",
                                                         "Yours", "Liked",  "Mix"};
// Spelled out by hand for the JSON error messages, so it has to change together with place_names,
// as does the message at the end of read_place.
constexpr std::string_view place_list = "`Album`, `Artist`, `Playlist`, `Yours`, `Liked`, `Mix`";

} // namespace

Repeat next_repeat(Repeat r) {
    switch (r) {
    case Repeat::Off:
        return Repeat::All;
    case Repeat::All:
        return Repeat::One;
    // Takes One, and also a value outside the enum, back to Off.
    default:
        return Repeat::Off;
    }
}

// Accepts the bare string "Liked" or an object of exactly one member, such as {"Album":"27"}.
// `out` is assigned only just before a successful return, so a failed read leaves it as it was.
bool place_from_json(json::Reader& r, Place& out) {
    using K = Place::Kind;
    // Taken before anything is consumed, so that errors about the value as a whole point at its
    // start.
    size_t at = r.offset();
    json::Kind k = r.peek();
    if (k == json::Kind::String) {
        std::string name;
        if (!r.read(name))
            return false;
        if (name == "Liked") {
            out = Place::liked();
            return true;
        }
        // A known name that needs a value gets its own message: "Album" alone is an invalid type,
        // while "Song" is an unknown variant.
        if (std::find(place_names.begin(), place_names.end(), name) != place_names.end())
            return r.fail_at(at, "invalid type: unit variant, expected newtype variant");
        return r.fail_at(at, fmt::format("unknown variant `{}`, expected one of {}", name, place_list));
    }
    if (k != json::Kind::Object)
        return r.fail_type("enum Place");
    if (!r.begin_object("enum Place"))
        return false;
    bool first = true;
    std::string_view key;
    size_t key_at = 0;
    // A false result means either an empty object or a reading error. Testing ok() first keeps an
    // earlier error from being replaced by the length message.
    if (!r.next_member(first, key, key_at))
        return r.ok() && r.fail_at(at, "invalid length 0, expected enum Place as a map of one member");
    const auto* found = std::find(place_names.begin(), place_names.end(), key);
    if (found == place_names.end())
        return r.fail_at(key_at, fmt::format("unknown variant `{}`, expected one of {}", key, place_list));
    // The position in place_names becomes the kind: "Playlist" is found at 2, which is
    // Kind::Playlist.
    Place place{static_cast<K>(found - place_names.begin()), {}};
    // Liked is also accepted as a member, {"Liked":null}, and its value stays empty; the other
    // kinds need a string.
    if (place.kind == K::Liked ? !r.read_null() : !r.read(place.value))
        return false;
    if (r.next_member(first, key, key_at))
        return r.fail_at(key_at, "invalid length 2, expected enum Place as a map of one member");
    // The missing second member may be due to a reading error instead of the closing brace, so the
    // reader is asked before the place is accepted.
    if (!r.ok())
        return false;
    out = std::move(place);
    return true;
}

// Covers the name and the songs in their order, but not the cover, the `added` times or public_id,
// so changing those does not count as an unpublished change. The result is kept in `published`
// across runs: feeding other bytes or another order would make playlists already published look
// changed.
uint64_t LocalPlaylist::fingerprint() const {
    SipHasher13 h;
    h.write(name);
    // The byte 0xFF does not occur in valid UTF-8, so it marks where a text ends: id "ab" with
    // title "c" feeds other bytes than id "a" with title "bc".
    h.write_u8(0xFF);
    for (const auto& t : tracks) {
        h.write(t.id);
        h.write_u8(0xFF);
        h.write(t.title);
        h.write_u8(0xFF);
    }
    uint64_t v = h.finish();
    // 0 in `published` stands for never published, so a hash that happens to be 0 becomes 1.
    return v == 0 ? 1 : v;
}

namespace {
using stored::field;
using stored::Opts;
using stored::Write;

void write_place(NotationWriter& w, const Place& p) {
    // The kind is used as an index without a check, so it has to be one of the enumerators.
    w.raw(place_names[static_cast<size_t>(p.kind)]);
    if (p.kind != Place::Kind::Liked) {
        w.ch('(');
        w.text(p.value);
        w.ch(')');
    }
}

// Finds the kind by its name and then reads the value in parentheses, except for Liked, which ends
// after the name. Unlike place_from_json it fills `out` as it goes, so after a failure `out` may
// hold the new kind with an empty or partial value.
bool read_place(NotationReader& r, Place& out) {
    std::string_view name;
    if (!r.read_ident(name))
        return false;
    for (size_t i = 0; i < place_names.size(); ++i) {
        if (place_names[i] != name)
            continue;
        out.kind = static_cast<Place::Kind>(i);
        // Drops the text of an earlier use of `out`, which would otherwise stay behind on a Liked
        // place.
        out.value.clear();
        if (out.kind == Place::Kind::Liked)
            return true;
        return r.begin_tuple() && r.read_text(out.value) && r.end_tuple();
    }
    return r.fail("expected a place: `Album`, `Artist`, `Playlist`, `Yours`, `Liked` or `Mix`");
}

// Writes the shapes place_from_json reads; Liked is always written as the bare string here, not as
// a member with null.
void write_place_json(JsonText& o, const Place& p) {
    if (p.kind == Place::Kind::Liked) {
        o.str("Liked");
        return;
    }
    o.begin_object();
    o.key(place_names[static_cast<size_t>(p.kind)]);
    o.str(p.value);
    o.end_object();
}

// A place: Album("27") or Liked; in the JSON {"Album":"27"} or "Liked".
struct PlaceForm {
    static bool read(NotationReader& r, Place& p) { return read_place(r, p); }
    static void write(NotationWriter& w, const Place& p) { write_place(w, p); }
    static bool read(json::Reader& r, Place& p) { return place_from_json(r, p); }
    static bool write(JsonText& o, const Place& p) {
        write_place_json(o, p);
        return true;
    }
};

// The strings are the keys in the stored text, so renaming one cuts the link to libraries already
// saved. public_id and published share the WhenSet option and belong together:
// has_unpublished_changes looks at the fingerprint only when there is a public_id.
constexpr stored::Field<LocalPlaylist> playlist_fields[] = {
    field<&LocalPlaylist::name>("name", Opts{.required = true}),
    field<&LocalPlaylist::tracks>("tracks", Opts{.required = true}),
    field<&LocalPlaylist::cover>("cover"),
    field<&LocalPlaylist::added>("added"),
    field<&LocalPlaylist::public_id>("public_id", Opts{.write = Write::WhenSet}),
    field<&LocalPlaylist::published>("published", Opts{.write = Write::WhenSet}),
};
constexpr stored::Record<LocalPlaylist> playlist_form{"struct LocalPlaylist", playlist_fields, "a playlist"};

// Nothing here is marked required. read_one starts from a fresh ArtistInfo, so a field the reader
// does not set keeps its default, such as 0 fans or no picture.
constexpr stored::Field<ArtistInfo> artist_info_fields[] = {
    field<&ArtistInfo::id>("id"),           field<&ArtistInfo::name>("name"),
    field<&ArtistInfo::picture>("picture"), field<&ArtistInfo::picture_xl>("picture_xl"),
    field<&ArtistInfo::fans>("fans"),       field<&ArtistInfo::albums>("albums"),
};
constexpr stored::Record<ArtistInfo> artist_info_form{"struct ArtistInfo", artist_info_fields};

constexpr stored::Field<AlbumInfo> album_info_fields[] = {
    field<&AlbumInfo::id>("id"),
    field<&AlbumInfo::title>("title"),
    field<&AlbumInfo::cover>("cover"),
    field<&AlbumInfo::cover_small>("cover_small"),
    field<&AlbumInfo::artist>("artist"),
    field<&AlbumInfo::release_date>("release_date"),
    field<&AlbumInfo::record_type>("record_type"),
    field<&AlbumInfo::nb_tracks>("nb_tracks"),
    field<&AlbumInfo::label>("label"),
};
constexpr stored::Record<AlbumInfo> album_info_form{"struct AlbumInfo", album_info_fields};

constexpr stored::Field<PlaylistInfo> playlist_info_fields[] = {
    field<&PlaylistInfo::id>("id"),
    field<&PlaylistInfo::title>("title"),
    field<&PlaylistInfo::picture>("picture"),
    field<&PlaylistInfo::creator>("creator"),
    field<&PlaylistInfo::nb_tracks>("nb_tracks"),
};
constexpr stored::Record<PlaylistInfo> playlist_info_form{"struct PlaylistInfo", playlist_info_fields};

constexpr stored::Field<Profile> profile_fields[] = {
    field<&Profile::name>("name"),       field<&Profile::picture>("picture"), field<&Profile::bio>("bio"),
    field<&Profile::created>("created"), field<&Profile::skipped>("skipped"),
};
constexpr stored::Record<Profile> profile_form{"struct Profile", profile_fields};

// Place is read and written through PlaceForm, named explicitly as it has no table of its own. Of
// these fields only `image` may be missing.
constexpr stored::Field<Visit> visit_fields[] = {
    field<&Visit::place, PlaceForm>("place", Opts{.required = true}),
    field<&Visit::title>("title", Opts{.required = true}),
    field<&Visit::subtitle>("subtitle", Opts{.required = true}),
    field<&Visit::image>("image"),
    field<&Visit::round>("round", Opts{.required = true}),
    field<&Visit::count>("count", Opts{.required = true}),
    field<&Visit::last>("last", Opts{.required = true}),
};
constexpr stored::Record<Visit> visit_form{"struct Visit", visit_fields, "a history entry"};

// Resets `out` first, so nothing of a reused object mixes with the fields read. The old content is
// therefore lost even when the read fails.
template <class T> bool read_one(NotationReader& r, const stored::Record<T>& form, T& out) {
    out = T{};
    return stored::read_ron(r, form, out);
}

} // namespace

// The pointer only selects the overload and is not read, so a null one of the right type will do.
// The reference stays valid for the whole run, since the tables are static constants.
const stored::Record<LocalPlaylist>& form_of(const LocalPlaylist*) {
    return playlist_form;
}
const stored::Record<ArtistInfo>& form_of(const ArtistInfo*) {
    return artist_info_form;
}
const stored::Record<AlbumInfo>& form_of(const AlbumInfo*) {
    return album_info_form;
}
const stored::Record<PlaylistInfo>& form_of(const PlaylistInfo*) {
    return playlist_info_form;
}
const stored::Record<Profile>& form_of(const Profile*) {
    return profile_form;
}
const stored::Record<Visit>& form_of(const Visit*) {
    return visit_form;
}

void write_local_playlist(NotationWriter& w, const LocalPlaylist& p) {
    stored::write_ron(w, playlist_form, p);
}
void write_artist_info(NotationWriter& w, const ArtistInfo& a) {
    stored::write_ron(w, artist_info_form, a);
}
void write_album_info(NotationWriter& w, const AlbumInfo& a) {
    stored::write_ron(w, album_info_form, a);
}
void write_playlist_info(NotationWriter& w, const PlaylistInfo& p) {
    stored::write_ron(w, playlist_info_form, p);
}
// Writes the key as well as the record, while read_profile takes the record alone; the key must
// equal the one in the field table of Saved.
void write_profile(NotationWriter& w, const Profile& p) {
    stored::write_keyed(w, "profile", p);
}
void write_visit(NotationWriter& w, const Visit& v) {
    stored::write_ron(w, visit_form, v);
}
void write_visits(NotationWriter& w, std::string_view key, const std::vector<Visit>& visits) {
    stored::write_keyed(w, key, visits);
}
// The keys in this and the next two functions are repeated in the field table of Saved and have to
// stay equal to it, or the lists would not be found under their names.
void write_liked_albums(NotationWriter& w, const std::vector<AlbumInfo>& albums) {
    stored::write_keyed(w, "liked_albums", albums);
}
void write_liked_playlists(NotationWriter& w, const std::vector<PlaylistInfo>& playlists) {
    stored::write_keyed(w, "liked_playlists", playlists);
}
void write_followed_artists(NotationWriter& w, const std::vector<ArtistInfo>& artists) {
    stored::write_keyed(w, "followed_artists", artists);
}

bool read_local_playlist(NotationReader& r, LocalPlaylist& out) {
    return read_one(r, playlist_form, out);
}
bool read_artist_info(NotationReader& r, ArtistInfo& out) {
    return read_one(r, artist_info_form, out);
}
bool read_album_info(NotationReader& r, AlbumInfo& out) {
    return read_one(r, album_info_form, out);
}
bool read_playlist_info(NotationReader& r, PlaylistInfo& out) {
    return read_one(r, playlist_info_form, out);
}
bool read_profile(NotationReader& r, Profile& out) {
    return read_one(r, profile_form, out);
}
bool read_visit(NotationReader& r, Visit& out) {
    return read_one(r, visit_form, out);
}
// Reads the list without its key, whereas write_visits writes both, so the caller has to be past
// the key already.
bool read_visits(NotationReader& r, std::vector<Visit>& out) {
    return stored::Codec<std::vector<Visit>>::read(r, out);
}

void write_visits_json(JsonText& o, const std::vector<Visit>& visits) {
    stored::Codec<std::vector<Visit>>::write(o, visits);
}
bool local_playlists_from_json(json::Reader& r, std::vector<LocalPlaylist>& out) {
    return stored::Codec<std::vector<LocalPlaylist>>::read(r, out);
}
bool visits_from_json(json::Reader& r, std::vector<Visit>& out) {
    return stored::Codec<std::vector<Visit>>::read(r, out);
}
bool album_infos_from_json(json::Reader& r, std::vector<AlbumInfo>& out) {
    return stored::Codec<std::vector<AlbumInfo>>::read(r, out);
}
bool artist_infos_from_json(json::Reader& r, std::vector<ArtistInfo>& out) {
    return stored::Codec<std::vector<ArtistInfo>>::read(r, out);
}
bool playlist_infos_from_json(json::Reader& r, std::vector<PlaylistInfo>& out) {
    return stored::Codec<std::vector<PlaylistInfo>>::read(r, out);
}
// Does not reset `out` as read_profile does: fields the reader leaves alone keep what the caller
// had in them.
bool profile_from_json(json::Reader& r, Profile& out) {
    return stored::read_json(r, profile_form, out);
}

} // namespace vorna
