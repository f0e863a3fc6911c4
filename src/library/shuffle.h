#pragma once
// Two orderings of song lists: the shuffled queue with a chosen song first, and the "Date added"
// order of the library lists.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/track.h"

namespace vorna {

// A copy of `songs` with the song at `first` in front and the others in a uniformly random order
// (Fisher–Yates on `rng`). `first` must lie inside the list.
std::vector<Track> shuffle_tracks(const std::vector<Track>& songs, size_t first, std::mt19937_64& rng);

// A copy of `songs` in a uniformly random order, no song kept in front.
std::vector<Track> shuffle_all_tracks(const std::vector<Track>& songs, std::mt19937_64& rng);

using AddedTimes = std::unordered_map<std::string, uint64_t>; // song id → Unix seconds

// Whether a goes before b in "Date added" order: newest first, songs without a time (0) last. No map
// or an empty one orders nothing; a stable sort then keeps the list as it was.
bool date_added_less(const AddedTimes* added, const Track& a, const Track& b);

} // namespace vorna
