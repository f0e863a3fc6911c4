// The artist results of a search: an artist named at the start or end of the query with the songs of
// it that the rest of the query names, and the results rebuilt around a chosen song's artist.
#include <algorithm>
#include <memory>
#include <span>
#include <unordered_set>

#include "base/text.h"
#include "base/unicode.h"
#include "online/deezer/deezer_convert.h"
#include "online/deezer/deezer_work.h"
#include "online/search/search.h"
#include "online/youtube/youtube.h"

namespace vorna {
namespace {

std::string join(std::span<const std::string_view> words) {
    std::string out;
    for (std::string_view w : words) {
        if (!out.empty())
            out += ' ';
        out += w;
    }
    return out;
}

// A reply may hold more than was asked for; only the asked number count.
template <class T> std::vector<T> at_most(std::vector<T> list, size_t limit) {
    if (list.size() > limit)
        list.resize(limit);
    return list;
}

// A failed request gives an empty list, so for both callers a failure looks the same as an artist
// without songs.
std::vector<Track> top_tracks(const CatalogClient& client, const std::string& id, size_t limit) {
    auto r = client.track_list("/artist/" + id + "/top", {{"limit", std::to_string(limit)}});
    return r ? at_most(std::move(*r), limit) : std::vector<Track>{};
}

} // namespace

// Tries several ways to split the query into an artist and a title. The artist look-ups run at
// once on workers; then this thread walks their answers in candidate order and fetches top tracks
// until one artist has a matching song. A failed request counts as no match.
std::optional<std::pair<ArtistInfo, std::vector<Track>>>
search_artists_top_tracks(std::string_view query, const CatalogClient& client) {
    const std::vector<std::string_view> words = split_white_space(query);
    const size_t c = words.size();
    if (c < 2)
        return std::nullopt;
    // At least one word has to stay for the title: two words allow an artist of one word, three
    // allow up to two, four or more up to three.
    const size_t k = std::min<size_t>(c - 1, 3);
    struct Candidate {
        std::string artist, title;
    };
    std::vector<Candidate> candidates;
    const std::span<const std::string_view> all(words);
    // The order is the preference: longer artist parts first, and at each length the end of the
    // query before its start. "blue sky ann" gives the artists "sky ann", "blue sky", "ann",
    // "blue" with the titles "blue", "ann", "blue sky", "sky ann".
    for (size_t n = k; n >= 1; --n) {
        candidates.push_back({join(all.last(n)), join(all.first(c - n))});
        candidates.push_back({join(all.first(n)), join(all.last(c - n))});
    }

    std::vector<std::unique_ptr<ScopedWorker<std::optional<ArtistInfo>>>> lookups;
    for (const Candidate& cand : candidates)
        lookups.push_back(std::make_unique<ScopedWorker<std::optional<ArtistInfo>>>(
            [&client, part = cand.artist]() -> std::optional<ArtistInfo> {
                auto hits = client.artist_list("/search/artist", {{"q", part}, {"limit", "3"}});
                if (!hits)
                    return std::nullopt;
                for (ArtistInfo& a : *hits)
                    if (name_match_grade(a.name, part) == 3)
                        return std::move(a);
                return std::nullopt;
            }));
    // Taking the answers in the order the workers were started keeps found[i] the answer for
    // candidates[i], whichever look-up finishes first.
    std::vector<std::optional<ArtistInfo>> found;
    for (auto& w : lookups)
        found.push_back(w->take());

    for (size_t i = 0; i < candidates.size(); ++i) {
        if (!found[i])
            continue;
        // A title without a key would equal a song whose own key is empty, so such a split is
        // passed over.
        const std::string t = match_key(candidates[i].title);
        if (t.empty())
            continue;
        std::vector<Track> matching;
        // Comparing the core as well lets "blue sky" find "Blue Sky (Live)", whose core is cut
        // before the bracket.
        for (Track& s : top_tracks(client, found[i]->id, 100))
            if (t == title_feat_key(s.title) || t == title_core(s.title))
                matching.push_back(std::move(s));
        if (!matching.empty())
            return std::pair{std::move(*found[i]), std::move(matching)};
    }
    return std::nullopt;
}

// Starts three requests on workers, runs the fan-out on the calling thread and merges once
// everything is in. The chosen song is passed by value, which matters because the songs in results
// are moved out during the merge. A failed request leaves its part empty, and the merge goes on
// with what results already held.
void search_artist_details(CatalogResults& results, Track chosen, const CatalogClient& client) {
    const std::string id = chosen.artist.id;
    ScopedWorker<std::vector<Track>> top_worker([&client, id] { return top_tracks(client, id, 20); });
    ScopedWorker<std::vector<AlbumInfo>> album_worker([&client, id] {
        auto r = client.album_list("/artist/" + id + "/albums", {{"limit", "50"}});
        return r ? at_most(std::move(*r), 50) : std::vector<AlbumInfo>{};
    });
    ScopedWorker<std::optional<CatalogArtist>> artist_worker([&client, id]() -> std::optional<CatalogArtist> {
        auto r = client.artist(id);
        if (!r)
            return std::nullopt;
        return std::move(*r);
    });
    std::vector<Track> similar;
    // An exception from the fan-out costs the new radio and nothing else; songs, albums and artist
    // are still merged below.
    try {
        similar = client.artist_fanout(chosen);
    } catch (...) {
        similar.clear();
    }
    std::vector<Track> top = top_worker.take();
    std::vector<AlbumInfo> fetched_albums = album_worker.take();
    std::optional<CatalogArtist> record = artist_worker.take();

    // Songs: the chosen song and its other versions by the artist first, then the top tracks and
    // the rest, one song per title of the chosen artist and per id.
    const std::string chosen_core = title_core(chosen.title);
    std::vector<Track> songs, rest;
    std::unordered_set<std::string> seen_cores;
    std::unordered_set<std::string> seen_ids; // of `songs`
    // Songs of the chosen artist with the chosen core go straight to the front without a duplicate
    // check, so "Song" and "Song (Live)" from the search both stay. The others wait until the top
    // tracks have had their turn.
    for (Track& s : results.songs) {
        if (s.artist.id == id && title_core(s.title) == chosen_core) {
            seen_cores.insert(chosen_core);
            seen_ids.insert(s.id);
            songs.push_back(std::move(s));
        } else {
            rest.push_back(std::move(s));
        }
    }
    // For the chosen artist a core already seen is enough to refuse a song: a top track "Song
    // (Remix)" is not added once "Song" is in. Songs by others are checked by id alone. The insert
    // both tests and records, so the order of the calls decides which version stays.
    auto take = [&](Track& s) {
        if (s.artist.id == id && !seen_cores.insert(title_core(s.title)).second)
            return;
        if (!seen_ids.insert(s.id).second)
            return;
        songs.push_back(std::move(s));
    };
    for (Track& s : top)
        take(s);
    for (Track& s : rest)
        take(s);
    results.songs = std::move(songs);

    // Albums: the chosen song's album, then the artist's own, then the others, each id once.
    if (record)
        for (AlbumInfo& a : fetched_albums)
            if (a.artist == ArtistRef{})
                a.artist = record->ref;
    const std::string album_id = chosen.album ? chosen.album->id.str() : std::string();
    std::vector<AlbumInfo> all = std::move(results.albums);
    // The search's albums stand before the fetched ones, so when an id occurs twice within one
    // pass, the search's entry is kept.
    all.insert(all.end(), std::make_move_iterator(fetched_albums.begin()),
               std::make_move_iterator(fetched_albums.end()));
    std::vector<AlbumInfo> albums;
    std::unordered_set<std::string> seen_albums;
    for (int pass = 0; pass < 3; ++pass)
        for (AlbumInfo& a : all) {
            // The three conditions exclude one another and together cover every album, so each
            // belongs to exactly one pass. Entries are copied, not moved, because later passes
            // read the ids of the same list again.
            const bool in_pass = pass == 0   ? a.id == album_id
                                 : pass == 1 ? a.id != album_id && a.artist.id == id
                                             : a.id != album_id && a.artist.id != id;
            if (in_pass && seen_albums.insert(a.id).second)
                albums.push_back(a);
        }
    results.albums = std::move(albums);

    if (record) {
        // The fresh record replaces an entry with the same id and goes to the front. Without a
        // record the artist list stays as it was.
        std::erase_if(results.artists, [&](const ArtistInfo& a) { return a.id == record->info.id; });
        results.artists.insert(results.artists.begin(), record->info);
    }
    // Fewer than three similar songs leave the radio that results came with untouched.
    if (similar.size() >= 3)
        results.radio = std::pair{chosen.title, std::move(similar)};
}

} // namespace vorna
