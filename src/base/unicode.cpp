/*
 * Reads, repairs, classifies and case-maps UTF-8 text, using comparisons or small tables for ASCII
 * and mostly ICU's property data beyond it. Text is read through the header's decoder, which moves
 * a byte position forward and turns ill-formed subparts into U+FFFD, so the loops here need no
 * error path of their own. Lower-casing writes through a raw pointer into room claimed for the
 * worst case, while trimming also works backwards from the end by matching byte patterns. What
 * outlives a call is constant tables, one bit table built on first use and a lower-casing buffer
 * per thread.
 */
#include "base/unicode.h"

#include "base/thread_buffer.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>

#include <array>

namespace vorna {
namespace {

using Byte = unsigned char;

// The caller keeps pos below n. The decoder sets bad but never clears it, so whoever tests it per
// character must start each one with false.
inline char32_t decode_at(const Byte* s, size_t n, size_t& pos, bool& bad) {
    return unicode_detail::decode(s, n, pos, bad);
}

// Indexed by the code point itself, so a caller must have checked for c < 0x80 first.
struct AsciiTables {
    std::array<bool, 128> letter_or_digit{}, cased{}, case_ignorable{};
};

constexpr AsciiTables make_ascii_tables() {
    AsciiTables t;
    for (int c = 0; c < 128; ++c) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        t.letter_or_digit[c] = letter || (c >= '0' && c <= '9');
        t.cased[c] = letter;
    }
    // Word_Break MidLetter / MidNumLet / Single_Quote and the modifier symbols of ASCII.
    for (char c : {'\'', '.', ':', '^', '`'})
        t.case_ignorable[static_cast<Byte>(c)] = true;
    return t;
}
constexpr AsciiTables ascii = make_ascii_tables();

inline char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

inline bool is_cased(char32_t c) {
    return c < 0x80 ? ascii.cased[c] : u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASED);
}
inline bool is_case_ignorable(char32_t c) {
    return c < 0x80 ? ascii.case_ignorable[c]
                    : u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASE_IGNORABLE);
}

