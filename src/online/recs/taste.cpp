// Taste scores and the search page's ranking. Every ordering key is a few map look-ups, and every
// sort is stable so that the search's own order survives among equal keys.
#include "online/recs/taste.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>

#include "base/text.h"
#include "base/unicode.h"
#include "library/changes.h"
#include "online/search/youtube_entry.h"
#include "online/youtube/youtube.h"

namespace vorna {
namespace {

// An id without a stored score counts as 0.0, so an empty profile gives equal keys everywhere and
// the stable sorts leave the search's order alone.
template <class Map> double score_of(const Map& map, std::string_view key) {
    const auto it = map.find(std::string(key));
    return it == map.end() ? 0.0 : it->second;
}

// Sorts each maximal run of equal grades stably by a key, higher first.
template <class T, class Grade, class Key>
void sort_runs(std::vector<T>& list, const Grade& grade_of, const Key& key_of) {
    // Grades are worked out once, before anything is moved out of the list. They stay right for
    // their positions afterwards, because items only change places with others of the same grade.
    std::vector<int> grades;
    grades.reserve(list.size());
    for (const T& item : list)
        grades.push_back(static_cast<int>(grade_of(item)));
    size_t start = 0;
    // Only neighbours form a run; the list is never sorted by grade. Grades 2, 1, 2 are three runs
    // of one and nothing moves, while grades 2, 2, 1 with keys 1, 4, 9 put the second item first
    // and leave the third last despite its 9.
    while (start < list.size()) {
        size_t end = start + 1;
        while (end < list.size() && grades[end] == grades[start])
            ++end;
        if (end - start >= 2) {
            using K = decltype(key_of(list[start]));
            std::vector<std::pair<K, T>> keyed;
            keyed.reserve(end - start);
            // The key is a finished value before the pair's constructor moves the item, so key_of
            // never reads a moved-from item.
            for (size_t i = start; i < end; ++i)
                keyed.emplace_back(key_of(list[i]), std::move(list[i]));
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            for (size_t i = start; i < end; ++i)
                list[i] = std::move(keyed[i - start].second);
        }
        start = end;
    }
}

// The first ASCII letter or digit, lower-cased, skipping other ASCII; 0 at a byte above ASCII or
// when there is none.
char first_ascii_key(std::string_view text, bool& plain) {
    // plain tells the two zero results apart: "!!!" gives 0 with plain true, a name that opens
    // with an accented letter gives 0 with plain false. Bytes after the first letter or digit are
    // not looked at.
    plain = true;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            plain = false;
            return 0;
        }
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))
            return c;
        if (c >= 'A' && c <= 'Z')
            return static_cast<char>(c - 'A' + 'a');
    }
    return 0;
}

// The words are copied into strings because the normalized text they are cut from ends with this
// function.
std::vector<std::string> query_words(std::string_view query) {
    std::vector<std::string> words;
    const std::string normal = normalize_for_match(query);
    for (std::string_view w : split_white_space(normal))
        words.emplace_back(w);
    return words;
}

} // namespace

int taste_bucket(double score) {
    const double b = std::floor(2.0 * score);
    // Written as a negated comparison because NaN fails every comparison and would slip past b <=
    // 0. The upper limit is tested while still a double, so a huge or infinite score never reaches
    // the cast. Example: 1.4 gives 2, 1.5 gives 3, 5.0 and above give 10.
    if (!(b > 0.0)) // also NaN
        return 0;
    return b >= 10.0 ? 10 : static_cast<int>(b);
}

double taste_album_score(const TasteProfile& profile, std::string_view album_id) {
    double score = score_of(profile.album_scores, album_id);
    if (profile.liked_album_ids.contains(std::string(album_id)))
        score += 1.0;
    return score;
}

