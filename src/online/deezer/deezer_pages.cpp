// The loaders of the charts, album, playlist, song and mix pages, and the day-driven helpers.
#include "online/deezer/deezer_pages.h"

#include "base/text.h"
#include "online/accounts/fixes.h"
#include "online/deezer/deezer_convert.h"
#include "online/deezer/deezer_request.h"
#include "online/deezer/deezer_work.h"

namespace vorna {

PageResult charts_page_loader(uint32_t genre) {
    auto list = deezer_get_track_list("/chart/" + std::to_string(genre) + "/tracks", {{"limit", "100"}});
    if (!list)
        return fail(list.error());
    return PageData{PageData::Songs{tracks_from_dz(std::move(list->data))}};
}

PageResult album_page_loader(std::string album_id) {
    // The id goes into a request path: only a catalogue number may.
    if (!is_all_digits(album_id))
        return fail(deezer_not_found_text);
    auto album = deezer_album_with_tracks(album_id);
    if (!album)
        return fail(album.error());
    return PageData{PageData::Album{std::move(album->first), std::move(album->second)}};
}

PageResult playlist_page_loader(std::string playlist_id) {
    if (!is_all_digits(playlist_id))
        return fail(deezer_not_found_text);
    auto reply = deezer_get<DzPlaylist>("/playlist/" + playlist_id);
    if (!reply)
        return fail(reply.error());
    PageData::Playlist page;
    page.info = playlist_info_from_dz(*reply);
    if (reply->tracks)
        page.tracks = tracks_from_dz(std::move(reply->tracks->data));
    // The playlist's own record may carry only part of its songs. The paged list replaces them
    // only when it holds more, so a failed or shorter reply leaves the page as it is.
    if (page.tracks.size() < page.info.nb_tracks) {
        auto all = deezer_track_pages("/playlist/" + playlist_id + "/tracks", page.info.nb_tracks);
        if (all && all->size() > page.tracks.size()) {
            std::vector<Track> songs;
            songs.reserve(all->size());
            for (auto& t : *all)
                songs.push_back(track_from_dz(std::move(t)));
            fetch_fixes_for_previews(songs);
            page.tracks = std::move(songs);
        }
    }
    return PageData{std::move(page)};
}

// Only the song itself is required; the album, the artist's top songs and the credits are each
// left out when their request fails.
PageResult song_page_loader(uint64_t number) {
    auto track = deezer_get_song(number);
    if (!track)
        return fail(track.error());
    auto page = std::make_unique<SongPage>();
    page->track = std::move(*track);
    using AlbumPart = std::optional<std::pair<AlbumInfo, std::vector<Track>>>;
    const std::optional<AlbumRef>& album_ref = page->track.album;
    {
        // The album loads on a worker while this thread fetches the artist's songs. The worker
        // reads page->track through a reference, so the track must stay unchanged until take() has
        // handed the result over.
        ScopedWorker<AlbumPart> album([&]() -> AlbumPart {
            if (!album_ref || !is_all_digits(album_ref->id))
                return std::nullopt;
            auto a = deezer_album_with_tracks(album_ref->id);
            if (!a)
                return std::nullopt;
            return std::move(*a);
        });
        if (is_all_digits(page->track.artist.id)) {
            if (auto top = deezer_artist_top_tracks(page->track.artist.id, 6))
                page->artist_songs = std::move(*top);
        }
        page->album = album.take();
    }
    if (auto credits = deezer_get_track_full(number))
        page->credits = std::move(*credits);
    return PageData{PageData::Song{std::move(page)}};
}

// Multiplies by 31 and adds each byte, wrapping on overflow, then mixes in the day with XOR; a
// negative day counts as 0. For "12" the hash is 49 * 31 + 50 = 1569, and on day 20000 the seed is
// 18433.
uint64_t mix_seed(int64_t day, std::string_view artist_id) {
    uint64_t hash = 0;
    for (unsigned char b : artist_id)
        hash = hash * 31 + b;
    return static_cast<uint64_t>(day < 0 ? 0 : day) ^ hash;
}

PageResult mix_page_loader(std::string artist_id) {
    if (!is_all_digits(artist_id))
        return fail(deezer_not_found_text);
    auto radio_reply = deezer_get_track_list("/artist/" + artist_id + "/radio", {{"limit", "40"}});
    auto top_reply = deezer_get_track_list("/artist/" + artist_id + "/top", {{"limit", "10"}});
    // The top songs are required, but the radio is not: if it fails or is empty, the related
    // artists' songs stand in for it.
    if (!top_reply)
        return fail(top_reply.error());
    std::vector<Track> radio =
        radio_reply ? tracks_from_dz(std::move(radio_reply->data)) : std::vector<Track>{};
    std::vector<Track> top = tracks_from_dz(std::move(top_reply->data));
    if (radio.empty())
        radio = related_artists_top_songs(artist_id);

    std::vector<Track> mix;
    mix.reserve(radio.size() + top.size());
    size_t next_top = 0;
    for (size_t i = 0; i < radio.size(); ++i) {
        // One top song goes before each group of four radio songs: 40 radio songs take in 10 top
        // songs, at 0, 4 and so on to 36. With a shorter radio, the remaining top songs follow at
        // the end.
        if (i % 4 == 0 && next_top < top.size())
            mix.push_back(std::move(top[next_top++]));
        mix.push_back(std::move(radio[i]));
    }
    for (; next_top < top.size(); ++next_top)
        mix.push_back(std::move(top[next_top]));

    MixSeen seen;
    // Repeats go before the shuffle, so the copy that stays is the earlier one in the interleaved
    // order.
    std::erase_if(mix, [&](const Track& t) { return !keep_unseen_mix_song(seen, t); });
    mix_shuffle(mix, deezer_utc_day(), artist_id);
    return PageData{PageData::Songs{std::move(mix)}};
}

namespace {

// Year, month and day of a count of days since 1970-01-01 (proleptic Gregorian).
void civil_from_days(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    // Counts from 0000-03-01 instead, so that a leap day falls at the end of the counted year;
    // 146097 is the number of days in 400 years. Day 0 gives era 4, yoe 369, doy 306 and mp 10,
    // hence 1 January, and the last step turns 1969 into 1970.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
}

} // namespace

std::string artist_cutoff_date(int64_t day) {
    int64_t y = 0;
    unsigned m = 0, d = 0;
    civil_from_days(day < 0 ? 0 : day, y, m, d);
    // Goes back three months, borrowing from the year for January to March: 15 January 2024 gives
    // 2023-10-15.
    if (m >= 4) {
        m -= 3;
    } else {
        m += 9;
        --y;
    }
    // The month reached may be February, so days above 28 become 28 whatever the month: 31 May
    // 2024 gives 2024-02-28.
    d = std::min(d, 28u);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
    return buf;
}

} // namespace vorna
