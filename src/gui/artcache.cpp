/*
 * Fetches pictures by address, shrinks them, and keeps them in memory and, for web addresses, on
 * disk too. ArtLoader::load answers from its entry map, or marks the address Pending and pushes it
 * onto the queue. Threads running art_download_thread take requests, call fetch_picture with no
 * lock held, pass the outcome to finish and then ask for a repaint, so that the next load finds
 * it. The entry map, the queue and the table of last uses each have a mutex of their own. Pictures
 * that go unmarked for a while are handed by the idle sweep to a callback.
 */
#include "gui/artcache.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/fileops.h"
#include "base/hash.h"
#include "base/paths.h"
#include "base/picture.h"
#include "base/picture_file.h"
#include "net/net.h"

namespace vorna {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// In units of 1,048,576 bytes. The prune job reads it afresh on each run, so a new value counts
// from the next run on.
std::atomic<uint64_t> art_cache_limit_mb{300};

namespace {

// Longest side in pixels. shrink_picture hands back a picture at or below this size without
// decoding it.
constexpr uint32_t max_side = 640;
// Compared with the size the picture's header gives, before any pixel is decoded. 12000 × 10000 is
// exactly the limit and still passes.
constexpr uint64_t max_pixels = 120'000'000;
// After this time load queues a pending address again, so a request that never got an answer does
// not block its picture for good.
constexpr auto pending_retry = 45s;
constexpr auto failure_stands = 15s;
constexpr auto idle_after = 60s;
constexpr double sweep_every = 15.0;

// substr stops at the end of s, so a text shorter than p compares unequal.
bool starts_with(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

// A negative span (the clock stepped back) counts as zero.
std::chrono::steady_clock::duration elapsed(ArtTime from, ArtTime to) {
    return to > from ? to - from : std::chrono::steady_clock::duration::zero();
}

// One table for the whole process, keyed by address; at is touched only with mutex held.
struct LastUsed {
    std::mutex mutex;
    std::unordered_map<std::string, ArtTime> at;
};
// Created by the first call, so it does not depend on the order in which source files initialise
// their globals.
LastUsed& last_used() {
    static LastUsed map;
    return map;
}

Result<std::vector<uint8_t>> read_local_picture(std::string_view address, const ArtFetchLimits& limits) {
    std::string rest(address.substr(7));
    if (rest.size() >= 3 && rest[0] == '/' && std::isalpha(static_cast<unsigned char>(rest[1])) &&
        rest[2] == ':')
        rest.erase(0, 1);
    // Links from outside the program (catalogue replies, shared playlists) must not reach devices,
    // FIFOs or files the program never linked.
    auto real = resolved_path(rest);
    if (!real)
        return fail(std::strerror(errno));
    if (!art_local_allowed(*real))
        return fail("picture file not allowed");
    return read_regular_file(*real, limits.max_bytes);
}

} // namespace

namespace {

Result<std::vector<uint8_t>> download_picture(const std::string& url, const ArtFetchLimits& limits) {
    // One deadline for the whole download, set before the request goes out, so the wait for the
    // reply uses up part of it as well.
    const auto deadline = std::chrono::steady_clock::now() + limits.whole;
    Request request;
    request.url = url;
    auto reply = download_agent().send(request);
    if (!reply)
        return fail(net_error_text(reply.error()));
    auto too_large = [&] {
        return fail(download_interrupted_text(NetError{
            NetError::Kind::Other, 0, fmt::format("picture larger than {} bytes", limits.max_bytes)}));
    };
    // An announced size only allows an early refusal. The header may be missing or wrong, so the
    // loop below counts the bytes as well.
    if (auto cl = reply->header("content-length")) {
        auto announced = parse_header_number(*cl, false);
        if (announced && *announced > limits.max_bytes)
            return too_large();
    }
    std::vector<uint8_t> out;
    std::vector<char> piece(64 * 1024);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        // With no time left the read is replaced by a made-up time-out, so both cases go through
        // the same error branch.
        auto n = left > 0ms ? reply->read(piece, left)
                            : NetResult<size_t>(tl::unexpected(NetError{NetError::Kind::Timeout}));
        if (!n) {
            // A read waits at most for the time left, so its time-out is the overall limit's.
            if (n.error().kind == NetError::Kind::Timeout)
                return fail(download_interrupted_text(
                    NetError{NetError::Kind::Timeout, 0,
                             fmt::format("not complete within {} ms", limits.whole.count())}));
            return fail(download_interrupted_text(n.error()));
        }
        if (*n == 0)
            break;
        // Tested before the insert, so out never exceeds the limit; a body of exactly max_bytes is
        // accepted.
        if (out.size() + *n > limits.max_bytes)
            return too_large();
        out.insert(out.end(), piece.begin(), piece.begin() + std::ptrdiff_t(*n));
    }
    return out;
}

std::optional<std::vector<uint8_t>> read_cache_file(const fs::path& path) {
    // A missing or unreadable file is simply a miss, and the caller goes on to download.
    auto bytes = read_regular_file(path, UINT64_MAX);
    if (!bytes)
        return std::nullopt;
    return std::move(*bytes);
}

// Failures are ignored: the picture is still served from memory. Each write has its own temporary
// name, so downloader threads fetching one address at once never mix their bytes.
void store_cache_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    static std::atomic<uint64_t> counter{0};
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    // The process id keeps apart running copies of the program that share the folder, and the
    // counter keeps apart the writes of one process: ".4711-0.part", then ".4711-1.part".
    std::string suffix = fmt::format(".{}-{}.part", ::getpid(), counter.fetch_add(1));
    (void)write_file_atomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                            suffix);
}

} // namespace

