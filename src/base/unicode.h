#pragma once
// Character-level Unicode helpers over UTF-8 text, on ICU's character database.
//
// Ill-formed UTF-8 never fails and is never read past its end: every maximal ill-formed subpart
// (a stray continuation byte, a cut-off sequence, an overlong or surrogate form, a byte that can
// never start a sequence) reads as one U+FFFD, as browsers and lossy decoders do.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorna {

inline constexpr char32_t replacement_char = U'\uFFFD';

namespace unicode_detail {
// Decodes the character at s[pos] (pos < n) and moves pos past it; an ill-formed subpart sets `bad`
// and reads as U+FFFD.
inline char32_t decode(const unsigned char* s, size_t n, size_t& pos, bool& bad) {
    const unsigned b0 = s[pos];
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    size_t need;
    char32_t c;
    unsigned lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        c = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0; // overlong
        else if (b0 == 0xED)
            hi = 0x9F; // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        c = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90; // overlong
        else if (b0 == 0xF4)
            hi = 0x8F; // above U+10FFFF
    } else {
        ++pos;
        bad = true;
        return U'\uFFFD';
    }
    size_t i = pos + 1;
    for (size_t k = 0; k < need; ++k, ++i) {
        if (i >= n || s[i] < lo || s[i] > hi) {
            pos = i;
            bad = true;
            return U'\uFFFD';
        }
        c = (c << 6) | (s[i] & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    pos = i;
    return c;
}
} // namespace unicode_detail

// Reads the character at byte `pos` (which must be below text.size()) and moves `pos` past it.
inline char32_t next_char(std::string_view text, size_t& pos) {
    bool bad = false;
    return unicode_detail::decode(reinterpret_cast<const unsigned char*>(text.data()), text.size(), pos, bad);
}

// Appends the UTF-8 form of a scalar value; anything else (a surrogate, above U+10FFFF) appends U+FFFD.
void append_utf8(std::string& out, char32_t c);

bool is_valid_utf8(std::string_view text);
// The text with every ill-formed subpart replaced by U+FFFD; a valid text comes back unchanged.
std::string to_valid_utf8(std::string_view text);

// Number of characters (Unicode scalar values, U+FFFD counting for each ill-formed subpart).
size_t char_count(std::string_view text);
std::u32string to_code_points(std::string_view text);

// Alphabetic, or a number of the general category Nd, Nl or No.
bool is_letter_or_digit(char32_t c);
// The White_Space property.
bool is_white_space(char32_t c);
// False for the general categories Cc, Cf, Cs, Co, Cn, Zl, Zp and for Zs other than the ASCII space.
bool is_printable(char32_t c);
// The Grapheme_Extend property (combining marks such as U+0301).
bool is_grapheme_extend(char32_t c);

// Appends the full lower case of one character, without context: one character, except for U+0130,
// which gives "i" followed by U+0307.
void append_lower(std::string& out, char32_t c);
// The default lower-casing of a whole text: the per-character mapping plus the final-sigma rule.
std::string lowercase_text(std::string_view text);
// The same, appended to `out` (for callers that reuse one buffer).
void append_lowercase(std::string& out, std::string_view text);
// The default full upper-casing of a whole text ("ß" gives "SS").
std::string uppercase_text(std::string_view text);

// The three below cut the text at white space and keep everything else byte for byte, ill-formed
// bytes included (they are not white space).
// The text without white space at either end.
std::string_view trim_white_space(std::string_view text);

// The text without one leading byte-order mark, as editors on some systems save UTF-8: it would
// stick to whatever the text starts with.
std::string_view without_byte_order_mark(std::string_view text);
// The maximal runs of characters that are not white space, in order.
std::vector<std::string_view> split_white_space(std::string_view text);
// The words of the text joined with single spaces (trimmed, inner runs of white space made one space).
std::string join_words(std::string_view text);

} // namespace vorna
