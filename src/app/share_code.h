#pragma once
// Playlist share codes: one line of text that carries an own playlist to a friend without a server.
// "vorna1:" + URL-safe Base64 (no padding) of raw DEFLATE (level 9) of compact JSON
// {"n":name,"o":owner,"t":[entries]}; an entry is a bare catalogue number, or
// {"t":title,"a":artist,"d":seconds,"c":cover or null} for any other song. Local files stay out.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "library/records.h"
#include "library/track.h"

namespace vorna {

inline constexpr std::string_view share_code_prefix = "vorna1:";

struct ShareSong {
    std::string title;
    std::string artist; // the main artist only
    uint32_t duration = 0;
    std::optional<std::string> cover; // cover_big
    bool operator==(const ShareSong&) const = default;
};
using ShareEntry = std::variant<uint64_t, ShareSong>;

// The entry of each shareable song, in playlist order.
std::vector<ShareEntry> shareable_songs_iter(std::span<const Track> songs);

// The compact JSON before compression. Ill-formed UTF-8 is written as U+FFFD.
std::string share_code_json(std::string_view name, std::string_view owner, std::span<const Track> songs);

// Raw DEFLATE (no header or trailer) at level 9.
Result<std::string> deflate_raw(std::string_view bytes);

// The whole code of a playlist.
Result<std::string> share_code(const LocalPlaylist& playlist, std::string_view owner);

} // namespace vorna