void ArtQueue::push(std::string address, ArtRepaint repaint) {
    {
        std::lock_guard lock(mutex);
        // An address that is already waiting moves to the back, where take looks first, and gets
        // the newer repaint. This must come before the next statement, which moves address away.
        std::erase_if(requests, [&](const Request& r) { return r.address == address; });
        requests.push_back({std::move(address), std::move(repaint)});
    }
    // Called after the lock is released, so the woken thread does not run straight into a held
    // mutex.
    wake.notify_one();
}

// Blocks until there is a request and hands out the newest one, so what was asked for last is
// fetched first and older requests wait.
ArtQueue::Request ArtQueue::take() {
    std::unique_lock lock(mutex);
    // The condition covers wake-ups without cause as well as requests pushed before the wait
    // began.
    wake.wait(lock, [&] { return !requests.empty(); });
    Request r = std::move(requests.back());
    requests.pop_back();
    return r;
}

std::vector<std::string> ArtQueue::addresses() const {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& r : requests)
        out.push_back(r.address);
    return out;
}

// Turns a window's handle into the callback the download threads use: they pass 0, which asks for
// a repaint at once, while a positive number asks for one after that many seconds.
ArtRepaint art_repaint(gui::RepaintHandle handle) {
    return [handle = std::move(handle)](double seconds) {
        if (seconds > 0)
            handle.request_repaint_after(seconds);
        else
            handle.request_repaint();
    };
}

ArtLoader::ArtLoader(std::shared_ptr<ArtQueue> queue, ArtClock clock, ArtRepaint repaint)
    : queue_(std::move(queue)), clock_(std::move(clock)), repaint_(std::move(repaint)) {}

gui::BytesPoll ArtLoader::load(std::string_view address) {
    ArtPoll poll = load(repaint_, address);
    switch (poll.state) {
    case ArtPoll::State::NotSupported:
        return gui::BytesPoll::not_supported();
    case ArtPoll::State::Pending:
        return gui::BytesPoll::pending();
    case ArtPoll::State::Ready:
        // The toolkit shares the loader's buffer; nothing is copied.
        return gui::BytesPoll::ready(poll.bytes, poll.mime.value_or(""));
    case ArtPoll::State::Failed:
        break;
    }
    return gui::BytesPoll::failed(std::move(poll.error));
}

// Judged by the leading bytes alone, whatever the address ends in or the server claimed.
std::optional<std::string> art_mime_type(std::span<const uint8_t> b) {
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8)
        return "image/jpeg";
    if (b.size() >= 4 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G')
        return "image/png";
    if (b.size() >= 13 && std::memcmp(b.data() + 8, "WEBP", 4) == 0)
        return "image/webp";
    return std::nullopt;
}