// Length of the white-space character that ends at `end`, or 0. Every white-space character is a
// complete sequence whose first byte cannot continue another, so matching the tail agrees with
// reading the text forwards.
size_t white_space_before(const Byte* s, size_t end) {
    if (end == 0)
        return 0;
    const Byte b = s[end - 1];
    if (b == 0x20 || (b >= 0x09 && b <= 0x0D))
        return 1;
    // C2 85 is U+0085 and C2 A0 is U+00A0.
    if (end >= 2 && s[end - 2] == 0xC2 && (b == 0x85 || b == 0xA0))
        return 2;
    if (end >= 3) {
        // E1 9A 80 is U+1680, E2 80 80 to E2 80 8A are U+2000 to U+200A, E2 80 A8, A9 and AF are
        // U+2028, U+2029 and U+202F, E2 81 9F is U+205F and E3 80 80 is U+3000. The set has to
        // match is_white_space, or trim_white_space would treat the two ends of a text by
        // different rules.
        const Byte a = s[end - 3], m = s[end - 2];
        if ((a == 0xE1 && m == 0x9A && b == 0x80) ||
            (a == 0xE2 && m == 0x80 && ((b >= 0x80 && b <= 0x8A) || b == 0xA8 || b == 0xA9 || b == 0xAF)) ||
            (a == 0xE2 && m == 0x81 && b == 0x9F) || (a == 0xE3 && m == 0x80 && b == 0x80))
            return 3;
    }
    return 0;
}

} // namespace

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        return;
    }
    // These values have no UTF-8 form. The replacement then takes the three-byte branch below and
    // comes out as EF BF BD.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = replacement_char;
    char buf[4];
    size_t n;
    // The first byte carries the top bits and each later byte six more: U+00E9 gives 0xC0 | 3 =
    // C3, then 0x80 | 0x29 = A9.
    if (c < 0x800) {
        buf[0] = static_cast<char>(0xC0 | (c >> 6));
        buf[1] = static_cast<char>(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        buf[0] = static_cast<char>(0xE0 | (c >> 12));
        buf[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        buf[2] = static_cast<char>(0x80 | (c & 0x3F));
        n = 3;
    } else {
        buf[0] = static_cast<char>(0xF0 | (c >> 18));
        buf[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        buf[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        buf[3] = static_cast<char>(0x80 | (c & 0x3F));
        n = 4;
    }
    out.append(buf, n);
}

bool is_valid_utf8(std::string_view text) {
    const auto* s = reinterpret_cast<const Byte*>(text.data());
    const size_t n = text.size();
    size_t pos = 0;
    bool bad = false;
    while (pos < n) {
        // An ASCII byte is a complete character, so it is stepped over without a call to the
        // decoder.
        if (s[pos] < 0x80) {
            ++pos;
            continue;
        }
        decode_at(s, n, pos, bad);
        if (bad)
            return false;
    }
    return true;
}

std::string to_valid_utf8(std::string_view text) {
    // Valid text is copied whole; the character-by-character rebuild runs only when something has
    // to be replaced.
    if (is_valid_utf8(text))
        return std::string(text);
    const auto* s = reinterpret_cast<const Byte*>(text.data());
    const size_t n = text.size();
    std::string out;
    // Room for a few replacements. A lone bad byte grows from one byte to three, so a badly
    // damaged text can still make the string grow.
    out.reserve(n + 8);
    size_t pos = 0;
    while (pos < n) {
        const size_t start = pos;
        bool bad = false;
        decode_at(s, n, pos, bad);
        if (bad)
            out.append("\xEF\xBF\xBD");
        else
            out.append(text.data() + start, pos - start);
    }
    return out;
}

size_t char_count(std::string_view text) {
    // A cut-off sequence counts once: E2 82 at the end of the text is one ill-formed subpart,
    // hence one character.
    size_t count = 0;
    for (size_t pos = 0; pos < text.size(); ++count)
        next_char(text, pos);
    return count;
}

std::u32string to_code_points(std::string_view text) {
    std::u32string out;
    // Each character takes at least one byte, so this is enough for any text and the loop never
    // reallocates.
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();)
        out.push_back(next_char(text, pos));
    return out;
}

namespace {

bool icu_letter_or_digit(char32_t c) {
    const auto u = static_cast<UChar32>(c);
    return u_isUAlphabetic(u) || (U_GET_GC_MASK(u) & (U_GC_ND_MASK | U_GC_NL_MASK | U_GC_NO_MASK)) != 0;
}

// The test for the whole BMP as one bit per character (8 KiB), worked out once: it runs for every
// character of every title the program compares.
struct BmpLetters {
    // Character c is bit c % 64 of word c / 64: U+00E9 (233) is bit 41 of word 3.
    std::array<uint64_t, 0x10000 / 64> bits{};
    BmpLetters() {
        for (char32_t c = 0; c < 0x10000; ++c)
            if (icu_letter_or_digit(c))
                bits[c >> 6] |= uint64_t{1} << (c & 63);
    }
};

} // namespace

bool is_letter_or_digit(char32_t c) {
    if (c < 0x80)
        return ascii.letter_or_digit[c];
    if (c < 0x10000) {
        // Built by the first call with a non-ASCII character of the BMP. The language makes other
        // threads wait until a local static is complete, and after that the table is only read, so
        // no lock is needed.
        static const BmpLetters bmp;
        return (bmp.bits[c >> 6] >> (c & 63)) & 1;
    }
    return icu_letter_or_digit(c);
}

bool is_white_space(char32_t c) {
    if (c < 0x80)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_printable(char32_t c) {
    if (c == ' ')
        return true;
    constexpr uint32_t unprintable = U_GC_CC_MASK | U_GC_CF_MASK | U_GC_CS_MASK | U_GC_CO_MASK |
                                     U_GC_CN_MASK | U_GC_ZL_MASK | U_GC_ZP_MASK | U_GC_ZS_MASK;
    // The mask of a character has a single bit set, so one AND tests all the categories together.
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & unprintable) == 0;
}

bool is_grapheme_extend(char32_t c) {
    // No character below U+0300 has the property, which spares Latin text the ICU lookup.
    return c >= 0x300 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND);
}

void append_lower(std::string& out, char32_t c) {
    // u_tolower maps one character to one, so the two-character lower case of U+0130 is spelled
    // out here; CC 87 is U+0307.
    if (c < 0x80)
        out.push_back(ascii_lower(static_cast<char>(c)));
    else if (c == 0x130)
        out.append("i\xCC\x87");
    else
        append_utf8(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
}

// Writes the UTF-8 form of a scalar value at p and returns the end.
inline char* put_utf8(char* p, char32_t c) {
    // Unlike append_utf8 this checks neither the value nor the room: the caller must pass a scalar
    // value and have up to four bytes free at p.
    if (c < 0x80) {
        *p++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | (c >> 6));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (c >> 12));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (c >> 18));
        *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return p;
}

