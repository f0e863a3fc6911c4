#pragma once
// The taste list: catalogue artists related to what the user listens to, with scores, refreshed at
// most once a day from the home feed's strongest artists.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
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

} // namespace vorna
