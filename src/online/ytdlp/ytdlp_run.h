#pragma once
// Running yt-dlp: its command lines and the run that turns its exit into bytes or one user text.
//
// Outside text never becomes an option: every positional argument that carries it (a watch link, a
// search term, a track link) comes after "--" and keeps its fixed prefix.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "library/settings.h"
#include "online/ytdlp/ytdlp_tools.h"
#include "platform/child_process.h"

namespace vorna {

// Site addresses (settings of the program, not of the user).
inline constexpr std::string_view youtube_site = "https://www.youtube.com";
inline constexpr std::string_view youtube_music_site = "https://music.youtube.com";
inline constexpr std::string_view soundcloud_site = "https://soundcloud.com";

// Run limits in seconds.
inline constexpr uint64_t ytdlp_video_limit = 60;
inline constexpr uint64_t ytdlp_search_limit = 40;
inline constexpr uint64_t soundcloud_search_limit = 30;
inline constexpr uint64_t soundcloud_download_limit = 120;
inline constexpr uint64_t ytdlp_playlist_limit = 300;
inline constexpr uint64_t ytdlp_version_limit = 30;
inline constexpr uint64_t ytdlp_experiment_limit = 120;

// "--ignore-config", "--no-warnings", "--no-progress", "--js-runtimes", "deno:{deno}",
// "--cache-dir", "{dir}/cache" (the two runtime arguments only when paths.js_runtime).
std::vector<std::string> ytdlp_common_args(const ToolPaths& paths);
// The common arguments, "--no-playlist", "-J", "-f", the quality's selector, "--extractor-args",
// "youtube:player_client=default,-tv_samsung;skip=hls,dash". The watch link goes after it.
std::vector<std::string> ytdlp_format_by_quality(const ToolPaths& paths, Quality quality);
std::string_view ytdlp_format_selector(Quality quality);

// A YouTube video id: exactly 11 of A-Z, a-z, 0-9, "-", "_".
bool is_youtube_id(std::string_view id);
// "https://www.youtube.com/watch?v={id}".
std::string youtube_watch_link(std::string_view id);

// The user text for the standard error of a run that ended with a non-zero exit code.
std::string ytdlp_failure_text(std::string_view error_text);

inline constexpr std::string_view ytdlp_timeout_text = "YouTube took too long to answer. Try again.";

// The end of one song's whole look-up for the yt-dlp runs of this thread: a run is cut short at it
// and none starts after it (both fail with ytdlp_timeout_text). Installed for the guard's life.
using YtdlpDeadline = std::optional<std::chrono::steady_clock::time_point>;
class ScopedYtdlpDeadline {
public:
    explicit ScopedYtdlpDeadline(YtdlpDeadline deadline);
    ~ScopedYtdlpDeadline();
    ScopedYtdlpDeadline(const ScopedYtdlpDeadline&) = delete;
    ScopedYtdlpDeadline& operator=(const ScopedYtdlpDeadline&) = delete;

private:
    YtdlpDeadline previous_;
};
// This thread's deadline, none when there is none.
YtdlpDeadline ytdlp_deadline();
// Whether this thread's deadline has passed (by the process seams' clock).
bool ytdlp_deadline_passed();

// Runs a started yt-dlp for at most `seconds` (scaled by the process seams): its standard output
// bytes on exit code 0, else one user text.
Result<std::string> run_ytdlp(ChildProcess child, uint64_t seconds);

// Starts yt-dlp with the arguments (standard input empty) and runs it.
Result<std::string> run_ytdlp_args(const ToolPaths& paths, const std::vector<std::string>& args, uint64_t seconds);

} // namespace vorna
