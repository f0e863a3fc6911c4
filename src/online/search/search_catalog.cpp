// The catalogue search of the search page: five searches at once (songs on the calling thread;
// artists, albums, playlists and users on workers), the artist the query is about, and the songs
// filtered, de-duplicated and ordered for the query.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "base/perf.h"
#include "base/text.h"
#include "base/unicode.h"
#include "online/deezer/deezer_convert.h"
#include "online/deezer/deezer_work.h"
#include "online/search/match_words.h"
#include "online/search/search.h"
#include "online/youtube/youtube.h"

namespace vorna {
namespace {

// The reply's list, or none; a reply may hold more than was asked for, and only that many count.
template <class T> std::vector<T> or_empty(Result<std::vector<T>> r, size_t limit) {
    // A failure becomes an empty list here, so a failed artist, album or playlist search costs the
    // page that section but not the songs.
    if (!r)
        return {};
    if (r->size() > limit)
        r->resize(limit);
    return std::move(*r);
}

// An empty part is found in every text, at position 0, so the callers make sure that the key they
// look for is not empty.
bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Whether the new song takes the place of its kept duplicate.
bool replaces(const Track& fresh, const Track& kept) {
    // A length under 60 loses before anything else is compared: a version of length 30 gives way
    // to one of 200 even if it ranks higher.
    const bool fresh_short = fresh.duration < 60, kept_short = kept.duration < 60;
    if (fresh_short != kept_short)
        return !fresh_short;
    if (fresh.explicit_ != kept.explicit_)
        return fresh.explicit_ == explicit_allowed.load(std::memory_order_relaxed);
    // Equal ranks keep the song that is already in place.
    return fresh.rank > kept.rank;
}

// Filters the track hits, merges duplicates, grades and sorts them against the query, and at the
// end drops songs that do not fit an artist the query names. The artists parameter supplies names
// to look for in the query, beside the artists of the songs themselves.
std::vector<Track> build_songs(std::string_view query, std::vector<Track> hits,
                               const std::vector<ArtistInfo>& artists) {
    const bool query_is_cover = is_cover_version(query);
    std::erase_if(hits, [&](const Track& s) {
        return has_version_mismatch(query, s.title) || (!query_is_cover && is_cover_version(s.artist.name));
    });

    // One song per title key and artist: the place of the first met, the best of them.
    std::vector<Track> songs;
    std::unordered_map<std::string, size_t> place; // title key, "\n", artist id
    for (Track& s : hits) {
        std::string key = title_feat_key(s.title);
        key += '\n';
        key += s.artist.id.view();
        // songs.size() is the index the song gets if its key is new. An index stays right while
        // the vector grows, where a pointer into it could dangle.
        const auto [it, fresh] = place.try_emplace(std::move(key), songs.size());
        if (fresh)
            songs.push_back(std::move(s));
        else if (replaces(s, songs[it->second]))
            songs[it->second] = std::move(s);
    }

    // The words are copied into strings because the views point into normal, which is gone when
    // the lambda returns.
    const std::vector<std::string> words = [&] {
        std::vector<std::string> w;
        const std::string normal = normalize_for_match(query);
        for (std::string_view word : split_white_space(normal))
            w.emplace_back(word);
        return w;
    }();
    std::vector<std::pair<int, Track>> graded;
    graded.reserve(songs.size());
    for (Track& s : songs) {
        // The grade has to be taken before the next line moves the song away.
        const int grade = track_query_grade(words, query, s);
        graded.emplace_back(grade, std::move(s));
    }
    // Higher grades come first, and rank decides only within grade 2. Songs of grade 1 or 0 keep
    // the order they had, which needs the stable sort.
    std::stable_sort(graded.begin(), graded.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first > b.first;
        return a.first == 2 && a.second.rank > b.second.rank;
    });

    const std::string query_key = match_key(query);
    std::vector<std::string> named; // each key once: every song is checked against all of them
    std::unordered_set<std::string> named_once;
    // A name counts as named when its key lies in the query's key: "blue sky ann lee" names "Ann
    // Lee". Keys under 4 bytes are left out, since so short a piece easily turns up inside other
    // words.
    auto name_it = [&](const std::string& name) {
        std::string key = match_key(name);
        if (key.size() >= 4 && contains(query_key, key) && named_once.insert(key).second)
            named.push_back(std::move(key));
    };
    for (const ArtistInfo& a : artists)
        name_it(a.name);
    for (const auto& [grade, s] : graded)
        name_it(s.artist.name);

