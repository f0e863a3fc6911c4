#pragma once
// Crash reports: the failure hook that start-up installs first of all, the report files in the data
// folder's "crash-reports" (newest 10 kept), the notice of an unseen report at the next start, and
// the report that a guarded job failure on the UI thread writes (the guard itself is base/guard.h).
#include "base/version.h"
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/guard.h"
#include "base/problems.h"
#include "base/source_location.h"

namespace vorna {

inline constexpr size_t crash_reports_kept = 10;

// data_dir()/"crash-reports" and its last-seen.txt. Nothing is created.
std::filesystem::path crash_reports_dir();
std::filesystem::path crash_last_seen_path();

// Whether a folder entry's name is a report's: valid UTF-8, "crash-" … ".txt".
bool is_crash_report_name(std::string_view name) noexcept;
// The next report of a folder listing (other entries passed over), moving the listing past it; none
// at its end or once the listing fails.
std::optional<std::filesystem::path> crash_report_files_iter(std::filesystem::directory_iterator& it,
                                                             std::error_code& ec);
// The reports in a folder (by default crash_reports_dir()), sorted by path: the last is the newest.
std::vector<std::filesystem::path> list_crash_reports();
std::vector<std::filesystem::path> list_crash_reports(const std::filesystem::path& folder);

// The report text for a failure at `when`, with the recent-problem lines joined by line feeds.
std::string crash_report_text(const Failure& failure, int64_t when, std::string_view recent_lines);

// The hook's body: records "Problem in {thread}: {message} ({location})" and, for the UI thread
// ("main"), writes a report file into `folder` (by default the hook's folder, else crash_reports_dir())
// and prunes the folder to the newest 10. Never fails: file errors are ignored. A name already taken
// in that second moves on to the next free second. Returns the report written, if any.
std::optional<std::filesystem::path> write_crash_report(const Failure& failure);
std::optional<std::filesystem::path> write_crash_report(const Failure& failure,
                                                        const std::filesystem::path& folder);

// Installs the hook: std::set_terminate and handlers of SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT,
// each chaining what was installed before. Everything a signal handler needs (the report folder,
// the buffers, the home folder to blank) is prepared here, so the handlers only make system calls.
// A failure that ends the process writes a report whichever thread it happened on, then ends the
// process through the previous handler. Call once, first thing in main.
void install_crash_hook();
void install_crash_hook(const std::filesystem::path& reports_folder);

// The newest report when the user has not been shown it yet (last-seen.txt names another file).
struct CrashNotice {
    std::filesystem::path report;
    std::string text;
    // Where each line of text starts, found as the report is read, so that a long report opens
    // without a pass over it on the frame.
    std::vector<size_t> line_starts;
};
// Where each line of text starts (0 first; a final line break starts an empty last line).
std::vector<size_t> report_line_starts(std::string_view text);
std::optional<CrashNotice> find_crash_notice();
std::optional<CrashNotice> find_crash_notice(const std::filesystem::path& folder);
// Writes the report's file name into last-seen.txt beside it; errors are ignored.
void mark_crash_seen(const std::filesystem::path& report);

} // namespace vorna
