/*
 * Turns one frame's playback inputs into the status to show, or none. The caller keeps the idle
 * mark between calls: playing clears it and the first frame without playback sets it, so a pause
 * is timed from its start.
 */
#include "app/discord_step.h"

#include <chrono>

namespace vorna {

namespace {

constexpr double idle_limit_secs = 120;

std::optional<std::string> https_cover(const Track& song) {
    // Only the first link present is considered; a non-https one means no cover at all.
    std::optional<std::string> link = song.big_cover();
    if (link && link->size() >= 8 && link->rfind("https://", 0) == 0)
        return link;
    return std::nullopt;
}

} // namespace

DiscordWanted discord_wanted_status(const DiscordFrameInputs& in, std::optional<double>& idle_since) {
    DiscordWanted out;
    const bool playing = in.song && !in.ended && !in.paused;
    if (playing)
        idle_since.reset();
    else if (!idle_since)
        idle_since = in.ui_time;
    // Whenever playing is false the mark was set above, so it holds a value here; at exactly 120 s
    // the status still stands.
    if (!in.song || in.ended || (!playing && in.ui_time - *idle_since > idle_limit_secs))
        return out;
    const Track& song = *in.song;
    DiscordStatus s;
    // A song of zero length has no end to compute, so it goes out as not playing.
    s.playing = playing && song.duration > 0;
    const int64_t pos_ms = std::chrono::duration_cast<std::chrono::milliseconds>(in.position).count();
    // Back-dated by the position: at 1,000,000 ms and 30 s in, a 200 s song runs from 970,000 to
    // 1,170,000.
    s.start = s.playing ? in.unix_ms - pos_ms : in.unix_ms;
    s.end = s.playing ? s.start + int64_t{song.duration} * 1000 : 0;
    s.title = song.title;
    s.artists = song.artist_names();
    if (song.album && !song.album->title.empty())
        s.album = song.album->title;
    s.cover = https_cover(song);
    out.status = std::move(s);
    out.repaint_later = !playing;
    return out;
}

int64_t unix_now_ms() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return ms > 0 ? ms : 0;
}

} // namespace vorna
