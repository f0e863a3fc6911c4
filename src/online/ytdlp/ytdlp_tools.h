#pragma once
// The tools folder: where yt-dlp and Deno live, when they count as ready, the daily update stamp,
// and the locks that keep tool set-ups and installs apart.
//
//   <tools>/ytdlp/yt-dlp_linux   the unpacked yt-dlp release (yt-dlp_linux_aarch64 on arm64)
//   <tools>/deno                 the Deno program
//   <tools>/last-update.txt      Unix seconds of the last update check or install
//   <tools>/yt-dlp.sha256        the checksum of the installed yt-dlp archive
//   <tools>/cache                yt-dlp's own cache
//   ytdlp.new, ytdlp.old, deno.download only while an install runs.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vorna {

struct ToolPaths {
    std::filesystem::path ytdlp;
    std::filesystem::path deno;
    std::filesystem::path dir;
    // yt-dlp is told to use Deno ("--js-runtimes"); off for a system yt-dlp that predates it.
    bool js_runtime = true;
    // yt-dlp is the system's program, not ours: it is never updated or written.
    bool system_program = false;

    bool operator==(const ToolPaths&) const = default;
};

// The program's file name inside "ytdlp" for this machine.
std::string_view ytdlp_program_name();

// The paths for the current tools folder (tools_dir()); the system yt-dlp when the set-up chose it.
ToolPaths tool_paths();
// The paths inside one folder, as an install writes them.
ToolPaths tool_paths_in(const std::filesystem::path& dir);

// A regular file (links followed) with an execute bit.
bool is_executable_file(const std::filesystem::path& path);

// yt-dlp and Deno are both executable files (Deno only looked at when yt-dlp passed); with the
// system yt-dlp chosen, that program alone.
bool youtube_tools_ready();
bool tools_ready_in(const ToolPaths& paths);

// Writes the current Unix seconds to <dir>/last-update.txt in one whole-file write.
Result<void> write_update_stamp(const std::filesystem::path& dir);
// The stamp's text as an unsigned number ("+" allowed, white space trimmed), if it is one.
std::optional<uint64_t> read_stamp_text(std::string_view text);
// Due when the stamp is missing, unreadable or 86400 s or more old; never for a clock before 1970
// (now 0) or a stamp in the future.
bool update_check_due(const std::optional<std::string>& stamp_text, uint64_t now);
bool update_check_due_in(const std::filesystem::path& dir, uint64_t now);

// Held for the whole of a tool set-up; the diagnostics scan only tries it.
std::mutex& tools_lock();
// Held for the whole of one yt-dlp install, so two installs never share ytdlp.new and ytdlp.old.
std::mutex& ytdlp_install_lock();
// True while an install holds ytdlp_install_lock; the warm-up starts no yt-dlp then.
std::atomic<bool>& ytdlp_install_busy();

// The system's yt-dlp used when ours cannot be installed ("/usr/bin/yt-dlp"; tests move it).
std::filesystem::path system_ytdlp_path();
void set_system_ytdlp_path(std::filesystem::path path);
// The system program the set-up chose for this run, if any (tool_paths() then returns it).
void choose_system_ytdlp(std::optional<ToolPaths> paths);
std::optional<ToolPaths> chosen_system_ytdlp();

} // namespace vorna
