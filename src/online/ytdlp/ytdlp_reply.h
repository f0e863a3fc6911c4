#pragma once
// yt-dlp's JSON replies, read strictly: one video's description (-J) and flat search lists.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_reader.h"
#include "base/result.h"
#include "online/catalog/search_entry.h"
#include "online/ytdlp/ytdlp_tools.h"

namespace vorna {

struct YtFormat {
    std::optional<std::string> url;
    std::optional<std::string> ext;
    std::optional<uint64_t> filesize;
    std::optional<uint64_t> filesize_approx;
    std::map<std::string, std::string> http_headers;
};

struct VideoInfo {
    std::optional<std::string> title;
    std::optional<double> duration;
    std::optional<int64_t> available_at;
    std::vector<YtFormat> requested_downloads;
    YtFormat format; // the format keys of the top-level object
};

// Exactly one JSON object with white space around it; the error carries line and column.
Result<VideoInfo> parse_ytdlp_video_info(std::string_view bytes);

// One element of a flat list: an entry, or an empty place for null.
bool read_search_entry(json::Reader& r, std::optional<SearchEntry>& out);
// A flat list ("entries"): the first `most` entries that are not null; every element is read.
bool read_search_entries(json::Reader& r, std::vector<SearchEntry>& out, size_t most = SIZE_MAX);
// The reply of a flat search: {"entries": [...]}; nulls skipped, the first `most` kept.
Result<std::vector<SearchEntry>> parse_search_result(std::string_view bytes, size_t most = SIZE_MAX);

// yt-dlp's flat list for a search term ("ytsearch{n}:{query}" or a YouTube Music search link),
// at most `count` asked. Failures: the runner's texts, "Unexpected YouTube search result ({})".
Result<std::vector<SearchEntry>> ytdlp_search(const ToolPaths& paths, std::string term, uint32_t count);
// "ytsearch{n}:{query}".
std::string ytsearch_term(uint32_t count, std::string_view query);

} // namespace vorna
