/*
 * Looks up the stream link of one hovered song and files it in the shared tables. The job first
 * wins a slot, then marks its song as being looked up, resolves it, stores the video id and the
 * link, and takes the mark off again. Each table has its own mutex, and none of them is held while
 * the resolver runs.
 */
#include "app/jobs/jobs_hover.h"

#include <fmt/format.h>

#include "base/guard.h"
#include "base/playback_log.h"

namespace vorna {

void hover_link_job(const HoverJob& job, const JobCalls& calls) {
    const std::string& id = job.song.id;
    auto clock = [&job] { return job.monotonic ? job.monotonic() : std::chrono::steady_clock::now(); };
    bool wanted = job.slots->acquire_priority([&] {
        std::lock_guard lock(job.hover_latest->mutex);
        return job.hover_latest->id == id;
    });
    if (!wanted) {
        playback_debug_log(fmt::format("hover: dropped {} (pointer moved on before its turn)", id));
        return;
    }
    HeldSlot slot(job.slots);
    {
        // Clears the newest hovered id only if it is still this song. If the pointer went from A
        // to B meanwhile, the id is B and must stay, or B's own job would find itself unwanted.
        std::lock_guard lock(job.hover_latest->mutex);
        if (job.hover_latest->id == id)
            job.hover_latest->id.reset();
    }
    {
        // This lock spans both the test and the insert below, so two jobs for one song can't both
        // pass. The links mutex is taken inside it; code that needs both must keep that order.
        std::lock_guard lock(job.in_progress->mutex);
        bool fresh = false;
        {
            std::lock_guard links(job.ready_links->mutex);
            auto it = job.ready_links->links.find(id);
            fresh = it != job.ready_links->links.end() && ReadyLinks::fresh(it->second.second, clock());
        }
        if (job.in_progress->ids.contains(id) || fresh) {
            playback_debug_log(fmt::format("hover: skipped {} (already found or being found)", id));
            return;
        }
        job.in_progress->ids.insert(id);
    }
    const Monotonic started = clock();
    playback_debug_log(fmt::format("hover: lookup started for {}", id));
    std::optional<std::string> video;
    {
        std::lock_guard lock(job.video_ids->mutex);
        if (auto it = job.video_ids->ids.find(id); it != job.video_ids->ids.end() && usable_video_entry(it->second))
            video = it->second;
    }
    bool ok = false;
    run_guarded([&] {
        if (!calls.resolve_song)
            return;
        Result<ResolvedSong> resolved = calls.resolve_song(job.song, video, job.quality);
        if (!resolved)
            return;
        if (!resolved->video.empty()) {
            std::lock_guard lock(job.video_ids->mutex);
            job.video_ids->ids.insert_or_assign(id, resolved->video);
        }
        const Monotonic stored = clock();
        std::lock_guard lock(job.ready_links->mutex);
        std::erase_if(job.ready_links->links,
                      [&](const auto& entry) { return !ReadyLinks::fresh(entry.second.second, stored); });
        job.ready_links->links.insert_or_assign(id, std::pair{resolved->stream, stored});
        ok = true;
    });
    {
        // The mark goes last, after the link is stored, so a job that finds no mark can already
        // see the link. The early returns above leave only the lambda and still come through here.
        std::lock_guard lock(job.in_progress->mutex);
        job.in_progress->ids.erase(id);
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock() - started).count();
    playback_debug_log(fmt::format("hover: {} for {} in {} ms", ok ? "link ready" : "lookup failed", id, ms));
}

} // namespace vorna
