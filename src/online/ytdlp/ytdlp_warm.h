#pragma once
// One yt-dlp started ahead of need with the known-video command line and "-a -", so the next
// look-up writes its watch link into a running process instead of starting yt-dlp. Wanted for 60 s
// after each request; a watcher ends it after that. Process-wide.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "library/settings.h"
#include "online/ytdlp/ytdlp_tools.h"
#include "platform/child_process.h"

namespace vorna {

struct WarmYtdlp {
    ChildProcess process;
    std::vector<std::string> args; // without "-a" "-"
    std::chrono::steady_clock::time_point started;
};

// Asks for a warm process for this quality and moves the deadline; returns at once.
void ytdlp_prewarm(Quality quality);
bool ytdlp_prewarm_active();
// Ends the warm process, if any.
void ytdlp_drop_prewarmed();
// Same arguments and younger than 600 s.
bool warm_ytdlp_fits(const WarmYtdlp& warm, const std::vector<std::string>& args,
                     std::chrono::steady_clock::time_point now);
// Moves the warm process out of its slot (the known-video look-up does this every time).
std::optional<WarmYtdlp> take_warm_ytdlp();
// Starts a worker thread that fills the slot for these arguments.
void start_prewarm_thread(ToolPaths paths, std::vector<std::string> args);
void ytdlp_prewarm_worker(const ToolPaths& paths, const std::vector<std::string>& args);

// Tests: the clock and the watcher's sleep of the warm-up.
struct WarmSeams {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
};
void set_warm_seams(WarmSeams seams);
// Tests: whether the slot holds a process, and whether a watcher runs.
bool warm_slot_filled();
bool prewarm_watcher_running();

} // namespace vorna
