// One song prepared ahead: its link, then its replay-cache file.
#include "app/ahead.h"

#include <fmt/format.h>

#include "audio/download.h"
#include "base/paths.h"
#include "base/playback_log.h"
#include "net/replay_cache.h"

namespace vorna {

namespace fs = std::filesystem;

namespace {

// Gets one song's stream link and then its cache file, working on tables shared with other
// threads. ahead_worker tries a stored link first, otherwise look_up resolves one, and a link from
// either goes to fill_cache. The tables are touched under their own mutexes, and fresh_link leaves
// that locking to its caller. Ids in in_progress mark work under way, so whatever is inserted must
// be erased again.
std::optional<ResolvedStream> fresh_link(ReadyLinks& links, const std::string& id, ReadyLinks::Clock::time_point now) {
    auto it = links.links.find(id);
    if (it == links.links.end() || !ReadyLinks::fresh(it->second.second, now))
        return std::nullopt;
    return it->second.first;
}

// The link for the song, looked up unless a look-up for it runs elsewhere; none when there is none.
std::optional<ResolvedStream> look_up(const Track& song, const AheadWork& work) {
    const auto now = [&work] { return work.now ? work.now() : ReadyLinks::Clock::now(); };
    // The wait comes before the checks, so a link or look-up that appeared while this worker
    // queued for a slot is still noticed.
    work.slots->acquire();
    HeldSlot slot(work.slots);
    {
        std::lock_guard running(work.in_progress->mutex); // before the links' lock
        if (work.in_progress->ids.contains(song.id))
            return std::nullopt;
        std::lock_guard links(work.links->mutex);
        if (fresh_link(*work.links, song.id, now()))
            return std::nullopt;
        work.in_progress->ids.insert(song.id);
    }
    playback_debug_log(fmt::format("ahead: lookup started for {}", song.id));
    std::optional<std::string> video;
    {
        std::lock_guard lock(work.video_ids->mutex);
        if (auto it = work.video_ids->ids.find(song.id); it != work.video_ids->ids.end())
            video = it->second;
    }
    Result<AheadLookup> found = fail(std::string());
    try {
        found = work.resolve(song, video, work.quality);
    } catch (...) {
        // An exception must not escape: the id would stay in in_progress, and the check above
        // would turn away later look-ups of this song.
        found = fail(std::string("lookup failed"));
    }
    if (found) {
        if (found->video) {
            std::lock_guard lock(work.video_ids->mutex);
            work.video_ids->ids[song.id] = *found->video;
        }
        std::lock_guard lock(work.links->mutex);
        // Read after the look-up, so the link's age counts from its arrival.
        const auto at = now();
        std::erase_if(work.links->links, [&](const auto& e) { return !ReadyLinks::fresh(e.second.second, at); });
        work.links->links[song.id] = {found->stream, at};
    }
    {
        // Erased only after the link is stored, so another look_up of this song finds the id or
        // the link, with no gap between.
        std::lock_guard lock(work.in_progress->mutex);
        work.in_progress->ids.erase(song.id);
    }
    if (!found) {
        work.failed.send(song.id);
        return std::nullopt;
    }
    return found->stream;
}

void fill_cache(const Track& song, const ResolvedStream& stream, const AheadWork& work) {
    const uint64_t limit_mb = audio_cache_limit();
    if (limit_mb == 0 || audio_cache_has(song.id) || stream.url.starts_with("file://"))
        return;
    // The prefix keeps the download apart from the look-up in the same set: song dz:5 is listed as
    // dl:dz:5.
    const std::string key = "dl:" + song.id;
    {
        std::lock_guard lock(work.in_progress->mutex);
        work.in_progress->ids.insert(key);
    }
    const fs::path folder = audio_cache_dir();
    const fs::path target = audio_cache_file(folder, song.id, stream.kind == AudioKind::Mp3 ? "mp3" : "m4a");
    fs::path temp = target;
    // An .m4a target is downloaded under .ahead in the same folder, so an unfinished file never
    // bears the final name.
    temp.replace_extension("ahead");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!ec) {
        bool kept = false;
        if (work.download && work.download(stream, temp)) {
            const uint64_t size = fs::file_size(temp, ec);
            // One song may take at most half the limit: 100 gives 52428800 bytes, and a larger
            // file is removed below.
            const uint64_t half = limit_mb * 1048576 / 2;
            if (!ec && size > 0 && size <= half) {
                fs::create_directories(folder, ec);
                fs::rename(temp, target, ec);
                if (!ec) {
                    kept = true;
                    prune_folder(folder, limit_mb * 1048576);
                }
            }
        }
        if (!kept)
            fs::remove(temp, ec);
    }
    std::lock_guard lock(work.in_progress->mutex);
    work.in_progress->ids.erase(key);
}

} // namespace

void ahead_worker(const Track& song, const AheadWork& work) {
    std::optional<ResolvedStream> link;
    {
        std::lock_guard lock(work.links->mutex);
        link = fresh_link(*work.links, song.id, work.now ? work.now() : ReadyLinks::Clock::now());
    }
    if (!link)
        link = look_up(song, work);
    if (link)
        fill_cache(song, *link, work);
}

bool ahead_download_file(const ResolvedStream& stream, const fs::path& target) {
    return download_song_file(stream.url, stream.headers, stream.size, target, {}).has_value();
}

} // namespace vorna
