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
#include <string_view>
#include <utility>

#include "base/result.h"
#include "library/settings.h"
#include "library/track.h"
#include "net/resolved_stream.h"
#include "online/resolver/resolver.h"

namespace vorna {

// The App's three tables as the resolver uses them: each call takes that table's lock for one
// test, copy, insertion or removal and never holds it while waiting or resolving.
struct LinkTables {
    using Clock = std::chrono::steady_clock;
    // Marks the song as being looked up when nobody does; false when somebody does already.
    std::function<bool(const std::string& id)> mark_in_progress;
    std::function<bool(const std::string& id)> in_progress;
    std::function<void(const std::string& id)> unmark_in_progress;
    std::function<std::optional<std::pair<ResolvedStream, Clock::time_point>>(const std::string& id)> ready_link;
    std::function<void(const std::string& id, ResolvedStream stream, Clock::time_point found)> file_ready_link;
    std::function<std::optional<std::string>(const std::string& id)> known_video;
    std::function<void(const std::string& id, std::string video)> set_known_video;
    std::function<void(const std::string& id)> forget_known_video;
};

// The tables of any set of records shaped like the App's: `ids` (a set) under `mutex`, `links`
// (id -> (stream, found)) under `mutex`, and `ids` (id -> video) under `mutex`.
template <class InProgress, class Ready, class Videos>
LinkTables link_tables(std::shared_ptr<InProgress> running, std::shared_ptr<Ready> ready,
                       std::shared_ptr<Videos> videos) {
    LinkTables t;
    t.mark_in_progress = [running](const std::string& id) {
        std::lock_guard lock(running->mutex);
        return running->ids.insert(id).second;
    };
    t.in_progress = [running](const std::string& id) {
        std::lock_guard lock(running->mutex);
        return running->ids.count(id) > 0;
    };
    t.unmark_in_progress = [running](const std::string& id) {
        std::lock_guard lock(running->mutex);
        running->ids.erase(id);
    };
    t.ready_link = [ready](const std::string& id)
        -> std::optional<std::pair<ResolvedStream, LinkTables::Clock::time_point>> {
        std::lock_guard lock(ready->mutex);
        auto it = ready->links.find(id);
        if (it == ready->links.end())
            return std::nullopt;
        return std::pair<ResolvedStream, LinkTables::Clock::time_point>(it->second.first, it->second.second);
    };
    t.file_ready_link = [ready](const std::string& id, ResolvedStream stream, LinkTables::Clock::time_point found) {
        std::lock_guard lock(ready->mutex);
        ready->links[id] = {std::move(stream), found};
    };
    t.known_video = [videos](const std::string& id) -> std::optional<std::string> {
        std::lock_guard lock(videos->mutex);
        auto it = videos->ids.find(id);
        if (it == videos->ids.end())
            return std::nullopt;
        return it->second;
    };
    t.set_known_video = [videos](const std::string& id, std::string video) {
        std::lock_guard lock(videos->mutex);
        videos->ids[id] = std::move(video);
    };
    t.forget_known_video = [videos](const std::string& id) {
        std::lock_guard lock(videos->mutex);
        videos->ids.erase(id);
    };
    return t;
}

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
    LinkTables tables;
    Quality quality = Quality::Auto;
    LinkResolverCalls calls;
};

// Runs the resolver once.
Result<ResolvedStream> run_link_resolver(LinkResolverJob job, const ResolveStatus& status);

// The resolver as the song loader takes it (a LinkResolver).
std::function<Result<ResolvedStream>(const ResolveStatus&)> make_link_resolver(LinkResolverJob job);

// The resolver for one of the App's load jobs: any record with `song`, `download` (the downloaded
// file, if any), `lookups_running`, `links_ahead`, `video_ids` and `quality`, as the play queue
// builds it for the song loader.
template <class LoadJobT> std::function<Result<ResolvedStream>(const ResolveStatus&)> link_resolver_for(LoadJobT load) {
    LinkResolverJob job;
    job.song = std::move(load.song);
    job.downloaded_path = std::move(load.download);
    job.tables = link_tables(std::move(load.lookups_running), std::move(load.links_ahead), std::move(load.video_ids));
    job.quality = load.quality;
    return make_link_resolver(std::move(job));
}

// Whether a stream filed in the table of links found ahead may be handed out: a web link, or a
// "file://" link to a non-empty regular file directly in <data>/cache/soundcloud.
bool ready_link_is_trusted(const ResolvedStream& stream);

// Failures that are about the known video itself; only these make the resolver forget it (a
// network failure or a bot check says nothing about the video).
bool failure_is_about_video(std::string_view error);

} // namespace vorna
