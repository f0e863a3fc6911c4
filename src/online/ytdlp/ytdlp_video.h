#pragma once
// yt-dlp's reply for one video made into its audio stream, and the wait for a release time. The
// whole video look-up with the title check is online/youtube/youtube_video.h.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "net/resolved_stream.h"

namespace vorna {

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
