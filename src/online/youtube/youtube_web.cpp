// YouTube's own web search (no key, no sign-in), with the yt-dlp search behind it for every failure.
#include <fmt/format.h>

#include "net/net.h"
#include "online/youtube/youtube.h"
#include "online/youtube/youtube_json.h"
#include "online/youtube/youtube_request.h"

namespace vorna {

// Sends through the shared API agent and sorts each failure into one of two kinds: reply_fault
// false with the network text, or true with the reading problem.
tl::expected<std::string, YoutubePostError> youtube_post(std::string_view origin,
                                                         const nlohmann::json& body) {
    Request r;
    r.method = "POST";
    r.url = std::string(origin) + "/youtubei/v1/search?prettyPrint=false";
    r.headers = {{"Origin", std::string(origin)}, {"Content-Type", "application/json; charset=utf-8"}};
    // Bytes that are not UTF-8 are replaced in the dump; the default handler would throw on them.
    r.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    auto reply = api_agent().send(r);
    if (!reply)
        return tl::unexpected(YoutubePostError{false, net_error_text(reply.error())});
    auto text = reply->read_all(youtube_max_body);
    if (!text) {
        // Only an over-long body is the reply's fault; a broken transfer is the network's.
        if (text.error().kind == NetError::Kind::Other)
            return tl::unexpected(YoutubePostError{true, text.error().detail});
        return tl::unexpected(YoutubePostError{false, net_error_text(text.error())});
    }
    return std::move(*text);
}

// A failed post, an unreadable reply and an empty result all end the same way, in the fallback
// search, so the web error itself is not reported.
Result<std::vector<SearchEntry>> youtube_search_web(const ToolPaths& paths, std::string_view query,
                                                    uint32_t limit, const YtdlpSearch& fallback) {
    // In nlohmann's brace lists a list of name and value pairs becomes an object, so each pair
    // needs its own braces, and a one-member object needs a second pair around it.
    const nlohmann::json body = {
        {"context",
         {{"client",
           {{"clientName", "WEB"}, {"clientVersion", "2.20241106.01.00"}, {"hl", "en"}, {"gl", "US"}}}}},
        {"query", std::string(query)},
    };
    std::vector<SearchEntry> found;
    if (auto text = youtube_post(youtube_web_origin, body))
        if (auto candidates = read_web_candidates(*text, limit))
            found = std::move(*candidates);
    if (!found.empty())
        return found;
    // With limit 5 and query "abc" this asks for "ytsearch5:abc".
    return fallback(paths, fmt::format("ytsearch{}:{}", limit, query), limit);
}

} // namespace vorna
