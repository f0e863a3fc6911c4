#pragma once
// Catalogue fixes from the accounts server (a song's real length and the video to play for it),
// the lengths measured while playing, and the artist extras (items to add to or hide from an
// artist page). Fixes are kept in memory for the whole run.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "library/track.h"

namespace vorna {

struct Fix {
    std::optional<std::string> video;
    uint32_t duration = 0; // 0: the fix gives no length
    bool operator==(const Fix&) const = default;
};

// Makes sure every id has an entry in the fix cache, asking the server (100 ids a request) for the
// ones that have none. Failures are dropped: those ids are asked again next time. Blocks.
void fetch_fixes(const std::vector<std::string>& ids);

// The measured length, else the fix's non-zero length. Never asks the server.
std::optional<uint32_t> fixed_duration(std::string_view id);

// A "dz:" song listed at 30 s or less takes fixed_duration (or 0); any other song its own length.
uint32_t effective_duration(const Track& track);

// Asks about the "dz:" songs listed below 31 s and sets their length to the fixed one (or 0).
void fetch_fixes_for_previews(std::vector<Track>& tracks);

// The fixed YouTube video id of a song, asking the server first when needed. Only an id of the
// YouTube form (11 letters, digits, "-" or "_") counts: the id ends up in a command line.
std::optional<std::string> fixed_video_for_song(const std::string& id);

void remember_measured_duration(const std::string& id, uint32_t seconds);

// The start-up thread's body: fetch, then ask for a repaint.
void fixes_fetch_job(const std::vector<std::string>& ids, const std::function<void()>& request_repaint);

struct ExtraTrack {
    std::string isrc;
    std::string title;
    bool operator==(const ExtraTrack&) const = default;
};
struct ExtraAlbum {
    std::string upc;
    std::string title;
    bool operator==(const ExtraAlbum&) const = default;
};
struct ArtistExtra {
    std::vector<std::string> add;  // "track:{n}" or "album:{n}"
    std::vector<std::string> hide; // likewise
    std::vector<ExtraTrack> tracks;
    std::vector<ExtraAlbum> albums;
    bool operator==(const ArtistExtra&) const = default;
};

// The titles joined by "|" ("|" inside a title becomes a space), stopping before the title that
// would take the text past 1500 bytes.
std::string artist_extra_titles(const std::vector<std::string>& titles);

Result<ArtistExtra> fetch_artist_extras(const std::string& artist_id, const std::string& name,
                                        const std::vector<std::string>& titles);

// Tests: empty both maps.
void forget_fixes();

} // namespace vorna
