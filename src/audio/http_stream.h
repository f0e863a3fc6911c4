#pragma once
// An online song's bytes fetched into its stream buffer while it plays. The first reply is read as
// one stream and resumed after drops and stalls; where the server allows ranges, the rest comes as
// 1 MiB pieces from up to six requests at once, appended strictly in order, so the buffer never
// holds a gap. A complete song is handed to the replay cache.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/stream_buffer.h"
#include "net/net.h"

namespace vorna {

inline constexpr uint64_t piece_size = 1048576;
inline constexpr size_t stream_read_size = 65536;
inline constexpr uint64_t resume_span = 4194304;
inline constexpr uint64_t pieces_start_after = 131072;
inline constexpr size_t max_piece_requests = 6;

// The waits and limits of streaming. Tests shorten them so that retries take milliseconds.
struct StreamTiming {
    std::chrono::milliseconds retry_step{400}; // the wait after the n-th failure in a row: n × step,
    std::chrono::milliseconds retry_cap{5000}; // but never longer than this
    std::chrono::milliseconds wait_slice{100}; // waits and body reads run in slices, the wanted test between
    std::chrono::milliseconds piece_poll{200}; // how long the coordinator waits for a piece at a time
    // A body that brings no byte for this long counts as a dropped connection. The download agent
    // bounds only connecting and the reply headers, so without this a stalled server would hold a
    // song (and its thread) forever.
    std::chrono::milliseconds stall_limit{20000};
    uint32_t max_attempts = 16; // failures in a row before the reading gives up
    // Sleeps one slice of a retry wait; empty: really sleep. Tests count the waits here.
    std::function<void(std::chrono::milliseconds)> sleep;
};

// What new streams use; tests replace it.
StreamTiming default_stream_timing();
void set_default_stream_timing(StreamTiming timing);

// True while the song is still wanted by whoever started it.
using WantedTest = std::function<bool()>;

struct StreamJob {
    std::optional<uint64_t> total; // as the starter also stored it in the buffer
    std::string link;
    HeaderList headers;
    std::optional<std::filesystem::path> cache_path; // the replay cache's file for a complete song
    std::shared_ptr<StreamBuffer> buffer;
    WantedTest still_wanted; // the starter's own test; an aborted buffer is never wanted
    Response first_reply;    // open, positioned at offset 0
    std::shared_ptr<DownloadFraction> fraction;
    bool ranges_ok = false; // the first reply was a 206
    StreamTiming timing = default_stream_timing();
};

// The thread body: fills the buffer, then marks it finished. A piece request still waiting for
// its reply headers when the reading ends finishes on its own and holds nothing of the song.
void stream_reader_thread(StreamJob job);
// Runs stream_reader_thread on a thread of its own that nobody joins.
void start_stream_reader(StreamJob job);

// Streaming threads (readers and the piece requests they run) alive in this process.
size_t streaming_threads_alive();

// One piece after the first MiB: its inclusive byte range.
struct PieceSpan {
    uint64_t start = 0;
    uint64_t end = 0;
};
// Pieces are used when the server allows ranges and the song is longer than 1 MiB.
bool uses_pieces(bool ranges_ok, std::optional<uint64_t> total);
std::vector<PieceSpan> plan_pieces(uint64_t total);
// The wait after the n-th failure in a row (n from 1).
std::chrono::milliseconds retry_wait(uint32_t attempt, const StreamTiming& timing);

} // namespace vorna
