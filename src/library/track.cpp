/*
 * Gives a song its cover fallbacks and ties the song records to their stored forms in two formats,
 * the notation and JSON. One field table per type serves both formats through the stored
 * templates, and the free functions at the end mostly pick a table or codec. Pictures from older
 * files are read into the artwork member and copied to cover_small by a function attached to the
 * track form. SongSharer works apart from this, on songs already in memory, so that repeated
 * records hold the same texts.
 */
#include "library/track.h"

#include "library/notation.h"
#include "library/stored.h"

namespace vorna {

std::optional<SharedStr> Track::small_cover() const {
    if (cover_small)
        return cover_small;
    if (artwork) {
        if (artwork->small)
            return artwork->small;
        if (artwork->large)
            return artwork->large;
    }
    // Also reached when there is an artwork that holds neither size.
    return std::nullopt;
}

std::optional<SharedStr> Track::big_cover() const {
    if (cover_big)
        return cover_big;
    return small_cover();
}

std::string Track::artist_names() const {
    std::string out = artist.name;
    for (const auto& f : featured) {
        out += ", ";
        out += f.name;
    }
    return out;
}

void SongSharer::share(Track& t) {
    // Songs without an id would otherwise all meet under one key.
    if (t.id.empty())
        return;
    // The key is a view into this song's own id and the value points at the song, so the first one
    // met must be neither moved nor changed while the map is in use.
    auto [at, added] = first_.try_emplace(t.id.view(), &t);
    // The whole record must match, not the id alone. Take songs A, B and C with one id, where B
    // has another title and C equals A: B stays as it is, C becomes a copy of A, and later ones
    // are still compared with A.
    if (!added && *at->second == t)
        t = *at->second;
}

namespace {
using stored::field;
using stored::Opts;
using stored::Write;

// The quoted keys are the names used in stored data, so a member can be renamed freely, while a
// changed key would no longer match what was saved before.
constexpr stored::Field<ArtistRef> artist_ref_fields[] = {
    field<&ArtistRef::id>("id"),
    field<&ArtistRef::name>("name"),
    field<&ArtistRef::picture>("picture"),
};
constexpr stored::Record<ArtistRef> artist_ref_form{"struct ArtistRef", artist_ref_fields};

constexpr stored::Field<AlbumRef> album_ref_fields[] = {
    field<&AlbumRef::id>("id"),
    field<&AlbumRef::title>("title"),
};
constexpr stored::Record<AlbumRef> album_ref_form{"struct AlbumRef", album_ref_fields};

constexpr stored::Field<LegacyArtwork> artwork_fields[] = {
    field<&LegacyArtwork::small>("150x150"),
    field<&LegacyArtwork::large>("480x480"),
};
constexpr stored::Record<LegacyArtwork> artwork_form{"struct LegacyArtwork", artwork_fields};

// The legacy artwork: None / Some(...) or null / {...}; never written.
struct BoxedArtwork {
    using Opt = stored::Codec<std::optional<LegacyArtwork>>;
    // Reads into a local first, so v keeps its value when the read fails. The codec works on
    // std::optional while the track holds a Boxed, and the move bridges the two.
    static bool read(NotationReader& r, Boxed<LegacyArtwork>& v) {
        std::optional<LegacyArtwork> a;
        if (!Opt::read(r, a))
            return false;
        v = std::move(a);
        return true;
    }
    static bool read(json::Reader& r, Boxed<LegacyArtwork>& v) {
        std::optional<LegacyArtwork> a;
        if (!Opt::read(r, a))
            return false;
        v = std::move(a);
        return true;
    }
    static void write(NotationWriter&, const Boxed<LegacyArtwork>&) {}
    // Returns true although nothing is appended, since leaving the artwork out is no failure.
    static bool write(JsonText&, const Boxed<LegacyArtwork>&) { return true; }
};

// An older file's song keeps its picture: its small cover comes from the legacy artwork.
void keep_legacy_cover(Track& t) {
    // The artwork is never written back, so without this copy the picture would be lost at the
    // next save. cover_small is empty at this point, so small_cover yields the 150x150 link, else
    // the 480x480 one, else nothing.
    if (!t.cover_small && t.artwork)
        t.cover_small = t.small_cover();
}

constexpr stored::Field<Track> track_fields[] = {
    field<&Track::id, stored::OwnText>("id"),
    field<&Track::title, stored::OwnText>("title"),
    field<&Track::duration>("duration"),
    field<&Track::artist>("artist", Opts{.alias = "user"}),
    field<&Track::album>("album"),
    field<&Track::cover_small>("cover_small"),
    field<&Track::cover_big>("cover_big"),
    field<&Track::explicit_>("explicit"),
    field<&Track::preview, stored::OwnOptText>("preview"),
    field<&Track::artwork, BoxedArtwork>("artwork", Opts{.write = Write::Never}),
    field<&Track::featured>("featured"),
    field<&Track::rank>("rank", Opts{.write = Write::RonWhenSet}),
};
constexpr stored::Record<Track> track_form{"struct Track", track_fields, {}, keep_legacy_cover};

} // namespace

// The form_of overloads are told apart by the pointer's type alone. The pointer is never read, so
// a null one of the right type will do, and the returned forms live as long as the program.
const stored::Record<ArtistRef>& form_of(const ArtistRef*) {
    return artist_ref_form;
}
const stored::Record<AlbumRef>& form_of(const AlbumRef*) {
    return album_ref_form;
}
const stored::Record<LegacyArtwork>& form_of(const LegacyArtwork*) {
    return artwork_form;
}
const stored::Record<Track>& form_of(const Track*) {
    return track_form;
}

void write_artist_ref(NotationWriter& w, const ArtistRef& a) {
    stored::write_ron(w, artist_ref_form, a);
}

// Writes the key as well as the value, where write_artist_ref writes the bare record.
void write_artist_field(NotationWriter& w, const ArtistRef& a) {
    stored::write_keyed(w, "artist", a);
}

void write_album_field(NotationWriter& w, const std::optional<AlbumRef>& a) {
    stored::write_keyed(w, "album", a);
}

void write_featured_field(NotationWriter& w, const std::vector<ArtistRef>& f) {
    stored::write_keyed(w, "featured", f);
}

void write_track(NotationWriter& w, const Track& t) {
    stored::write_ron(w, track_form, t);
}

void write_last_track(NotationWriter& w, const std::optional<Track>& t) {
    stored::write_keyed(w, "last_track", t);
}

bool read_artist_ref(NotationReader& r, ArtistRef& out) {
    // Cleared first so that a key absent from the text leaves a default, not a value from an
    // earlier read. A failed read has therefore already dropped what out held.
    out = ArtistRef{};
    return stored::read_ron(r, artist_ref_form, out);
}

bool read_album_ref(NotationReader& r, AlbumRef& out) {
    out = AlbumRef{};
    return stored::read_ron(r, album_ref_form, out);
}

bool read_legacy_artwork(NotationReader& r, LegacyArtwork& out) {
    out = LegacyArtwork{};
    return stored::read_ron(r, artwork_form, out);
}

bool read_track(NotationReader& r, Track& out) {
    // keep_legacy_cover relies on this too: a cover_small left over from another song would block
    // the copy from the artwork.
    out = Track{};
    return stored::read_ron(r, track_form, out);
}

bool read_track_list(NotationReader& r, std::vector<Track>& out) {
    return stored::Codec<std::vector<Track>>::read(r, out);
}

void write_artist_ref_json(JsonText& o, const ArtistRef& a) {
    stored::write_json(o, artist_ref_form, a);
}

void write_track_json(JsonText& o, const Track& t) {
    stored::write_json(o, track_form, t);
}

bool artist_ref_from_json(json::Reader& r, ArtistRef& out) {
    return stored::read_json(r, artist_ref_form, out);
}

// Takes an optional, unlike read_album_ref, because a song may have no album.
bool album_ref_from_json(json::Reader& r, std::optional<AlbumRef>& out) {
    return stored::Codec<std::optional<AlbumRef>>::read(r, out);
}

bool legacy_artwork_from_json(json::Reader& r, std::optional<LegacyArtwork>& out) {
    return stored::Codec<std::optional<LegacyArtwork>>::read(r, out);
}

// Here out goes in as the caller left it; the clearing done by read_track is not repeated.
bool track_from_json(json::Reader& r, Track& out) {
    return stored::read_json(r, track_form, out);
}

bool tracks_from_json(json::Reader& r, std::vector<Track>& out) {
    return stored::Codec<std::vector<Track>>::read(r, out);
}

} // namespace vorna
