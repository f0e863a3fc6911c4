#pragma once
// The playback trace: every step between picking a song and hearing it, with the wall clock and
// the time since the song was picked, in logs/playback-debug.log of the data folder.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorna {

// Sets the instant the current song was picked (App::play_current does this).
void set_playback_clock(std::chrono::steady_clock::time_point start);
std::optional<std::chrono::steady_clock::time_point> playback_clock();

// Queues one line; returns at once, never fails.
void playback_debug_log(std::string_view text);

// "[{}] +{:>6} ms  {}" with wall-clock and elapsed milliseconds.
std::string playback_log_line(uint64_t wall_ms, uint64_t elapsed_ms, std::string_view text);

// The host part of a link (with its port), so whole links (with signed queries or a login) never
// reach the log; "?" without "://".
std::string song_host(std::string_view link);

} // namespace vorna
