#pragma once
// Base64 with the URL-safe alphabet (RFC 4648 section 5: "-" and "_"), without "=" padding.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorna {

std::string base64url_encode(std::span<const uint8_t> bytes);
inline std::string base64url_encode(std::string_view bytes) {
    return base64url_encode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// None for a character outside the alphabet, padding, a length of 4n+1, or stray bits in the last
// character.
std::optional<std::vector<uint8_t>> base64url_decode(std::string_view text);

} // namespace vorna
