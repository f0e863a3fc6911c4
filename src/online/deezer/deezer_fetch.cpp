/*
 * Turns catalogue replies into the app's own songs, albums and artists, on the calling thread. The
 * fetchers pass on the error of the request they cannot do without but keep what they have when a
 * secondary one fails; the search and artist-details helpers turn an error into an empty answer.
 * An album's songs come from its own record first, and from the paged track list when that record
 * falls short. The merge of two album lists shares its set of seen ids with the caller, so repeats
 * are dropped across calls.
 */
#include "online/deezer/deezer_fetch.h"

#include "base/text.h"
#include "online/accounts/fixes.h"
#include "online/deezer/deezer_convert.h"
#include "online/deezer/deezer_request.h"

namespace vorna {

// --- Fetchers ------------------------------------------------------------------------------------

Result<std::vector<Track>> deezer_artist_top_tracks(const std::string& artist_id, uint8_t count) {
    auto list = deezer_get_track_list("/artist/" + artist_id + "/top", {{"limit", std::to_string(count)}});
    if (!list)
        return fail(list.error());
    return tracks_from_dz(std::move(list->data));
}

// The song goes into a list of one because the fixes are fetched for a list. The std::move on the
// way out is needed, as an element of a local vector would otherwise be copied.
Result<Track> deezer_get_song(uint64_t number) {
    auto t = deezer_get_track("/track/" + std::to_string(number));
    if (!t)
        return fail(t.error());
    std::vector<Track> one{track_from_dz(std::move(*t))};
    fetch_fixes_for_previews(one);
    return std::move(one.front());
}

Result<std::vector<DzTrack>> deezer_track_pages(const std::string& path, uint64_t expected) {
    // At least one page is asked for even when the expected count is 0. With 250 expected and full
    // pages the requests start at 0, 100 and 200; the last is not cut short, so the result may
    // hold more than 250.
    uint64_t target = expected == 0 ? 1 : std::min(expected, deezer_pages_most);
    std::vector<DzTrack> out;
    // Pages go by places in the list: a record let go still took its place, and a page of only
    // such records is not the end.
    uint64_t index = 0;
    while (index < target) {
        auto page = deezer_get_track_list(
            path, {{"index", std::to_string(index)}, {"limit", std::to_string(deezer_page_size)}});
        if (!page)
            return fail(page.error());
        // Without this stop, a list shorter than expected would be asked for at the same index for
        // ever.
        if (page->received == 0)
            break;
        index += page->received;
        for (auto& t : page->data)
            out.push_back(std::move(t));
    }
    return out;
}

Result<std::pair<AlbumInfo, std::vector<Track>>> deezer_album_with_tracks(const std::string& album_id) {
    auto full = deezer_get<DzAlbumFull>("/album/" + album_id);
    if (!full)
        return fail(full.error());
    // Built before the songs, which take it as their album; its nb_tracks also decides whether
    // pages are needed.
    AlbumInfo summary = album_info_from_dz(std::move(full->album));
    std::vector<DzTrack> carried = full->tracks ? std::move(full->tracks->data) : std::vector<DzTrack>{};
    // The pages replace the carried songs only where they hold more: pages that answer nothing
    // (or less) must not empty an album its record already filled.
    if (carried.size() < summary.nb_tracks) {
        auto pages = deezer_track_pages("/album/" + album_id + "/tracks", summary.nb_tracks);
        // A failed page request is not an error here: with 25 songs carried and 30 promised, the
        // album goes out with its 25.
        if (pages && pages->size() > carried.size())
            carried = std::move(*pages);
    }
    std::vector<Track> songs;
    songs.reserve(carried.size());
    for (auto& t : carried)
        songs.push_back(track_from_dz(std::move(t), summary));
    fetch_fixes_for_previews(songs);
    return std::make_pair(std::move(summary), std::move(songs));
}

Result<SongCredits> deezer_get_track_full(uint64_t number) {
    auto reply = deezer_get<DzTrackCredits>("/track/" + std::to_string(number));
    if (!reply)
        return fail(reply.error());
    SongCredits out;
    for (auto& c : reply->contributors) {
        if (c.role.empty() || c.role == "Main")
            c.role = "Main artist";
        out.contributors.push_back(std::move(c));
    }
    if (reply->isrc && !reply->isrc->empty())
        out.isrc = std::move(reply->isrc);
    if (reply->release_date && !reply->release_date->empty() &&
        !is_placeholder_release_date(*reply->release_date))
        out.release_date = std::move(reply->release_date);
    if (reply->bpm && *reply->bpm > 0)
        out.bpm = reply->bpm;
    if (!reply->album)
        return out;
    if (!reply->album->title.empty())
        out.album = reply->album->title;
    // Genres and label come from the album's record, hence a second request; if it fails, the
    // credits go out without them.
    if (auto label = deezer_get_album_label("/album/" + std::to_string(reply->album->id))) {
        out.genres = std::move(label->genres.data);
        if (label->label && !label->label->empty())
            out.label = std::move(label->label);
    }
    return out;
}

// --- Catalogue search side requests --------------------------------------------------------------

std::vector<DzArtist> deezer_search_artists(const std::string& text) {
    auto r = deezer_get_artist_list("/search/artist", {{"q", text}, {"limit", "30"}});
    return r ? std::move(r->data) : std::vector<DzArtist>{};
}

std::vector<DzPlaylist> deezer_search_playlists(const std::string& text) {
    auto r = deezer_get<List<DzPlaylist>>("/search/playlist", {{"q", text}, {"limit", "12"}});
    return r ? std::move(r->data) : std::vector<DzPlaylist>{};
}

std::vector<DzAlbum> deezer_search_albums(const std::string& text) {
    auto r = deezer_get_album_list("/search/album", {{"q", text}, {"limit", "24"}});
    return r ? std::move(r->data) : std::vector<DzAlbum>{};
}

std::vector<Track> artist_details_top_tracks(const std::string& artist_id) {
    auto r = deezer_artist_top_tracks(artist_id, 20);
    return r ? std::move(*r) : std::vector<Track>{};
}

std::optional<DzArtist> artist_details_artist(const std::string& artist_id) {
    auto r = deezer_get_artist("/artist/" + artist_id);
    if (!r)
        return std::nullopt;
    return std::move(*r);
}

std::vector<DzAlbum> artist_details_albums(const std::string& artist_id) {
    auto r = deezer_get_album_list("/artist/" + artist_id + "/albums", {{"limit", "50"}});
    return r ? std::move(r->data) : std::vector<DzAlbum>{};
}

std::optional<ArtistInfo> find_artist_exact(const std::string& name) {
    auto r = deezer_get_artist_list("/search/artist", {{"q", name}, {"limit", "3"}});
    if (!r)
        return std::nullopt;
    for (auto& a : r->data) {
        auto info = artist_info_from_dz(std::move(a));
        if (name_match_grade(info.name, name) == 3)
            return info;
    }
    return std::nullopt;
}

// second and seen are held by reference, so both must outlive the walk; first is owned, which lets
// next() move albums out of it.
NextUnseenHit::NextUnseenHit(std::vector<AlbumInfo> first, size_t count, const std::vector<AlbumInfo>& second,
                             std::string reference_artist_id, std::unordered_set<std::string>& seen)
    : first_(std::move(first)), count_(count), second_(second), reference_(std::move(reference_artist_id)),
      seen_(seen) {}

// Stage 0 walks the opening list, stages 1 and 2 each walk second, and 3 is the end, where further
// calls keep giving nothing. With first A, B, C, a count of 2 and second C, D, A, where only D is
// by the reference artist, the order is A, B, D, C: C lay beyond the count and so is still unseen.
std::optional<AlbumInfo> NextUnseenHit::next() {
    for (;;) {
        if (stage_ == 0) {
            if (at_ >= std::min(count_, first_.size())) {
                stage_ = 1;
                at_ = 0;
                continue;
            }
            auto& a = first_[at_++];
            if (seen_.insert(a.id).second)
                return std::move(a);
            continue;
        }
        if (stage_ > 2)
            return std::nullopt;
        if (at_ >= second_.size()) {
            ++stage_;
            at_ = 0;
            continue;
        }
        const auto& a = second_[at_++];
        bool own = a.artist.id == reference_;
        // The artist test must come before the insert. The other way round, stage 1 would mark the
        // other artists' albums as seen and stage 2 would skip them.
        if (own == (stage_ == 1) && seen_.insert(a.id).second)
            return a;
    }
}

std::vector<AlbumInfo> next_unseen_hits(std::vector<AlbumInfo> first, size_t count,
                                        const std::vector<AlbumInfo>& second,
                                        const std::string& reference_artist_id,
                                        std::unordered_set<std::string>& seen) {
    NextUnseenHit walk(std::move(first), count, second, reference_artist_id, seen);
    std::vector<AlbumInfo> out;
    while (auto a = walk.next())
        out.push_back(std::move(*a));
    return out;
}

std::vector<std::string> find_artist_named_in_query(const std::string& query_key,
                                                    const std::vector<ArtistInfo>& artists,
                                                    const std::vector<Track>& songs) {
    std::vector<std::string> out;
    auto consider = [&](const std::string& name) {
        std::string key = match_key(name);
        // A plain substring test, not one on whole words; very short keys are left out because
        // they would turn up inside many queries.
        if (key.size() >= 4 && query_key.find(key) != std::string::npos)
            out.push_back(std::move(key));
    };
    for (const auto& a : artists)
        consider(a.name);
    for (const auto& s : songs)
        consider(s.artist.name);
    return out;
}

} // namespace vorna
