#pragma once
// Songs downloaded for offline play: the audio behind a stream link copied into a file as fast as
// the server allows (a first MiB that shows the length, then 1 MiB pieces from up to four workers
// written at their offsets), and the file names of downloaded songs.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "base/result.h"
#include "library/track.h"
#include "net/net.h"

namespace vorna {

inline constexpr size_t max_download_workers = 4;
inline constexpr uint64_t download_chunk = 4194304;
// Linux allows 255 bytes per name; the rest is room for a temporary file's suffix.
inline constexpr size_t max_download_name_bytes = 230;

inline constexpr const char* download_short_piece_text = "Download interrupted (short piece).";
inline constexpr const char* download_ended_early_text = "Download interrupted (the song ended early).";
inline constexpr const char* download_empty_text = "The download was empty.";

// The waits between attempts of one request and the body stall limit; tests shorten them.
struct DownloadTiming {
    // Slept before attempts 2, 3, …; one attempt more than there are waits.
    std::vector<std::chrono::milliseconds> waits{
        std::chrono::milliseconds(400), std::chrono::milliseconds(800), std::chrono::milliseconds(1200),
        std::chrono::milliseconds(1600)};
    // A body that brings no byte for this long fails like a dropped connection.
    std::chrono::milliseconds stall_limit{30000};
    std::function<void(std::chrono::milliseconds)> sleep; // empty: really sleep
};

// Called from the worker threads, one call per piece: the share of the song written, 0 to 1.
using DownloadProgressFn = std::function<void(float)>;

// Writes the song at dest (created or emptied) in place; on failure the file is deleted. The
// number of bytes written, or a text for the user. A known length that the server does not
// deliver in full is a failure, never a finished file.
Result<uint64_t> download_song_file(const std::string& link, const HeaderList& headers,
                                    std::optional<uint64_t> announced_size, const std::filesystem::path& dest,
                                    const DownloadProgressFn& progress, const DownloadTiming& timing = {});

// The whole file for its place: downloaded into a temporary ".part" sibling, flushed, renamed over
// final_path and the folder flushed, so final_path is either the complete song or untouched. An empty
// result fails with "The download was empty.".
Result<uint64_t> download_song_to(const std::string& link, const HeaderList& headers,
                                  std::optional<uint64_t> announced_size,
                                  const std::filesystem::path& final_path, const DownloadProgressFn& progress,
                                  const DownloadTiming& timing = {});

// The process id in a download's temporary name "{final name}.{pid}-{n}.part"; none for any other
// name.
std::optional<pid_t> download_part_pid(std::string_view file_name);

// Whether a process id is this program running now: this process, or a live process of the same
// program file (another instance with its own data folder may share the offline folder).
bool is_live_instance(pid_t pid);

// Removes the temporary files that killed downloads left in `folder`: regular files with a part
// name whose process is not a live instance (`live` stands in for is_live_instance in tests).
// Nothing else in the folder is touched. The number removed.
size_t remove_stale_download_parts(const std::filesystem::path& folder,
                                   const std::function<bool(pid_t)>& live = {});

// "{artist} - {title} [{id}].{extension}", safe as one Linux file name: no "/" or NUL, never "." or
// ".." nor a leading ".", at most max_download_name_bytes bytes cut on character boundaries (the
// title first), with the id and the extension always whole.
std::string download_file_name(const Track& song, std::string_view extension);

// One part of a downloaded song's name: characters a file name cannot hold become "_", white space
// is trimmed, trailing dots go, and at most 80 characters stay.
std::string file_name_part(std::string_view text);

} // namespace vorna
