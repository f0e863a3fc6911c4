#pragma once
// Process-wide performance mode and switches. Written on the UI thread only; read anywhere with a
// single relaxed load before optional work starts.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vorna {

// The performance modes; stored as a byte.
enum class Mode : uint8_t { Normal = 0, Gaming = 1, UltraLow = 2 };

// Pause bits of PerfFlags: a set bit pauses that extra.
namespace perf {
inline constexpr uint8_t animations = 1;
inline constexpr uint8_t preloading = 2;
inline constexpr uint8_t lookups = 4;
inline constexpr uint8_t live_progress = 8;
inline constexpr uint8_t list_artwork = 16;
} // namespace perf

using PerfFlags = uint8_t;

inline std::atomic<uint8_t> active_perf_mode{0};
inline std::atomic<PerfFlags> active_perf_flags{0};
inline std::atomic<bool> software_drawing{false};
inline std::atomic<bool> motion_off{false};
// Hertz of the open audio output; 0 until one is open.
inline std::atomic<uint32_t> output_sample_rate{0};
inline std::atomic<bool> explicit_allowed{true};

// The flags a mode pauses, given the extras the user keeps running.
PerfFlags perf_flags_for(Mode mode, const std::vector<std::string>& keep);

// Stores the flags, then the mode.
void perf_set_mode(Mode mode, const std::vector<std::string>& keep);

inline Mode perf_mode() {
    return static_cast<Mode>(active_perf_mode.load(std::memory_order_relaxed));
}
inline bool perf_paused(PerfFlags bit) {
    return (active_perf_flags.load(std::memory_order_relaxed) & bit) != 0;
}

// Widgets drop their hover styling while this is true.
bool hover_effects_off();

// The rate songs are resampled to: the output's, or 48000 while no output is open.
inline uint32_t resample_target_rate() {
    uint32_t rate = output_sample_rate.load(std::memory_order_relaxed);
    return rate ? rate : 48000;
}

// True when VORNA_DEBUG_REPAINT existed on first use (any value); fixed for the run.
bool debug_repaint_enabled();

} // namespace vorna
