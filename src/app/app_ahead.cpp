// Songs prepared ahead: which songs need a link or a cache file, and the one worker that does it.
#include <algorithm>

#include "app/ahead.h"
#include "app/app.h"
#include "base/perf.h"
#include "net/replay_cache.h"
#include "online/resolver/resolver.h"
#include "online/ytdlp/ytdlp_warm.h"

namespace vorna {

namespace {

// Fills a shared queue with songs whose link or audio isn't ready yet, and starts one worker job
// when none is running. prepare_ahead_list replaces what is waiting with the first songs of a
// list; download_ahead filters, queues and starts the job. The queue, the links and the
// in-progress ids are shared, so each is touched under its own mutex, one lock at a time.
constexpr size_t shown_songs = 4;
constexpr size_t queue_limit = 8;

} // namespace

void App::prepare_ahead_list(const std::vector<Track>& songs) {
    if (songs.empty())
        return;
    std::vector<std::string> ids;
    for (size_t i = 0; i < songs.size() && i < shown_songs; ++i)
        ids.push_back(songs[i].id);
    // The same first four ids in the same order do nothing, so repeated calls for an unchanged
    // list cost little.
    if (ids == prepare_ids)
        return;
    prepare_ids = std::move(ids);
    if (perf_mode() != Mode::Normal)
        return;
    if (options_.ytdlp_prewarm)
        options_.ytdlp_prewarm(saved.settings.stream_quality);
    else
        ytdlp_prewarm(saved.settings.stream_quality);
    {
        std::lock_guard lock(prepare_queue->mutex);
        prepare_queue->songs.clear();
    }
    download_ahead(std::vector<Track>(songs.begin(), songs.begin() + std::min(songs.size(), shown_songs)), false);
}

void App::download_ahead(const std::vector<Track>& songs, bool front) {
    const bool cache_on = audio_cache_limit() > 0;
    const auto now = ReadyLinks::Clock::now();
    std::vector<Track> chosen;
    for (const Track& song : songs) {
        bool needs_link;
        {
            std::lock_guard lock(ready_links->mutex);
            auto it = ready_links->links.find(song.id);
            needs_link = it == ready_links->links.end() || !ReadyLinks::fresh(it->second.second, now);
        }
        if (song.id.starts_with("local:") || saved.downloads.contains(song.id) || ahead_failed.contains(song.id) ||
            audio_cache_has(song.id) || (now_playing && now_playing->id == song.id))
            continue;
        {
            std::lock_guard lock(links_in_progress->mutex);
            if (links_in_progress->ids.contains(song.id) || links_in_progress->ids.contains("dl:" + song.id))
                continue;
        }
        // Songs with cached audio were skipped above. With the cache on, a fresh link is therefore
        // not enough to leave a song out; with it off, only a missing or stale link counts.
        if (cache_on || needs_link)
            chosen.push_back(song);
    }
    if (chosen.empty())
        return;
    {
        std::lock_guard lock(prepare_queue->mutex);
        auto& q = prepare_queue->songs;
        // Removing first keeps ids from being queued twice and moves a waiting song: [A, B, C]
        // with B and D chosen becomes [B, D, A, C] at the front, or [A, C, B, D] at the back.
        std::erase_if(q, [&](const Track& t) {
            return std::any_of(chosen.begin(), chosen.end(), [&](const Track& c) { return c.id == t.id; });
        });
        q.insert(front ? q.begin() : q.end(), chosen.begin(), chosen.end());
        if (q.size() > queue_limit)
            q.resize(queue_limit);
    }
    if (prepare_running->exchange(true))
        return;
    AheadWork work;
    work.video_ids = found_video_ids;
    work.links = ready_links;
    work.in_progress = links_in_progress;
    work.slots = link_slots;
    work.failed = ahead_tx;
    work.quality = saved.settings.stream_quality;
    auto online = options_.play_online_song ? options_.play_online_song : play_online_song_for_job;
    work.resolve = [resolve = std::move(online)](const Track& song, const std::optional<std::string>& video,
                                                         Quality quality) -> Result<AheadLookup> {
        auto found = resolve(song, video, quality);
        if (!found)
            return fail(found.error());
        return AheadLookup{std::move(found->first), std::move(found->second)};
    };
    work.download = options_.download_stream ? options_.download_stream : AheadDownloadFn(ahead_download_file);
    // Without a job the flag must be cleared, or every later call would return at the exchange.
    // The songs stay queued for the next start.
    if (!start_job("ahead", [queue = prepare_queue, running = prepare_running, work = std::move(work)] {
            prepare_ahead_worker(queue, running, [&work](Track song) { ahead_worker(song, work); });
        }))
        prepare_running->store(false);
}

} // namespace vorna
