#pragma once
// The steps of a library save that do not need the App: the queue window, the saved position, the
// trims of fast-growing maps, the day of the daily backup, the video-id map and the hand-over of
// the text to the writer. The App's save calls them in this order.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/saved.h"

namespace vorna {

struct QueueWindow {
    std::vector<Track> tracks;
    uint64_t pos = 0;
};

// The part of the queue kept: from 500 before the current song, at most 3000 songs.
QueueWindow last_queue_window(const std::vector<Track>& queue, size_t current);

// The position saved for the current song: the pending resume point while the song is not loaded
// yet (0 without one), else the player's position.
float saved_position(bool loaded, std::optional<float> pending_resume, double player_seconds);

// views above 6000 entries keep the 4000 newest; featured_checked above 20000 and album_genres
// above 5000 entries are emptied.
void trim_saved_collections(Saved& saved);

// Whole days since 1970-01-01 UTC.
inline uint64_t day_number(uint64_t unix_seconds) {
    return unix_seconds / 86400;
}
// True on the first save of a run and of each UTC day; remembers the day.
bool daily_backup_due(uint64_t& remembered_day, uint64_t now);

// The video-id map as saved: emptied once it holds more than 5000 entries.
std::unordered_map<std::string, std::string>
saved_youtube_ids(std::unordered_map<std::string, std::string> copy);

// Writes the library text and hands it to a writer thread when it changed. On a writing failure
// prints "couldn't save the library: " and the error to the standard error stream and gives none;
// otherwise gives the text (for the spare copy, stored on every save).
std::optional<std::string> save_library_text(const Saved& saved);

} // namespace vorna
