// Artist look-ups and fan-outs: related artists, genre charts, an artist's radio with its fallback
// and filter, the top songs of many artists at once and an artist's overview.
#include "online/deezer/deezer_fetch.h"

#include "base/text.h"
#include "online/deezer/deezer_convert.h"
#include "online/deezer/deezer_request.h"
#include "online/deezer/deezer_work.h"

namespace vorna {

namespace {

// Merging artists with equal name keys can make the result shorter than the reply.
std::vector<ArtistInfo> convert_artists(std::vector<DzArtist> list) {
    std::vector<ArtistInfo> out;
    out.reserve(list.size());
    for (auto& a : list)
        out.push_back(artist_info_from_dz(std::move(a)));
    return dedupe_artists_by_name(std::move(out));
}

// The top songs of each artist in turn, one request after another; a failed one is left out.
std::vector<Track> top_songs_of(const std::vector<DzArtist>& artists, size_t most, const char* limit) {
    std::vector<Track> out;
    // Both bounds matter: the reply may hold more artists than were asked for, and each one costs
    // a request.
    for (size_t i = 0; i < artists.size() && i < most; ++i) {
        auto top =
            deezer_get_track_list("/artist/" + std::to_string(artists[i].id) + "/top", {{"limit", limit}});
        if (!top)
            continue;
        for (auto& t : tracks_from_dz(std::move(top->data)))
            out.push_back(std::move(t));
    }
    return out;
}

} // namespace

// A failed request and an artist without relations both give an empty list. Merging happens before
// the cut, so 12 received artists of whom two share a name key give 11, with no further request to
// fill the gap.
std::vector<ArtistInfo> deezer_related_artists(const std::string& artist_id, uint32_t limit) {
    auto r = deezer_get_artist_list("/artist/" + artist_id + "/related", {{"limit", std::to_string(limit)}});
    if (!r)
        return {};
    // The service may send more than asked for; the rows that show them have only that many places.
    std::vector<ArtistInfo> out = convert_artists(std::move(r->data));
    if (out.size() > limit)
        out.resize(limit);
    return out;
}

std::vector<std::string> related_artist_ids(const std::string& artist_id) {
    std::vector<std::string> ids;
    for (auto& a : deezer_related_artists(artist_id, 12))
        ids.push_back(std::move(a.id));
    return ids;
}

// Genre 0 stands for the overall chart and has its own path; genre 5 gives "/genre/5/artists".
// Unlike deezer_related_artists, this passes a failure on and does not cut the reply to the limit.
Result<std::vector<ArtistInfo>> deezer_genre_artists(uint32_t genre, uint32_t limit) {
    std::string path =
        genre == 0 ? std::string("/chart/0/artists") : "/genre/" + std::to_string(genre) + "/artists";
    auto r = deezer_get_artist_list(path, {{"limit", std::to_string(limit)}});
    if (!r)
        return fail(r.error());
    return convert_artists(std::move(r->data));
}

std::vector<Track> related_artists_top_songs(const std::string& artist_id) {
    auto related = deezer_get_artist_list("/artist/" + artist_id + "/related", {{"limit", "5"}});
    if (!related)
        return {};
    return top_songs_of(related->data, 5, "6");
}

// Each call changes the state, so a song must be offered once: a second offer is refused as
// already seen. Songs of the seed artist are dropped before they are recorded or counted.
bool keep_radio_song(RadioSongFilter& state, const Track& song) {
    if (song.artist.id == state.seed_id)
        return false;
    // Catches the seed artist listed under another id.
    if (match_key(song.artist.name) == state.seed_key)
        return false;
    if (!state.seen_ids.insert(song.id).second)
        return false;
    // Counts first, then compares: an artist's first two songs give 1 and 2 and stay, the third
    // gives 3 and goes.
    return ++state.per_artist[song.artist.id] <= 2;
}

void filter_artist_radio_songs(std::vector<Track>& songs, const std::string& seed_id,
                               const std::string& seed_name) {
    RadioSongFilter state{seed_id, match_key(seed_name), {}, {}};
    // The lambda holds the state by reference, so copies made inside the algorithm share the same
    // counts. Songs are tested from front to back, which is why the earliest two of an artist
    // survive.
    std::erase_if(songs, [&](const Track& t) { return !keep_radio_song(state, t); });
}

std::vector<Track> deezer_artist_radio_songs(const std::string& artist_id, const std::string& artist_name) {
    std::vector<Track> songs;
    if (auto radio = deezer_get_track_list("/artist/" + artist_id + "/radio", {{"limit", "40"}}))
        songs = tracks_from_dz(std::move(radio->data));
    // The fallback depends on the unfiltered reply. A radio whose songs are all removed by the
    // filter gives an empty list and does not start it. Asking for 40 leaves the filter room
    // before the cut to 20.
    if (songs.empty())
        songs = related_artists_top_songs(artist_id);
    filter_artist_radio_songs(songs, artist_id, artist_name);
    if (songs.size() > 20)
        songs.resize(20);
    return songs;
}

Result<std::vector<Track>> deezer_artist_with_related(const Track& seed) {
    std::string id = seed.artist.id;
    // An id that is not a number cannot go into the path, so the first search hit for the artist's
    // name takes its place. No hit is an empty success, not an error.
    if (!is_all_digits(id)) {
        auto found = deezer_get_artist_list("/search/artist", {{"q", seed.artist.name}, {"limit", "1"}});
        if (!found)
            return fail(found.error());
        if (found->data.empty())
            return std::vector<Track>{};
        id = std::to_string(found->data.front().id);
    }
    auto radio = deezer_get_track_list("/artist/" + id + "/radio", {{"limit", "30"}});
    if (!radio)
        return fail(radio.error());
    // Only an empty radio leads on to the related artists; a failed one has already been returned
    // as an error.
    if (!radio->data.empty())
        return tracks_from_dz(std::move(radio->data));
    auto related = deezer_get_artist_list("/artist/" + id + "/related", {{"limit", "5"}});
    if (!related)
        return fail(related.error());
    // One request per related artist: no more of them than were asked for.
    return top_songs_of(related->data, 5, "5");
}

std::vector<Track> deezer_artist_fanout(const Track& seed) {
    auto songs = deezer_artist_with_related(seed);
    if (!songs)
        return {};
    // The seed's own id is passed even when the songs were found through a search. Such an id
    // matches no Deezer artist number, and the name comparison then removes the seed's songs.
    filter_artist_radio_songs(*songs, seed.artist.id, seed.artist.name);
    if (songs->size() > 20)
        songs->resize(20);
    return std::move(*songs);
}

std::vector<Track> deezer_fanout_artist_tracks(const std::vector<std::string>& artist_ids,
                                               uint8_t songs_per_artist) {
    // At most 9 songs are asked for per artist: 20 becomes "9", 4 stays "4".
    const std::string limit = std::to_string(std::min<uint8_t>(songs_per_artist, 9));
    auto lists = run_scoped_pool<std::vector<Track>>(artist_ids.size(), [&](size_t i) {
        // A failed request leaves that artist's list empty and does not disturb the others.
        auto top = deezer_get_track_list("/artist/" + artist_ids[i] + "/top", {{"limit", limit}});
        return top ? tracks_from_dz(std::move(top->data)) : std::vector<Track>{};
    });
    std::vector<Track> out;
    for (auto& l : lists)
        for (auto& t : l)
            out.push_back(std::move(t));
    return out;
}

// The radio is fetched on the calling thread while two workers fetch the rest. Both read artist by
// reference, so it must stay unchanged until they are done. Failures show as empty lists.
ArtistOverview deezer_related_and_top(const ArtistInfo& artist) {
    ScopedWorker<std::vector<ArtistInfo>> related([&] { return deezer_related_artists(artist.id, 12); });
    ScopedWorker<std::vector<Track>> top([&] {
        auto r = deezer_artist_top_tracks(artist.id, 10);
        return r ? std::move(*r) : std::vector<Track>{};
    });
    ArtistOverview out;
    out.similar_songs = deezer_artist_radio_songs(artist.id, artist.name);
    out.artist = artist;
    out.related = related.take();
    out.top_songs = top.take();
    return out;
}

// The second test catches one song under two ids, by title key and artist. The line break keeps
// the two parts apart: without it "x1" with artist 23 and "x12" with artist 3 would both read
// "x123".
bool keep_unseen_mix_song(MixSeen& seen, const Track& song) {
    if (!seen.ids.insert(song.id).second)
        return false;
    return seen.pairs.insert(match_key(song.title) + '\n' + song.artist.id).second;
}

} // namespace vorna
