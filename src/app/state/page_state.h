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

#include "library/track.h"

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
    // The last list scanned for album look-ups and found to need none: its songs, their number and
    // the sizes of the known and failed album sets then; the scan is skipped while all are unchanged.
    struct ListKey {
        const void* songs = nullptr;
        size_t count = 0, known = 0, failed = 0;
        bool operator==(const ListKey&) const = default;
    };
    std::optional<ListKey> genres_done;
    // The last list found to hold no imported song left to match: its songs, their number and how
    // many songs had been handed to a search then (in `known`).
    std::optional<ListKey> imports_done;
    // The genre chips of the last list drawn (its songs, their number, the known albums then) and
    // when they were counted: a list of 50,000 songs took milliseconds a frame to count. A list
    // changed in place keeps its key, so the chips are counted again after a few seconds anyway.
    ListKey chips_key;
    double chips_at = 0;
    std::vector<std::string> chips;
    // The songs handed to the link look-ups ahead, kept while the list is the same.
    ListKey ahead_key;
    std::vector<Track> ahead;
    // Unix seconds for the visits the pages record (the system clock when empty).
    std::function<uint64_t()> unix_now;
};

} // namespace vorna::pages
