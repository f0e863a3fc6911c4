#include "audio/http_stream.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <span>
#include <thread>

#include <fmt/format.h>

#include "base/channel.h"
#include "base/playback_log.h"
#include "net/ranged.h"
#include "net/replay_cache.h"

namespace vorna {

namespace {

using std::chrono::milliseconds;

std::atomic<size_t> live_threads{0};

std::mutex timing_mutex; // guards default_timing
StreamTiming default_timing;

// Takes over one count of live_threads and gives it back when the thread body ends.
struct ThreadCount {
    ThreadCount() = default;
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;
    ~ThreadCount() { live_threads.fetch_sub(1); }
};

void sleep_slice(const StreamTiming& t, milliseconds d) {
    if (t.sleep)
        t.sleep(d);
    else
        std::this_thread::sleep_for(d);
}

// The retry wait, slept in slices with the wanted test before each and once after the last.
bool wait_retry(uint32_t attempt, const WantedTest& wanted, const StreamTiming& t) {
    const milliseconds total = retry_wait(attempt, t);
    const milliseconds slice = std::max(t.wait_slice, milliseconds(1));
    for (milliseconds done{0}; done < total; done += slice) {
        if (!wanted())
            return false;
        sleep_slice(t, std::min(slice, total - done));
    }
    return wanted();
}

struct ReadOutcome {
    enum class Kind { Bytes, Ended, Failed, Unwanted };
    Kind kind = Kind::Ended;
    size_t count = 0;
    std::string error;
};

std::string read_error_text(const NetError& e) {
    return e.detail.empty() ? net_error_text(e) : e.detail;
}

// One read of a reply body, in slices so that an unwanted song stops at once and a silent server
// counts as a failure after the stall limit.
ReadOutcome read_some(Response& body, std::span<char> into, const WantedTest& wanted, const StreamTiming& t) {
    milliseconds silent{0};
    for (;;) {
        if (!wanted())
            return {ReadOutcome::Kind::Unwanted};
        milliseconds slice = std::max(std::min(t.wait_slice, t.stall_limit - silent), milliseconds(1));
        auto got = body.read(into, slice);
        if (got)
            return *got ? ReadOutcome{ReadOutcome::Kind::Bytes, *got} : ReadOutcome{ReadOutcome::Kind::Ended};
        // After the reply headers the agent has no time limit of its own, so a time-out here is
        // this slice running out.
        if (got.error().kind == NetError::Kind::Timeout) {
            silent += slice;
            if (silent >= t.stall_limit)
                return {ReadOutcome::Kind::Failed, 0,
                        fmt::format("no data for {} ms", t.stall_limit.count())};
            continue;
        }
        return {ReadOutcome::Kind::Failed, 0, read_error_text(got.error())};
    }
}

void set_share(DownloadFraction& fraction, uint64_t held, uint64_t total) {
    fraction.set(
        static_cast<float>(static_cast<double>(held) / static_cast<double>(std::max<uint64_t>(total, 1))));
}

// Reads the reply into the buffer up to the limit, resuming after drops; returns when done or given up.
void resume_stream_read(StreamBuffer& buffer, const std::string& link, const HeaderList& headers,
                        Response reply, bool ranges_ok, std::optional<uint64_t> limit,
                        DownloadFraction& fraction, const WantedTest& wanted, const StreamTiming& t) {
    bool first_read = buffer.held() == 0;
    const std::optional<uint64_t> total_len = buffer.total_len();
    const std::optional<uint64_t> song_end = limit ? limit : total_len;
    uint32_t attempts = 0;
    std::vector<char> chunk(stream_read_size);

    // Counts a failure and waits; false when the reading must stop.
    auto failed = [&] {
        ++attempts;
        if (attempts > t.max_attempts)
            return false;
        return wait_retry(attempts, wanted, t);
    };

    for (;;) {
        ReadOutcome got = read_some(reply, chunk, wanted, t);
        if (got.kind == ReadOutcome::Kind::Unwanted)
            return;
        if (got.kind == ReadOutcome::Kind::Bytes) {
            buffer.append(reinterpret_cast<const uint8_t*>(chunk.data()), got.count);
            const uint64_t held = buffer.held();
            if (total_len)
                set_share(fraction, held, *total_len);
            if (first_read) {
                playback_debug_log(fmt::format("audio data: first {} bytes arrived", got.count));
                first_read = false;
            }
            if (limit && held >= *limit)
                return;
            continue;
        }

        const uint64_t held = buffer.held();
        const bool ended = got.kind == ReadOutcome::Kind::Ended;
        if (limit && held >= *limit)
            return;
        if (ended && (!limit || !ranges_ok))
            return;
        if (!ended) {
            // Also the spent reply of a failed resume: every failed read is one line of the trace.
            playback_debug_log(fmt::format("audio data: connection dropped at {} KB ({}), resuming",
                                           held / 1024, got.error));
            if (!failed())
                return;
        }

        if (song_end && held >= *song_end)
            return;
        std::optional<uint64_t> end;
        if (song_end)
            end = std::min(held + resume_span, *song_end) - 1;
        auto outcome = net_get_from(link, headers, held, end);
        // The server says the song is exactly this long: nothing is missing, and waiting for more
        // would only hold the song's end back.
        if (outcome && std::holds_alternative<PastEnd>(*outcome))
            return;
        auto resumed = opened_or_fail(std::move(outcome));
        if (resumed) {
            reply = std::move(resumed->body);
            attempts = 0;
            // A partial answer from an offset shows the server takes ranges after all; without
            // this, a song whose first reply was whole would stop at the end of its first resume.
            ranges_ok = ranges_ok || resumed->partial;
            continue;
        }
        // Reading goes on with the spent reply, which ends or fails at once and leads here again.
        if (!failed())
            return;
    }
}

struct PieceResult {
    size_t index = 0;
    std::optional<std::string> bytes;
    std::string error; // not shown anywhere: only the attempt is counted
};

// What the piece requests of one song share. A request holds this and nothing of the song's
// buffer, so a request still waiting for its reply headers never keeps a dropped song in memory.
struct PieceShared {
    std::string link;
    HeaderList headers;
    std::vector<PieceSpan> pieces;
    StreamTiming timing;
    WantedTest still_wanted; // the starter's own test
    std::weak_ptr<StreamBuffer> buffer;
    std::atomic<bool> stop{false};
    Sender<PieceResult> sender;

