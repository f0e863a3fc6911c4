/*
 * Measures how yt-dlp behaves for a video that has just been resolved and writes the figures to
 * the playback debug log. note_resolved_video is the way in: it remembers the id, then checks the
 * marker file and the 60 s rule before it starts ytdlp_experiment on a detached thread. That
 * thread does a verbose run, one run for each other client, and a batch run. While a child runs,
 * both its output pipes are read at once and a separate wait enforces the time limit; the wait
 * also sets the instant at which the readers give up.
 */
#include "online/ytdlp/ytdlp_experiment.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "base/json_reader.h"
#include "base/paths.h"
#include "base/playback_log.h"
#include "base/unicode.h"
#include "net/ranged.h"
#include "online/ytdlp/output_lines.h"
#include "online/ytdlp/ytdlp_run.h"
#include "online/ytdlp/ytdlp_video.h"
#include "platform/child_process.h"

namespace vorna {
namespace fs = std::filesystem;
namespace {

using Clock = std::chrono::steady_clock;

// The two mutexes guard separate fields and are never held together here, so they need no order
// between them.
struct ExperimentState {
    std::mutex ids_mutex;
    std::vector<std::string> recent; // guarded by ids_mutex
    std::mutex start_mutex;
    std::optional<Clock::time_point> last_start; // guarded by start_mutex
    std::function<Clock::time_point()> clock;    // guarded by start_mutex
};
// Made on first use and never deleted, so that a detached thread still finds valid mutexes while
// the program exits.
ExperimentState& state() {
    static ExperimentState* s = new ExperimentState; // detached experiment threads outlive exit
    return *s;
}

uint64_t ms_since(Clock::time_point start) {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

void experiment_log(std::string_view text) {
    playback_debug_log("experiment: " + std::string(text));
}

// The first n characters (not bytes) of a text.
std::string first_chars(std::string_view text, size_t n) {
    // The lead byte gives a character's length: below 0x80 one byte, below 0xE0 two, below 0xF0
    // three, otherwise four. The min below keeps a text cut inside its last character from being
    // read past its end.
    size_t at = 0, count = 0;
    while (at < text.size() && count < n) {
        unsigned char c = static_cast<unsigned char>(text[at]);
        size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        at += len;
        ++count;
    }
    return std::string(text.substr(0, std::min(at, text.size())));
}

std::string cpu_text(const std::optional<uint64_t>& cpu) {
    return cpu ? std::to_string(*cpu) : "?";
}

// Reads lines (without "\n" and then "\r") until the end, an error, a line that is not UTF-8, or
// the stop instant; `each` gets every line.
template <class F> void read_lines(int fd, const std::atomic<int64_t>& stop_at, F&& each) {
    // This function owns fd and closes it at its end, so the caller must not use or close it
    // afterwards.
    OutputLines lines;
    char buffer[8192];
    for (;;) {
        // stop_at holds steady-clock ticks, and INT64_MAX means that no stop has been set yet.
        if (Clock::now().time_since_epoch().count() >= stop_at.load())
            break;
        pollfd p{fd, POLLIN, 0};
        // Waits 50 ms at most, so that stop_at is looked at again even when the child writes
        // nothing.
        int ready = ::poll(&p, 1, 50);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            if (ready < 0)
                break;
            continue;
        }
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 bytes is the end of the pipe: every writer has closed it.
        if (n <= 0)
            break;
        if (!lines.feed(std::string_view(buffer, static_cast<size_t>(n)), each))
            break;
    }
    lines.finish(each);
    ::close(fd);
}

// Waits for the end of the child within the experiment's limit, killing its group past it.
bool wait_within_limit(ChildProcess& child, std::atomic<int64_t>& stop_at) {
    // The result is true only for exit code 0 within the limit; a failed poll, another exit code
    // or a timeout gives false.
    const auto limit = Clock::now() + run_limit(ytdlp_experiment_limit);
    bool ok = false;
    for (;;) {
        auto polled = child.poll();
        if (!polled)
            break;
        if (*polled) {
            ok = **polled == 0;
            break;
        }
        // Checked after the poll, so a child that has just ended still counts as ended.
        if (Clock::now() > limit)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    // Runs on every path, so the child is reaped before the callers ask for its CPU time.
    child.kill_and_reap();
    // Readers get two more seconds to empty the pipes. Without this instant they could wait for
    // ever on a pipe that some surviving process still holds open.
    stop_at.store((Clock::now() + std::chrono::seconds(2)).time_since_epoch().count());
    return ok;
}

void run_in_thread(std::thread& t, std::function<void()> body) {
    try {
        t = std::thread(std::move(body));
    } catch (const std::system_error&) {
        body();
    }
}

} // namespace

// The order matters: options first, then "--", then the links. For client "ios" the extractor
// argument reads "youtube:player_client=ios".
std::vector<std::string> experiment_args(const ToolPaths& paths, Quality quality, std::string_view client,
                                         const std::vector<std::string>& extra,
                                         const std::vector<std::string>& ids) {
    std::vector<std::string> args = ytdlp_common_args(paths);
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"--no-playlist", "-f", std::string(ytdlp_format_selector(quality)),
                             "--extractor-args", "youtube:player_client=" + std::string(client), "--"});
    for (const std::string& id : ids)
        args.push_back(youtube_watch_link(id));
    return args;
}