    std::vector<Track> out;
    out.reserve(graded.size());
    for (auto& [grade, s] : graded) {
        // Once a name was found, a song must carry a named key in its artists or title; with none
        // found, no song is dropped here. For the name "Ann Lee", "Letter to Ann Lee" by Bob goes,
        // while a song by Bob titled just "Ann Lee" stays.
        if (!named.empty()) {
            const std::string title_key = title_feat_key(s.title);
            const std::string artists_key = match_key(s.artist_names());
            const std::string by_and_title = artists_key + match_key(s.title);
            bool keep = std::any_of(named.begin(), named.end(),
                                    [&](const std::string& n) { return contains(by_and_title, n); });
            // A title that mentions a named artist must be by that artist.
            for (const std::string& n : named)
                if (contains(title_key, n) && title_key != n && !contains(artists_key, n))
                    keep = false;
            if (!keep)
                continue;
        }
        out.push_back(std::move(s));
    }
    return out;
}

} // namespace

// Word order does not matter for grade 1: for the query "ann blue", "Blue Sky" by Ann gets 1. For
// "ann blue sky" it gets 2, because the key "bluesky" lies in "annbluesky". A query without words
// gives 0.
int track_query_grade(const std::vector<std::string>& words, std::string_view query, const Track& song) {
    if (words.empty())
        return 0;
    const std::string t = normalize_for_match(song.title + " " + song.artist_names());
    // song_words holds views into t, so t has to stay alive and unchanged until the loop is done.
    const MatchWords song_words(t);
    for (const std::string& w : words)
        if (!song_words.contains(w))
            return 0;
    const std::string key = title_feat_key(song.title);
    return !key.empty() && contains(match_key(query), key) ? 2 : 1;
}

// Runs four searches on workers and the track search on this thread, then takes every worker's
// answer before anything is put together. The workers refer to the caller's client but hold their
// own copy of the query text.
Result<CatalogResults> search_catalog(std::string_view query, const CatalogClient& client) {
    const std::string q(query);
    ScopedWorker<std::vector<ArtistInfo>> artist_worker([&client, q] {
        return or_empty(client.artist_list("/search/artist", {{"q", q}, {"limit", "30"}}), 30);
    });
    ScopedWorker<std::vector<AlbumInfo>> album_worker([&client, q] {
        return or_empty(client.album_list("/search/album", {{"q", q}, {"limit", "24"}}), 24);
    });
    ScopedWorker<std::vector<PlaylistInfo>> playlist_worker([&client, q] {
        return or_empty(client.playlist_list("/search/playlist", {{"q", q}, {"limit", "12"}}), 12);
    });
    ScopedWorker<std::vector<User>> user_worker([&client, q] { return client.user_search(q); });

    auto tracks = client.track_list("/search/track", {{"q", q}, {"limit", "40"}});
    if (tracks && tracks->size() > 40)
        tracks->resize(40);

    CatalogResults results;
    std::vector<ArtistInfo> artist_hits = artist_worker.take();
    results.albums = album_worker.take();
    results.playlists = playlist_worker.take();
    results.users = user_worker.take();

    // The hits are ordered before the cut to 12, so a fitting artist far down the reply can still
    // make the list.
    results.artists = order_artist_hits(query, std::move(artist_hits));
    if (results.artists.size() > 12)
        results.artists.resize(12);
    if (!results.artists.empty()) {
        const ArtistInfo& first = results.artists.front();
        // Only the front artist is tried. One that leads through its fans at name grade 1 brings
        // no overview, even if a better grade stands behind it.
        if (name_match_grade(first.name, query) >= 2 && !is_cover_version(first.name))
            results.top_artist = client.related_and_top(first);
    }
    if (!tracks)
        return tl::unexpected(tracks.error());
    // The artists passed here are the ones left after the cut, so at most 12 of them help to
    // decide which songs stay.
    results.songs = build_songs(query, std::move(*tracks), results.artists);
    return results;
}

} // namespace vorna
