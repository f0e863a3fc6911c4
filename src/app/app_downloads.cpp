// Finished and queued song downloads, and the music-folder scan's result.
#include <fmt/format.h>

#include "app/app.h"
#include "app/drain_steps.h"
#include "base/perf.h"

namespace vorna::drain {

namespace {

// Moves songs from download_queue through active_downloads to saved.downloads. start_downloads
// claims a slot and starts a job for each song; the job reports through download_tx, and
// download_results frees the slot and stores the path or shows the error. Draining results first
// makes their slots available to start_downloads in the same pass.
constexpr const char* no_thread_text = "The system couldn't start the download.";

std::string download_failed_text(const Track& song, const std::string& why) {
    return fmt::format("Couldn't download “{}”: {}", song.title, why);
}

} // namespace

void download_results(App& app, gui::Ctx& ctx) {
    while (auto m = app.download_rx.try_recv()) {
        // The slot is freed before the outcome is looked at, so a failed download doesn't hold it.
        std::erase_if(app.active_downloads, [&](const auto& entry) { return entry.first.id == m->song.id; });
        if (!m->result) {
            app.toast(download_failed_text(m->song, m->result.error()), ctx);
            continue;
        }
        if (!m->result->video.empty()) {
            std::lock_guard lock(app.found_video_ids->mutex);
            app.found_video_ids->ids.insert_or_assign(m->song.id, m->result->video);
        }
        app.saved.downloads.insert_or_assign(m->song.id, m->result->path);
        // Saved at once: a run that is killed before its next save must not orphan the file.
        app.save_now = true;
    }
}

void start_downloads(App& app, gui::Ctx& ctx) {
    // Running downloads are not stopped when the limit drops from 3 to 1; no new one starts until
    // fewer than the limit remain.
    const size_t limit = perf_mode() == Mode::Normal ? 3 : 1;
    while (app.active_downloads.size() < limit && !app.download_queue.empty()) {
        Track song = std::move(app.download_queue.front());
        app.download_queue.pop_front();
        auto progress = std::make_shared<SharedFraction>();
        // The entry goes in before the job starts, so the loop condition counts it. It shares the
        // progress object with the job.
        app.active_downloads.emplace_back(song, progress);
        std::optional<std::string> video;
        {
            std::lock_guard lock(app.found_video_ids->mutex);
            if (auto it = app.found_video_ids->ids.find(song.id); it != app.found_video_ids->ids.end())
                video = it->second;
        }
        // An entry that isn't usable is dropped, and the job starts without a video.
        if (video && !usable_video_entry(*video))
            video.reset();
        gui::RepaintHandle repaint = ctx.repaint();
        DownloadJob job{song, app.saved.settings.offline_folder(), std::move(video), progress,
                        app.saved.settings.download_quality};
        bool started = app.start_job("download", [job = std::move(job), tx = app.download_tx, repaint,
                                                  calls = app.job_calls()]() mutable {
            song_download_job(std::move(job), tx, [repaint](double d) { repaint.request_repaint_after(d); }, calls);
        });
        if (!started) {
            // Matching on the progress pointer removes just this attempt's entry. The song is not
            // queued again, and the freed slot lets the loop try the next one.
            std::erase_if(app.active_downloads, [&](const auto& entry) { return entry.second == progress; });
            app.toast(download_failed_text(song, no_thread_text), ctx);
        }
    }
}

void local_scan_result(App& app) {
    if (!app.local_scan_rx)
        return;
    LocalScanMessage songs;
    RecvStatus status = app.local_scan_rx->try_recv(songs);
    // Still running: the receiver is kept for a later call. Any other status ends the scan below,
    // since one message carries the whole list.
    if (status == RecvStatus::Empty)
        return;
    // A scan that ended without its list leaves the old list and stops counting as running.
    if (status == RecvStatus::Value)
        app.local_tracks = std::move(songs);
    app.local_scanning = false;
    app.local_scan_rx.reset();
}

} // namespace vorna::drain
