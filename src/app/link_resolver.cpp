/*
 * Turns a song into a playable stream, trying the cheapest source first. run_link_resolver fills
 * in the unset calls, then claim either marks the song as being looked up or waits for whoever
 * holds the mark, and resolve goes through local files, the table of ready links and finally the
 * online search. The mark is what keeps two look-ups of one song apart, so it is set before
 * resolving and removed only after the result is filed.
 */
#include "app/link_resolver.h"

#include <thread>

#include <fmt/format.h>

#include "base/playback_log.h"
#include "net/replay_cache.h"
#include "online/soundcloud/soundcloud.h"

#include "audio/local_files.h"

namespace vorna {
namespace fs = std::filesystem;
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view local_line = "link: on this PC (downloaded or kept)";

LinkResolverCalls with_defaults(LinkResolverCalls c) {
    if (!c.local_file_stream) {
        c.local_file_stream = [](const std::string& id, const std::optional<fs::path>& path) {
            return local_file_stream(id, path);
        };
    }
    if (!c.with_cache_copy_path) {
        c.with_cache_copy_path = [](ResolvedStream s, const Track& song) { return downloaded_song_path(std::move(s), song); };
    }
    if (!c.audio_cache_open)
        c.audio_cache_open = [](const std::string& id) { return audio_cache_open(id); };
    if (!c.play_online_song)
        c.play_online_song = play_online_song;
    if (!c.now)
        c.now = [] { return Clock::now(); };
    if (!c.sleep)
        c.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    return c;
}

// Gives 0 instead of a negative span when `to` lies before `from`.
int64_t ms_between(Clock::time_point from, Clock::time_point to) {
    return to < from ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// The downloaded file is asked for first, then the audio cache. An outcome may also be an error,
// and that ends the resolving just as a stream does.
std::optional<Result<ResolvedStream>> local_check(const LinkResolverJob& job) {
    auto found = job.calls.local_file_stream(job.song.id, job.downloaded_path);
    if (found)
        return found;
    if (auto cached = job.calls.audio_cache_open(job.song.id))
        return job.calls.local_file_stream(job.song.id, *cached);
    return std::nullopt;
}

// Marks the song, waiting while another look-up of it runs (at most 12 s each time). Gives the
// outcome when the local check or a link found meanwhile answers; `marked` tells whether the
// caller now holds the mark.
std::optional<Result<ResolvedStream>> claim(const LinkResolverJob& job, bool& marked) {
    const std::string& id = job.song.id;
    marked = job.tables.mark_in_progress(id);
    if (marked)
        return std::nullopt;
    if (auto local = local_check(job)) {
        playback_debug_log(local_line);
        return local;
    }
    // Each pass waits for the current holder of the mark, then looks for what it left behind. If
    // it left nothing, this caller tries to take the mark; should another caller be quicker, the
    // loop starts over with a new 12 s limit.
    for (;;) {
        const auto start = job.calls.now();
        bool timed_out = false;
        while (job.tables.in_progress(id)) {
            if (job.calls.now() - start >= running_lookup_wait) {
                timed_out = true;
                break;
            }
            job.calls.sleep(std::chrono::milliseconds(20));
        }
        playback_debug_log(fmt::format("link: waited {} ms for the lookup already running",
                                       ms_between(start, job.calls.now())));
        if (auto local = local_check(job)) {
            playback_debug_log(local_line);
            return local;
        }
        if (auto ready = job.tables.ready_link(id);
            ready && ms_between(ready->second, job.calls.now()) < ready_link_life.count() * 1000 &&
            ready_link_is_trusted(ready->first))
            return std::nullopt; // step 3 hands it out
        // `marked` stays false here, so the mark of the look-up that still runs is not removed
        // when this caller finishes.
        if (timed_out)
            return std::nullopt; // the other look-up hangs: resolve without it
        marked = job.tables.mark_in_progress(id);
        if (marked)
            return std::nullopt;
    }
}

Result<ResolvedStream> resolve(LinkResolverJob& job, const ResolveStatus& status, bool marked) {
    const std::string& id = job.song.id;
    if (marked) {
        // A caller that got the mark at once has not looked at local files yet. Without the mark,
        // claim has just done so and the check is skipped.
        if (auto local = local_check(job)) {
            playback_debug_log(local_line);
            return *local;
        }
    }
    if (auto ready = job.tables.ready_link(id)) {
        auto age = ms_between(ready->second, job.calls.now());
        // Compared in milliseconds: 14400 s is 14,400,000 ms, and a link of exactly that age is
        // already too old.
        if (age < ready_link_life.count() * 1000 &&
            ready_link_is_trusted(ready->first)) {
            playback_debug_log(fmt::format("link: found ahead of time, ready {} ms before it was needed", age));
            return job.calls.with_cache_copy_path(std::move(ready->first), job.song);
        }
    }
    std::optional<std::string> known = job.tables.known_video(id);
    playback_debug_log(known ? "link: asking yt-dlp now (video already known, no search)"
                             : "link: searching YouTube now, then asking yt-dlp");
    auto found = job.calls.play_online_song(job.song, known, job.quality, true, note_soundcloud_switch(status));
    if (!found) {
        if (failure_is_about_video(found.error()))
            job.tables.forget_known_video(id);
        return fail(found.error());
    }
    job.tables.set_known_video(id, found->video);
    // Filed while the mark is still set, so a caller waiting for the mark to vanish finds the
    // link. The table gets the stream as resolved; the cache copy path is worked out anew at each
    // hand-out.
    job.tables.file_ready_link(id, found->stream, job.calls.now());
    return job.calls.with_cache_copy_path(std::move(found->stream), job.song);
}

} // namespace

// Matches the wording of the messages, so a text changed where it is produced has to change here
// too. The last one is compared by its beginning only, whatever follows it.
bool failure_is_about_video(std::string_view error) {
    return error == "That video isn't this song." || error == "This song isn't available on YouTube where you are." ||
           error == "YouTube didn't give an audio link for this song." ||
           error.starts_with("YouTube only has this song in a format Vorna can't play yet");
}

bool ready_link_is_trusted(const ResolvedStream& stream) {
    std::string_view url = stream.url;
    if (url.starts_with("https://") || url.starts_with("http://"))
        return true;
    if (!url.starts_with("file://"))
        return false;
    fs::path path(std::string(url.substr(7)));
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    if (ec)
        return false;
    fs::path folder = fs::weakly_canonical(soundcloud_cache_dir(), ec);
    if (ec || real.parent_path() != folder || !real.filename().string().starts_with("sc-"))
        return false;
    // file_size returns a huge number on failure, which would pass as non-empty; that is why `ec`
    // is tested last.
    return fs::is_regular_file(real, ec) && fs::file_size(real, ec) > 0 && !ec;
}

Result<ResolvedStream> run_link_resolver(LinkResolverJob job, const ResolveStatus& status) {
    job.calls = with_defaults(std::move(job.calls));
    bool marked = false;
    if (auto early = claim(job, marked))
        return *early;
    // Removes the mark on every way out of resolve, exceptions included, but only if this call set
    // it.
    struct Unmark {
        LinkResolverJob& job;
        bool marked;
        ~Unmark() {
            if (marked)
                job.tables.unmark_in_progress(job.song.id);
        }
    } unmark{job, marked};
    return resolve(job, status, marked);
}

std::function<Result<ResolvedStream>(const ResolveStatus&)> make_link_resolver(LinkResolverJob job) {
    // The job is moved out by the call, so each returned function is good for one run.
    return [job = std::move(job)](const ResolveStatus& status) mutable { return run_link_resolver(std::move(job), status); };
}

} // namespace vorna
