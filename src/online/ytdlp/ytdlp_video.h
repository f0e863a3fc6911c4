#pragma once
// One YouTube video to its audio stream through yt-dlp, with the title check against the song.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "library/settings.h"
#include "library/track.h"
#include "net/resolved_stream.h"
#include "online/ytdlp/ytdlp_tools.h"

namespace vorna {

// The audio stream of a video; `check` is the song whose title the video must match (none: no
// check). Uses a fitting warm yt-dlp when there is one. Blocks up to 60 s (+ up to 30 s of a
// release wait).
Result<ResolvedStream> resolve_video(const ToolPaths& paths, const std::string& id, Quality quality,
                                     const Track* check);

// A readable reply whose title is present and does not name the song.
bool ytdlp_reply_is_other_song(std::string_view song_title, std::string_view output);

// A reply to a stream: only http(s) links; m4a/mp4 or mp3; accept-encoding dropped.
Result<ResolvedStream> stream_from_ytdlp_reply(std::string_view output);

// The wall clock (Unix seconds) and the sleep of the wait for a release time; tests replace them.
struct ReleaseSeams {
    std::function<uint64_t()> unix_now;
    std::function<void(std::chrono::seconds)> sleep;
};
void set_release_seams(ReleaseSeams seams);
uint64_t release_clock_now();
void release_wait(std::chrono::seconds wait);

} // namespace vorna
