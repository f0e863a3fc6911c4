/*
 * Turns the typed text, the recent searches and the loaded results into one ordered list of rows
 * with a library flag beside each. build_dropdown_rows is the way in: an empty query yields the
 * recent searches, any other goes through suggestion_texts and then, if there are results,
 * hits_of. The completions pass through push_suggestion, whose set of normal forms keeps out
 * duplicates across the sources. Hits are scored against the taste profile, sorted and then
 * limited in total and per kind. Nothing is kept between calls, so the same inputs give the same
 * rows.
 */
#include "ui/search_rows.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "base/unicode.h"
#include "online/recs/taste.h"
#include "widgets/text.h"

namespace vorna::ui {

namespace {

std::string lower_trimmed(std::string_view text) {
    return lowercase_text(trim_white_space(text));
}

// Higher first, NaN after every number: a total order however the scores came out.
bool score_before(double a, double b) {
    // Comparisons with NaN are false, so a plain a > b would make NaN tie with both 5 and 3 while
    // 5 still goes before 3. The sort requires ties to be consistent, hence the separate case.
    const bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb)
        return !na && nb;
    return a > b;
}

struct Scored {
    double score;
    SearchHit hit;
};

// The index follows the order of the types in SearchHit: artist 0, album 1, playlist 2, track 3.
// hits_of uses it to index an array of four, so a new alternative needs a larger array.
size_t kind_of(const SearchHit& hit) {
    return hit.index();
}

// The sources are added in order of precedence and the list is cut to four at the end, so later
// ones fill only what earlier ones leave. A null suggestions or results is skipped. A query whose
// normal form is empty gets no completions, not even itself.
std::vector<std::string> suggestion_texts(std::string_view query, const std::vector<std::string>& recent_searches,
                                          const std::vector<std::string>* suggestions, const CatalogResults* results) {
    std::vector<std::string> list;
    const std::string p = normalize_query(query);
    if (p.empty())
        return list;
    // Seeded with the query's own normal form, so no source can repeat the typed text that heads
    // the list.
    std::unordered_set<std::string> taken{p};
    list.emplace_back(query);
    for (const std::string& entry : recent_searches)
        push_suggestion(p, taken, lower_trimmed(entry), list);
    if (suggestions)
        for (const std::string& s : *suggestions)
            push_suggestion(p, taken, lower_trimmed(s), list);
    if (results && !results->artists.empty() && name_match_grade(results->artists.front().name, query) >= 2) {
        const ArtistInfo& artist = results->artists.front();
        const std::string a = lowercase_text(artist.name);
        push_suggestion(p, taken, a, list);
        size_t albums = 0;
        for (const AlbumInfo& album : results->albums) {
            if (albums == 3)
                break;
            if (album.artist.id != artist.id)
                continue;
            // Counted before the push, so an album turned down as a duplicate still uses up one of
            // the three.
            ++albums;
            push_suggestion(p, taken, a + " " + lowercase_text(album.title), list);
        }
        size_t songs = 0;
        for (const Track& song : results->songs) {
            if (songs == 3)
                break;
            if (song.artist.id != artist.id)
                continue;
            ++songs;
            push_suggestion(p, taken, a + " " + lowercase_text(song.title), list);
        }
    }
    if (list.size() > dropdown_suggestion_rows)
        list.resize(dropdown_suggestion_rows);
    return list;
}

std::vector<SearchHit> hits_of(std::string_view query, const CatalogResults& r, const TasteProfile& profile) {
    std::vector<SearchHit> hits;
    std::vector<ArtistInfo> artists;
    for (const ArtistInfo& a : r.artists)
        if (name_match_grade(a.name, query) >= 2)
            artists.push_back(a);
    add_matching_artists(profile, query, artists);
    // The higher first part of the taste key wins, then a true second part; the stable sort leaves
    // remaining ties in their earlier order. Only the front artist becomes a hit, the others are
    // dropped.
    if (artists.size() >= 2)
        std::stable_sort(artists.begin(), artists.end(), [&](const ArtistInfo& x, const ArtistInfo& y) {
            const auto kx = taste_artist_key(profile, x.id), ky = taste_artist_key(profile, y.id);
            if (kx.first != ky.first)
                return kx.first > ky.first;
            return kx.second && !ky.second;
        });
    std::optional<std::string> top_id;
    // The id is copied before the artist is moved into hits, because is_top still compares against
    // it while albums and songs are scored.
    if (!artists.empty()) {
        top_id = artists.front().id;
        hits.emplace_back(std::move(artists.front()));
    }
    const auto is_top = [&](const std::string& id) { return top_id && id == *top_id; };

    std::vector<Scored> scored;
    for (size_t i = 0; i < r.albums.size(); ++i) {
        const AlbumInfo& album = r.albums[i];
        const int g = std::max(name_match_grade(album.title, query), name_match_grade(album.artist.name, query));
        const bool t = is_top(album.artist.id);
        if (g == 0 && !t)
            continue;
        const double s = taste_album_score(profile, album.id);
        // The position bonus falls from 1.5 for the first album to 0 at index 30. With g at 2, the
        // top artist, index 0, type "album" and no taste for it, the score is 2 + 3 + 1.5 + 0.5 =
        // 7.
        const double score = g + (t ? 3.0 : 0.0) + 1.5 * std::max(0.0, 1.0 - static_cast<double>(i) / 30.0) +
                             (album.record_type == "album" ? 0.5 : 0.0) + 3.0 * std::min(1.0, s) +
                             (profile.liked_album_ids.contains(album.id) ? 1.0 : 0.0);
        scored.push_back({score, album});
    }
    for (const Track& song : r.songs) {
        const int g = std::max(name_match_grade(song.title, query), name_match_grade(song.artist.name, query));
        const bool t = is_top(song.artist.id);
        if (g == 0 && !t)
            continue;
        double weight = 0;
        if (auto it = profile.artist_scores.find(song.artist.id); it != profile.artist_scores.end())
            weight = it->second;
        // The logarithm flattens the rank: 999999 adds 6 / 2.5 = 2.4, and the + 1.0 makes rank 0
        // add 0 instead of minus infinity. A liked song gains 4, more than that.
        const double score = g + (t ? 2.0 : 0.0) + std::log10(static_cast<double>(song.rank) + 1.0) / 2.5 +
                             (profile.liked_song_ids.contains(song.id) ? 4.0 : 0.0) +
                             (profile.recent_song_ids.contains(song.id) ? 2.0 : 0.0) + 0.75 * weight;
        scored.push_back({score, song});
    }
    for (size_t i = 0; i < r.playlists.size(); ++i) {
        const PlaylistInfo& playlist = r.playlists[i];
        const int g = name_match_grade(playlist.title, query);
        if (g == 0)
            continue;
        const double score = (g + 1.0) - static_cast<double>(i) / 12.0 +
                             (profile.liked_playlist_ids.contains(playlist.id) ? 5.0 : 0.0);
        scored.push_back({score, playlist});
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const Scored& a, const Scored& b) { return score_before(a.score, b.score); });
    // The top artist is already in hits and counts towards the six, but not towards any kind. With
    // it in place and albums leading the scores, three albums go in, further ones are passed over,
    // and two songs or playlists can still follow.
    size_t per_kind[4] = {0, 0, 0, 0};
    for (Scored& s : scored) {
        if (hits.size() >= dropdown_hit_rows)
            break;
        const size_t k = kind_of(s.hit);
        if (per_kind[k] >= dropdown_rows_per_kind)
            continue;
        ++per_kind[k];
        hits.push_back(std::move(s.hit));
    }
    return hits;
}

