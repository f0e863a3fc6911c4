/*
 * Sorts single bytes into ASCII classes and finds the first UTF-8 fault in a text, keeping no
 * state between calls. The identifier tests build on each other: start characters, then digits
 * too, then ".", "+" and "-" for raw names. Bytes above 0x7F belong to no class.
 */
#pragma once
// Character classes and the UTF-8 check that the notation's reader and writer share.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/hex.h"

namespace vorna::notation_chars {

inline bool ident_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
inline bool ident_char(char c) {
    return ident_start(c) || (c >= '0' && c <= '9');
}
inline bool raw_ident_char(char c) {
    return ident_char(c) || c == '.' || c == '+' || c == '-';
}
inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Offset of the first ill-formed UTF-8 byte, or npos.
inline size_t first_invalid_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size(), i = 0;
    while (i < n) {
        // Skips eight bytes at once when none has its top bit set; memcpy allows any alignment.
        if (i + 8 <= n) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            if ((w & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        // Bounds for the second byte only. The narrowed ones reject overlong forms, surrogates and
        // values above U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;
            if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            if (c == 0xF4)
                hi = 0x8F;
        } else
            return i;
        // A sequence cut off by the end is reported at its lead byte: "a" then E2 82 gives 1.
        if (i + len > n)
            return i;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return i;
        for (size_t k = 2; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return i;
        i += len;
    }
    return std::string_view::npos;
}

} // namespace vorna::notation_chars
