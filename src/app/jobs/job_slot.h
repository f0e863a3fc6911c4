#pragma once
// The gate of the stream-link look-ups made ahead of play, the handles the App shares with that
// work, and the worker that empties the prepare queue one song at a time.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "library/track.h"
#include "net/resolved_stream.h"

namespace vorna {

// The clock of the App and of the waits of its jobs.
using Monotonic = std::chrono::steady_clock::time_point;

// At most two link look-ups at once in the whole program; a look-up for a hovered row goes before
// those for songs further ahead. Every wait is at most one step long, so a missed wake-up costs a
// step, never a stall.
class JobSlot {
public:
    static constexpr unsigned limit = 2;

    explicit JobSlot(std::chrono::milliseconds step = std::chrono::milliseconds(100)) : step_(step) {}
    JobSlot(const JobSlot&) = delete;
    JobSlot& operator=(const JobSlot&) = delete;

    // Waits for a slot ahead of ordinary takers while `wanted` holds; false once it no longer does.
    // `wanted` runs under the gate's lock (lock order: the gate first).
    bool acquire_priority(const std::function<bool()>& wanted);
    // Waits as long as it must, stepping aside while a priority taker waits.
    void acquire();
    // Gives a taken slot back and wakes every waiter.
    void release();

    // For tests.
    unsigned in_use() const;
    unsigned waiting() const;

private:
    mutable std::mutex mutex_; // guards in_use_, waiting_
    std::condition_variable changed_;
    unsigned in_use_ = 0;
    unsigned waiting_ = 0;
    std::chrono::milliseconds step_;
};

// A slot taken and given back on every path.
class HeldSlot {
public:
    explicit HeldSlot(std::shared_ptr<JobSlot> slots) : slots_(std::move(slots)) {}
    HeldSlot(const HeldSlot&) = delete;
    HeldSlot& operator=(const HeldSlot&) = delete;
    ~HeldSlot() {
        if (slots_)
            slots_->release();
    }

private:
    std::shared_ptr<JobSlot> slots_;
};

// Stream links resolved ahead of play, with the monotonic time each was stored.
struct ReadyLinks {
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds fresh_for{14400};

    std::mutex mutex; // guards links
    std::unordered_map<std::string, std::pair<ResolvedStream, Clock::time_point>> links;

    // A stored time after now cannot be measured and counts as fresh.
    static bool fresh(Clock::time_point stored, Clock::time_point now) { return now < stored || now - stored < fresh_for; }
};

// Song ids whose link is being resolved ahead right now.
struct LinksInProgress {
    std::mutex mutex; // guards ids
    std::unordered_set<std::string> ids;
};

// Songs waiting for the prepare-ahead worker.
struct PrepareQueue {
    std::mutex mutex; // guards songs
    std::deque<Track> songs;
};

// Video ids found for songs in this run, shared with the jobs that find and read them.
struct SharedVideoIds {
    std::mutex mutex; // guards ids
    std::unordered_map<std::string, std::string> ids; // song id → video id, or "sc:" and a SoundCloud id
};

// The song of the newest hover look-up that has not taken its slot yet.
struct HoverLatest {
    std::mutex mutex; // guards id
    std::optional<std::string> id;
};

// Takes songs from the front of the queue one by one and runs `prepare_one` for each, without the
// queue's lock. Ends when the queue is empty; a song put in just as it found the queue empty is
// prepared by this worker or by a newly started one, never by both and never by neither.
void prepare_ahead_worker(std::shared_ptr<PrepareQueue> queue, std::shared_ptr<std::atomic<bool>> running,
                          const std::function<void(Track)>& prepare_one);

} // namespace vorna
