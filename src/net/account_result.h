#pragma once
// What a successful account call changed; applied on the UI thread.
#include <cstdint>
#include <string>

namespace vorna {

struct AccountResult {
    enum class Kind { Other, Republished, NoLongerPublic };
    Kind kind = Kind::Other;
    std::string public_id;    // Republished, NoLongerPublic
    uint64_t fingerprint = 0; // Republished: the content sent
};

} // namespace vorna