// The text of the result depends on the outcome: standard output after success, the last
// standard-error line after a failure, or the reason when the program could not be started.
TimedRun run_ytdlp_timed(const fs::path& program, const std::vector<std::string>& args) {
    TimedRun run;
    const auto start = Clock::now();
    auto child = spawn_hidden_process(program, args, ChildInput::None);
    if (!child) {
        run.text = child.error();
        return run;
    }
    std::atomic<int64_t> stop_at{INT64_MAX};
    // Until the joins below, out is filled by one reader and run.lines by the other, so neither
    // may be read earlier. Two readers are needed because a child blocks once a pipe nobody reads
    // is full.
    std::string out;
    std::thread out_reader, err_reader;
    int out_fd = child->take_output(), err_fd = child->take_error();
    run_in_thread(out_reader, [&] {
        read_lines(out_fd, stop_at, [&](std::string line) {
            out += line;
            out += '\n';
        });
    });
    run_in_thread(err_reader, [&] {
        read_lines(err_fd, stop_at,
                   [&](std::string line) { run.lines.emplace_back(ms_since(start), std::move(line)); });
    });
    run.succeeded = wait_within_limit(*child, stop_at);
    // Taken before the joins, so the time the readers need to finish isn't counted; the 40 ms
    // polling step of the wait is.
    run.total_ms = ms_since(start);
    if (auto cpu = child->cpu_time())
        run.cpu_ms = static_cast<uint64_t>(cpu->count());
    if (out_reader.joinable())
        out_reader.join();
    if (err_reader.joinable())
        err_reader.join();
    if (run.succeeded)
        run.text = std::move(out);
    else if (!run.lines.empty())
        run.text = run.lines.back().second;
    return run;
}

void ytdlp_experiment(ToolPaths paths, std::string id, Quality quality) {
    // 1. The verbose run with the clients playback uses.
    TimedRun verbose = run_ytdlp_timed(
        paths.ytdlp, experiment_args(paths, quality, "default,-tv_samsung", {"-J", "-v"}, {id}));
    experiment_log(fmt::format("{} normal lookup with -v: {} ms total, yt-dlp CPU {} ms, {}", id,
                               verbose.total_ms, cpu_text(verbose.cpu_ms),
                               verbose.succeeded ? "ok" : "failed"));
    size_t selected = 0;
    // Logs 30 lines at most: the first one, those without the "[debug] " prefix, and debug lines
    // with one of the listed words.
    for (size_t i = 0; i < verbose.lines.size() && selected < 30; ++i) {
        const std::string& line = verbose.lines[i].second;
        bool pick = i == 0 || !line.starts_with("[debug] ") || line.find("jsc") != std::string::npos ||
                    line.find("JS ") != std::string::npos || line.find("Loaded") != std::string::npos ||
                    line.find("challenge") != std::string::npos;
        if (!pick)
            continue;
        ++selected;
        experiment_log(fmt::format("  {:>5} ms  {}", verbose.lines[i].first, first_chars(line, 140)));
    }

    // 2. Other player clients, each with a ranged probe of its link.
    for (std::string_view client : {"android_vr", "tv_simply", "web_music", "ios"}) {
        TimedRun run = run_ytdlp_timed(paths.ytdlp, experiment_args(paths, quality, client, {"-J"}, {id}));
        std::string outcome;
        if (!run.succeeded) {
            outcome = "failed: " + first_chars(run.text, 100);
        } else if (auto stream = stream_from_ytdlp_reply(run.text); !stream) {
            outcome = "failed: " + first_chars(stream.error(), 100);
        } else {
            // Asks for a small range at the start only, to learn whether the link answers and
            // honours ranges, without fetching the song.
            auto probe = net_get_from(stream->url, stream->headers, 0, 1023);
            std::string probed = "link didn't answer";
            if (probe) {
                if (auto* body = std::get_if<RangedBody>(&*probe))
                    probed = body->partial ? "range request ok" : "no range support";
            }
            // The names stand in the order of the stream kinds' numbers; the remainder keeps the
            // index inside the five entries.
            const char* kinds[] = {"Mp3", "Mp4", "Flac", "Wav", "Ogg"};
            outcome = fmt::format("ok, {}, {} KB, {}", kinds[static_cast<size_t>(stream->kind) % 5],
                                  stream->size.value_or(0) / 1024, probed);
        }
        experiment_log(fmt::format("{} with client {}: {} ms, CPU {} ms, {}", id, client, run.total_ms,
                                   cpu_text(run.cpu_ms), outcome));
    }

    // 3. A batch of recent videos and one made-up id in one run.
    std::vector<std::string> ids;
    {
        // The lock is held for the copy only, because the run that follows takes long and
        // note_resolved_video needs the same mutex.
        std::lock_guard lock(state().ids_mutex);
        for (size_t i = 0; i < state().recent.size() && i < 3; ++i)
            ids.push_back(state().recent[i]);
    }
    // Added last so that the batch also shows what one bad id does to the others; "-i" lets yt-dlp
    // go on past it.
    ids.push_back("aaaaaaaaaaa");
    const auto batch_start = Clock::now();
    // "-j" prints one JSON line for each video, which lets the arrival of each be timed, where the
    // runs above use "-J".
    auto child = spawn_hidden_process(
        paths.ytdlp, experiment_args(paths, quality, "default,-tv_samsung", {"-j", "-i"}, ids),
        ChildInput::None);
    if (!child)
        return;
    std::atomic<int64_t> stop_at{INT64_MAX};
    std::vector<std::string> errors;
    std::thread collector;
    int err_fd = child->take_error(), out_fd = child->take_output();
    run_in_thread(collector, [&] {
        read_lines(err_fd, stop_at, [&](std::string line) {
            if (line.size() >= 5 && line.starts_with("ERROR"))
                errors.push_back(std::move(line));
        });
    });
    std::thread waiter;
    std::atomic<bool> ended{false};
    run_in_thread(waiter, [&] {
        wait_within_limit(*child, stop_at);
        ended.store(true);
    });
    // Standard output is read on this thread while the waiter enforces the limit; the waiter's
    // stop instant also ends this loop.
    read_lines(out_fd, stop_at, [&](std::string line) {
        std::string line_id = "?";
        // Only the top-level "id" is wanted; other members are skipped, and without a string id
        // the line is logged as "?".
        json::Reader r(line);
        (void)r.read_object([&](json::Reader& rr, std::string_view key) {
            if (key == "id" && rr.peek() == json::Kind::String) {
                std::string v;
                if (rr.read(v))
                    line_id = v;
                return true;
            }
            return rr.skip();
        });
        bool usable = static_cast<bool>(stream_from_ytdlp_reply(line));
        experiment_log(fmt::format("batch: {} arrived at {} ms ({})", line_id, ms_since(batch_start),
                                   usable ? "usable link" : "not usable"));
    });
    if (waiter.joinable())
        waiter.join();
    // Asked after the waiter has been joined, when the child has been reaped.
    auto cpu = child->cpu_time();
    if (collector.joinable())
        collector.join();
    experiment_log(fmt::format(
        "batch of {} ({} real + 1 made up): {} ms total, CPU {} ms, {} error line(s): {}", ids.size(),
        ids.size() - 1, ms_since(batch_start),
        cpu_text(cpu ? std::optional<uint64_t>(static_cast<uint64_t>(cpu->count())) : std::nullopt),
        errors.size(), errors.empty() ? std::string() : first_chars(errors.front(), 100)));
}

