#pragma once
// A diagnostic switched on by the file logs/ytdlp-experiment.on: after a successful known-video
// look-up it measures yt-dlp with other player clients and a batch run, and writes "experiment: "
// lines to the playback debug log. It never changes playback.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "library/settings.h"
#include "online/ytdlp/ytdlp_tools.h"

namespace vorna {

struct TimedRun {
    bool succeeded = false;
    std::string text;
    std::optional<uint64_t> cpu_ms;
    uint64_t total_ms = 0;
    std::vector<std::pair<uint64_t, std::string>> lines; // (arrival ms, standard-error line)
};

// After every successful known-video look-up: the recent ids, then (marker present, none started in
// the last 60 s) an experiment on its own thread.
void note_resolved_video(const ToolPaths& paths, const std::string& id, Quality quality);
std::vector<std::string> recent_resolved_ids();

std::vector<std::string> experiment_args(const ToolPaths& paths, Quality quality, std::string_view client,
                                         const std::vector<std::string>& extra, const std::vector<std::string>& ids);
TimedRun run_ytdlp_timed(const std::filesystem::path& program, const std::vector<std::string>& args);
void ytdlp_experiment(ToolPaths paths, std::string id, Quality quality);

// Tests: forget the recent ids and the last start; the clock of the 60 s rule.
void reset_experiment_state();
void set_experiment_clock(std::function<std::chrono::steady_clock::time_point()> now);

} // namespace vorna
