#pragma once
// The short memory of what went wrong in this run: the last problem lines, read by crash reports,
// problem reports and the diagnostics page. Also the thread labels that failure lines name, and the
// blanking of the user's home folder in texts that may leave the machine.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vorna {

inline constexpr size_t recent_problems_limit = 30;

// "YYYY-MM-DD HH:MM UTC" of whole Unix seconds; a time before 1970 counts as 0. Writes at most
// utc_stamp_size bytes and allocates nothing (the crash path uses it inside signal handlers).
inline constexpr size_t utc_stamp_size = 32;
size_t format_utc_stamp(int64_t unix_seconds, char* out);
std::string utc_stamp(int64_t unix_seconds);

// Whole Unix seconds now (0 before 1970). Async-signal-safe.
int64_t unix_seconds_now();

// Texts can carry the user's home folder (file paths in error texts). Every "/home/<name>" becomes
// "/home/<user>", and the literal home folder (HOME at the time `set_home_for_blanking` ran, when it is
// absolute and not "/") becomes "<home>" when it lies elsewhere. The name after "/home/" is the run of
// portable file-name characters (letters, digits, ".", "_", "-") and of non-ASCII bytes.
std::string blank_home_paths(std::string_view text);
// The same into a caller's buffer, without allocating; returns the bytes written (at most `capacity`).
size_t blank_home_paths_into(const char* text, size_t size, char* out, size_t capacity);
// Captures HOME once (called by the crash hook set-up, and lazily by the first blanking).
void set_home_for_blanking(std::string_view home);

// The list itself. One process-wide instance (`recent_problems_list`); tests make their own.
class RecentProblems {
public:
    // Appends "{stamp}  {message}" (home folder blanked) and keeps the newest 30. Never throws.
    void record(std::string_view message, int64_t unix_seconds) noexcept;
    std::vector<std::string> lines() const;

    // The lines joined with line feeds, readable from a signal handler (no lock, no allocation).
    // Valid until two further records complete.
    std::string_view snapshot_for_crash() const noexcept;

private:
    void publish_snapshot() noexcept; // under mutex_

    mutable std::mutex mutex_; // guards lines_, broken_ and the snapshot buffers' writing
    std::deque<std::string> lines_;
    bool broken_ = false; // an allocation failed half-way; the list is no longer trusted

    static constexpr size_t snapshot_capacity = size_t{32} * 1024;
    char snapshot_[2][snapshot_capacity] = {};
    size_t snapshot_size_[2] = {0, 0};
    std::atomic<int> snapshot_current_{0};
};

RecentProblems& recent_problems_list();

// Adds a problem line to the process-wide list, stamped with the current UTC minute. Any thread.
void record_problem(std::string_view message) noexcept;
// A copy of the process-wide lines, oldest first.
std::vector<std::string> recent_problems();

// The label of the calling thread for failure lines: the name it set, "main" for the process's
// first thread, "unnamed" for the rest. Async-signal-safe.
const char* thread_label() noexcept;
// Names the calling thread (at most 31 bytes kept); also its system name, cut to 15 bytes.
void set_thread_label(std::string_view label) noexcept;

} // namespace vorna