void note_resolved_video(const ToolPaths& paths, const std::string& id, Quality quality) {
    {
        std::lock_guard lock(state().ids_mutex);
        auto& recent = state().recent;
        // Erased and put back in front, so the list has no duplicates and the newest comes first:
        // [a, b] and then b gives [b, a]. It is kept even when experiments are off.
        std::erase(recent, id);
        recent.insert(recent.begin(), id);
        if (recent.size() > 6)
            recent.resize(6);
    }
    std::error_code ec;
    // The error-code form doesn't throw when the file can't be looked at; that simply counts as
    // switched off.
    if (!fs::is_regular_file(data_dir() / "logs" / "ytdlp-experiment.on", ec))
        return;
    {
        std::lock_guard lock(state().start_mutex);
        // The replaceable clock serves this rule only; the measurements use the real one. It is
        // called with start_mutex held, so it must not call back into the functions that lock it.
        auto now = state().clock ? state().clock() : Clock::now();
        auto& last = state().last_start;
        // A time before the last start also refuses, since the difference would be negative and
        // say nothing about the wait.
        if (last && (now < *last || now - *last < std::chrono::seconds(60)))
            return;
        // Set before the thread starts, so two look-ups at once can't both begin an experiment. A
        // thread that fails to start uses up its minute too.
        last = now;
    }
    try {
        // The lambda captures copies, because the references end with this call while the detached
        // thread runs on.
        std::thread([paths, id, quality] { ytdlp_experiment(paths, id, quality); }).detach();
    } catch (const std::system_error&) {
    }
}

std::vector<std::string> recent_resolved_ids() {
    std::lock_guard lock(state().ids_mutex);
    return state().recent;
}

// The clock set for tests stays in place; only the ids and the last start are forgotten.
void reset_experiment_state() {
    {
        std::lock_guard lock(state().ids_mutex);
        state().recent.clear();
    }
    std::lock_guard lock(state().start_mutex);
    state().last_start.reset();
}

// An empty function brings the real steady clock back.
void set_experiment_clock(std::function<Clock::time_point()> now) {
    std::lock_guard lock(state().start_mutex);
    state().clock = std::move(now);
}

} // namespace vorna
