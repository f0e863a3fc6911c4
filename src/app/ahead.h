#pragma once
// Songs prepared ahead of play: the per-song work of the one ahead worker. It finds a song's stream
// link (at most two look-ups at once, behind a waiting foreground look-up) and keeps it for four
// hours, and with the replay cache on downloads the song into the cache. Everything it learns lands
// in the shared tables that the song loader and the App read.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/app.h"
#include "app/jobs/job_slot.h"
#include "base/channel.h"
#include "base/result.h"
#include "library/settings.h"
#include "library/track.h"
#include "net/resolved_stream.h"

namespace vorna {

// What one online look-up gives: the stream and the video it was found through.
struct AheadLookup {
    ResolvedStream stream;
    std::optional<std::string> video;
};
// The resolver's online look-up, in the background (not in the foreground, no status).
using AheadResolveFn =
    std::function<Result<AheadLookup>(const Track& song, const std::optional<std::string>& video, Quality quality)>;
// Downloads a stream into a file; false on any failure.
using AheadDownloadFn = std::function<bool(const ResolvedStream& stream, const std::filesystem::path& target)>;

// Everything one ahead worker holds: clones of the App's shared tables and its calls.
struct AheadWork {
    std::shared_ptr<App::VideoIds> video_ids;
    std::shared_ptr<ReadyLinks> links;
    std::shared_ptr<LinksInProgress> in_progress;
    std::shared_ptr<JobSlot> slots;
    Sender<std::string> failed; // the id of each failed look-up
    Quality quality = Quality::Auto;
    AheadResolveFn resolve;
    AheadDownloadFn download;
    std::function<ReadyLinks::Clock::time_point()> now; // steady_clock when empty
};

// Prepares one song: its link (unless a fresh one is known or a look-up for it runs elsewhere),
// then, with the cache on, its cache file (unless cached, or the link is a file on this computer).
void ahead_worker(const Track& song, const AheadWork& work);

// The real download: the song loader's ranged download into `target`.
bool ahead_download_file(const ResolvedStream& stream, const std::filesystem::path& target);

} // namespace vorna
