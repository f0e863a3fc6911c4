#pragma once
// Pictures shown by address: the program's bytes loader, which answers from memory at once and
// fetches what it lacks on downloader threads (disk cache cache/art, the network, or a local file
// the program itself linked), the shrink to 640 px, the disk cache's size limit and the record of
// when each picture was last drawn.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/picture_file.h"
#include "base/result.h"
#include "gui/loaders.h"
#include "gui/repaint.h"

namespace vorna {

using ArtTime = std::chrono::steady_clock::time_point;
using ArtClock = std::function<ArtTime()>;
using ArtBytes = std::shared_ptr<const std::vector<uint8_t>>;
// Asks the toolkit for a frame after that many seconds (0: now); callable from any thread.
using ArtRepaint = std::function<void(double seconds)>;

struct ArtEntry {
    struct Pending {
        ArtTime since;
    };
    struct Ready {
        ArtBytes bytes;
    };
    struct Failed {
        std::string message;
        ArtTime failed_at;
    };
    std::variant<Pending, Ready, Failed> state;
};

// The answer to the toolkit for one address.
struct ArtPoll {
    enum class State : uint8_t { NotSupported, Pending, Ready, Failed };
    State state = State::NotSupported;
    ArtBytes bytes;                  // Ready: the loader's own buffer, shared
    std::optional<std::string> mime; // Ready, when the first bytes tell
    std::string error;               // Failed
};

// Requests waiting for a downloader thread; newest last.
struct ArtQueue {
    struct Request {
        std::string address;
        ArtRepaint repaint;
    };
    mutable std::mutex mutex; // guards requests
    std::condition_variable wake;
    std::vector<Request> requests;

    // Drops any earlier request for the address, appends this one and wakes one taker.
    void push(std::string address, ArtRepaint repaint);
    // Waits for a request and takes the newest.
    Request take();
    std::vector<std::string> addresses() const;
};

// Repaints through a toolkit handle.
ArtRepaint art_repaint(gui::RepaintHandle handle);

class ArtLoader : public gui::BytesLoader {
public:
    static constexpr std::string_view loader_id = "vorna::ArtLoader";

    // repaint serves the toolkit's load, which carries no context of its own.
    explicit ArtLoader(std::shared_ptr<ArtQueue> queue, ArtClock clock = {}, ArtRepaint repaint = {});

    std::string_view id() const override { return loader_id; }
    // Never blocks: answers from the map and queues a fetch when needed.
    ArtPoll load(const ArtRepaint& repaint, std::string_view address);
    gui::BytesPoll load(std::string_view address) override;
    void forget(std::string_view address) override;
    void forget_all() override;
    void end_pass(uint64_t) override {}
    size_t byte_size() const override;
    // Whether a picture asked for still waits for its fetch.
    bool has_pending() const override;

    const std::shared_ptr<ArtQueue>& queue() const { return queue_; }

    // For the downloader: whether the address still waits for its fetch.
    bool is_pending(const std::string& address) const;
    // Stores the fetch's outcome, unless the address was forgotten meanwhile.
    void finish(const std::string& address, Result<std::vector<uint8_t>> outcome);

private:
    ArtTime now() const { return clock_ ? clock_() : std::chrono::steady_clock::now(); }

    std::shared_ptr<ArtQueue> queue_;
    ArtClock clock_;
    ArtRepaint repaint_;
    mutable std::mutex mutex_; // guards entries_
    std::unordered_map<std::string, ArtEntry> entries_;
};

// "image/jpeg", "image/png" or "image/webp" from the first bytes; none otherwise.
std::optional<std::string> art_mime_type(std::span<const uint8_t> bytes);

// The downloader's loop: newest request first, one at a time per thread; several threads may share
// a queue. Ends when, having taken a request, it finds the loader gone.
void art_download_thread(std::shared_ptr<ArtQueue> queue, std::weak_ptr<ArtLoader> loader);

// One fetch: the disk cache, else the network, or a permitted local file; shrunk to 640 px.
Result<std::vector<uint8_t>> fetch_picture(const std::string& address);

// Bytes unchanged unless a recognised picture is larger than 640 px on a side; then re-encoded
// (JPEG, or PNG when it has alpha) at a size that fits 640 × 640.
Result<std::vector<uint8_t>> shrink_picture(std::vector<uint8_t> bytes);

// data_dir()/cache/art (not created here).
std::filesystem::path art_cache_dir();
// The cache file of an http(s) address: 16 lower-case hex digits of its FNV-1a hash and ".img".
std::filesystem::path art_cache_file(std::string_view address);


// The disk cache's limit in MB; the App stores art_cache_limit_from_setting of the setting.
extern std::atomic<uint64_t> art_cache_limit_mb;
constexpr uint64_t art_cache_limit_from_setting(uint64_t setting_mb) {
    return setting_mb < 20 ? 20 : setting_mb;
}
// Thread body: trims cache/art to the limit, oldest first.
void art_cache_prune_job();

// Marks a picture as drawn now (widgets call it each time they draw one).
void art_mark_used(std::string_view address, ArtTime now = std::chrono::steady_clock::now());
std::optional<ArtTime> art_last_used(std::string_view address);

// The idle-picture sweep, called by the App each frame on the UI thread: when more than 15 s of the
// input clock passed since last_sweep, it records the input time in last_sweep, removes the
// addresses not drawn for more than 60 s and hands each to forget (the toolkit's forget image).
void art_idle_sweep(double& last_sweep, double input_time,
                    const std::function<void(const std::string&)>& forget,
                    ArtTime now = std::chrono::steady_clock::now());

} // namespace vorna
