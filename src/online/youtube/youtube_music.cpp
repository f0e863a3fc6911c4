// YouTube Music: the song search (songs filter, no key, no sign-in) and the queue entries of its
// "next" replies, which the radio reads page by page.
#include <fmt/format.h>

#include "base/unicode.h"
#include "online/youtube/youtube.h"
#include "online/youtube/youtube_json.h"
#include "online/youtube/youtube_request.h"

namespace vorna {
namespace {

using Json = nlohmann::json;

constexpr std::string_view bullet = " \xE2\x80\xA2 "; // " • "

// Walks down one key at a time. A missing step yields null, and looking up a key in null yields
// null again, so a broken path ends as null and callers check only the final value.
const Json& json_path(const Json& value, std::initializer_list<std::string_view> keys) {
    const Json* v = &value;
    for (std::string_view key : keys)
        v = &json_member(*v, key);
    return *v;
}

std::string join_runs(const Json& runs) {
    std::string out;
    if (!runs.is_array())
        return out;
    for (const Json& run : runs)
        if (const std::string* text = json_text(json_member(run, "text")))
            out += *text;
    return out;
}

// The result has at least one part: text without `sep` comes back whole, and a trailing `sep` adds
// an empty last part. `sep` must not be empty, or the loop would never advance. The parts are
// views into `text`, which has to outlive them.
std::vector<std::string_view> split_at(std::string_view text, std::string_view sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t at = text.find(sep);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + sep.size());
    }
}

// Searches the serialised value, so the badge is found at any depth without knowing its path. The
// replace handler keeps dump from throwing on strings that are not valid UTF-8.
bool mentions_explicit_badge(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace).find("MUSIC_EXPLICIT_BADGE") !=
           std::string::npos;
}

} // namespace

std::string read_flex_column(const Json& item, size_t i) {
    const Json& columns = json_member(item, "flexColumns");
    if (!columns.is_array() || i >= columns.size())
        return {};
    return join_runs(json_path(columns[i], {"musicResponsiveListItemFlexColumnRenderer", "text", "runs"}));
}

std::optional<SearchEntry> read_music_list_item(const Json& item) {
    const std::string* id = json_text(json_path(item, {"playlistItemData", "videoId"}));
    if (!id)
        return std::nullopt;
    SearchEntry e;
    e.id = *id;
    e.title = read_flex_column(item, 0);
    const std::string subtitle = read_flex_column(item, 1);
    // The first part is taken as the artist and the last as the length: "Artist • Album • 3:45"
    // gives the channel "Artist - Topic" and 225 seconds. A subtitle with a single part sets no
    // channel, since that part is already read as the length.
    const auto parts = split_at(subtitle, bullet);
    e.duration = parse_clock_length(parts.back());
    if (parts.size() >= 2) {
        const std::string_view artist = trim_white_space(parts.front());
        if (!artist.empty())
            e.channel = std::string(artist) + " - Topic";
    }
    e.explicit_ = mentions_explicit_badge(item);
    return e;
}

Result<std::vector<SearchEntry>> youtube_music_search(std::string_view query) {
    const Json body = {
        {"context",
         {{"client", {{"clientName", "WEB_REMIX"}, {"clientVersion", "1.20241106.01.00"}, {"hl", "en"}}}}},
        {"params", "EgWKAQIIAWoKEAkQBRAKEAMQBA%3D%3D"},
        {"query", std::string(query)},
    };
    auto text = youtube_post(youtube_music_origin, body);
    if (!text) {
        // A fault in the reply itself gets the same wording as a body that cannot be read below;
        // other failures pass their text on unchanged.
        if (text.error().reply_fault)
            return fail(fmt::format("Unexpected YouTube Music reply ({})", text.error().text));
        return fail(text.error().text);
    }
    // The tree keeps only what lies under this key, so collect_renderers has to ask for the same
    // one. The pointers it returns lead into `reply`, which must stay alive during the loop.
    auto reply = read_youtube_json(*text, "musicResponsiveListItemRenderer");
    if (!reply)
        return fail(fmt::format("Unexpected YouTube Music reply ({})", reply.error()));
    std::vector<SearchEntry> found;
    // Rows without a text video id are skipped, so a reply with no usable row gives an empty list,
    // not an error.
    for (const Json* item : collect_renderers(*reply, "musicResponsiveListItemRenderer"))
        if (auto entry = read_music_list_item(*item))
            found.push_back(std::move(*entry));
    return found;
}