// Does no network or disk work itself. A Pending entry is reported for 45 seconds and a Failed one
// for 15; once that time is over the code falls through and queues the address again.
ArtPoll ArtLoader::load(const ArtRepaint& repaint, std::string_view address) {
    if (!starts_with(address, "https://") && !starts_with(address, "http://") &&
        !starts_with(address, "file://"))
        return {};
    const ArtTime t = now();
    std::string key(address);
    {
        std::unique_lock lock(mutex_);
        auto it = entries_.find(key);
        if (it != entries_.end()) {
            if (auto* ready = std::get_if<ArtEntry::Ready>(&it->second.state)) {
                // The poll shares the buffer, so the bytes stay alive for its holder even if the
                // entry is forgotten meanwhile.
                ArtPoll poll{ArtPoll::State::Ready, ready->bytes, art_mime_type(*ready->bytes), {}};
                return poll;
            }
            if (auto* pending = std::get_if<ArtEntry::Pending>(&it->second.state)) {
                if (elapsed(pending->since, t) < pending_retry)
                    return {ArtPoll::State::Pending};
            }
            if (auto* failed = std::get_if<ArtEntry::Failed>(&it->second.state)) {
                // No repaint is asked for when the window ends: a page of failed covers would
                // otherwise wake the window every 15 s for good. The next frame that draws the
                // picture anyway, after the window, tries again.
                if (elapsed(failed->failed_at, t) < failure_stands)
                    return {ArtPoll::State::Failed, nullptr, std::nullopt, failed->message};
            }
        }
        // Marked under the same lock as the lookup, so of two callers asking at once only one
        // queues the address. It has to happen before the push, because a download thread drops a
        // request whose address is not pending.
        entries_[key] = ArtEntry{ArtEntry::Pending{t}};
    }
    queue_->push(std::move(key), repaint);
    return {ArtPoll::State::Pending};
}

// Forgetting a pending address also calls off its request if no thread has started on it, since
// art_download_thread skips what is no longer pending.
void ArtLoader::forget(std::string_view address) {
    std::lock_guard lock(mutex_);
    entries_.erase(std::string(address));
}

void ArtLoader::forget_all() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

// Counts the encoded bytes of finished pictures; pending and failed entries add nothing.
size_t ArtLoader::byte_size() const {
    std::lock_guard lock(mutex_);
    size_t total = 0;
    for (const auto& [_, e] : entries_)
        if (auto* ready = std::get_if<ArtEntry::Ready>(&e.state))
            total += ready->bytes->size();
    return total;
}

bool ArtLoader::is_pending(const std::string& address) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(address);
    return it != entries_.end() && std::holds_alternative<ArtEntry::Pending>(it->second.state);
}

bool ArtLoader::has_pending() const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(), [](const auto& e) {
        return std::holds_alternative<ArtEntry::Pending>(e.second.state);
    });
}

void ArtLoader::finish(const std::string& address, Result<std::vector<uint8_t>> outcome) {
    // The new entry is put together before the lock is taken, which keeps the time load might have
    // to wait short.
    ArtEntry entry;
    if (outcome)
        entry.state = ArtEntry::Ready{std::make_shared<const std::vector<uint8_t>>(std::move(*outcome))};
    else
        entry.state = ArtEntry::Failed{std::move(outcome.error()), now()};
    std::lock_guard lock(mutex_);
    auto it = entries_.find(address);
    // An address forgotten during its download has no entry any more, and the result is dropped
    // instead of bringing it back.
    if (it != entries_.end())
        it->second = std::move(entry);
}

// Holds the loader only weakly and ends when a request it takes finds the loader gone.
void art_download_thread(std::shared_ptr<ArtQueue> queue, std::weak_ptr<ArtLoader> loader) {
    for (;;) {
        ArtQueue::Request request = queue->take();
        {
            // The inner block gives up the strong reference before the fetch, so a slow download
            // does not keep the loader alive.
            auto strong = loader.lock();
            if (!strong)
                return;
            if (!strong->is_pending(request.address))
                continue;
        }
        Result<std::vector<uint8_t>> outcome;
        // An exception must not leave the loop, or this thread would serve no further requests; it
        // becomes a failed entry instead.
        try {
            outcome = fetch_picture(request.address);
        } catch (...) {
            outcome = fail("unreadable picture");
        }
        if (auto strong = loader.lock())
            strong->finish(request.address, std::move(outcome));
        // Comes after finish, so the frame it brings about already finds the outcome.
        if (request.repaint)
            request.repaint(0.0);
    }
}

