#pragma once
// The render statistics log while drawing in software: frame timing, the painter's work, memory and
// who asked for redraws, summed over windows of at least 3 s and written to the playback debug log
// when the window saw at least 10 short gaps between frames.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "painter/frame_stats.h"

namespace vorna {

using RenderClock = std::chrono::steady_clock;

// The process's memory counters (/proc/self/status and getrusage), in bytes and faults.
struct ProcessMemory {
    uint64_t private_bytes = 0;    // RssAnon + VmSwap
    uint64_t resident = 0;         // VmRSS
    uint64_t resident_private = 0; // RssAnon
    uint64_t page_faults = 0;
};
std::optional<ProcessMemory> read_process_memory();

// What one frame brings to the log.
struct RenderFrame {
    RenderClock::time_point start; // after pacing
    RenderClock::time_point now;
    std::optional<double> cpu_secs;  // the previous frame's CPU time, when reported
    std::vector<std::string> causes; // "file:line reason"
    uint32_t width_px = 0, height_px = 0;
};

// What the toolkit holds of pictures, for the memory line.
struct PictureMemory {
    size_t textures = 0;
    uint64_t texture_bytes = 0, decoded_bytes = 0, file_bytes = 0;
    uint64_t glyph_bytes = 0; // the font glyph bitmaps kept for later bakes
};

class RenderLog {
public:
    // Adds one frame; at the end of a window returns the lines to write (none for a mostly idle
    // window) and resets the painter's counts through `take_stats`.
    std::vector<std::string> frame(const RenderFrame& f,
                                   const std::function<painter::RenderStats()>& take_stats,
                                   const std::function<PictureMemory()>& pictures,
                                   const std::function<std::optional<ProcessMemory>()>& memory);

private:
    std::optional<RenderClock::time_point> window_start_;
    uint32_t frames_ = 0;
    RenderClock::duration work_sum_{}, work_max_{};
    std::optional<RenderClock::time_point> previous_start_;
    RenderClock::duration gap_sum_{}, gap_max_{};
    uint32_t gap_count_ = 0;
    double cpu_total_ms_ = 0, cpu_max_ms_ = 0;
    uint32_t cpu_count_ = 0;
    std::map<std::string, uint32_t> causes_;
    uint64_t faults_seen_ = 0;
};

// The window size in physical pixels: points × pixels per point, negatives 0, too large the maximum.
uint32_t physical_pixels(float points, float pixels_per_point);

} // namespace vorna
