#pragma once
// One YouTube video to its audio stream through yt-dlp, with the title check against the song (the
// check is the resolver's YouTube calls, so it sits above both yt-dlp and the YouTube searches).
#include <string>
#include <string_view>

#include "base/result.h"
#include "library/settings.h"
#include "library/track.h"
#include "net/resolved_stream.h"
#include "online/ytdlp/ytdlp_tools.h"
#include "online/ytdlp/ytdlp_video.h"

namespace vorna {

// The audio stream of a video; `check` is the song whose title the video must match (none: no
// check). Uses a fitting warm yt-dlp when there is one. Blocks up to 60 s (+ up to 30 s of a
// release wait).
Result<ResolvedStream> resolve_video(const ToolPaths& paths, const std::string& id, Quality quality,
                                     const Track* check);

// A readable reply whose title is present and does not name the song.
bool ytdlp_reply_is_other_song(std::string_view song_title, std::string_view output);

} // namespace vorna
