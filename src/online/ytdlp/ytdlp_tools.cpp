/*
 * Works out which yt-dlp and Deno programs to run, whether they are ready and when an update check
 * is due. Paths are built from one folder; the system's yt-dlp replaces them only when it was
 * chosen and our own is not an executable file. Reading the stamp file is kept apart from judging
 * its text, so the due rule works on plain values. The system path and the choice are process-wide
 * and share one mutex.
 */
#include "online/ytdlp/ytdlp_tools.h"

#include <sys/stat.h>

#include <charconv>
#include <fstream>

#include "base/clock.h"
#include "base/fileops.h"
#include "base/paths.h"
#include "base/unicode.h"

namespace vorna {
namespace fs = std::filesystem;

namespace {

// Never destroyed: a song's look-up on its own thread may still ask for these while the process exits.
struct SystemTool {
    std::mutex mutex;
    fs::path path = "/usr/bin/yt-dlp"; // guarded by mutex
    std::optional<ToolPaths> choice;   // guarded by mutex
};
SystemTool& system_tool() {
    static SystemTool* const tool = new SystemTool;
    return *tool;
}

std::optional<std::string> read_small_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text;
    char buffer[256];
    // The last part of a file usually fills less than the buffer and makes the read fail, so
    // gcount keeps those bytes. The next read gives 0 and ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(in.gcount()));
        // A longer file counts as no file at all, which update_check_due answers with "due".
        if (text.size() > 4096)
            return std::nullopt;
    }
    return text;
}

} // namespace

std::string_view ytdlp_program_name() {
#if defined(__aarch64__)
    return "yt-dlp_linux_aarch64";
#else
    return "yt-dlp_linux";
#endif
}

ToolPaths tool_paths_in(const fs::path& dir) {
    ToolPaths p;
    p.ytdlp = dir / "ytdlp" / ytdlp_program_name();
    p.deno = dir / "deno";
    p.dir = dir;
    return p;
}

ToolPaths tool_paths() {
    ToolPaths own = tool_paths_in(tools_dir());
    // Our own program is looked at again on each call, so once it is installed it wins over the
    // choice without the choice being cleared.
    if (auto chosen = chosen_system_ytdlp(); chosen && !is_executable_file(own.ytdlp))
        return *chosen;
    return own;
}

bool is_executable_file(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

bool tools_ready_in(const ToolPaths& paths) {
    if (!is_executable_file(paths.ytdlp))
        return false;
    return paths.system_program || is_executable_file(paths.deno);
}

bool youtube_tools_ready() {
    return tools_ready_in(tool_paths());
}

Result<void> write_update_stamp(const fs::path& dir) {
    return write_file_atomic(dir / "last-update.txt", std::to_string(unix_now()), ".tmp");
}

std::optional<uint64_t> read_stamp_text(std::string_view text) {
    text = trim_white_space(text);
    // from_chars takes no plus sign, so one is removed first; "++5" still fails.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so "170x" would pass as 170
    // without the check on the end.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool update_check_due(const std::optional<std::string>& stamp_text, uint64_t now) {
    if (now == 0)
        return false;
    if (!stamp_text || !is_valid_utf8(*stamp_text))
        return true;
    auto stamp = read_stamp_text(*stamp_text);
    if (!stamp)
        return true;
    // A stamp ahead of the clock gives age 0, not a wrapped huge number. With stamp 1000, now
    // 87399 is not due and now 87400 is.
    uint64_t age = now > *stamp ? now - *stamp : 0;
    return age >= 86400;
}

bool update_check_due_in(const fs::path& dir, uint64_t now) {
    return update_check_due(read_small_file(dir / "last-update.txt"), now);
}

std::mutex& tools_lock() {
    static std::mutex lock;
    return lock;
}

std::mutex& ytdlp_install_lock() {
    static std::mutex lock;
    return lock;
}

std::atomic<bool>& ytdlp_install_busy() {
    static std::atomic<bool> busy{false};
    return busy;
}

fs::path system_ytdlp_path() {
    SystemTool& tool = system_tool();
    std::lock_guard lock(tool.mutex);
    return tool.path;
}

void set_system_ytdlp_path(fs::path path) {
    SystemTool& tool = system_tool();
    std::lock_guard lock(tool.mutex);
    tool.path = std::move(path);
}

void choose_system_ytdlp(std::optional<ToolPaths> paths) {
    SystemTool& tool = system_tool();
    std::lock_guard lock(tool.mutex);
    tool.choice = std::move(paths);
}

std::optional<ToolPaths> chosen_system_ytdlp() {
    SystemTool& tool = system_tool();
    std::lock_guard lock(tool.mutex);
    // The caller gets a copy made under the lock, so a later choice can't change it while in use.
    return tool.choice;
}

} // namespace vorna