// Example: artist 1.0, best featured artist 2.0, liked, and an unliked album of score 1.0 without
// genres make 1.0 + 1.0 + 2.0 + 0.5 = 4.5, which is bucket 9.
double taste_song_score(const TasteProfile& profile, const Track& song) {
    double score = score_of(profile.artist_scores, song.artist.id);
    double featured = 0.0;
    // The best featured artist counts, not the sum, so a long guest list gains nothing. Starting
    // from 0.0 also means that a negative score among them cannot pull the song down.
    for (const ArtistRef& a : song.featured)
        featured = std::max(featured, score_of(profile.artist_scores, a.id));
    score += 0.5 * featured;
    if (profile.liked_song_ids.contains(song.id))
        score += 2.0;
    if (profile.recent_song_ids.contains(song.id))
        score += 1.0;
    if (profile.playlist_song_ids.contains(song.id))
        score += 1.5;
    if (song.album) {
        score += 0.5 * taste_album_score(profile, song.album->id);
        double genre = 0.0;
        if (!profile.genre_scores.empty())
            if (const auto it = profile.album_genres.find(song.album->id); it != profile.album_genres.end())
                for (const std::string& g : it->second)
                    genre = std::max(genre, score_of(profile.genre_scores, g));
        score += 0.5 * genre;
    }
    return score;
}

// Pairs compare by bucket first; being known only decides between artists of the same bucket.
std::pair<int, bool> taste_artist_key(const TasteProfile& profile, std::string_view artist_id) {
    return {taste_bucket(score_of(profile.artist_scores, artist_id)),
            profile.known_artists.contains(std::string(artist_id))};
}

void add_matching_artists(const TasteProfile& profile, std::string_view query, std::vector<ArtistInfo>& artists) {
    if (profile.known_artists.empty())
        return;
    std::unordered_set<std::string> present;
    for (const ArtistInfo& a : artists)
        present.insert(a.id);
    // A name that begins with the query (grade 2 or 3) begins with its first letter, or with "the":
    // the grade is only worked out for names that can pass.
    bool query_plain = true;
    // A query that opens with a non-ASCII character has no usable key, so the quick filter below
    // is off and every known name is graded.
    const char query_key = first_ascii_key(query, query_plain);
    if (query_plain && query_key == 0)
        return; // no letters or digits: nothing matches
    std::vector<std::pair<double, const ArtistInfo*>> found;
    for (const auto& [id, artist] : profile.known_artists) {
        if (query_plain) {
            bool name_plain = true;
            const char key = first_ascii_key(artist.name, name_plain);
            // For the query "beatles" the key is b: "The Beatles" passes through its t, "Queen" is
            // skipped, and a name that opens with a non-ASCII letter is always graded.
            if (name_plain && key != query_key && key != 't')
                continue;
        }
        // Most names fail the grade, so it goes before the id look-up.
        if (name_match_grade(artist.name, query) > 1 && !present.contains(artist.id))
            found.emplace_back(score_of(profile.artist_scores, artist.id), &artist);
    }
    // This sort is not stable, so the id comparison is what gives equal scores a fixed order.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first > b.first;
        return a.second->id < b.second->id;
    });
    for (const auto& [score, artist] : found)
        artists.push_back(*artist);
}

const RankCalls& default_rank_calls() {
    static const RankCalls calls{
        [](std::string_view query) { return youtube_search_entry(query); },
        [](const ArtistInfo& artist) { return deezer_related_and_top(artist); },
    };
    return calls;
}

