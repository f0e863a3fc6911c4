/*
 * Turns a mode and the user's kept extras into pause bits and publishes both as process-wide
 * atomics, which perf_paused and perf_mode read.
 */
#include "base/perf.h"

#include <algorithm>
#include <cstdlib>

namespace vorna {

PerfFlags perf_flags_for(Mode mode, const std::vector<std::string>& keep) {
    if (mode == Mode::Normal)
        return 0;
    auto kept = [&](const char* name) { return std::find(keep.begin(), keep.end(), name) != keep.end(); };
    PerfFlags flags = 0;
    if (!kept("animations"))
        flags |= perf::animations;
    if (!kept("preloading"))
        flags |= perf::preloading;
    if (!kept("lookups"))
        flags |= perf::lookups;
    if (!kept("live_progress"))
        flags |= perf::live_progress;
    // Keeping only "lookups", Gaming gives 1+2+8 = 11 and UltraLow adds 16, giving 27.
    if (mode == Mode::UltraLow && !kept("list_artwork"))
        flags |= perf::list_artwork;
    return flags;
}

void perf_set_mode(Mode mode, const std::vector<std::string>& keep) {
    // Two separate relaxed stores: another thread may see the new flags with the old mode, so
    // don't rely on the pair matching.
    active_perf_flags.store(perf_flags_for(mode, keep), std::memory_order_relaxed);
    active_perf_mode.store(static_cast<uint8_t>(mode), std::memory_order_relaxed);
}

bool hover_effects_off() {
    return perf_mode() == Mode::UltraLow &&
           (software_drawing.load(std::memory_order_relaxed) || perf_paused(perf::animations));
}

bool debug_repaint_enabled() {
    static const bool enabled = std::getenv("VORNA_DEBUG_REPAINT") != nullptr;
    return enabled;
}

} // namespace vorna
