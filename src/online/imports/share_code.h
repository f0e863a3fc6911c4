#pragma once
// Reading playlist share codes: "vorna1:", URL-safe Base64 (padding and white space forgiven), raw
// DEFLATE into at most 4 MiB, then the compact JSON {"n":…,"o":…,"t":[…]} read strictly. Every
// damage gives one text; the songs come back as catalogue numbers to fetch or as details.
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "library/track.h"
#include "online/imports/import.h"

namespace vorna {

inline constexpr std::string_view share_code_damaged_text =
    "That share code is incomplete or damaged. Copy it again.";
inline constexpr size_t share_code_inflate_limit = 4194304;
// More than import_song_limit songs.
inline constexpr std::string_view share_code_too_many_text =
    "That share code holds more than 10,000 songs, the most Vorna imports at once.";

struct SharedSong {
    std::string title;
    std::string artist;
    uint32_t duration = 0;
    std::optional<std::string> cover; // http(s) links only
    bool operator==(const SharedSong&) const = default;
};
using SharedEntry = std::variant<uint64_t, SharedSong>;

struct SharedList {
    std::string name;
    std::string owner;
    std::vector<SharedEntry> entries;
    bool operator==(const SharedList&) const = default;
};

// Raw DEFLATE to its end, at most `limit` bytes out; nothing may follow the stream.
std::optional<std::string> inflate_raw_limited(std::span<const uint8_t> bytes, size_t limit);

// The inflated JSON read as the record; the reader's error text on failure. Of a list past
// import_song_limit entries only the first import_song_limit + 1 are kept.
Result<SharedList> read_shared_json(std::string_view json);

// The whole code (trimmed, prefix checked) to its list; share_code_damaged_text on any damage,
// share_code_too_many_text past import_song_limit songs.
Result<SharedList> read_share_code(std::string_view text);

struct SharedImport {
    std::string name;
    std::optional<std::string> owner;
    std::vector<Track> songs;
    uint64_t failed = 0; // catalogue numbers that could not be fetched
};

// "{} of the code's songs couldn't be loaded from Deezer; import it again later."
std::string share_code_failed_note(uint64_t failed);

// Reads the code and builds its songs: catalogue numbers fetched (120 ms apart), details as
// "imp:shared:" songs; the name, the owner and the songs' texts cut to outside_text_limit. Progress
// "Getting songs…" per entry; "Import cancelled." between entries.
Result<SharedImport> import_share_code(std::string_view link, ImportProgress& progress,
                                       const std::atomic<bool>& cancel, const ImportEnv& env = {});

} // namespace vorna
