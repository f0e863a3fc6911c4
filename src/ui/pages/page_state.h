#pragma once
// What the pages keep between frames besides the App's own state: copies of the id sets in the form
// the song table reads, rebuilt only when their source changes, and the shuffle's random start.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace vorna::pages {

// Album ids handed to one album-genres job at most; the rest wait for the next one.
inline constexpr size_t album_genres_batch = 40;

struct PageFrameCache {
    std::unordered_set<std::string> liked;
    size_t liked_count = SIZE_MAX; // the liked list's length when `liked` was built
    std::string liked_front;       // ... and its first id
    std::unordered_set<std::string> downloaded;
    size_t downloads_count = SIZE_MAX;
    // A uniform index in 0..n-1 for n > 0 (the App's generator when empty).
    std::function<size_t(size_t n)> random_index;
    // Unix seconds for the visits the pages record (the system clock when empty).
    std::function<uint64_t()> unix_now;
};

} // namespace vorna::pages
