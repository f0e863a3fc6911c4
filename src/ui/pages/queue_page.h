#pragma once
// The queue page: the song playing now, what the user lined up next, and the autoplay switch with
// the songs autoplay added to the end of the queue.
#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "gui/ui.h"
#include "library/track.h"

namespace vorna {
class App;
}

namespace vorna::pages {

// The queue after the current song at position p: "Next up" is [next, autoplay), the autoplay run
// [autoplay, end). The run is the tail of songs autoplay added, only while autoplay is on.
struct QueueSplit {
    size_t next = 0;
    size_t autoplay = 0;
    size_t end = 0;
};
QueueSplit split_queue(const std::vector<Track>& queue, size_t pos, bool autoplay_on,
                       const std::unordered_set<std::string>& autoplay_added);

// "Clear": the "Next up" songs leave the queue, and each one's first copy leaves the order kept for
// turning shuffle off, so they don't come back then.
void clear_next_up(App& app, const QueueSplit& split);

// Autoplay off: its songs after the current one leave the queue (and the kept order when no copy of
// them is left), its waiting songs and seed go, and the radio request is dropped.
void turn_autoplay_off(App& app, gui::Ctx& ctx);

void queue_page(App& app, gui::Ui& ui);

} // namespace vorna::pages