// Bytes that are not a recognised picture come back unchanged and count as success, which is why
// fetch_picture probes again before it caches.
Result<std::vector<uint8_t>> shrink_picture(std::vector<uint8_t> bytes) {
    auto info = probe_picture(bytes);
    if (!info || std::max(info->width, info->height) <= max_side)
        return bytes;
    // Widened before multiplying, since a product such as 70000 × 70000 does not fit in 32 bits.
    if (uint64_t(info->width) * info->height > max_pixels)
        return fail(fmt::format("picture too large ({}\u00d7{})", info->width, info->height));
    auto [w, h] = fit_inside(info->width, info->height, max_side);
    auto pixels = decode_picture(bytes, *info, {w, h});
    if (!pixels)
        return fail(pixels.error());
    // The decoder is asked for w × h but may deliver another size, in which case box_shrink
    // produces the exact one.
    Pixels small = pixels->width == w && pixels->height == h ? std::move(*pixels) : box_shrink(*pixels, w, h);
    // JPEG cannot hold an alpha channel, so four-channel pictures are stored as PNG.
    return small.channels == 4 ? encode_png(small) : encode_jpeg(small, 88);
}

fs::path art_cache_dir() {
    return data_dir() / "cache" / "art";
}

fs::path art_cache_file(std::string_view address) {
    // Sixteen hex digits with leading zeros, so every address gives a valid name of the same
    // length. With a different hash or format, files already cached would no longer be found.
    return art_cache_dir() / fmt::format("{:016x}.img", fnv1a64(address));
}

Result<std::vector<uint8_t>> fetch_picture(const std::string& address) {
    const ArtFetchLimits limits = art_fetch_limits();
    // Local pictures are read and shrunk on each fetch and never enter the disk cache.
    if (starts_with(address, "file://")) {
        auto bytes = read_local_picture(address, limits);
        if (!bytes)
            return fail(bytes.error());
        return shrink_picture(std::move(*bytes));
    }
    const fs::path file = art_cache_file(address);
    if (auto cached = read_cache_file(file)) {
        // Only pictures are ever cached; anything else there (an error page stored by an older
        // version) is dropped and fetched again.
        if (probe_picture(*cached)) {
            ::utimensat(AT_FDCWD, file.c_str(), nullptr, 0);
            // Kept for the comparison below: the file is rewritten only if shrinking changed the
            // bytes, as with a picture stored larger than max_side.
            std::vector<uint8_t> original = *cached;
            auto shrunk = shrink_picture(std::move(*cached));
            if (!shrunk)
                return shrunk;
            if (*shrunk != original)
                store_cache_file(file, *shrunk);
            return shrunk;
        }
        remove_file(file);
    }
    auto body = download_picture(address, limits);
    if (!body)
        return body;
    // Has to be caught here, because shrink_picture lets through whatever it does not recognise.
    if (body->empty())
        return fail("empty picture");
    auto shrunk = shrink_picture(std::move(*body));
    if (!shrunk)
        return shrunk;
    // A body that is not a recognised picture (an HTML error page) is served but never cached.
    if (probe_picture(*shrunk))
        store_cache_file(file, *shrunk);
    return shrunk;
}

void art_cache_prune_job() {
    // The default of 300 comes to 314,572,800 bytes.
    prune_folder(art_cache_dir(), art_cache_limit_mb.load() * 1'048'576);
}

void art_mark_used(std::string_view address, ArtTime now) {
    auto& m = last_used();
    std::lock_guard lock(m.mutex);
    m.at[std::string(address)] = now;
}

std::optional<ArtTime> art_last_used(std::string_view address) {
    auto& m = last_used();
    std::lock_guard lock(m.mutex);
    auto it = m.at.find(std::string(address));
    if (it == m.at.end())
        return std::nullopt;
    return it->second;
}

// Two clocks are at work: input_time against last_sweep, which the caller keeps between calls,
// decides whether a sweep is due, and now is compared with the marks.
void art_idle_sweep(double& last_sweep, double input_time,
                    const std::function<void(const std::string&)>& forget, ArtTime now) {
    if (!(input_time - last_sweep > sweep_every))
        return;
    last_sweep = input_time;
    std::vector<std::string> idle;
    {
        auto& m = last_used();
        std::lock_guard lock(m.mutex);
        for (auto it = m.at.begin(); it != m.at.end();) {
            // Exactly 60 seconds still counts as in use. With sweeps 15 seconds apart, a picture
            // may stay for about 75.
            if (elapsed(it->second, now) > idle_after) {
                idle.push_back(it->first);
                // The mark goes too, so an address is reported once and not again until it is
                // marked anew. erase returns the next position, which keeps the loop valid.
                it = m.at.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The callback runs after the lock is released, so it may mark or look up addresses itself
    // without a deadlock.
    if (forget)
        for (const auto& a : idle)
            forget(a);
}

} // namespace vorna
