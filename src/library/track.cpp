#include "library/track.h"

#include "library/notation.h"

namespace vorna {

std::optional<std::string> Track::small_cover() const {
    if (cover_small)
        return cover_small;
    if (artwork) {
        if (artwork->small)
            return artwork->small;
        if (artwork->large)
            return artwork->large;
    }
    return std::nullopt;
}

std::optional<std::string> Track::big_cover() const {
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

void write_artist_ref(NotationWriter& w, const ArtistRef& a) {
    w.raw("(id:");
    w.text(a.id);
    w.raw(",name:");
    w.text(a.name);
    w.raw(",picture:");
    w.opt_text(a.picture);
    w.ch(')');
}

void write_artist_field(NotationWriter& w, const ArtistRef& a) {
    w.raw("artist:");
    write_artist_ref(w, a);
}

void write_album_field(NotationWriter& w, const std::optional<AlbumRef>& a) {
    if (!a) {
        w.raw("album:None");
        return;
    }
    w.raw("album:Some((id:");
    w.text(a->id);
    w.raw(",title:");
    w.text(a->title);
    w.raw("))");
}

void write_featured_field(NotationWriter& w, const std::vector<ArtistRef>& f) {
    w.raw("featured:[");
    for (size_t i = 0; i < f.size(); ++i) {
        if (i)
            w.ch(',');
        write_artist_ref(w, f[i]);
    }
    w.ch(']');
}

void write_track(NotationWriter& w, const Track& t) {
    w.raw("(id:");
    w.text(t.id);
    w.raw(",title:");
    w.text(t.title);
    w.raw(",duration:");
    w.u64(t.duration);
    w.ch(',');
    write_artist_field(w, t.artist);
    w.ch(',');
    write_album_field(w, t.album);
    w.raw(",cover_small:");
    w.opt_text(t.cover_small);
    w.raw(",cover_big:");
    w.opt_text(t.cover_big);
    w.raw(",explicit:");
    w.boolean(t.explicit_);
    w.raw(",preview:");
    w.opt_text(t.preview);
    w.ch(',');
    write_featured_field(w, t.featured);
    if (t.rank != 0) {
        w.raw(",rank:");
        w.u64(t.rank);
    }
    w.ch(')');
}

void write_last_track(NotationWriter& w, const std::optional<Track>& t) {
    if (!t) {
        w.raw("last_track:None");
        return;
    }
    w.raw("last_track:Some(");
    write_track(w, *t);
    w.ch(')');
}

bool read_artist_ref(NotationReader& r, ArtistRef& out) {
    out = ArtistRef{};
    return r.read_fields("ArtistRef", [&](std::string_view key, uint64_t& seen) {
        if (key == "id")
            return r.mark(seen, 0, key) && r.read_text(out.id);
        if (key == "name")
            return r.mark(seen, 1, key) && r.read_text(out.name);
        if (key == "picture")
            return r.mark(seen, 2, key) && r.read_opt_text(out.picture);
        return r.skip_value();
    });
}

bool read_album_ref(NotationReader& r, AlbumRef& out) {
    out = AlbumRef{};
    return r.read_fields("AlbumRef", [&](std::string_view key, uint64_t& seen) {
        if (key == "id")
            return r.mark(seen, 0, key) && r.read_text(out.id);
        if (key == "title")
            return r.mark(seen, 1, key) && r.read_text(out.title);
        return r.skip_value();
    });
}

bool read_legacy_artwork(NotationReader& r, LegacyArtwork& out) {
    out = LegacyArtwork{};
    return r.read_fields("LegacyArtwork", [&](std::string_view key, uint64_t& seen) {
        if (key == "150x150")
            return r.mark(seen, 0, key) && r.read_opt_text(out.small);
        if (key == "480x480")
            return r.mark(seen, 1, key) && r.read_opt_text(out.large);
        return r.skip_value();
    });
}

bool read_track(NotationReader& r, Track& out) {
    out = Track{};
    if (!r.begin_record("Track"))
        return false;
    NotationReader::Seq seq;
    std::string_view key;
    uint64_t seen = 0;
    while (r.next_field(seq, key)) {
        bool good = true;
        switch (key.size()) {
        case 2:
            if (key == "id") {
                good = r.mark(seen, 0, key) && r.read_text(out.id);
                break;
            }
            good = r.skip_value();
            break;
        case 4:
            if (key == "rank") {
                good = r.mark(seen, 11, "rank") && r.read_u64(out.rank);
                break;
            }
            if (key == "user") {
                good = r.mark(seen, 3, "artist") && read_artist_ref(r, out.artist);
                break;
            }
            good = r.skip_value();
            break;
        default:
            if (key == "title")
                good = r.mark(seen, 1, key) && r.read_text(out.title);
            else if (key == "duration")
                good = r.mark(seen, 2, key) && r.read_u32(out.duration);
            else if (key == "artist")
                good = r.mark(seen, 3, key) && read_artist_ref(r, out.artist);
            else if (key == "album") {
                bool present = false;
                good = r.mark(seen, 4, key) && r.begin_option(present);
                if (good && present) {
                    AlbumRef a;
                    good = read_album_ref(r, a) && r.end_some();
                    out.album = std::move(a);
                }
            } else if (key == "cover_small")
                good = r.mark(seen, 5, key) && r.read_opt_text(out.cover_small);
            else if (key == "cover_big")
                good = r.mark(seen, 6, key) && r.read_opt_text(out.cover_big);
            else if (key == "explicit")
                good = r.mark(seen, 7, key) && r.read_bool(out.explicit_);
            else if (key == "preview")
                good = r.mark(seen, 8, key) && r.read_opt_text(out.preview);
            else if (key == "artwork") {
                bool present = false;
                good = r.mark(seen, 9, key) && r.begin_option(present);
                if (good && present) {
                    LegacyArtwork a;
                    good = read_legacy_artwork(r, a) && r.end_some();
                    out.artwork = std::move(a);
                }
            } else if (key == "featured") {
                good = r.mark(seen, 10, key) && r.begin_list();
                if (good) {
                    NotationReader::Seq items;
                    while (r.list_next(items)) {
                        out.featured.emplace_back();
                        if (!read_artist_ref(r, out.featured.back()))
                            return false;
                    }
                    good = r.ok();
                }
            } else
                good = r.skip_value();
            break;
        }
        if (!good)
            return false;
    }
    if (!r.ok())
        return false;
    // An older file's song keeps its picture: its small cover comes from the legacy artwork.
    if (!out.cover_small && out.artwork)
        out.cover_small = out.small_cover();
    return true;
}

bool read_track_list(NotationReader& r, std::vector<Track>& out) {
    out.clear();
    if (!r.begin_list())
        return false;
    NotationReader::Seq items;
    while (r.list_next(items)) {
        out.emplace_back();
        if (!read_track(r, out.back()))
            return false;
    }
    return r.ok();
}

} // namespace vorna
