#pragma once
// A whole download with a callback after every piece, for the helper tools' release archives.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "base/result.h"

namespace vorna {

inline constexpr uint64_t progress_download_cap = 512ull << 20;  // a bigger body is a failure
inline constexpr uint64_t progress_download_reserve = 256ull << 20; // at most reserved from content-length
inline constexpr std::chrono::seconds progress_download_stall{30};   // this long without a byte is a drop

// The body of `url` through the download agent (redirects followed, http and https only);
// `piece` gets the total received after each piece. Failures: net_error_text, "Download interrupted ({})".
Result<std::string> download_with_progress(const std::string& url, const std::function<void(uint64_t)>& piece);

} // namespace vorna
