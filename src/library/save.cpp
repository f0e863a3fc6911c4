/*
 * Prepares parts of the player state for saving, trims collections that grow with use, decides
 * when a daily backup is due and passes the finished text to the writer.
 */
#include "library/save.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "library/writer.h"

namespace vorna {

// With 5000 songs and current 1200 the window runs from 700 up to 3700 and pos is 500; with
// current 100 it starts at 0 and pos stays 100.
QueueWindow last_queue_window(const std::vector<Track>& queue, size_t current) {
    QueueWindow w;
    size_t start = current >= 500 ? current - 500 : 0;
    // Keeps the iterators inside the queue when `current` lies far past its end; the window is
    // then empty.
    start = std::min(start, queue.size());
    size_t end = std::min(queue.size(), start + 3000);
    w.tracks.assign(queue.begin() + static_cast<std::ptrdiff_t>(start),
                    queue.begin() + static_cast<std::ptrdiff_t>(end));
    w.pos = current - start;
    return w;
}

float saved_position(bool loaded, std::optional<float> pending_resume, double player_seconds) {
    if (!loaded)
        return pending_resume.value_or(0.0f);
    return static_cast<float>(player_seconds);
}

void trim_saved_collections(Saved& saved) {
    if (saved.views.size() > 6000) {
        std::vector<std::pair<std::string, std::pair<uint64_t, uint64_t>>> entries(saved.views.begin(),
                                                                                   saved.views.end());
        // Moves the 4000 entries with the latest time to the front, in no particular order,
        // without a full sort. Cutting well below the limit of 6000 means the next trim comes only
        // after more than 2000 new entries.
        std::nth_element(entries.begin(), entries.begin() + 4000, entries.end(),
                         [](const auto& a, const auto& b) { return a.second.second > b.second.second; });
        entries.resize(4000);
        std::unordered_map<std::string, std::pair<uint64_t, uint64_t>> kept;
        kept.reserve(entries.size());
        for (auto& e : entries)
            kept.emplace(std::move(e.first), e.second);
        saved.views = std::move(kept);
    }
    if (saved.featured_checked.size() > 20000)
        saved.featured_checked = {};
    if (saved.album_genres.size() > 5000)
        saved.album_genres = {};
}

// The day is remembered before any backup is made, so a failed backup is not asked for again that
// day.
bool daily_backup_due(uint64_t& remembered_day, uint64_t now) {
    uint64_t today = day_number(now);
    if (today == remembered_day)
        return false;
    remembered_day = today;
    return true;
}

std::unordered_map<std::string, std::string>
saved_youtube_ids(std::unordered_map<std::string, std::string> copy) {
    if (copy.size() > 5000)
        return {};
    return copy;
}

std::optional<std::string> save_library_text(const Saved& saved) {
    auto text = Saved::write_text(saved);
    if (!text) {
        fmt::print(stderr, "couldn't save the library: {}\n", text.error());
        return std::nullopt;
    }
    // Must run before the return below moves the text out.
    start_library_write(*text);
    return std::move(*text);
}

} // namespace vorna
