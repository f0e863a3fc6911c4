#pragma once
// Wall-clock time stamps as stored in files.
#include <chrono>
#include <cstdint>

namespace vorna {

// Seconds since 1970-01-01 UTC; 0 when the clock is before 1970.
inline uint64_t unix_now() {
    auto secs =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    return secs.count() > 0 ? static_cast<uint64_t>(secs.count()) : 0;
}

} // namespace vorna
