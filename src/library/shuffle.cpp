// Shuffled queues and the "Date added" order.
#include "library/shuffle.h"

#include <utility>

namespace vorna {

namespace {

// After step i the first i + 1 songs are in random order; lists of none or one are left alone.
void fisher_yates(std::vector<Track>& songs, std::mt19937_64& rng) {
    for (size_t i = 1; i < songs.size(); ++i) {
        // The range includes i itself, so a song may stay put. Three songs get 2 × 3 = 6 equally
        // likely outcomes, one for each order.
        std::uniform_int_distribution<size_t> pick(0, i);
        const size_t j = pick(rng);
        if (j != i)
            std::swap(songs[i], songs[j]);
    }
}

} // namespace

std::vector<Track> shuffle_tracks(const std::vector<Track>& songs, size_t first, std::mt19937_64& rng) {
    std::vector<Track> out;
    out.reserve(songs.size());
    for (size_t i = 0; i < songs.size(); ++i)
        if (i != first)
            out.push_back(songs[i]);
    fisher_yates(out, rng);
    // With first outside the list the loop has skipped nothing, so all songs are already in out.
    if (first < songs.size())
        out.insert(out.begin(), songs[first]);
    return out;
}

std::vector<Track> shuffle_all_tracks(const std::vector<Track>& songs, std::mt19937_64& rng) {
    std::vector<Track> out = songs;
    fisher_yates(out, rng);
    return out;
}

bool date_added_less(const AddedTimes* added, const Track& a, const Track& b) {
    if (!added || added->empty())
        return false;
    auto time_of = [added](const Track& t) -> uint64_t {
        auto it = added->find(t.id);
        return it == added->end() ? 0 : it->second;
    };
    // The sides are swapped for newest first: times 200 for a and 100 for b give 100 < 200, true.
    // Equal times give false both ways, as a sort requires.
    return time_of(b) < time_of(a);
}

} // namespace vorna
