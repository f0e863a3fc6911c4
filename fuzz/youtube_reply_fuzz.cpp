// libFuzzer target: any bytes given to the depth-limited reply reader, the renderer walks with their
// item readers, and the oEmbed reader end in values or errors, never a crash or a deep recursion.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_set>

#include "online/search/youtube_entry.h"
#include "online/youtube/youtube.h"
#include "online/youtube/youtube_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)vorna::read_oembed(text);
    (void)vorna::read_web_candidates(text, 8);
    auto reply = vorna::read_youtube_json(text);
    if (!reply)
        return 0;
    for (const auto* r : vorna::collect_renderers(*reply, "videoRenderer"))
        (void)vorna::read_video_renderer(*r);
    for (const auto* r : vorna::collect_renderers(*reply, "musicResponsiveListItemRenderer"))
        (void)vorna::read_music_list_item(*r);
    const auto entries = vorna::collect_renderers(*reply, "playlistPanelVideoRenderer");
    std::span<const nlohmann::json* const> rest(entries);
    std::unordered_set<std::string> seen;
    while (vorna::parse_music_song_item(rest, seen)) {
    }
    return 0;
}
