/*
 * Writes trace lines that carry the wall clock and the time since the playback clock was set.
 * set_playback_clock stores the start under a mutex, and playback_debug_log takes a copy of it,
 * builds the line with playback_log_line and hands it to the debug log. song_host stands apart and
 * cuts a link down to its host before it is logged.
 */
#include "base/playback_log.h"

#include <fmt/format.h>
#include <mutex>

#include "base/debuglog.h"
#include "base/paths.h"

namespace vorna {

namespace {
std::mutex clock_mutex; // guards clock_start
std::optional<std::chrono::steady_clock::time_point> clock_start;
} // namespace

void set_playback_clock(std::chrono::steady_clock::time_point start) {
    std::lock_guard lock(clock_mutex);
    clock_start = start;
}

std::optional<std::chrono::steady_clock::time_point> playback_clock() {
    std::lock_guard lock(clock_mutex);
    return clock_start;
}

std::string playback_log_line(uint64_t wall_ms, uint64_t elapsed_ms, std::string_view text) {
    // Elapsed time is right-aligned to six places so columns line up: 1000 and 42 give "[1000] +
    // 42 ms  " and the text. Longer numbers widen the column and aren't cut.
    return fmt::format("[{}] +{:>6} ms  {}", wall_ms, elapsed_ms, text);
}

void playback_debug_log(std::string_view text) {
    uint64_t elapsed = 0;
    auto now = std::chrono::steady_clock::now();
    // Without a start, or with one later than now, elapsed stays 0; a negative difference would
    // wrap to a huge unsigned number.
    if (auto start = playback_clock(); start && now > *start)
        elapsed = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now - *start).count());
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    auto wall_ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    uint64_t wall = wall_ms > 0 ? static_cast<uint64_t>(wall_ms) : 0;
    debug_log_sender(data_dir() / "logs" / "playback-debug.log", playback_log_line(wall, elapsed, text));
}

std::string song_host(std::string_view link) {
    auto scheme = link.find("://");
    if (scheme == std::string_view::npos)
        return "?";
    std::string_view rest = link.substr(scheme + 3);
    if (auto again = rest.find("://"); again != std::string_view::npos)
        rest = rest.substr(0, again);
    // A query or fragment right after the host, and a login before it, may hold a secret.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    // Runs after the path and query are cut, so an @ in those isn't taken for the end of a login.
    // The last @ counts, since a password may hold one itself: a:b@c@host:80 leaves host:80.
    if (auto at = rest.rfind('@'); at != std::string_view::npos)
        rest = rest.substr(at + 1);
    return std::string(rest);
}

} // namespace vorna
