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
// continuation token. Depth is bounded by the reader, so the recursion is too.
struct ReplyWalk {
    std::vector<std::string_view> renderers;
    bool collect = true;

    // The continuation's "continuation" string, when the value is an object that has one.
    static bool own_token(json::Reader r, std::optional<std::string>& token) {
        if (r.peek() != json::Kind::Object)
            return r.skip();
        return r.read_object([&](json::Reader& in, std::string_view key) {
            if (key == "continuation" && !token && in.peek() == json::Kind::String) {
                std::string text;
                if (!in.read(text))
                    return false;
                token = std::move(text);
                return true;
            }
            return in.skip();
        });
    }

    bool value(json::Reader& r, std::optional<std::string>& token) {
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
            std::optional<std::string> own, nested;
            const bool read = r.read_object([&](json::Reader& in, std::string_view key) {
                std::optional<std::string> inner;
                if (key == continuation_key || key == renderer_key) {
                    const bool is_renderer = key == renderer_key;
                    std::string_view raw;
                    if (!in.capture(raw))
                        return false;
                    if (is_renderer && collect)
                        renderers.push_back(raw);
                    else if (!is_renderer && !own && !own_token(in.reread(raw), own))
                        return false;
                    json::Reader again = in.reread(raw);
                    // The renderer's own members were captured above; its insides still count
                    // for the token, never again as renderers.
                    const bool was = collect;
                    collect = collect && !is_renderer;
                    const bool ok = value(again, inner);
                    collect = was;
                    if (!ok)
                        return false;
                } else if (!value(in, inner)) {
                    return false;
                }
                if (!nested)
                    nested = std::move(inner);
                return true;
            });
            if (!read)
                return false;
            token = own ? std::move(own) : std::move(nested);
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
    return fmt::format(R"({{"context":{{"client":{}}},"continuation":{}}})", client_object, json_string(token));
}

UpNextReply read_up_next_reply(std::string_view body) {
    UpNextReply out;
    json::Reader r(body, youtube_max_depth);
    ReplyWalk walk;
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
    ReplyWalk walk;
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

std::vector<UpNextItem> radio_up_next_thread(const std::optional<std::string>& video_id, const UpNextPost& post) {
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
