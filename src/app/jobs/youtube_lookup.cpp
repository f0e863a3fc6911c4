/*
 * Runs one web search for a song and reports the first ranked hit that has a view count. A result
 * without a video id stands for every kind of miss, and it still carries the song id.
 */
#include "app/jobs/youtube_lookup.h"

#include "online/resolver/resolver.h"
#include "online/youtube/youtube_calls.h"
#include "online/ytdlp/ytdlp_tools.h"

namespace vorna {

YoutubeLookupResult youtube_lookup(const Track& song) {
    YoutubeLookupResult result;
    result.song_id = song.id;
    if (!youtube_tools_ready())
        return result;
    ToolPaths paths = tool_paths();
    YoutubeCalls calls = youtube_calls();
    auto found = calls.web_search(paths, youtube_queries_for_song(song).second, 6);
    if (!found)
        return result;
    // Hits without a count are passed over: if only the second has one, the second wins.
    for (const SearchEntry& e : calls.rank(song, *found)) {
        if (e.view_count) {
            result.video_id = e.id;
            result.view_count = *e.view_count;
            break;
        }
    }
    return result;
}

void youtube_lookup_job(Sender<YoutubeLookupResult> sender, Track song, const std::function<void()>& repaint) {
    sender.send(youtube_lookup(song));
    // Sent first, so the repaint can find the result.
    if (repaint)
        repaint();
}

} // namespace vorna
