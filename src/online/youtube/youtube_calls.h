#pragma once
// The YouTube searches, ranking and title check the stream resolver calls, as one record so that
// tests give their own. The defaults are the program's searches.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "library/track.h"
#include "online/ytdlp/ytdlp_reply.h"
#include "online/ytdlp/ytdlp_tools.h"

namespace vorna {

struct YoutubeCalls {
    // YouTube Music's song search for a query.
    std::function<Result<std::vector<SearchEntry>>(const std::string& query)> music_search;
    // YouTube's web search (falling back to yt-dlp by itself), at most `limit` hits.
    std::function<Result<std::vector<SearchEntry>>(const ToolPaths&, const std::string& query, uint32_t limit)>
        web_search;
    // The candidates kept for the song, best first.
    std::function<std::vector<SearchEntry>(const Track&, const std::vector<SearchEntry>&)> rank;
    // Whether a candidate is certainly the song.
    std::function<bool(const Track&, const SearchEntry&)> confident;
    // Whether a found title names the song's title.
    std::function<bool(std::string_view song_title, std::string_view found_title)> titles_match;
};

// A copy: threads that outlive a test keep the calls they started with.
YoutubeCalls youtube_calls();

// Replaces the members that are set, for its life (tests only).
class ScopedYoutubeCalls {
public:
    explicit ScopedYoutubeCalls(YoutubeCalls calls);
    ~ScopedYoutubeCalls();
    ScopedYoutubeCalls(const ScopedYoutubeCalls&) = delete;
    ScopedYoutubeCalls& operator=(const ScopedYoutubeCalls&) = delete;

private:
    YoutubeCalls previous_;
};

} // namespace vorna
