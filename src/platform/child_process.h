#pragma once
// Helper programs (yt-dlp, Deno, the import's and the diagnostics' tools) as child processes.
//
// A child is started with posix_spawn from an argument vector (never through a shell), in a process
// group of its own, with the default signal mask and dispositions, standard input from /dev/null or
// a pipe, standard output and error as pipes, and every other descriptor closed. A run drains both
// pipes on two reader threads while it polls the child; at its limit, on a failed poll or on output
// past its cap it kills the whole group, so whatever the child started dies with it. Every run
// reaps its child and joins its readers before it returns: nothing of a run outlives it. The groups
// of the children not yet reaped are known, so the program's close can end them all.
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vorna {

enum class ChildInput { None, Pipe };

// One started child. Moving it moves the ownership; destroying a child that was not reaped kills
// its group and reaps it.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(pid_t pid, int in, int out, int err) : pid_(pid), in_(in), out_(out), err_(err) {}
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    explicit operator bool() const { return pid_ > 0; }
    pid_t pid() const { return pid_; } // also the id of its process group

    // Writes all of the bytes to the child's standard input (a piped one only).
    Result<void> write_input(std::string_view bytes);
    void close_input();

    // The read ends of standard output and error; the caller owns what it takes.
    int take_output();
    int take_error();

    // Without waiting: the exit code once the child has ended (a signal counts as 128 + its
    // number), none while it runs. The child is reaped on the first poll that sees its end, after
    // the rest of its group has been killed.
    Result<std::optional<uint32_t>> poll();
    // Waits for the end without a limit.
    Result<uint32_t> wait();
    // SIGKILL to the whole group (a failure is ignored).
    void kill_group();
    // Kills the group and reaps the child, unless it was reaped already.
    void kill_and_reap();
    bool running() const { return pid_ > 0 && !exit_code_; }

    // User plus system processor time of the reaped child, when known.
    std::optional<std::chrono::milliseconds> cpu_time() const { return cpu_; }

private:
    void close_all();
    void finish(int status, const ::rusage& usage);

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    std::optional<uint32_t> exit_code_;
    std::optional<std::chrono::milliseconds> cpu_;
};

// Starts `program` (taken as it is; PATH is never searched) with `args` after argv[0]. Each argument
// is passed as its raw bytes. Failure: "Couldn't start {} ({})" with the path and the system's text.
Result<ChildProcess> spawn_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                                   ChildInput input);

// The yt-dlp runner's name for the same start.
inline Result<ChildProcess> spawn_hidden_process(const std::filesystem::path& program,
                                                 const std::vector<std::string>& args, ChildInput input) {
    return spawn_process(program, args, input);
}

inline constexpr size_t child_output_cap = 64u << 20; // standard output kept at most
inline constexpr size_t child_error_keep = 1u << 20;  // the last bytes of standard error kept

struct RunLimits {
    std::chrono::milliseconds limit{60000};
    size_t output_cap = child_output_cap;
    size_t error_keep = child_error_keep;
};

// How a run ended.
struct ChildRun {
    enum class End { Exited, TimedOut, TooLarge, PollFailed };
    End end = End::Exited;
    uint32_t exit_code = 0;
    std::string output; // standard output as read (dropped when the run did not end by itself)
    std::string error;  // the last error_keep bytes of standard error
    std::string poll_error; // the system's text, for PollFailed
    std::optional<std::chrono::milliseconds> cpu_time;
};

// Runs a started child to its end (or its limit). The caller has written and closed a piped input.
ChildRun run_child(ChildProcess child, const RunLimits& limits);

// A limit of the program's table in seconds, as the runs use it (tests shorten every limit at once).
std::chrono::milliseconds run_limit(uint64_t seconds);

// Test seams for every run of the process: the length of one limit second, the clock, the sleep
// between polls, the poll and the spawn. Unset members keep the real ones.
struct ProcessSeams {
    std::optional<std::chrono::milliseconds> second;
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
    std::function<Result<std::optional<uint32_t>>(ChildProcess&)> poll;
    std::function<Result<ChildProcess>(const std::filesystem::path&, const std::vector<std::string>&, ChildInput)>
        spawn;
};

// Installs the seams for its life (tests only).
class ScopedProcessSeams {
public:
    explicit ScopedProcessSeams(ProcessSeams seams);
    ~ScopedProcessSeams();
    ScopedProcessSeams(const ScopedProcessSeams&) = delete;
    ScopedProcessSeams& operator=(const ScopedProcessSeams&) = delete;

private:
    ProcessSeams previous_;
};

// The clock of the runs (the process seams' when set, else the steady clock).
std::chrono::steady_clock::time_point process_clock_now();

// SIGKILL to the group of every child still running, for the program's close: what a job thread
// started must not outlive the program. The runs that waited on them end as killed.
void end_running_children();

// Ignores SIGPIPE for the whole process (a write to a child that has gone must fail, not kill us).
void ignore_sigpipe();

} // namespace vorna
