#pragma once
// The taste list: catalogue artists related to what the user listens to, with scores, refreshed at
// most once a day from the home feed's strongest artists.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "library/saved.h"

namespace vorna {

using TasteList = std::vector<std::pair<std::string, double>>; // (artist id, score), best first

// The catalogue's related artists of one artist id, best first; empty on failure.
using RelatedArtistsFetch = std::function<std::vector<std::string>(const std::string& artist_id)>;
using TastePause = std::function<void(std::chrono::milliseconds)>;

inline constexpr uint64_t taste_refresh_interval = 86400;
inline constexpr size_t taste_list_limit = 120;

// True when at least a day has passed since `taste_related_at` (a time in the future counts as none).
bool taste_refresh_due(uint64_t taste_related_at, uint64_t now);

// Up to 10 seeds: artist ids of digits only, highest weight first, equal weights by id.
std::vector<std::string> taste_seeds(const std::unordered_map<std::string, double>& artist_weights);

// Builds the list: the n-th related artist (up to 12) of seed s of S scores
// (1 - n/24) * (1 - s/(1.5 S)); an artist keeps its best score; 150 ms pause after each request;
// ordered by score (then id) and cut to 120.
TasteList build_taste_related(const std::vector<std::string>& seeds, const RelatedArtistsFetch& fetch,
                              const TastePause& pause);

// Applies a finished job on the UI thread: a list that is not empty replaces taste_related; an empty
// one keeps it and lets the next refresh start an hour later.
void apply_taste_result(Saved& saved, TasteList list, uint64_t now);

// The user's taste, summed up from the library: what they have, how much each artist, album and
// genre weighs, and the catalogue artists known by name. Never changed once built; shared by
// reference so that job threads read it without locks.
struct TasteProfile {
    std::unordered_set<std::string> liked_song_ids;
    std::unordered_set<std::string> liked_album_ids;
    std::unordered_set<std::string> liked_playlist_ids;
    std::unordered_set<std::string> followed_artist_ids;
    std::unordered_set<std::string> recent_song_ids;
    std::unordered_set<std::string> playlist_song_ids;
    std::unordered_map<std::string, double> artist_scores; // 0 to 2
    std::unordered_map<std::string, ArtistInfo> known_artists;
    std::unordered_map<std::string, double> album_scores; // 0 to 1
    std::unordered_map<std::string, double> genre_scores; // above 0, at most 1
    std::unordered_map<std::string, std::vector<std::string>> album_genres;
};

// A visit's play count, halved 14 days after its last play, a third after 28 (a future time counts
// as now).
double play_score(const Visit& visit, uint64_t now);

// The visits, highest play score first; equal scores keep their order.
std::vector<const Visit*> sort_by_play_score(const std::vector<Visit>& visits, uint64_t now);

// A hash of the counts, first entries and stored numbers that a profile is built from, and the day.
uint64_t taste_fingerprint_of(const Saved& saved, uint64_t now);

TasteProfile build_taste_profile(const Saved& saved, uint64_t now);

} // namespace vorna
