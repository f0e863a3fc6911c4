#pragma once
// The song loader's link resolver: a copy on this computer, else a link found ahead of time (less
// than four hours old), else the result of a look-up of the same song already running, else an
// online resolution; what it finds is filed in the App's tables for later plays.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/result.h"
#include "library/settings.h"
#include "library/track.h"
#include "net/resolved_stream.h"
#include "online/resolver.h"

namespace vorna {

// The App's tables shared with the resolvers and its ahead-of-time look-ups; each has its lock.
struct VideoIdTable {
    std::mutex mutex; // guards ids
    std::unordered_map<std::string, std::string> ids; // song id -> YouTube id or "sc:" link
};
struct ReadyLink {
    ResolvedStream stream;
    std::chrono::steady_clock::time_point found;
};
struct ReadyLinks {
    std::mutex mutex; // guards links
    std::unordered_map<std::string, ReadyLink> links;
};
struct LinksInProgress {
    std::mutex mutex; // guards ids
    std::unordered_set<std::string> ids;
};

// How long a link found ahead of time is used, and the wait for a running look-up.
inline constexpr std::chrono::seconds ready_link_life{14400};
inline constexpr std::chrono::milliseconds running_lookup_wait{12000};

// What the resolver calls; unset members are the program's own.
struct LinkResolverCalls {
    // A stream of a local or downloaded file, an error text for a "local:" song that cannot play,
    // or none when the song has no file on this computer.
    std::function<std::optional<Result<ResolvedStream>>(const std::string& id,
                                                        const std::optional<std::filesystem::path>& path)>
        local_file_stream;
    std::function<std::optional<std::filesystem::path>(const std::string& id)> audio_cache_open;
    std::function<ResolvedStream(ResolvedStream, const Track&)> with_cache_copy_path;
    std::function<Result<OnlineSong>(const Track&, const std::optional<std::string>&, Quality, bool,
                                     const ResolveStatus&)>
        play_online_song;
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
};

struct LinkResolverJob {
    Track song;
    std::optional<std::filesystem::path> downloaded_path;
    std::shared_ptr<LinksInProgress> links_in_progress;
    std::shared_ptr<ReadyLinks> ready_links;
    std::shared_ptr<VideoIdTable> known_videos;
    Quality quality = Quality::Auto;
    LinkResolverCalls calls;
};

// Runs the resolver once.
Result<ResolvedStream> run_link_resolver(LinkResolverJob job, const ResolveStatus& status);

// The resolver as the song loader takes it (a LinkResolver).
std::function<Result<ResolvedStream>(const ResolveStatus&)> make_link_resolver(LinkResolverJob job);

// Whether a "file://" link is one the resolver may hand out from a table: a non-empty regular
// file directly in <data>/cache/soundcloud, or one the local check gives for the song.
bool file_link_is_trusted(const ResolvedStream& stream);

} // namespace vorna
