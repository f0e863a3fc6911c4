/*
 * Keeps at most one yt-dlp in a slot, waiting on its input for a look-up to take it. A request
 * moves a shared deadline and, when no fitting process is there, a detached worker starts one and
 * sees that a watcher runs. The watcher drops the process once it is no longer wanted and ends
 * when the slot is empty. The slot and deadline mutexes are not held together; the seams mutex may
 * be taken inside either, so it must stay the innermost.
 */
#include "online/ytdlp/ytdlp_warm.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/perf.h"
#include "online/ytdlp/ytdlp_run.h"

namespace vorna {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto wanted_for = std::chrono::seconds(60);
constexpr auto max_age = std::chrono::seconds(600);
// The deadline is only looked at on waking, so a process may outlive it by about one period.
constexpr auto watch_period = std::chrono::seconds(5);

// Never destroyed: detached warm-up threads may still use it while the program exits. A warm
// process left at exit sees its input close and ends by itself.
struct WarmState {
    std::mutex slot_mutex;
    std::optional<WarmYtdlp> slot; // guarded by slot_mutex
    std::mutex deadline_mutex;
    std::optional<Clock::time_point> deadline; // guarded by deadline_mutex
    std::atomic<bool> watcher_running{false};
    std::mutex seams_mutex;
    WarmSeams seams; // guarded by seams_mutex
};
WarmState& state() {
    static WarmState* s = new WarmState;
    return *s;
}

Clock::time_point now() {
    std::function<Clock::time_point()> f;
    {
        std::lock_guard lock(state().seams_mutex);
        f = state().seams.now;
    }
    return f ? f() : Clock::now();
}

void watcher_sleep(std::chrono::milliseconds d) {
    std::function<void(std::chrono::milliseconds)> f;
    {
        std::lock_guard lock(state().seams_mutex);
        f = state().seams.sleep;
    }
    if (f)
        f(d);
    else
        std::this_thread::sleep_for(d);
}

template <class F> void detach(F body) {
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::system_error&) {
        // No thread: the warm-up is only a saving, the look-up starts yt-dlp itself.
    }
}

bool slot_empty() {
    std::lock_guard lock(state().slot_mutex);
    return !state().slot;
}

void prewarm_watcher() {
    for (;;) {
        watcher_sleep(watch_period);
        if (!ytdlp_prewarm_active())
            ytdlp_drop_prewarmed();
        if (!slot_empty())
            continue;
        // The flag is cleared before the second look at the slot. A worker fills the slot before
        // it sets the flag, so either this look sees the new process or the worker sees the
        // cleared flag and starts a watcher. With one look alone, a process stored in between
        // could stay unwatched.
        state().watcher_running.store(false);
        if (slot_empty())
            return;
        if (state().watcher_running.exchange(true))
            return; // a new watcher took over
    }
}

} // namespace

bool warm_ytdlp_fits(const WarmYtdlp& warm, const std::vector<std::string>& args, Clock::time_point at) {
    if (warm.args != args)
        return false;
    // A reading before the start counts as young, not as a negative age. A process started at 100
    // s fits at 699 s but not at 700 s.
    return at < warm.started || at - warm.started < max_age;
}

bool ytdlp_prewarm_active() {
    if (perf_mode() != Mode::Normal)
        return false;
    std::lock_guard lock(state().deadline_mutex);
    return state().deadline && now() < *state().deadline;
}

void ytdlp_drop_prewarmed() {
    // Taken out of the slot first, so the kill and the reap run without the slot mutex and no
    // look-up can get a dying process.
    std::optional<WarmYtdlp> taken = take_warm_ytdlp();
    if (taken) {
        taken->process.kill_and_reap();
        taken->process.close_input();
    }
}

std::optional<WarmYtdlp> take_warm_ytdlp() {
    std::lock_guard lock(state().slot_mutex);
    std::optional<WarmYtdlp> out = std::move(state().slot);
    // Moving from an optional leaves it engaged, so without the reset the slot would still look
    // filled.
    state().slot.reset();
    return out;
}

void ytdlp_prewarm_worker(const ToolPaths& paths, const std::vector<std::string>& args) {
    if (ytdlp_install_busy().load())
        return;
    {
        std::lock_guard lock(state().slot_mutex);
        // Asked again here because another worker may have filled the slot since ytdlp_prewarm
        // looked. The lock is held through the start below, so two workers can't both start a
        // process.
        if (state().slot && warm_ytdlp_fits(*state().slot, args, now()))
            return;
        if (state().slot) {
            state().slot->process.kill_and_reap();
            state().slot.reset();
        }
        std::vector<std::string> full = args;
        full.push_back("-a");
        full.push_back("-");
        auto child = spawn_hidden_process(paths.ytdlp, full, ChildInput::Pipe);
        // Stored without the two added arguments, so that it compares equal to the next request's
        // list. A failed start leaves the slot empty.
        if (child)
            state().slot = WarmYtdlp{std::move(*child), args, now()};
    }
    // The exchange lets just one caller see false, so workers running together start one watcher.
    if (!state().watcher_running.exchange(true))
        detach(prewarm_watcher);
}

void start_prewarm_thread(ToolPaths paths, std::vector<std::string> args) {
    detach([paths = std::move(paths), args = std::move(args)] { ytdlp_prewarm_worker(paths, args); });
}

void ytdlp_prewarm(Quality quality) {
    if (perf_mode() != Mode::Normal || !youtube_tools_ready()) {
        ytdlp_drop_prewarmed();
        return;
    }
    {
        std::lock_guard lock(state().deadline_mutex);
        // Moved even when a fitting process is already there, which extends its life: requests at
        // 0 s and 50 s keep it wanted until 110 s.
        state().deadline = now() + wanted_for;
    }
    ToolPaths paths = tool_paths();
    std::vector<std::string> args = ytdlp_format_by_quality(paths, quality);
    {
        std::lock_guard lock(state().slot_mutex);
        if (state().slot && warm_ytdlp_fits(*state().slot, args, now()))
            return;
    }
    start_prewarm_thread(std::move(paths), std::move(args));
}

void set_warm_seams(WarmSeams next) {
    std::lock_guard lock(state().seams_mutex);
    state().seams = std::move(next);
}

bool warm_slot_filled() { return !slot_empty(); }

bool prewarm_watcher_running() { return state().watcher_running.load(); }

} // namespace vorna
