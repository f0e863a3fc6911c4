#pragma once
// The lyrics of one song as the lyrics look-up finds them.
#include <optional>
#include <string>
#include <vector>

namespace vorna {

struct LyricLine {
    double at = 0; // seconds into the song
    std::string text;
};

struct Lyrics {
    std::vector<LyricLine> synced;
    std::optional<std::string> plain;
    bool instrumental = false;
};

} // namespace vorna
