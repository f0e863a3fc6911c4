#pragma once
// Local picture files as the program reads them: only files it linked itself or files inside the
// data folder, never through a link, a FIFO or a device, and within a size cap. The art cache, the
// avatar upload and the crop dialog all read pictures this way.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/result.h"

namespace vorna {

// What a single picture fetch may take.
struct ArtFetchLimits {
    uint64_t max_bytes = 25ull << 20;        // a download or a local file
    std::chrono::milliseconds whole{60'000}; // from the request to the end of the body
};
ArtFetchLimits art_fetch_limits();
void set_art_fetch_limits(ArtFetchLimits limits);

// Local pictures that file:// addresses may read, besides files inside the data folder: files or
// folders the program links itself (local music covers, pictures the user picked).
void art_allow_local(const std::filesystem::path& file_or_folder);
bool art_local_allowed(const std::filesystem::path& resolved_file);

// A local picture file as the art cache reads one: no link as the last part of the path, a file the
// art cache may read (inside the data folder or allowed), a regular file within the size cap.
Result<std::vector<uint8_t>> read_local_picture_file(const std::filesystem::path& path);

// The real path of `p` (links and dots resolved), or none when it doesn't exist.
std::optional<std::filesystem::path> resolved_path(const std::filesystem::path& p);

// A regular file of at most max_bytes; never blocks on a FIFO or a device.
Result<std::vector<uint8_t>> read_regular_file(const std::filesystem::path& path, uint64_t max_bytes);

} // namespace vorna
