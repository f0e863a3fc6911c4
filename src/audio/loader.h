#pragma once
// Turning a song into sound: its link from the resolver, the link opened into a decoded song (a file
// read whole, or an online link fetched while it plays), and the hand-over to output sink 0 as the
// player's current song. A load whose generation is no longer the player's changes nothing the
// user sees.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/http_stream.h"
#include "audio/player.h"
#include "audio/source.h"
#include "base/result.h"
#include "net/resolved_stream.h"

namespace vorna {

// Any number of calls, from any thread, while the resolver runs.
using StatusCallback = std::function<void(const std::string&)>;
// Bound to one song and called at most once: its stream, or the reason it cannot play.
using LinkResolver = std::function<Result<ResolvedStream>(const StatusCallback&)>;

// The opener that the App puts into a NextSong.
class ResolverOpener final : public LinkOpener {
public:
    explicit ResolverOpener(LinkResolver resolve) : resolve(std::move(resolve)) {}
    LinkResolver resolve;
};

SongFormat song_format_of(AudioKind kind);

// A link to a file on disk or an online link, opened up to the decoder. `still_wanted` is checked
// after the first reply and goes on to the stream reader. The error is a text for the user.
Result<DecodedCore> open_stream_link(const ResolvedStream& link, const char* label, WantedTest still_wanted,
                                     std::shared_ptr<DownloadFraction> fraction);

// The decoder's length, else the link's, else the queue's, else one day.
Duration choose_duration(const DecodedCore& core, Duration queue_duration);

struct SongLoad {
    std::optional<AheadSong> prepared; // taken out of the player's `ahead` for this very song
    std::string id;
    Duration duration{}; // the queue's length of the song
    std::shared_ptr<SharedLoadStatus> load_status;
    std::function<void()> ui; // asks the UI for a repaint
    std::shared_ptr<std::atomic<uint64_t>> load_generation;
    LinkResolver resolver;
    std::shared_ptr<SharedText> toast_text;
    std::shared_ptr<SharedText> start_timing;
    std::shared_ptr<DspSettings> dsp;
    std::shared_ptr<SharedPlayerState> player;
    uint64_t generation = 0;
};

void song_loader(SongLoad load);
// The thread body; start_song_loader runs it on a thread of its own that nobody joins.
void song_loader_thread(SongLoad load);
void start_song_loader(SongLoad load);

// The loader's record of its stages: names and the instants they began.
struct LoadStages {
    using Clock = std::chrono::steady_clock;
    std::mutex mutex; // guards entries
    std::vector<std::pair<const char*, Clock::time_point>> entries;
};

// The stage a status text belongs to: "first-time setup", "finding", "link", "updating yt-dlp",
// "audio" or "other".
const char* stage_name_of(std::string_view status);
// Appends the status text's stage unless it is the stage already last.
void load_stage_name(LoadStages& stages, std::string_view status);
// "Started in {:.1} s: {}" with every stage of at least 0.05 s; `now` ends the last stage and
// `total_end` the whole start.
std::string start_summary(const std::vector<std::pair<const char*, LoadStages::Clock::time_point>>& entries,
                          LoadStages::Clock::time_point start, LoadStages::Clock::time_point now,
                          LoadStages::Clock::time_point total_end);

} // namespace vorna