std::string read_runs_text(const Json& value) {
    return join_runs(json_member(value, "runs"));
}

std::vector<std::string> artist_run_names(std::span<const Json* const> runs) {
    std::vector<std::string> names;
    for (const Json* run : runs) {
        const Json& page =
            json_path(*run, {"navigationEndpoint", "browseEndpoint", "browseEndpointContextSupportedConfigs",
                             "browseEndpointContextMusicConfig", "pageType"});
        const std::string* text = json_text(json_member(*run, "text"));
        if (text && page.is_string() && page.get_ref<const std::string&>() == "MUSIC_PAGE_TYPE_ARTIST")
            names.push_back(*text);
    }
    if (!names.empty())
        return names;
    // No run links to an artist page, so the texts are joined before splitting. A name spread over
    // two runs stays whole, and the runs "A", " & ", "B, C" give A, B and C.
    std::string all;
    for (const Json* run : runs)
        if (const std::string* text = json_text(json_member(*run, "text")))
            all += *text;
    // The names are counted first, so that a byline of thousands of names is held once, not in a
    // list that grows by doubling.
    auto each_name = [&all](auto&& take) {
        size_t start = 0;
        // Runs one step past the last byte, so that the end of the text closes the last piece as a
        // separator would. Both separators are ASCII, so a cut never falls inside a UTF-8
        // sequence.
        for (size_t i = 0; i <= all.size(); ++i) {
            if (i < all.size() && all[i] != ',' && all[i] != '&')
                continue;
            const std::string_view piece = trim_white_space(std::string_view(all).substr(start, i - start));
            if (!piece.empty())
                take(piece);
            start = i + 1;
        }
    };
    size_t count = 0;
    each_name([&](std::string_view) { ++count; });
    names.reserve(count);
    each_name([&](std::string_view piece) { names.emplace_back(piece); });
    return names;
}

std::optional<MusicQueueItem> parse_music_song_item(std::span<const Json* const>& entries,
                                                    std::unordered_set<std::string>& seen) {
    while (!entries.empty()) {
        const Json& entry = *entries.front();
        // Removed before any check, so that every skip below still moves forward and the caller's
        // span is left just behind the returned item, ready for the next call.
        entries = entries.subspan(1);
        const std::string* id = json_text(json_member(entry, "videoId"));
        if (!id)
            continue;
        // An id counts as taken even when its entry is dropped below.
        if (!seen.insert(*id).second)
            continue;
        MusicQueueItem item;
        item.video_id = *id;
        item.title = read_runs_text(json_member(entry, "title"));

        std::vector<const Json*> byline;
        const Json& runs = json_path(entry, {"longBylineText", "runs"});
        if (runs.is_array()) {
            for (const Json& run : runs) {
                // The artists end at the first run that is exactly the bullet with its spaces; a
                // run that merely contains one is kept.
                const std::string* text = json_text(json_member(run, "text"));
                if (text && *text == bullet)
                    break;
                byline.push_back(&run);
            }
        }
        item.artists = artist_run_names(byline);

        const Json& type =
            json_path(entry, {"navigationEndpoint", "watchEndpoint", "watchEndpointMusicSupportedConfigs",
                              "watchEndpointMusicConfig", "musicVideoType"});
        // Without a text type the item keeps its default, Other.
        if (const std::string* t = json_text(type))
            item.video_type = *t == "MUSIC_VIDEO_TYPE_ATV"   ? MusicVideoType::AudioTrack
                              : *t == "MUSIC_VIDEO_TYPE_OMV" ? MusicVideoType::OfficialVideo
                                                             : MusicVideoType::Other;
        item.length = parse_clock_seconds_u32(read_runs_text(json_member(entry, "lengthText")));
        item.explicit_ = mentions_explicit_badge(json_member(entry, "badges"));
        // An entry lacking a title or artists is dropped and the loop goes on to the next, which
        // is what keeps both members filled in every returned item.
        if (!item.title.empty() && !item.artists.empty())
            return item;
    }
    return std::nullopt;
}

} // namespace vorna
