/*
 * Makes the program's own song, artist, album and playlist records from Deezer's replies. Most
 * functions here only rearrange one record and report no errors: a missing picture falls back to
 * another size, and other gaps get a default or stay empty. tracks_from_dz goes further, as it
 * converts a whole list and then has the preview lengths corrected, which can mean a request to
 * the accounts server. A song made by track_from_dz alone keeps its listed length.
 */
#include "online/deezer/deezer_convert.h"

#include <unordered_map>
#include <unordered_set>

#include "base/text.h"
#include "online/accounts/fixes.h"

namespace vorna {

namespace {

// The first present of two optional texts.
std::optional<std::string> first_of(const std::optional<std::string>& a,
                                    const std::optional<std::string>& b) {
    return a ? a : b;
}

} // namespace

// Callers use this before putting an id into a request path, so empty text is refused as well as
// signs and spaces. The size of the number is not checked.
bool is_all_digits(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

ArtistRef artist_ref_from_dz(const DzArtist& a) {
    return ArtistRef{std::to_string(a.id), a.name, first_of(a.picture_big, a.picture_medium)};
}

ArtistInfo artist_info_from_dz(DzArtist a) {
    ArtistInfo out;
    out.id = std::to_string(a.id);
    out.name = std::move(a.name);
    // Must stay before the next step, which may move picture_big away.
    out.picture = first_of(a.picture_big, a.picture_medium);
    out.picture_xl = a.picture_xl ? std::move(a.picture_xl) : std::move(a.picture_big);
    out.fans = a.nb_fan;
    out.albums = a.nb_album;
    return out;
}

// Exact matches only; any other odd date counts as real.
bool is_placeholder_release_date(std::string_view date) {
    return date == "0000-00-00" || date == "1900-01-01";
}

AlbumInfo album_info_from_dz(DzAlbum a, const std::optional<ArtistRef>& fallback) {
    AlbumInfo out;
    out.id = std::to_string(a.id);
    out.title = std::move(a.title);
    out.cover = a.cover_big ? a.cover_big : a.cover_xl ? a.cover_xl : a.cover_medium;
    out.cover_small = first_of(a.cover_small, a.cover_medium);
    if (a.artist)
        out.artist = artist_ref_from_dz(*a.artist);
    else if (fallback)
        out.artist = *fallback;
    out.record_type = a.record_type ? std::move(*a.record_type) : std::string("album");
    if (a.release_date && !a.release_date->empty() && !is_placeholder_release_date(*a.release_date))
        out.release_date = std::move(a.release_date);
    out.label = std::move(a.label);
    out.nb_tracks = a.nb_tracks;
    return out;
}

PlaylistInfo playlist_info_from_dz(const DzPlaylist& p) {
    PlaylistInfo out;
    out.id = std::to_string(p.id);
    out.title = p.title;
    out.picture = first_of(p.picture_big, p.picture_medium);
    // The owner can come under either of two fields; with neither, the creator is empty text.
    out.creator = p.creator ? p.creator->name : p.user ? p.user->name : std::string();
    out.nb_tracks = p.nb_tracks;
    return out;
}

std::vector<ArtistRef> track_artists_from_dz(const std::string& main_artist_id,
                                             const std::vector<DzArtist>& contributors) {
    // Starting with the main artist's id keeps that artist out of the result. With main artist 5
    // and contributors 5, 7, 7, 9 the result is 7, 9.
    std::unordered_set<std::string> seen{main_artist_id};
    std::vector<ArtistRef> out;
    for (const auto& c : contributors) {
        if (c.id == 0 || c.name.empty())
            continue;
        auto ref = artist_ref_from_dz(c);
        if (seen.insert(ref.id).second)
            out.push_back(std::move(ref));
    }
    return out;
}

Track track_from_dz(DzTrack t, const std::optional<AlbumInfo>& summary) {
    Track out;
    out.id = "dz:" + std::to_string(t.id);
    out.title = std::move(t.title);
    out.artist = artist_ref_from_dz(t.artist);
    // Needs out.artist, so it must follow the step above.
    out.featured = track_artists_from_dz(out.artist.id, t.contributors);
    // An album with id 0 counts as missing, and the summary then supplies the id, title and covers
    // together. With a real album, the summary only fills a cover for which the song has neither
    // size.
    if (t.album && t.album->id != 0) {
        auto& al = *t.album;
        out.album = AlbumRef{std::to_string(al.id), al.title};
        out.cover_small = al.cover_small    ? al.cover_small
                          : al.cover_medium ? al.cover_medium
                          : summary         ? summary->cover_small
                                            : std::nullopt;
        out.cover_big = al.cover_big  ? al.cover_big
                        : al.cover_xl ? al.cover_xl
                        : summary     ? summary->cover
                                      : std::nullopt;
    } else if (summary) {
        out.album = AlbumRef{summary->id, summary->title};
        out.cover_small = summary->cover_small;
        out.cover_big = summary->cover;
    }
    // An empty preview text is treated as no preview.
    if (t.preview && !t.preview->empty())
        out.preview = std::move(t.preview);
    out.rank = t.rank;
    out.duration = t.duration;
    out.explicit_ = t.explicit_lyrics;
    return out;
}

std::vector<Track> tracks_from_dz(std::vector<DzTrack> tracks) {
    std::vector<Track> out;
    out.reserve(tracks.size());
    for (auto& t : tracks)
        out.push_back(track_from_dz(std::move(t)));
    // Runs once over the finished list, because the fixes are looked up by the "dz:" ids set
    // above. Converting all songs first lets their ids share a request instead of costing one
    // each.
    fetch_fixes_for_previews(out);
    return out;
}

std::vector<ArtistInfo> dedupe_artists_by_name(std::vector<ArtistInfo> artists) {
    std::vector<ArtistInfo> out;
    std::unordered_map<std::string, size_t> at;
    for (auto& a : artists) {
        std::string key = match_key(a.name);
        // Names without a letter or digit say nothing about who the artist is: never merged.
        if (key.empty()) {
            out.push_back(std::move(a));
            continue;
        }
        // Stores the position the artist is about to take. An index stays valid while out grows,
        // where a pointer or reference might not. A(10 fans), B(5), A(50) gives A(50), B(5): the
        // replacement takes the first one's place, and on equal fans the earlier entry stays.
        auto [it, fresh] = at.try_emplace(key, out.size());
        if (fresh)
            out.push_back(std::move(a));
        else if (a.fans > out[it->second].fans)
            out[it->second] = std::move(a);
    }
    return out;
}

} // namespace vorna
