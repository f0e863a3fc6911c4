#pragma once
// The App's per-frame Discord step over plain inputs: which status the profile should show.
#include <cstdint>
#include <optional>

#include "audio/decoder.h"
#include "library/track.h"
#include "services/discord.h"

namespace vorna {

struct DiscordFrameInputs {
    const Track* song = nullptr; // the current song, if any
    bool ended = false;          // the queue ran out and the player stopped
    bool paused = false;
    Duration position{0};
    double ui_time = 0;    // the toolkit clock, seconds
    int64_t unix_ms = 0;   // the system clock
};

struct DiscordWanted {
    std::optional<DiscordStatus> status;
    bool repaint_later = false; // nothing plays: wake after 121 s so the 120 s rule can clear the profile
};

// Updates the pause mark (`idle_since`, UI seconds) and works out the wanted status.
DiscordWanted discord_wanted_status(const DiscordFrameInputs& in, std::optional<double>& idle_since);

// The system clock in Unix milliseconds, 0 before 1970.
int64_t unix_now_ms();

} // namespace vorna
