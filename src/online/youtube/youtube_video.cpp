/*
 * Turns one YouTube video id into an audio stream by running yt-dlp, and refuses the video when
 * its title is not the wanted song's. resolve_video builds the arguments, first offers the link to
 * a waiting warm process through run_on_warm, and starts a fresh process when that gives nothing.
 * The reply passes the title check before a stream is read from it, and an id that gave a stream
 * is handed to note_resolved_video.
 */
#include "online/youtube/youtube_video.h"

#include <chrono>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "base/playback_log.h"
#include "online/youtube/youtube_calls.h"
#include "online/ytdlp/ytdlp_experiment.h"
#include "online/ytdlp/ytdlp_reply.h"
#include "online/ytdlp/ytdlp_run.h"
#include "online/ytdlp/ytdlp_warm.h"

namespace vorna {
namespace {

using Clock = std::chrono::steady_clock;

// A taken warm process is used when it fits and still runs.
std::optional<Result<std::string>> run_on_warm(std::optional<WarmYtdlp> warm, const ToolPaths& paths,
                                               const std::vector<std::string>& args,
                                               const std::string& link) {
    if (!warm)
        return std::nullopt;
    bool usable = warm_ytdlp_fits(*warm, args, Clock::now());
    if (usable) {
        auto polled = warm->process.poll();
        usable = polled && !*polled;
    }
    // This function owns the process now, so one that doesn't fit or has already ended is killed
    // and reaped here; nullopt tells the caller to start a fresh one.
    if (!usable) {
        warm->process.kill_and_reap();
        return std::nullopt;
    }
    (void)warm->process.write_input(link + "\n");
    // The process was started before the link was known, so the link goes in on standard input;
    // closing it marks the end of the links.
    warm->process.close_input();
    Result<std::string> out = run_ytdlp(std::move(warm->process), ytdlp_video_limit);
    // One link uses the warm process up, so the next one is started with the same args, which hold
    // no link.
    if (ytdlp_prewarm_active())
        start_prewarm_thread(paths, args);
    return out;
}

} // namespace

Result<ResolvedStream> resolve_video(const ToolPaths& paths, const std::string& id, Quality quality,
                                     const Track* check) {
    if (!is_youtube_id(id))
        return fail("Couldn't find this song on YouTube.");
    std::vector<std::string> args = ytdlp_format_by_quality(paths, quality);
    std::string link = youtube_watch_link(id);
    const auto start = Clock::now();

    std::optional<Result<std::string>> out = run_on_warm(take_warm_ytdlp(), paths, args, link);
    if (!out) {
        std::vector<std::string> fresh = args;
        // "--" ends the options, so what follows is read as a link only.
        fresh.push_back("--");
        fresh.push_back(link);
        out = run_ytdlp_args(paths, fresh, ytdlp_video_limit);
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    playback_debug_log(fmt::format("yt-dlp: audio link for {}: {} in {} ms", id, *out ? "ok" : "failed", ms));
    if (!*out)
        return fail(out->error());
    if (check && ytdlp_reply_is_other_song(check->title, **out)) {
        playback_debug_log(fmt::format("yt-dlp: {} is not this song, skipped", id));
        return fail("That video isn't this song.");
    }
    auto stream = stream_from_ytdlp_reply(**out);
    if (!stream)
        return stream;
    note_resolved_video(paths, id, quality);
    return stream;
}

bool ytdlp_reply_is_other_song(std::string_view song_title, std::string_view output) {
    auto info = parse_ytdlp_video_info(output);
    // An unreadable reply or a missing title is no proof of another song, so the answer is false.
    if (!info || !info->title)
        return false;
    return !youtube_calls().titles_match(song_title, *info->title);
}

} // namespace vorna