    bool keep_going() const {
        if (stop.load())
            return false;
        auto b = buffer.lock();
        return b && !b->aborted() && (!still_wanted || still_wanted());
    }
};

// One piece: its bytes, or a failure that only counts as an attempt.
void fetch_piece(const std::shared_ptr<PieceShared>& shared, size_t index) {
    const PieceSpan span = shared->pieces[index];
    const uint64_t length = span.end - span.start + 1;
    WantedTest keep_going = [&shared] { return shared->keep_going(); };
    auto outcome = net_get_from(shared->link, shared->headers, span.start, span.end);
    if (!keep_going())
        return;
    PieceResult result{index, std::nullopt, {}};
    auto body = opened_or_fail(std::move(outcome));
    if (!body) {
        result.error = body.error();
    } else {
        std::string bytes;
        bytes.reserve(length);
        std::vector<char> chunk(stream_read_size);
        for (;;) {
            ReadOutcome got = read_some(body->body, chunk, keep_going, shared->timing);
            if (got.kind == ReadOutcome::Kind::Unwanted)
                return;
            if (got.kind == ReadOutcome::Kind::Failed) {
                result.error = got.error;
                break;
            }
            if (got.kind == ReadOutcome::Kind::Ended)
                break;
            bytes.append(chunk.data(), got.count);
            if (bytes.size() > length)
                break;
        }
        if (result.error.empty()) {
            if (bytes.size() == length)
                result.bytes = std::move(bytes);
            else
                result.error = "short piece";
        }
    }
    shared->sender.send(std::move(result));
}

// The piece requests of one song: the starter that waits for the first 128 KiB, and one thread per
// piece in flight. The destructor stops them all; requests in their body end within a slice, and
// one still waiting for its reply headers ends at the download agent's limit without sending.
class PiecePlan {
public:
    PiecePlan(std::string link, HeaderList headers, std::vector<PieceSpan> pieces, WantedTest still_wanted,
              const std::shared_ptr<StreamBuffer>& buffer, StreamTiming timing)
        : shared_(std::make_shared<PieceShared>()) {
        auto [tx, rx] = make_channel<PieceResult>();
        shared_->link = std::move(link);
        shared_->headers = std::move(headers);
        shared_->pieces = std::move(pieces);
        shared_->timing = std::move(timing);
        shared_->still_wanted = std::move(still_wanted);
        shared_->buffer = buffer;
        shared_->sender = std::move(tx);
        results_ = std::move(rx);
    }
    ~PiecePlan() {
        shared_->stop = true;
        if (piece_starter_.joinable())
            piece_starter_.join();
    }
    PiecePlan(const PiecePlan&) = delete;
    PiecePlan& operator=(const PiecePlan&) = delete;

    // The parallel requests begin once 128 KiB are held, so they never slow the start of playback.
    void start_piece_workers(std::shared_ptr<StreamBuffer> buffer, size_t first_count) {
        live_threads.fetch_add(1);
        piece_starter_ = std::thread([this, buffer = std::move(buffer), first_count] {
            ThreadCount count;
            const auto slice = std::max(shared_->timing.wait_slice, milliseconds(1));
            while (shared_->keep_going()) {
                if (buffer->wait_for_bytes(pieces_start_after, slice))
                    break;
            }
            if (!shared_->keep_going())
                return;
            for (size_t i = 0; i < first_count; ++i)
                dispatch_piece(i);
        });
    }

    void dispatch_piece(size_t index) {
        if (shared_->stop.load())
            return;
        live_threads.fetch_add(1);
        std::thread([shared = shared_, index] {
            ThreadCount count;
            fetch_piece(shared, index);
        }).detach();
    }

