#include "library/records.h"

#include <array>

#include <fmt/format.h>

#include "base/hash.h"
#include "library/notation.h"

namespace vorna {

namespace {

constexpr std::array<std::string_view, 6> place_names = {"Album", "Artist", "Playlist",
                                                         "Yours", "Liked",  "Mix"};

template <typename F> bool read_list(NotationReader& r, F&& element) {
    if (!r.begin_list())
        return false;
    NotationReader::Seq items;
    while (r.list_next(items))
        if (!element())
            return false;
    return r.ok();
}

} // namespace

std::string_view to_name(Repeat r) {
    switch (r) {
    case Repeat::All:
        return "All";
    case Repeat::One:
        return "One";
    default:
        return "Off";
    }
}

Repeat next_repeat(Repeat r) {
    switch (r) {
    case Repeat::Off:
        return Repeat::All;
    case Repeat::All:
        return Repeat::One;
    default:
        return Repeat::Off;
    }
}

uint64_t LocalPlaylist::fingerprint() const {
    SipHasher13 h;
    h.write(name);
    h.write_u8(0xFF);
    for (const auto& t : tracks) {
        h.write(t.id);
        h.write_u8(0xFF);
        h.write(t.title);
        h.write_u8(0xFF);
    }
    uint64_t v = h.finish();
    return v == 0 ? 1 : v;
}

// ---- writers ----

void write_local_playlist(NotationWriter& w, const LocalPlaylist& p) {
    w.raw("(name:");
    w.text(p.name);
    w.raw(",tracks:[");
    for (size_t i = 0; i < p.tracks.size(); ++i) {
        if (i)
            w.ch(',');
        write_track(w, p.tracks[i]);
    }
    w.raw("],cover:");
    w.opt_path(p.cover);
    w.raw(",added:{");
    bool first = true;
    for (const auto& [id, when] : p.added) {
        if (!first)
            w.ch(',');
        first = false;
        w.text(id);
        w.ch(':');
        w.u64(when);
    }
    w.ch('}');
    if (p.public_id) {
        w.raw(",public_id:");
        w.opt_text(p.public_id);
    }
    if (p.published != 0) {
        w.raw(",published:");
        w.u64(p.published);
    }
    w.ch(')');
}

void write_artist_info(NotationWriter& w, const ArtistInfo& a) {
    w.raw("(id:");
    w.text(a.id);
    w.raw(",name:");
    w.text(a.name);
    w.raw(",picture:");
    w.opt_text(a.picture);
    w.raw(",picture_xl:");
    w.opt_text(a.picture_xl);
    w.raw(",fans:");
    w.u64(a.fans);
    w.raw(",albums:");
    w.u64(a.albums);
    w.ch(')');
}

void write_album_info(NotationWriter& w, const AlbumInfo& a) {
    w.raw("(id:");
    w.text(a.id);
    w.raw(",title:");
    w.text(a.title);
    w.raw(",cover:");
    w.opt_text(a.cover);
    w.raw(",cover_small:");
    w.opt_text(a.cover_small);
    w.ch(',');
    write_artist_field(w, a.artist);
    w.raw(",release_date:");
    w.opt_text(a.release_date);
    w.raw(",record_type:");
    w.text(a.record_type);
    w.raw(",nb_tracks:");
    w.u64(a.nb_tracks);
    w.raw(",label:");
    w.opt_text(a.label);
    w.ch(')');
}

void write_playlist_info(NotationWriter& w, const PlaylistInfo& p) {
    w.raw("(id:");
    w.text(p.id);
    w.raw(",title:");
    w.text(p.title);
    w.raw(",picture:");
    w.opt_text(p.picture);
    w.raw(",creator:");
    w.text(p.creator);
    w.raw(",nb_tracks:");
    w.u64(p.nb_tracks);
    w.ch(')');
}

void write_profile(NotationWriter& w, const Profile& p) {
    w.raw("profile:(name:");
    w.text(p.name);
    w.raw(",picture:");
    w.opt_path(p.picture);
    w.raw(",bio:");
    w.text(p.bio);
    w.raw(",created:");
    w.u64(p.created);
    w.raw(",skipped:");
    w.boolean(p.skipped);
    w.ch(')');
}

void write_visit(NotationWriter& w, const Visit& v) {
    w.raw("(place:");
    w.raw(place_names[static_cast<size_t>(v.place.kind)]);
    if (v.place.kind != Place::Kind::Liked) {
        w.ch('(');
        w.text(v.place.value);
        w.ch(')');
    }
    w.raw(",title:");
    w.text(v.title);
    w.raw(",subtitle:");
    w.text(v.subtitle);
    w.raw(",image:");
    w.opt_text(v.image);
    w.raw(",round:");
    w.boolean(v.round);
    w.raw(",count:");
    w.u64(v.count);
    w.raw(",last:");
    w.u64(v.last);
    w.ch(')');
}

void write_visits(NotationWriter& w, std::string_view key, const std::vector<Visit>& visits) {
    w.list_field(key, visits, write_visit);
}

void write_liked_albums(NotationWriter& w, const std::vector<AlbumInfo>& albums) {
    w.list_field("liked_albums", albums, write_album_info);
}
void write_liked_playlists(NotationWriter& w, const std::vector<PlaylistInfo>& playlists) {
    w.list_field("liked_playlists", playlists, write_playlist_info);
}
void write_followed_artists(NotationWriter& w, const std::vector<ArtistInfo>& artists) {
    w.list_field("followed_artists", artists, write_artist_info);
}

// ---- readers ----

bool read_local_playlist(NotationReader& r, LocalPlaylist& out) {
    out = LocalPlaylist{};
    if (!r.begin_record("LocalPlaylist"))
        return false;
    NotationReader::Seq seq;
    std::string_view key;
    uint64_t seen = 0;
    while (r.next_field(seq, key)) {
        bool good;
        if (key == "name")
            good = r.mark(seen, 0, key) && r.read_text(out.name);
        else if (key == "tracks")
            good = r.mark(seen, 1, key) && read_track_list(r, out.tracks);
        else if (key == "cover")
            good = r.mark(seen, 2, key) && r.read_opt_path(out.cover);
        else if (key == "added") {
            good = r.mark(seen, 3, key) && r.begin_map();
            if (good) {
                NotationReader::Seq items;
                std::string id;
                while (r.map_next(items)) {
                    uint64_t when;
                    if (!r.read_text(id) || !r.colon() || !r.read_u64(when))
                        return false;
                    out.added.insert_or_assign(id, when);
                }
                good = r.ok();
            }
        } else if (key == "public_id")
            good = r.mark(seen, 4, key) && r.read_opt_text(out.public_id);
        else if (key == "published")
            good = r.mark(seen, 5, key) && r.read_u64(out.published);
        else
            good = r.skip_value();
        if (!good)
            return false;
    }
    if (!r.ok())
        return false;
    if (!(seen & 1))
        return r.fail("missing field `name` in a playlist");
    if (!(seen & 2))
        return r.fail("missing field `tracks` in a playlist");
    return true;
}

bool read_artist_info(NotationReader& r, ArtistInfo& out) {
    out = ArtistInfo{};
    return r.read_fields("ArtistInfo", [&](std::string_view key, uint64_t& seen) {
        if (key == "id")
            return r.mark(seen, 0, key) && r.read_text(out.id);
        if (key == "name")
            return r.mark(seen, 1, key) && r.read_text(out.name);
        if (key == "picture")
            return r.mark(seen, 2, key) && r.read_opt_text(out.picture);
        if (key == "picture_xl")
            return r.mark(seen, 3, key) && r.read_opt_text(out.picture_xl);
        if (key == "fans")
            return r.mark(seen, 4, key) && r.read_u64(out.fans);
        if (key == "albums")
            return r.mark(seen, 5, key) && r.read_u64(out.albums);
        return r.skip_value();
    });
}

bool read_album_info(NotationReader& r, AlbumInfo& out) {
    out = AlbumInfo{};
    return r.read_fields("AlbumInfo", [&](std::string_view key, uint64_t& seen) {
        if (key == "id")
            return r.mark(seen, 0, key) && r.read_text(out.id);
        if (key == "title")
            return r.mark(seen, 1, key) && r.read_text(out.title);
        if (key == "cover")
            return r.mark(seen, 2, key) && r.read_opt_text(out.cover);
        if (key == "cover_small")
            return r.mark(seen, 3, key) && r.read_opt_text(out.cover_small);
        if (key == "artist")
            return r.mark(seen, 4, key) && read_artist_ref(r, out.artist);
        if (key == "release_date")
            return r.mark(seen, 5, key) && r.read_opt_text(out.release_date);
        if (key == "record_type")
            return r.mark(seen, 6, key) && r.read_text(out.record_type);
        if (key == "nb_tracks")
            return r.mark(seen, 7, key) && r.read_u64(out.nb_tracks);
        if (key == "label")
            return r.mark(seen, 8, key) && r.read_opt_text(out.label);
        return r.skip_value();
    });
}

bool read_playlist_info(NotationReader& r, PlaylistInfo& out) {
    out = PlaylistInfo{};
    return r.read_fields("PlaylistInfo", [&](std::string_view key, uint64_t& seen) {
        if (key == "id")
            return r.mark(seen, 0, key) && r.read_text(out.id);
        if (key == "title")
            return r.mark(seen, 1, key) && r.read_text(out.title);
        if (key == "picture")
            return r.mark(seen, 2, key) && r.read_opt_text(out.picture);
        if (key == "creator")
            return r.mark(seen, 3, key) && r.read_text(out.creator);
        if (key == "nb_tracks")
            return r.mark(seen, 4, key) && r.read_u64(out.nb_tracks);
        return r.skip_value();
    });
}

bool read_profile(NotationReader& r, Profile& out) {
    out = Profile{};
    return r.read_fields("Profile", [&](std::string_view key, uint64_t& seen) {
        if (key == "name")
            return r.mark(seen, 0, key) && r.read_text(out.name);
        if (key == "picture")
            return r.mark(seen, 1, key) && r.read_opt_path(out.picture);
        if (key == "bio")
            return r.mark(seen, 2, key) && r.read_text(out.bio);
        if (key == "created")
            return r.mark(seen, 3, key) && r.read_u64(out.created);
        if (key == "skipped")
            return r.mark(seen, 4, key) && r.read_bool(out.skipped);
        return r.skip_value();
    });
}

namespace {

bool read_place(NotationReader& r, Place& out) {
    std::string_view name;
    if (!r.read_ident(name))
        return false;
    for (size_t i = 0; i < place_names.size(); ++i) {
        if (place_names[i] != name)
            continue;
        out.kind = static_cast<Place::Kind>(i);
        out.value.clear();
        if (out.kind == Place::Kind::Liked)
            return true;
        return r.begin_tuple() && r.read_text(out.value) && r.end_tuple();
    }
    return r.fail("expected a place: `Album`, `Artist`, `Playlist`, `Yours`, `Liked` or `Mix`");
}

} // namespace

bool read_visit(NotationReader& r, Visit& out) {
    out = Visit{};
    if (!r.begin_record("Visit"))
        return false;
    NotationReader::Seq seq;
    std::string_view key;
    uint64_t seen = 0;
    while (r.next_field(seq, key)) {
        bool good;
        if (key == "place")
            good = r.mark(seen, 0, key) && read_place(r, out.place);
        else if (key == "title")
            good = r.mark(seen, 1, key) && r.read_text(out.title);
        else if (key == "subtitle")
            good = r.mark(seen, 2, key) && r.read_text(out.subtitle);
        else if (key == "image")
            good = r.mark(seen, 3, key) && r.read_opt_text(out.image);
        else if (key == "round")
            good = r.mark(seen, 4, key) && r.read_bool(out.round);
        else if (key == "count")
            good = r.mark(seen, 5, key) && r.read_u32(out.count);
        else if (key == "last")
            good = r.mark(seen, 6, key) && r.read_u64(out.last);
        else
            good = r.skip_value();
        if (!good)
            return false;
    }
    if (!r.ok())
        return false;
    static constexpr std::array<std::pair<int, std::string_view>, 6> required = {
        {{0, "place"}, {1, "title"}, {2, "subtitle"}, {4, "round"}, {5, "count"}, {6, "last"}}};
    for (auto [bit, name] : required)
        if (!(seen & (uint64_t{1} << bit)))
            return r.fail(fmt::format("missing field `{}` in a history entry", name));
    return true;
}

bool read_visits(NotationReader& r, std::vector<Visit>& out) {
    out.clear();
    return read_list(r, [&] {
        out.emplace_back();
        return read_visit(r, out.back());
    });
}

} // namespace vorna