Result<CatalogResults> rank_search_results(std::string_view query, const TasteProfile& profile,
                                           const RankCalls& calls) {
    auto searched = calls.search(query);
    if (!searched)
        return fail(std::move(searched.error()));
    CatalogResults results = std::move(*searched);

    const std::vector<std::string> words = query_words(query);
    auto song_grade = [&](const Track& s) { return track_matches_query(words, query, s); };
    auto song_bucket = [&](const Track& s) { return taste_bucket(taste_song_score(profile, s)); };
    sort_runs(results.songs, song_grade, song_bucket);

    sort_runs(
        results.albums,
        [&](const AlbumInfo& a) {
            // An album is graded by the better of its title and its artist's name, so typing an
            // artist's name makes that artist's albums good matches too.
            return std::max(name_match_grade(a.title, query), name_match_grade(a.artist.name, query));
        },
        [&](const AlbumInfo& a) {
            return taste_bucket(taste_album_score(profile, a.id) + 0.5 * score_of(profile.artist_scores, a.artist.id));
        });

    // The key is a bool: within a run, liked playlists come before the others.
    sort_runs(
        results.playlists, [&](const PlaylistInfo& p) { return name_match_grade(p.title, query); },
        [&](const PlaylistInfo& p) { return profile.liked_playlist_ids.contains(p.id); });

    // This has to come before the reordering below, which lifts the appended artists from the end
    // of the list to the place their taste key earns.
    add_matching_artists(profile, query, results.artists);

    // Good name matches trade places among themselves; weaker ones stay where they are.
    {
        // Example: strong A in bucket 1, weak B, strong C in bucket 4. The places are 0 and 2, and
        // the list becomes C, B, A. Each emptied place is filled again, as both vectors have one
        // entry for each strong match.
        std::vector<size_t> places;
        std::vector<std::pair<std::pair<int, bool>, ArtistInfo>> strong;
        for (size_t i = 0; i < results.artists.size(); ++i)
            if (name_match_grade(results.artists[i].name, query) > 1) {
                places.push_back(i);
                strong.emplace_back(taste_artist_key(profile, results.artists[i].id), std::move(results.artists[i]));
            }
        std::stable_sort(strong.begin(), strong.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (size_t n = 0; n < places.size(); ++n)
            results.artists[places[n]] = std::move(strong[n].second);
    }

    // This points into results.artists, so that list must not change until the last use of top.
    const ArtistInfo* top = results.artists.empty() ? nullptr : &results.artists.front();
    if (top && (name_match_grade(top->name, query) < 2 || is_cover_version(top->name)))
        top = nullptr;
    if (top && !results.songs.empty()) {
        // A song the user already loves that is exactly what was typed wins over a lesser artist.
        const Track& first = results.songs.front();
        const double song_score = taste_song_score(profile, first);
        // A followed artist keeps the top place whatever the song scores. Otherwise a song at 3.0
        // displaces an artist at 2.0, and the search's own top artist is cleared below.
        if (song_grade(first) == 2 && song_score >= 1.0 && song_score > score_of(profile.artist_scores, top->id) &&
            !profile.followed_artist_ids.contains(top->id))
            top = nullptr;
    }
    if (!top) {
        results.top_artist.reset();
        return results;
    }

    // Details that the search already brought for the same artist are reused, which saves the
    // outside call.
    if (!results.top_artist || results.top_artist->artist.id != top->id)
        results.top_artist = calls.related_and_top(*top);
    // The reference stays valid to the end: songs and artists are replaced below, top_artist is
    // not.
    const ArtistOverview& overview = *results.top_artist;

    std::vector<std::pair<int, const Track*>> top_songs;
    for (const Track& s : overview.top_songs)
        top_songs.emplace_back(song_bucket(s), &s);
    std::stable_sort(top_songs.begin(), top_songs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Track> songs;
    std::unordered_set<std::string> top_ids;
    for (const auto& [bucket, s] : top_songs) {
        songs.push_back(*s);
        top_ids.insert(s->id);
    }
    // A search result that is also a top song is left out here, as it already stands further up.
    for (Track& s : results.songs)
        if (!top_ids.contains(s.id))
            songs.push_back(std::move(s));
    results.songs = std::move(songs);

    std::vector<ArtistInfo> artists;
    std::unordered_set<std::string> taken;
    auto take = [&](const ArtistInfo& a) {
        if (taken.insert(a.id).second)
            artists.push_back(a);
    };
    take(overview.artist);
    for (const ArtistInfo& a : overview.related)
        take(a);
    // With a top artist, search artists whose names do not match at all are dropped; related
    // artists are taken without a name check. The first occurrence of an id wins, so the top
    // artist stays in front.
    for (const ArtistInfo& a : results.artists)
        if (name_match_grade(a.name, query) >= 1)
            take(a);
    results.artists = std::move(artists);
    return results;
}

} // namespace vorna
