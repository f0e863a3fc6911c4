#pragma once
// The profile picture upload: the local picture as a 256 × 256 JPEG (4:4:4, quality 85), sent as
// the account's avatar. Both callers ignore the result.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/result.h"

namespace vorna {

// The picture file as the JPEG that is sent: read as a regular file (no link, no device, the art
// cache's size cap), checked against its extension and size limits before decoding, centre square,
// Lanczos-3 to 256 × 256. Failures are "Couldn't read the picture ({})".
Result<std::vector<uint8_t>> avatar_jpeg(const std::filesystem::path& picture);

// PUT "/me/avatar" with {"data": standard Base64 of avatar_jpeg}.
Result<void> upload_avatar(const std::filesystem::path& picture);

} // namespace vorna
