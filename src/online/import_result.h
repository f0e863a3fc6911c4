#pragma once
// A finished playlist import: the songs found, each with the video the import found for it.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "library/track.h"

namespace vorna {

struct ImportResult {
    std::string name;
    std::vector<std::pair<Track, std::optional<std::string>>> songs;
    std::optional<std::string> source;
    std::optional<std::string> note;
    uint64_t matched = 0;
};

} // namespace vorna
