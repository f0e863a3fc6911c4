// libFuzzer target: any bytes given to yt-dlp's reply readers (a video description, a flat search
// list, the SoundCloud search and download replies, the stream built from a reply) end in a record
// or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "online/soundcloud/soundcloud.h"
#include "online/ytdlp/ytdlp_reply.h"
#include "online/ytdlp/ytdlp_run.h"
#include "online/ytdlp/ytdlp_video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)vorna::parse_ytdlp_video_info(text);
    (void)vorna::parse_search_result(text);
    (void)vorna::parse_soundcloud_found(text);
    (void)vorna::parse_soundcloud_done(text);
    (void)vorna::ytdlp_failure_text(text);
    // A release time would make the reader wait; the reader itself is what is under test.
    static bool quiet = [] {
        vorna::set_release_seams({[] { return uint64_t{0}; }, [](std::chrono::seconds) {}});
        return true;
    }();
    (void)quiet;
    (void)vorna::stream_from_ytdlp_reply(text);
    return 0;
}