bool hit_in_library(const SearchHit& hit, const TasteProfile& profile) {
    return std::visit(
        [&](const auto& h) {
            using T = std::decay_t<decltype(h)>;
            if constexpr (std::is_same_v<T, ArtistInfo>)
                return profile.followed_artist_ids.contains(h.id);
            else if constexpr (std::is_same_v<T, AlbumInfo>)
                return profile.liked_album_ids.contains(h.id);
            else if constexpr (std::is_same_v<T, PlaylistInfo>)
                return profile.liked_playlist_ids.contains(h.id);
            else
                return profile.liked_song_ids.contains(h.id);
        },
        hit);
}

} // namespace

// p must already be normalized, since it is compared with the candidate's normal form. Duplicates
// are judged by that form too, but the candidate's own spelling is what the list receives, so the
// first spelling wins.
void push_suggestion(std::string_view p, std::unordered_set<std::string>& taken, std::string candidate,
                     std::vector<std::string>& list) {
    std::string n = normalize_query(candidate);
    if (n.empty() || n.size() < p.size() || n.compare(0, p.size(), p) != 0 || taken.contains(n))
        return;
    taken.insert(std::move(n));
    list.push_back(std::move(candidate));
}

DropdownRows build_dropdown_rows(std::string_view query,
                                 const std::vector<std::string>& recent_searches,
                                 const std::vector<std::string>* suggestions, const CatalogResults* results,
                                 const TasteProfile& profile) {
    DropdownRows out;
    if (query.empty()) {
        for (const std::string& text : recent_searches)
            out.rows.push_back({SearchRow::Kind::Recent, text, std::nullopt});
        out.in_library.assign(out.rows.size(), false);
        return out;
    }
    for (std::string& text : suggestion_texts(query, recent_searches, suggestions, results))
        out.rows.push_back({SearchRow::Kind::Suggestion, std::move(text), std::nullopt});
    out.in_library.assign(out.rows.size(), false);
    if (results)
        for (SearchHit& hit : hits_of(query, *results, profile)) {
            // The flag is read before the hit is moved into its row. One push to each vector keeps
            // their indices aligned.
            out.in_library.push_back(hit_in_library(hit, profile));
            out.rows.push_back({SearchRow::Kind::Hit, {}, std::move(hit)});
        }
    return out;
}

} // namespace vorna::ui
