// Quiet catalogue look-ups: the catalogue songs a list shows that still lack their details wait in
// one queue, which the drain works off one at a time and every change of page empties.
#include <algorithm>

#include "app/app.h"
#include "base/perf.h"

namespace vorna {

void App::queue_track_lookups(const std::vector<Track>& songs) {
    if (perf_paused(perf::lookups))
        return;
    const size_t count = std::min<size_t>(songs.size(), 80);
    for (size_t i = 0; i < count; ++i) {
        const Track& song = songs[i];
        const auto number = song_catalog_number(song.id);
        if (!number || !song.featured.empty())
            continue;
        if (saved.featured_checked.contains(song.id) || details_failed.contains(song.id))
            continue;
        if (std::find(details_queue.begin(), details_queue.end(), *number) != details_queue.end())
            continue;
        details_queue.push_back(*number);
    }
}

} // namespace vorna
