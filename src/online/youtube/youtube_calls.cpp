/*
 * Keeps one process-wide record of calls behind a mutex, filled with the program's functions at
 * first use. Readers take a copy and call through it without the lock. A scoped override saves the
 * whole record, overlays the members that are set and puts the saved record back when destroyed,
 * so nested overrides must end in reverse order.
 */
#include "online/youtube/youtube_calls.h"

#include <mutex>
#include <unordered_set>

#include "base/text.h"
#include "online/ytdlp/ytdlp_run.h"

#include "online/youtube/youtube.h"

namespace vorna {
namespace {

Result<std::vector<SearchEntry>> ytdlp_fallback(const ToolPaths& paths, std::string term, uint32_t count) {
    return ytdlp_search(paths, std::move(term), count);
}

YoutubeCalls program_calls() {
    YoutubeCalls c;
    c.music_search = [](const std::string& q) { return youtube_music_search(q); };
    c.web_search = [](const ToolPaths& paths, const std::string& q, uint32_t limit) {
        return youtube_search_web(paths, q, limit, ytdlp_fallback);
    };
    c.rank = [](const Track& song, const std::vector<SearchEntry>& found) {
        std::vector<SearchEntry> out;
        // The ranking gives pointers; copying the entries lets the result outlive `found`.
        for (const SearchEntry* e : rank_youtube_candidates(song, found))
            out.push_back(*e);
        return out;
    };
    c.confident = [](const Track& song, const SearchEntry& e) { return youtube_candidate_confident(song, e); };
    c.titles_match = [](std::string_view a, std::string_view b) { return titles_match(a, b); };
    return c;
}

std::mutex calls_mutex;
// Hands out a reference to the shared record, so callers hold calls_mutex for as long as they use
// it.
YoutubeCalls& current() {
    static YoutubeCalls calls = program_calls();
    return calls;
}

} // namespace

YoutubeCalls youtube_calls() {
    std::lock_guard lock(calls_mutex);
    return current();
}

ScopedYoutubeCalls::ScopedYoutubeCalls(YoutubeCalls calls) {
    std::lock_guard lock(calls_mutex);
    YoutubeCalls& c = current();
    // Copied before the first overlay, or the destructor would restore a replaced member.
    previous_ = c;
    if (calls.music_search)
        c.music_search = std::move(calls.music_search);
    if (calls.web_search)
        c.web_search = std::move(calls.web_search);
    if (calls.rank)
        c.rank = std::move(calls.rank);
    if (calls.confident)
        c.confident = std::move(calls.confident);
    if (calls.titles_match)
        c.titles_match = std::move(calls.titles_match);
}

ScopedYoutubeCalls::~ScopedYoutubeCalls() {
    std::lock_guard lock(calls_mutex);
    current() = std::move(previous_);
}

} // namespace vorna
