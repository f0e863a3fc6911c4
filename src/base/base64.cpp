// Base64: the URL-safe alphabet without padding, and the standard one with it.
#include "base/base64.h"

#include <array>

namespace vorna {

namespace {

// A character's position is its 6-bit value, so the order must not change; the two alphabets
// differ only at 62 and 63.
constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::string_view standard_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverts an alphabet at compile time: the slot for 'A' holds 0, and each byte outside the
// alphabet holds -1. '=' is outside both, which is how decode refuses padding left in its input.
constexpr std::array<int8_t, 256> make_values(std::string_view alphabet) {
    std::array<int8_t, 256> values{};
    for (auto& v : values)
        v = -1;
    for (size_t i = 0; i < alphabet.size(); ++i)
        values[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
    return values;
}
constexpr std::array<int8_t, 256> url_values = make_values(alphabet);
constexpr std::array<int8_t, 256> standard_values = make_values(standard_alphabet);

std::string encode(std::span<const uint8_t> bytes, std::string_view alphabet) {
    std::string out;
    // Rounds 4n/3 up: 1 byte gives 2 characters, 2 give 3, 3 give 4.
    out.reserve((bytes.size() * 4 + 2) / 3);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t n = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    const size_t rest = bytes.size() - i;
    // One byte left over fills two characters, the second ending in four zero bits: 0x4D splits
    // into 19 and 16, giving "TQ".
    if (rest == 1) {
        const uint32_t n = uint32_t{bytes[i]} << 16;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
    } else if (rest == 2) {
        const uint32_t n = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
    }
    return out;
}

std::optional<std::vector<uint8_t>> decode(std::string_view text, const std::array<int8_t, 256>& values) {
    // A lone character past the groups of four carries 6 bits, too few for a byte.
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    for (const char c : text) {
        const int8_t v = values[static_cast<uint8_t>(c)];
        if (v < 0)
            return std::nullopt;
        // Old bits fall off the top of the unsigned accumulator harmlessly, since at most 12 of
        // the low bits are still wanted.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((acc >> bits) & 0xff));
        }
    }
    // The bits left over must be zero, so that each text decodes from one encoding only.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0)
        return std::nullopt;
    return out;
}

} // namespace

std::string base64url_encode(std::span<const uint8_t> bytes) { return encode(bytes, alphabet); }

std::optional<std::vector<uint8_t>> base64url_decode(std::string_view text) { return decode(text, url_values); }

std::string base64_encode(std::span<const uint8_t> bytes) {
    std::string out = encode(bytes, standard_alphabet);
    // The unpadded length modulo 4 is 0, 2 or 3, so this adds none, two or one.
    while (out.size() % 4 != 0)
        out += '=';
    return out;
}

std::optional<std::vector<uint8_t>> base64_decode(std::string_view text) {
    // Padding is required, and only where the length asks for it.
    if (text.size() % 4 != 0)
        return std::nullopt;
    size_t pad = 0;
    // Strips two signs at most, so "TQ==" becomes "TQ"; a third stays in the text and makes decode
    // fail. Empty text skips the loop and decodes to an empty vector.
    while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=')
        ++pad;
    return decode(text.substr(0, text.size() - pad), standard_values);
}

} // namespace vorna
