/*
 * Builds yt-dlp command lines, runs the tool under a time limit and turns its failures into texts
 * for the user. run_ytdlp_args starts the child and passes it to run_ytdlp, which waits for it and
 * returns its output or an error. Both respect a deadline kept per thread, which
 * ScopedYtdlpDeadline sets and later restores. It therefore covers runs made on the same thread,
 * not work handed to another one.
 */
#include "online/ytdlp/ytdlp_run.h"

#include <algorithm>

#include "base/unicode.h"

namespace vorna {
namespace {

// Indexed by the numeric value of Quality, so the order must match that enum. Within an entry, "/"
// separates choices tried from left to right: with m4a tracks at 129 and 256 kbit/s, the third
// entry takes 129.
constexpr std::string_view selectors[] = {
    "bestaudio[ext=m4a]/bestaudio[acodec^=mp4a]/bestaudio[ext=mp3]",
    "worstaudio[ext=m4a]/bestaudio[ext=m4a]/bestaudio[acodec^=mp4a]/bestaudio[ext=mp3]",
    "bestaudio[ext=m4a][abr<=130]/bestaudio[ext=m4a]/bestaudio[acodec^=mp4a]/bestaudio[ext=mp3]",
    "bestaudio[ext=m4a]/bestaudio[acodec^=mp4a]/bestaudio[ext=mp3]",
};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The last line holding "ERROR", else the last line; "\r\n" ends a line like "\n".
std::string_view error_line(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t at = 0;
    // A final "\n" adds no empty line: "a\nb\n" gives "a" and "b".
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (contains(*it, "ERROR"))
            return *it;
    return lines.empty() ? std::string_view() : lines.back();
}

// The kept tail of standard error may begin inside a character.
std::string_view without_cut_character(std::string_view text) {
    // A UTF-8 character has at most three continuation bytes (10xxxxxx), so a cut leaves no more
    // than three to skip. If "é" (C3 A9) lost its first byte, the stray A9 is dropped.
    size_t skip = 0;
    while (skip < 3 && skip < text.size() && (static_cast<unsigned char>(text[skip]) & 0xC0) == 0x80)
        ++skip;
    return text.substr(skip);
}

thread_local YtdlpDeadline thread_deadline;

} // namespace

// The old deadline is saved before it is replaced, so scopes nest. The inner one replaces the
// outer even when it is later, and must end first, on the same thread.
ScopedYtdlpDeadline::ScopedYtdlpDeadline(YtdlpDeadline deadline) : previous_(thread_deadline) {
    thread_deadline = deadline;
}

ScopedYtdlpDeadline::~ScopedYtdlpDeadline() {
    thread_deadline = previous_;
}

YtdlpDeadline ytdlp_deadline() {
    return thread_deadline;
}

bool ytdlp_deadline_passed() {
    // An empty deadline never passes; one reached exactly counts as passed.
    return thread_deadline && process_clock_now() >= *thread_deadline;
}

std::vector<std::string> ytdlp_common_args(const ToolPaths& paths) {
    std::vector<std::string> args = {"--ignore-config", "--no-warnings", "--no-progress"};
    if (paths.js_runtime) {
        args.push_back("--js-runtimes");
        args.push_back("deno:" + paths.deno.native());
    }
    args.push_back("--cache-dir");
    args.push_back((paths.dir / "cache").native());
    return args;
}

std::string_view ytdlp_format_selector(Quality quality) {
    // A value outside the table falls back to the first selector.
    size_t i = static_cast<size_t>(quality);
    return selectors[i < 4 ? i : 0];
}

// Holds no link; the caller has to append it. "--no-playlist" keeps a link that names both a video
// and a list to the video alone.
std::vector<std::string> ytdlp_format_by_quality(const ToolPaths& paths, Quality quality) {
    std::vector<std::string> args = ytdlp_common_args(paths);
    args.insert(args.end(), {"--no-playlist", "-J", "-f", std::string(ytdlp_format_selector(quality)),
                             "--extractor-args", "youtube:player_client=default,-tv_samsung;skip=hls,dash"});
    return args;
}

bool is_youtube_id(std::string_view id) {
    if (id.size() != 11)
        return false;
    for (char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

// `id` is pasted in without escaping; the characters is_youtube_id accepts need none.
std::string youtube_watch_link(std::string_view id) { return std::string(youtube_site) + "/watch?v=" + std::string(id); }

std::string ytdlp_failure_text(std::string_view error_text) {
    std::string_view line = error_line(error_text);
    // The known causes are sought in the whole text, not just the chosen line, and the first match
    // wins. The line serves only the fallback at the end.
    std::string lower = lowercase_text(error_text);
    if (contains(lower, "confirm you") && contains(lower, "bot"))
        return "YouTube wants to check you're not a bot. Try again in a little while.";
    if (contains(lower, "video unavailable") || contains(lower, "not available in your country"))
        return "This song isn't available on YouTube where you are.";
    if (contains(lower, "sign in to confirm your age"))
        return "YouTube only plays this song for signed-in adults, and no other version of it was found.";
    if (contains(lower, "unable to download") || contains(lower, "timed out") || contains(lower, "getaddrinfo"))
        return "Couldn't reach YouTube. Check your internet connection.";
    // "ERROR: [youtube] Private video" becomes "YouTube playback failed: [youtube] Private video".
    std::string_view detail = trim_white_space(line);
    while (detail.starts_with("ERROR:"))
        detail.remove_prefix(6);
    detail = trim_white_space(detail);
    if (detail.empty())
        return "YouTube playback failed.";
    return "YouTube playback failed: " + std::string(detail);
}

Result<std::string> run_ytdlp(ChildProcess child, uint64_t seconds) {
    RunLimits limits;
    limits.limit = run_limit(seconds);
    if (thread_deadline) {
        // Rounded up, so 0.4 ms left counts as 1 ms and not as a deadline already passed.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(*thread_deadline - process_clock_now());
        if (left <= std::chrono::milliseconds(0))
            return fail(std::string(ytdlp_timeout_text)); // the child dies with its handle
        // The shorter limit wins: 60 seconds asked with 12 left on the deadline gives 12.
        limits.limit = std::min(limits.limit, left);
    }
    ChildRun run = run_child(std::move(child), limits);
    switch (run.end) {
    case ChildRun::End::TimedOut:
        return fail(std::string(ytdlp_timeout_text));
    case ChildRun::End::TooLarge:
        return fail("yt-dlp's output was larger than 64 MiB, so Vorna stopped it.");
    case ChildRun::End::PollFailed:
        return fail("yt-dlp failed (" + run.poll_error + ")");
    case ChildRun::End::Exited:
        break;
    }
    if (run.exit_code == 0)
        return std::move(run.output);
    std::string_view error = without_cut_character(run.error);
    // Text that still isn't valid UTF-8 is replaced by an empty one, which yields the plain
    // "YouTube playback failed."
    return fail(ytdlp_failure_text(is_valid_utf8(error) ? error : std::string_view()));
}

Result<std::string> run_ytdlp_args(const ToolPaths& paths, const std::vector<std::string>& args, uint64_t seconds) {
    // Checked before spawning so that no process is started in vain; run_ytdlp checks again, as
    // spawning takes time too.
    if (ytdlp_deadline_passed())
        return fail(std::string(ytdlp_timeout_text));
    auto child = spawn_hidden_process(paths.ytdlp, args, ChildInput::None);
    if (!child)
        return fail(child.error());
    return run_ytdlp(std::move(*child), seconds);
}

} // namespace vorna
