#pragma once
// The search page's personal order: the taste scores of songs, albums and artists read from the
// shared `TasteProfile`, the known artists that match a query, and the ranking of one catalogue
// search around them. The profile itself is built in library/taste.
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "library/records.h"
#include "library/taste.h"
#include "library/track.h"
#include "online/deezer/deezer_fetch.h"
#include "online/search/search.h"

namespace vorna {

// floor(2 × score) clamped to 0..10: scores within half a point of each other tie.
int taste_bucket(double score);

double taste_song_score(const TasteProfile& profile, const Track& song);
// The album's play score, plus 1 when the album is liked.
double taste_album_score(const TasteProfile& profile, std::string_view album_id);
// (bucket of the artist's score, whether the artist is known by name).
std::pair<int, bool> taste_artist_key(const TasteProfile& profile, std::string_view artist_id);

// Appends the known artists whose names begin with the query (grade 2 or 3) and that the list does
// not hold yet, highest score first, equal scores by id.
void add_matching_artists(const TasteProfile& profile, std::string_view query, std::vector<ArtistInfo>& artists);

// The outside calls of the ranking: the search page's search and the top artist's details.
struct RankCalls {
    std::function<Result<CatalogResults>(std::string_view query)> search;
    std::function<ArtistOverview(const ArtistInfo& artist)> related_and_top;
};

// youtube_search_entry and deezer_related_and_top.
const RankCalls& default_rank_calls();

// One search, reordered by taste within equally good matches, with matching known artists added and
// the top artist's songs first. Fails only with the search's own text. Runs on a job thread.
Result<CatalogResults> rank_search_results(std::string_view query, const TasteProfile& profile,
                                           const RankCalls& calls = default_rank_calls());

} // namespace vorna
