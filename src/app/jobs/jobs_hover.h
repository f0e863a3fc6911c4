#pragma once
// The link look-up for a song row the pointer rests on: it waits for a slot ahead of the songs
// further ahead and gives up once another row is the newest hovered one. It sends nothing; what it
// finds goes into the shared maps.
#include <functional>
#include <memory>

#include "app/jobs/job_slot.h"
#include "app/jobs/jobs.h"
#include "library/settings.h"
#include "library/track.h"

namespace vorna {

struct HoverJob {
    Track song;
    std::shared_ptr<HoverLatest> hover_latest;
    std::shared_ptr<JobSlot> slots;
    std::shared_ptr<LinksInProgress> in_progress;
    std::shared_ptr<ReadyLinks> ready_links;
    std::shared_ptr<SharedVideoIds> video_ids;
    Quality quality = Quality::Auto;
    std::function<Monotonic()> monotonic; // steady_clock when empty
};

void hover_link_job(const HoverJob& job, const JobCalls& calls);

} // namespace vorna