void append_lowercase(std::string& out, std::string_view text) {
    const auto* s = reinterpret_cast<const Byte*>(text.data());
    const size_t n = text.size();
    // At most three bytes per input byte: an ill-formed byte gives U+FFFD, a two-byte character a
    // lower case of at most three.
    const size_t start = out.size();
    // Claimed in one go so that the loop can write without checking capacity; the last line cuts
    // the string back to what was written. The resize may move the buffer, so text must not point
    // into out.
    out.resize(start + 3 * n);
    char* const begin = out.data();
    char* p = begin + start;
    // Whether the nearest character before, skipping case-ignorable ones, is cased. Only a capital
    // sigma needs it, and most texts have none.
    const bool sigma = text.find("\xCE\xA3") != std::string_view::npos;
    bool after_cased = false;
    size_t pos = 0;
    while (pos < n) {
        if (s[pos] < 0x80) {
            const Byte b = s[pos++];
            *p++ = ascii_lower(static_cast<char>(b));
            // An apostrophe or a full stop leaves the state as it was, a letter sets it, and a
            // space or digit clears it.
            if (sigma && !ascii.case_ignorable[b])
                after_cased = ascii.cased[b];
            continue;
        }
        bool bad = false;
        const char32_t c = decode_at(s, n, pos, bad);
        // Sigma takes its final form U+03C2 when a cased character stands before it and none
        // follows, case-ignorable ones being skipped on both sides. The last letter of "ΟΔΟΣ"
        // becomes ς; the first of "ΣΟΦΟΣ" has nothing before it and becomes σ.
        if (c == 0x3A3) {
            bool final_sigma = after_cased;
            if (final_sigma) {
                // Looks ahead with its own position, so the main loop still converts the
                // characters passed over. Running off the end of the text leaves final_sigma true.
                size_t look = pos;
                while (look < n) {
                    const char32_t next = decode_at(s, n, look, bad);
                    if (!is_case_ignorable(next)) {
                        final_sigma = !is_cased(next);
                        break;
                    }
                }
            }
            p = put_utf8(p, final_sigma ? 0x3C2 : 0x3C3);
        } else if (c == 0x130) {
            *p++ = 'i';
            // One byte for the i and two for U+0307 make three for the two bytes read, which stays
            // within the room claimed.
            p = put_utf8(p, 0x307);
        } else {
            p = put_utf8(p, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
        }
        if (sigma && !is_case_ignorable(c))
            after_cased = is_cased(c);
    }
    out.resize(static_cast<size_t>(p - begin));
}

std::string lowercase_text(std::string_view text) {
    // The text is built in a buffer owned by the thread and returned as a copy, so the worst-case
    // room that append_lowercase claims does not travel with the result.
    thread_local std::string buffer;
    const BufferTrim trim{buffer};
    buffer.clear();
    append_lowercase(buffer, text);
    return buffer;
}

std::string uppercase_text(std::string_view text) {
    // ICU is given repaired text, and the same copy is the answer if the mapping fails.
    const std::string valid = to_valid_utf8(text);
    std::string out;
    out.reserve(valid.size());
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode err = U_ZERO_ERROR;
    // "" is the root locale: no language-specific rules.
    icu::CaseMap::utf8ToUpper("", 0, icu::StringPiece(valid.data(), static_cast<int32_t>(valid.size())), sink,
                              nullptr, err);
    if (U_FAILURE(err))
        return valid;
    return out;
}

std::string_view without_byte_order_mark(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    return text;
}

std::string_view trim_white_space(std::string_view text) {
    const auto* s = reinterpret_cast<const Byte*>(text.data());
    size_t begin = 0;
    while (begin < text.size()) {
        // A trial position: begin moves on only once the character has proved to be white space.
        size_t pos = begin;
        if (!is_white_space(next_char(text, pos)))
            break;
        begin = pos;
    }
    size_t end = text.size();
    // In a text of nothing but white space begin is already at the end, so this loop does not run
    // and the result is empty.
    while (end > begin) {
        const size_t len = white_space_before(s, end);
        if (len == 0)
            break;
        end -= len;
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> words;
    // npos means that no word is open. For " a b" a word opens at 1 and is stored at the space at
    // 2, and the next opens at 3.
    size_t word_start = std::string_view::npos;
    for (size_t pos = 0; pos < text.size();) {
        const size_t at = pos;
        if (is_white_space(next_char(text, pos))) {
            if (word_start != std::string_view::npos)
                words.push_back(text.substr(word_start, at - word_start));
            word_start = std::string_view::npos;
        } else if (word_start == std::string_view::npos) {
            word_start = at;
        }
    }
    // A word that reaches the end of the text has no white space after it to close it.
    if (word_start != std::string_view::npos)
        words.push_back(text.substr(word_start));
    return words;
}

std::string join_words(std::string_view text) {
    // One pass without the list of words, which for a text of one-letter words is many times its size.
    std::string out;
    // Enough for any result, because a run of white space of one or more bytes becomes at most one
    // space.
    out.reserve(text.size());
    bool gap = false; // white space since the last word
    for (size_t pos = 0; pos < text.size();) {
        const size_t at = pos;
        if (is_white_space(next_char(text, pos))) {
            gap = true;
            continue;
        }
        // The space is written only when another word begins, so white space at the end leaves
        // nothing, and the test for an empty out drops it at the start.
        if (gap && !out.empty())
            out.push_back(' ');
        gap = false;
        out.append(text.substr(at, pos - at));
    }
    return out;
}

} // namespace vorna