    Receiver<PieceResult>& results() { return results_; }
    const std::vector<PieceSpan>& pieces() const { return shared_->pieces; }

private:
    std::shared_ptr<PieceShared> shared_;
    Receiver<PieceResult> results_;
    std::thread piece_starter_;
};

// Appends the pieces strictly in order; a new request starts only when a piece arrives.
void collect_pieces(PiecePlan& plan, StreamBuffer& buffer, DownloadFraction& fraction, uint64_t total,
                    const WantedTest& wanted, const StreamTiming& t) {
    const auto& pieces = plan.pieces();
    const size_t count = pieces.size();
    size_t next_piece = std::min(count, max_piece_requests);
    std::vector<uint32_t> attempts(count, 0);
    std::map<size_t, std::string> early_pieces;
    size_t i = 0;
    while (i < count) {
        if (!wanted())
            return;
        // The first MiB did not arrive whole: appending the rest would leave a gap.
        if (buffer.held() != pieces[i].start)
            return;
        if (auto it = early_pieces.find(i); it != early_pieces.end()) {
            buffer.append(reinterpret_cast<const uint8_t*>(it->second.data()), it->second.size());
            set_share(fraction, buffer.held(), total);
            early_pieces.erase(it);
            ++i;
            continue;
        }
        PieceResult result;
        if (plan.results().recv_timeout(result, t.piece_poll) != RecvStatus::Value)
            continue;
        if (result.bytes) {
            early_pieces.emplace(result.index, std::move(*result.bytes));
            if (next_piece < count)
                plan.dispatch_piece(next_piece++);
            continue;
        }
        const size_t p = result.index;
        if (++attempts[p] > t.max_attempts)
            return;
        if (!wait_retry(attempts[p], wanted, t))
            return;
        if (!wanted())
            return;
        plan.dispatch_piece(p);
    }
}

// The song's bytes as held, read through a reader of their own (the buffer is finished by now).
std::string snapshot(const std::shared_ptr<StreamBuffer>& buffer, uint64_t held) {
    std::string out(held, '\0');
    auto reader = make_stream_reader(buffer, held, true);
    size_t got = 0;
    while (got < held) {
        size_t n = reader->read(reinterpret_cast<uint8_t*>(out.data()) + got, held - got);
        if (n == 0)
            break;
        got += n;
    }
    out.resize(got);
    return out;
}

void run_reader(StreamJob job) {
    std::shared_ptr<StreamBuffer> buffer = job.buffer;
    WantedTest wanted = [buffer, own = job.still_wanted] { return !buffer->aborted() && (!own || own()); };
    DownloadFraction& fraction = *job.fraction;

    if (uses_pieces(job.ranges_ok, job.total)) {
        PiecePlan plan(job.link, job.headers, plan_pieces(*job.total), job.still_wanted, buffer, job.timing);
        plan.start_piece_workers(buffer, std::min(plan.pieces().size(), max_piece_requests));
        resume_stream_read(*buffer, job.link, job.headers, std::move(job.first_reply), true, piece_size,
                           fraction, wanted, job.timing);
        collect_pieces(plan, *buffer, fraction, *job.total, wanted, job.timing);
    } else {
        resume_stream_read(*buffer, job.link, job.headers, std::move(job.first_reply), job.ranges_ok,
                           job.total, fraction, wanted, job.timing);
    }

    const bool aborted = buffer->aborted();
    const uint64_t held = buffer->held();
    const bool complete = !aborted && held > 0 && (!job.total || held == *job.total);
    if (aborted)
        buffer->mark_finished();
    else
        buffer->mark_finished(held);
    // A song that stopped short keeps its real share, so a seek waiting for bytes that never came
    // keeps waiting instead of running into the missing part.
    if (complete)
        fraction.set(1.0f);
    if (complete && job.cache_path)
        audio_cache_store(*job.cache_path, snapshot(buffer, held));
}

} // namespace

StreamTiming default_stream_timing() {
    std::lock_guard lock(timing_mutex);
    return default_timing;
}

void set_default_stream_timing(StreamTiming timing) {
    std::lock_guard lock(timing_mutex);
    default_timing = std::move(timing);
}

size_t streaming_threads_alive() {
    return live_threads.load();
}

bool uses_pieces(bool ranges_ok, std::optional<uint64_t> total) {
    return ranges_ok && total && *total > piece_size;
}

std::vector<PieceSpan> plan_pieces(uint64_t total) {
    std::vector<PieceSpan> out;
    if (total == 0)
        return out;
    const uint64_t count = (total - 1) / piece_size;
    out.reserve(count);
    for (uint64_t k = 0; k < count; ++k) {
        uint64_t start = (k + 1) * piece_size;
        out.push_back({start, std::min(start + piece_size, total) - 1});
    }
    return out;
}

std::chrono::milliseconds retry_wait(uint32_t attempt, const StreamTiming& timing) {
    return std::min(timing.retry_step * attempt, timing.retry_cap);
}

void stream_reader_thread(StreamJob job) {
    live_threads.fetch_add(1);
    ThreadCount count;
    run_reader(std::move(job));
}

void start_stream_reader(StreamJob job) {
    live_threads.fetch_add(1);
    std::thread([job = std::move(job)]() mutable {
        ThreadCount count;
        run_reader(std::move(job));
    }).detach();
}

} // namespace vorna
