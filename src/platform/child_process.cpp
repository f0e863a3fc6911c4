/*
 * Runs programs as child processes, each leading a process group of its own, so that one signal
 * reaches the child and the helpers still in its group. spawn_process sets up the pipes and the
 * child; run_child then drains both output pipes on threads of their own while the calling thread
 * polls for exit, the output cap and the time limit. The ids of children not yet reaped sit in one
 * mutex-guarded set, which lets end_running_children signal them all. A second mutex guards
 * replaceable hooks for spawning, polling, clock and sleep.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

extern char** environ;

namespace vorna {
namespace {

std::mutex seams_mutex;
ProcessSeams seams; // guarded by seams_mutex

// Returns a copy so that hooks run without the lock; a hook that itself called spawn_process would
// otherwise block on seams_mutex.
ProcessSeams current_seams() {
    std::lock_guard lock(seams_mutex);
    return seams;
}

// The children spawned and not yet reaped. A child leaves the set before it is reaped, while its
// id (and so its group's) still can't be reused, so a kill through the set never hits a stranger.
// Never destroyed: a job thread may still spawn while the program's statics are torn down.
std::mutex live_mutex;
std::set<pid_t>& live_groups = *new std::set<pid_t>; // guarded by live_mutex

void forget_group(pid_t pid) {
    std::lock_guard lock(live_mutex);
    live_groups.erase(pid);
}

std::string os_error_text(int error) {
    return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

// Leaves -1 behind, so closing the same variable again does nothing.
void close_fd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Folds both ways of ending into one number: exit(3) gives 3, death by SIGKILL (signal 9) gives
// 137.
uint32_t exit_code_of(int status) {
    if (WIFEXITED(status))
        return static_cast<uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return 128u + static_cast<uint32_t>(WTERMSIG(status));
    return 255;
}

Result<ChildProcess> real_spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
                                ChildInput input) {
    ignore_sigpipe();
    auto start_failed = [&](int error) {
        return fail("Couldn't start " + program.string() + " (" + os_error_text(error) + ")");
    };
    int out[2] = {-1, -1}, err[2] = {-1, -1}, in[2] = {-1, -1};
    // Can run at any stage, since ends not yet opened or already closed hold -1 and are skipped.
    auto close_pipes = [&] {
        for (int* p : {out, err, in})
            for (int k = 0; k < 2; ++k)
                close_fd(p[k]);
    };
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 ||
        (input == ChildInput::Pipe && ::pipe2(in, O_CLOEXEC) != 0)) {
        // Saved first because the closes below may overwrite errno.
        int error = errno;
        close_pipes();
        return start_failed(error);
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    if (input == ChildInput::Pipe)
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copies made by dup2 don't carry O_CLOEXEC, so they survive the exec while the pipe's
    // original descriptors don't.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // File actions run in the order they were added, so this has to follow the dup2 calls that
    // still need the originals. It also shuts descriptors opened elsewhere in the process without
    // O_CLOEXEC.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    // Blocked and ignored signals are inherited across exec. Without this reset the child would
    // start with SIGPIPE ignored, as ignore_sigpipe has set it here.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // Group 0 means a new group whose id is the child's own pid; every kill(-pid) in this code
    // relies on that.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string& path = program.native();
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawn returns the error number itself, so rc and not errno goes into the message.
    int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The parent must drop its copies of the child's ends. While a write end stays open here, the
    // reader never sees the end of the output.
    close_fd(out[1]);
    close_fd(err[1]);
    close_fd(in[0]);
    if (rc != 0) {
        close_pipes();
        return start_failed(rc);
    }
    {
        std::lock_guard lock(live_mutex);
        live_groups.insert(pid);
    }
    ChildProcess child(pid, in[1], out[0], err[0]);
    in[1] = out[0] = err[0] = -1;
    return child;
}

// Reads one pipe to its end (or until told to stop), keeping at most `cap` bytes (the first ones
// when keep_tail is false, else the last). Sets `over` when the cap was passed without keep_tail.
// `stop_at` is a steady-clock instant in nanoseconds after which the reader gives up.
void drain_pipe(int fd, std::string& into, size_t cap, bool keep_tail, const std::atomic<int64_t>& stop_at,
                std::atomic<bool>& over) {
    char buffer[65536];
    while (std::chrono::steady_clock::now().time_since_epoch().count() < stop_at.load()) {
        pollfd p{fd, POLLIN, 0};
        // The short timeout bounds how long a changed stop_at goes unnoticed: a silent pipe is
        // left about 50 ms after the deadline is moved into the past.
        int ready = ::poll(&p, 1, 50);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        if (ready == 0)
            continue;
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        if (keep_tail) {
            into.append(buffer, static_cast<size_t>(n));
            // Trimming waits until twice the cap, so that bytes aren't shifted on each read. With
            // a cap of 1000 the text may grow to 2000 before it is cut back to its last 1000; the
            // trim after the loop settles the final size.
            if (into.size() > 2 * cap)
                into.erase(0, into.size() - cap);
        } else {
            // A chunk that would pass the cap is dropped whole: with a cap of 100 and 90 bytes
            // held, a read of 20 leaves 90. Reaching exactly 100 is still allowed.
            if (into.size() + static_cast<size_t>(n) > cap) {
                over.store(true);
                break;
            }
            into.append(buffer, static_cast<size_t>(n));
        }
    }
    if (keep_tail && into.size() > cap)
        into.erase(0, into.size() - cap);
    ::close(fd);
}

} // namespace

// The source is left without a pid or descriptors, so its destructor can't kill or close what now
// belongs here.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), in_(other.in_), out_(other.out_), err_(other.err_), exit_code_(other.exit_code_),
      cpu_(other.cpu_) {
    other.pid_ = -1;
    other.in_ = other.out_ = other.err_ = -1;
    other.exit_code_.reset();
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        if (running())
            kill_and_reap();
        close_all();
        pid_ = other.pid_;
        in_ = other.in_;
        out_ = other.out_;
        err_ = other.err_;
        exit_code_ = other.exit_code_;
        cpu_ = other.cpu_;
        other.pid_ = -1;
        other.in_ = other.out_ = other.err_ = -1;
        other.exit_code_.reset();
    }
    return *this;
}

// Dropping a running child kills its whole group and blocks until the child is reaped.
ChildProcess::~ChildProcess() {
    if (running())
        kill_and_reap();
    close_all();
}

void ChildProcess::close_all() {
    close_fd(in_);
    close_fd(out_);
    close_fd(err_);
}

// Loops because a pipe may accept only part of the bytes, and blocks while it is full. With
// SIGPIPE ignored, a child that has closed its input shows up as an EPIPE error here. On failure
// some bytes may already have been delivered.
Result<void> ChildProcess::write_input(std::string_view bytes) {
    if (in_ < 0)
        return fail("the input is closed");
    while (!bytes.empty()) {
        ssize_t n = ::write(in_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(os_error_text(errno));
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

void ChildProcess::close_input() { close_fd(in_); }

// The caller now owns the descriptor and must close it; a second call gives -1.
int ChildProcess::take_output() {
    int fd = out_;
    out_ = -1;
    return fd;
}

int ChildProcess::take_error() {
    int fd = err_;
    err_ = -1;
    return fd;
}

// User and system time are each cut to whole milliseconds before adding: 1.2509 s and 0.0309 s
// give 1250 + 30 = 1280 ms.
void ChildProcess::finish(int status, const ::rusage& usage) {
    exit_code_ = exit_code_of(status);
    auto ms = [](const timeval& t) { return std::chrono::milliseconds(t.tv_sec * 1000 + t.tv_usec / 1000); };
    cpu_ = ms(usage.ru_utime) + ms(usage.ru_stime);
}

// An empty optional means the child still runs. Once it is reaped the stored code answers, as the
// pid may by then belong to another process.
Result<std::optional<uint32_t>> ChildProcess::poll() {
    if (pid_ <= 0)
        return fail(os_error_text(ECHILD));
    if (exit_code_)
        return exit_code_;
    // Look without reaping first: while the child is an unreaped zombie its id (and so its group's)
    // cannot be reused, so killing what is left of its group cannot hit anybody else.
    siginfo_t info{};
    for (;;) {
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
            break;
        if (errno != EINTR)
            return fail(os_error_text(errno));
    }
    // With WNOHANG, waitid also succeeds when nothing has ended; the zeroed si_pid tells the two
    // apart.
    if (info.si_pid == 0)
        return std::optional<uint32_t>();
    ::kill(-pid_, SIGKILL);
    forget_group(pid_);
    int status = 0;
    ::rusage usage{};
    pid_t r;
    do
        r = ::wait4(pid_, &status, 0, &usage);
    while (r < 0 && errno == EINTR);
    if (r < 0)
        return fail(os_error_text(errno));
    finish(status, usage);
    return exit_code_;
}

// Blocks with WNOWAIT, which leaves the child a zombie, so that poll() can do the group kill and
// the reaping in its safe order.
Result<uint32_t> ChildProcess::wait() {
    if (exit_code_)
        return *exit_code_;
    if (pid_ <= 0)
        return fail(os_error_text(ECHILD));
    siginfo_t info{};
    for (;;) {
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) == 0)
            break;
        if (errno != EINTR)
            return fail(os_error_text(errno));
    }
    auto polled = poll();
    if (!polled)
        return fail(polled.error());
    if (!*polled)
        return fail(os_error_text(ECHILD));
    return **polled;
}

void ChildProcess::kill_group() {
    if (running())
        ::kill(-pid_, SIGKILL);
}

// If wait4 can't collect the child, 255 is recorded, so an exit code is set either way.
void ChildProcess::kill_and_reap() {
    if (!running())
        return;
    ::kill(-pid_, SIGKILL);
    forget_group(pid_);
    int status = 0;
    ::rusage usage{};
    pid_t r;
    do
        r = ::wait4(pid_, &status, 0, &usage);
    while (r < 0 && errno == EINTR);
    if (r == pid_)
        finish(status, usage);
    else
        exit_code_ = 255;
}

Result<ChildProcess> spawn_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                                   ChildInput input) {
    ProcessSeams s = current_seams();
    if (s.spawn)
        return s.spawn(program, args, input);
    return real_spawn(program, args, input);
}

// With the second hook set to 10 ms, 30 seconds become 300 ms.
std::chrono::milliseconds run_limit(uint64_t seconds) {
    ProcessSeams s = current_seams();
    auto second = s.second.value_or(std::chrono::milliseconds(1000));
    return second * static_cast<int64_t>(seconds);
}

std::chrono::steady_clock::time_point process_clock_now() {
    ProcessSeams s = current_seams();
    return s.now ? s.now() : std::chrono::steady_clock::now();
}

// Only signals; reaping stays with each ChildProcess. Holding the lock throughout keeps
// forget_group waiting, so no listed id can be reaped and reused before its kill.
void end_running_children() {
    std::lock_guard lock(live_mutex);
    for (pid_t pid : live_groups)
        ::kill(-pid, SIGKILL);
}

// The hooks are copied once, so a run keeps the same set to its end. They drive the time limit,
// while the readers' deadline uses the real steady clock that drain_pipe compares against.
ChildRun run_child(ChildProcess child, const RunLimits& limits) {
    ProcessSeams s = current_seams();
    auto now = [&] { return s.now ? s.now() : std::chrono::steady_clock::now(); };
    auto sleep = [&](std::chrono::milliseconds d) {
        if (s.sleep)
            s.sleep(d);
        else
            std::this_thread::sleep_for(d);
    };
    auto poll = [&]() { return s.poll ? s.poll(child) : child.poll(); };

    ChildRun run;
    std::atomic<int64_t> stop_at{INT64_MAX};
    std::atomic<bool> over{false}, unused{false};
    int out_fd = child.take_output();
    int err_fd = child.take_error();
    std::thread out_reader, err_reader;
    if (out_fd >= 0)
        out_reader =
            std::thread([&] { drain_pipe(out_fd, run.output, limits.output_cap, false, stop_at, over); });
    if (err_fd >= 0)
        err_reader =
            std::thread([&] { drain_pipe(err_fd, run.error, limits.error_keep, true, stop_at, unused); });

    const auto start = now();
    for (;;) {
        // Exit is checked first, so a child that has ended counts as Exited even if the limit has
        // passed too.
        auto polled = poll();
        if (!polled) {
            run.end = ChildRun::End::PollFailed;
            run.poll_error = polled.error();
            break;
        }
        if (*polled) {
            run.exit_code = **polled;
            run.end = ChildRun::End::Exited;
            break;
        }
        if (over.load()) {
            run.end = ChildRun::End::TooLarge;
            break;
        }
        auto elapsed = now() - start;
        // Checked once per pass: with a limit of 100 ms and passes at about 0, 40, 80 and 120 ms,
        // the run ends at the last.
        if (elapsed > limits.limit) {
            run.end = ChildRun::End::TimedOut;
            break;
        }
        sleep(std::chrono::milliseconds(40));
    }
    const bool ended = run.end == ChildRun::End::Exited;
    if (!ended) {
        child.kill_and_reap();
        // Zero lies in the past for the clock, so both readers stop at their next check.
        stop_at.store(0);
    } else {
        // The rest of the child's group went with it; a descendant that left the group and kept a
        // pipe open gets a short while before the readers give up on it.
        stop_at.store((std::chrono::steady_clock::now() + std::chrono::seconds(2)).time_since_epoch().count());
    }
    if (out_reader.joinable())
        out_reader.join();
    if (err_reader.joinable())
        err_reader.join();
    // A reader may pass the cap after the loop saw the exit, so this is settled only after the
    // joins. The exit code stays set, but the incomplete output is cleared below.
    if (ended && over.load())
        run.end = ChildRun::End::TooLarge;
    run.cpu_time = child.cpu_time();
    if (run.end != ChildRun::End::Exited)
        run.output.clear();
    child.close_input();
    return run;
}

// Each object restores the hooks it found, so nested ones must end in reverse order.
ScopedProcessSeams::ScopedProcessSeams(ProcessSeams next) {
    std::lock_guard lock(seams_mutex);
    previous_ = seams;
    seams = std::move(next);
}

ScopedProcessSeams::~ScopedProcessSeams() {
    std::lock_guard lock(seams_mutex);
    seams = std::move(previous_);
}

// The setting holds for the whole process; by default a write to a pipe without a reader would end
// it.
void ignore_sigpipe() {
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

} // namespace vorna
