#pragma once
// Base64 with the URL-safe alphabet (RFC 4648 section 5: "-" and "_") without "=" padding, and the
// standard one (section 4: "+" and "/") with it.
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

std::string base64_encode(std::span<const uint8_t> bytes);
inline std::string base64_encode(std::string_view bytes) {
    return base64_encode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}
// Strict: padding required, no white space, zero spare bits.
std::optional<std::vector<uint8_t>> base64_decode(std::string_view text);

} // namespace vorna
