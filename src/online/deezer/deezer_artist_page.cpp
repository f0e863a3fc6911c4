// The artist page: the artist, its popular songs, its albums with a namesake's set apart, related
// artists, like songs, and the accounts server's corrections merged in.
#include <algorithm>
#include <unordered_set>

#include "base/text.h"
#include "online/accounts/fixes.h"
#include "online/deezer/deezer_convert.h"
#include "online/deezer/deezer_extras.h"
#include "online/deezer/deezer_pages.h"
#include "online/deezer/deezer_request.h"
#include "online/deezer/deezer_work.h"

namespace vorna {

namespace {

// Dates are compared as text, which gives time order for year-first dates: "2021-05-01" goes
// before "2020-12-31". Dated albums precede undated ones, and two undated ones compare equal, so
// the stable sort keeps their received order.
void sort_by_release_newest(std::vector<AlbumInfo>& albums) {
    if (albums.size() < 2)
        return;
    std::stable_sort(albums.begin(), albums.end(), [](const AlbumInfo& a, const AlbumInfo& b) {
        if (!a.release_date || !b.release_date)
            return a.release_date.has_value() && !b.release_date.has_value();
        return *a.release_date > *b.release_date;
    });
}

} // namespace

// Only a failed name look-up or a failed artist request fails the page. The other requests fall
// back to empty lists.
PageResult artist_page_loader(std::string text, const ArtistNameLookup& lookup) {
    // Only a catalogue number goes into the request paths; a name is looked up first.
    if (!is_all_digits(text)) {
        if (!lookup)
            return fail(deezer_not_found_text);
        auto found = lookup(text);
        if (!found)
            return fail(found.error());
        if (!*found || !is_all_digits(**found))
            return fail(deezer_not_found_text);
        text = std::move(**found);
    }
    const std::string base = "/artist/" + text;
    auto artist = deezer_get_artist(base);
    if (!artist)
        return fail(artist.error());
    const ArtistRef artist_ref = artist_ref_from_dz(*artist);

    std::vector<DzTrack> top;
    if (auto r = deezer_get_track_list(base + "/top", {{"limit", "50"}}))
        top = std::move(r->data);
    std::vector<DzAlbum> received;
    if (auto r = deezer_get_album_list(base + "/albums", {{"limit", "100"}}))
        received = std::move(r->data);

    // Song and album titles are copied now, while both lists are whole; the records are moved away
    // further down.
    std::vector<std::string> titles;
    for (const auto& t : top)
        titles.push_back(t.title);
    for (const auto& a : received)
        titles.push_back(a.title);

    PageData::Artist page;
    ArtistExtra extras;
    {
        // The accounts request runs beside the two Deezer calls below. It reads text, artist and
        // titles by reference, so none of them may change before take() has returned.
        ScopedWorker<ArtistExtra> worker([&] {
            auto e = fetch_artist_extras(text, artist->name, titles);
            return e ? std::move(*e) : ArtistExtra{};
        });
        page.related = deezer_related_artists(text, 12);
        page.similar_songs = deezer_artist_radio_songs(text, artist->name);
        extras = worker.take();
    }

    std::unordered_set<uint64_t> top_album_ids;
    for (const auto& t : top)
        if (t.album)
            top_album_ids.insert(t.album->id);
    std::unordered_set<std::string> extra_keys;
    for (const auto& e : extras.albums)
        extra_keys.insert(title_feat_key(e.title));
    for (const auto& e : extras.tracks)
        extra_keys.insert(title_feat_key(e.title));
    const std::string cutoff = artist_cutoff_date(deezer_utc_day());

    std::unordered_set<int64_t> genres;
    uint64_t most_fans = 0;
    for (const auto& a : received) {
        if (a.genre_id > 0)
            genres.insert(a.genre_id);
        most_fans = std::max(most_fans, a.fans);
    }
    std::vector<DzAlbum> own, namesake;
    // The split is tried only for a long and mixed list: at least 12 albums with 5 different known
    // genres. Otherwise all albums stay with the artist.
    if (received.size() >= 12 && genres.size() >= 5) {
        // A tenth of the best fan count, but at least 3: 5000 fans give 500, while 20 give 2 and
        // so 3.
        const uint64_t threshold = std::max<uint64_t>(3, most_fans / 10);
        for (auto& a : received) {
            // One reason is enough to keep an album: enough fans, a popular song on it, a title
            // among the extras, or a date not before the cutoff.
            bool keep = a.fans >= threshold || top_album_ids.count(a.id) > 0 ||
                        extra_keys.count(title_feat_key(a.title)) > 0 ||
                        (a.release_date && *a.release_date >= cutoff);
            (keep ? own : namesake).push_back(std::move(a));
        }
        // This happens only when no album has 3 fans, as the most popular one passes the threshold
        // otherwise. The whole list then goes back to the artist.
        if (own.empty())
            std::swap(own, namesake);
    } else {
        own = std::move(received);
    }
    for (auto& a : own)
        page.albums.push_back(album_info_from_dz(std::move(a), artist_ref));
    for (auto& a : namesake)
        page.namesake_albums.push_back(album_info_from_dz(std::move(a), artist_ref));
    sort_by_release_newest(page.albums);
    sort_by_release_newest(page.namesake_albums);

    page.songs = tracks_from_dz(std::move(top));
    // Corrections go in before the cut to ten, so an added song competes by rank with the fetched
    // ones.
    page.namesake_id = apply_artist_extras(artist_ref, extras, page.songs, page.albums, page.namesake_albums);
    if (page.songs.size() >= 2) {
        std::stable_sort(page.songs.begin(), page.songs.end(),
                         [](const Track& a, const Track& b) { return a.rank > b.rank; });
        if (page.songs.size() > 10)
            page.songs.resize(10);
    }
    // Only the first album gets its missing track count looked up, at the cost of one request. The
    // digits check guards the path, and a failed request leaves the count at 0.
    if (!page.albums.empty() && page.albums.front().nb_tracks == 0 && is_all_digits(page.albums.front().id)) {
        if (auto detail = deezer_get_album("/album/" + page.albums.front().id))
            page.albums.front().nb_tracks = detail->nb_tracks;
    }
    page.artist = artist_info_from_dz(std::move(*artist));
    return PageData{std::move(page)};
}

} // namespace vorna
