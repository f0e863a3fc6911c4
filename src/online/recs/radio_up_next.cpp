// YouTube Music's up-next queue of a video: the "next" request for the video's radio playlist and
// one continuation. Replies are read in document order with the pull reader: no tree of the whole
// reply is built; each queue renderer's own text is read on its own.
#include <fmt/format.h>

#include "base/json_reader.h"
#include "net/net.h"
#include "online/recs/radio.h"

namespace vorna {
namespace {

using Json = nlohmann::json;

constexpr std::string_view renderer_key = "playlistPanelVideoRenderer";
constexpr std::string_view continuation_key = "nextRadioContinuationData";
constexpr std::string_view client_object =
    R"({"clientName":"WEB_REMIX","clientVersion":"1.20241106.01.00","hl":"en"})";

std::string json_string(std::string_view text) {
    return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// One depth-first pass over a reply: the renderers' texts in document order and the first
// continuation token. Each value is read once, nested renderers and continuations too, so a deep
// reply costs its length. Depth is bounded by the reader, so the recursion is too.
struct ReplyWalk {
    std::string_view text; // the whole reply; the renderers are pieces of it
    std::vector<std::string_view> renderers;
    bool collect = true;

    // One value and its token: for an object, the "continuation" string of its continuation member,
    // else the first token found in its members in order. `own`, when given, gets the value's own
    // first "continuation" string member (the value being a continuation's object).
    bool value(json::Reader& r, std::optional<std::string>& token,
               std::optional<std::string>* own = nullptr) {
        switch (r.peek()) {
        case json::Kind::Array:
            return r.read_array([&](json::Reader& in) {
                std::optional<std::string> inner;
                if (!value(in, inner))
                    return false;
                if (!token)
                    token = std::move(inner);
                return true;
            });
        case json::Kind::Object: {
            std::optional<std::string> from_member, nested;
            const bool read = r.read_object([&](json::Reader& in, std::string_view key) {
                const bool is_token = key == "continuation";
                const bool is_renderer = key == renderer_key;
                const bool is_continuation = key == continuation_key;
                if (is_token && own && !*own && in.peek() == json::Kind::String) {
                    std::string t;
                    if (!in.read(t))
                        return false;
                    *own = std::move(t);
                    return true; // a string holds no token of its own
                }
                std::optional<std::string> inner;
                if (is_renderer || is_continuation) {
                    const size_t start = in.offset();
                    // The renderer's insides still count for the token, never again as renderers.
                    const bool was = collect;
                    collect = collect && !is_renderer;
                    std::optional<std::string> child_own;
                    const bool ok = value(in, inner, is_continuation && !from_member ? &child_own : nullptr);
                    collect = was;
                    if (!ok)
                        return false;
                    if (is_renderer && collect)
                        renderers.push_back(text.substr(start, in.offset() - start));
                    if (is_continuation && !from_member)
                        from_member = std::move(child_own);
                } else if (!value(in, inner)) {
                    return false;
                }
                if (!nested)
                    nested = std::move(inner);
                return true;
            });
            if (!read)
                return false;
            token = from_member ? std::move(from_member) : std::move(nested);
            return true;
        }
        case json::Kind::Invalid:
        case json::Kind::End:
            return r.skip();
        default:
            return r.skip();
        }
    }
};

} // namespace

std::string radio_next_first_body(std::string_view video_id) {
    return fmt::format(R"({{"context":{{"client":{}}},"videoId":{},"playlistId":{},"isAudioOnly":true}})",
                       client_object, json_string(video_id), json_string("RDAMVM" + std::string(video_id)));
}

std::string radio_next_continuation_body(std::string_view token) {
    return fmt::format(R"({{"context":{{"client":{}}},"continuation":{}}})", client_object,
                       json_string(token));
}

UpNextReply read_up_next_reply(std::string_view body) {
    UpNextReply out;
    json::Reader r(body, youtube_max_depth);
    ReplyWalk walk{body};
    std::optional<std::string> token;
    if (!walk.value(r, token) || !r.finish())
        return out;
    out.readable = true;
    out.continuation = std::move(token);

    std::vector<Json> trees;
    trees.reserve(walk.renderers.size());
    for (std::string_view raw : walk.renderers) {
        auto tree = read_youtube_json(raw);
        trees.push_back(tree ? std::move(*tree) : Json());
    }
    std::vector<const Json*> entries;
    entries.reserve(trees.size());
    for (const Json& t : trees)
        entries.push_back(&t);
    std::span<const Json* const> rest(entries);
    std::unordered_set<std::string> seen;
    while (auto item = parse_music_song_item(rest, seen))
        out.items.push_back(std::move(*item));
    return out;
}

std::optional<std::string> radio_continuation_token(std::string_view body) {
    json::Reader r(body, youtube_max_depth);
    ReplyWalk walk{body};
    walk.collect = false;
    std::optional<std::string> token;
    if (!walk.value(r, token) || !r.finish())
        return std::nullopt;
    return token;
}

Result<std::string> radio_next_post(const std::string& body) {
    Request request;
    request.method = "POST";
    request.url = fmt::format("{}{}?prettyPrint=false", youtube_music_origin, radio_next_path);
    request.headers = {{"Content-Type", "application/json; charset=utf-8"},
                       {"Origin", std::string(youtube_music_origin)}};
    request.body = body;
    auto response = api_agent().send(request);
    if (!response)
        return fail(net_error_text(response.error()));
    auto text = response->read_all(radio_next_max_body);
    if (!text)
        return fail(net_error_text(text.error()));
    return std::move(*text);
}

std::vector<UpNextItem> radio_up_next_thread(const std::optional<std::string>& video_id,
                                             const UpNextPost& post) {
    std::vector<UpNextItem> result;
    if (!video_id)
        return result;
    std::unordered_set<std::string> have;
    std::string body = radio_next_first_body(*video_id);
    for (int request = 0; request < 2; ++request) {
        auto reply = post(body);
        if (!reply)
            break;
        UpNextReply read = read_up_next_reply(*reply);
        if (!read.readable)
            break;
        for (UpNextItem& item : read.items)
            if (have.insert(item.video_id).second)
                result.push_back(std::move(item));
        if (!read.continuation)
            break;
        body = radio_next_continuation_body(*read.continuation);
    }
    return result;
}

} // namespace vorna
