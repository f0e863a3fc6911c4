#pragma once
// The one outcome of a playlist import: the songs found, each with the video the import found for
// it, and what the App's result toast says about them.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "library/track.h"

namespace vorna {

struct ImportResult {
    std::string name; // as the source gives it; may be empty
    std::vector<std::pair<Track, std::optional<std::string>>> songs;
    std::optional<std::string> owner; // who shared the list (share codes only)
    std::optional<std::string> note;  // one more line for the toast
    uint64_t matched = 0;             // songs the catalogue matched (all of a share code's fetched ones)
};

} // namespace vorna
