#include "base/text.h"

#include "base/thread_buffer.h"
#include "base/unicode.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

namespace vorna {
namespace {

using Byte = unsigned char;

enum class Fold { Spaced, Compact, Key };

// ASCII letters of the lower-case Latin-1 letters U+00E0..U+00FF, 0 where the letter stays.
constexpr std::array<char, 32> latin1_fold = {
    'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',
    0,   'n', 'o', 'o', 'o', 'o', 'o', 0,   'o', 'u', 'u', 'u', 'u', 'y', 0,   'y',
};

// What one ASCII character becomes in each fold: its lower-case letter or digit, a space, or
// nothing (0).
struct AsciiFold {
    std::array<char, 128> spaced{}, compact{}, key{};
};
constexpr AsciiFold make_ascii_fold() {
    AsciiFold t;
    for (int c = 0; c < 128; ++c) {
        char out = 0;
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out = static_cast<char>(c);
        else if (c >= 'A' && c <= 'Z')
            out = static_cast<char>(c + 32);
        t.spaced[c] = out ? out : ' ';
        t.compact[c] = out;
        t.key[c] = c == '$' ? 's' : out;
    }
    return t;
}
constexpr AsciiFold ascii_fold = make_ascii_fold();

template <Fold mode> inline const std::array<char, 128>& ascii_table() {
    if constexpr (mode == Fold::Spaced)
        return ascii_fold.spaced;
    else if constexpr (mode == Fold::Compact)
        return ascii_fold.compact;
    else
        return ascii_fold.key;
}

// Writes a non-ASCII scalar value as UTF-8 at p and returns the end.
inline char* put_utf8(char* p, char32_t c) {
    if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | (c >> 6));
    } else {
        if (c < 0x10000) {
            *p++ = static_cast<char>(0xE0 | (c >> 12));
        } else {
            *p++ = static_cast<char>(0xF0 | (c >> 18));
            *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        }
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
    return p;
}

// Writes the fold of one already lower-cased character at p and returns the end.
template <Fold mode> inline char* fold_lowered(char* p, char32_t l) {
    if (l < 0x80) {
        if (const char m = ascii_table<mode>()[l])
            *p++ = m;
    } else if (l >= 0xE0 && l <= 0xFF && latin1_fold[l - 0xE0] != 0) {
        *p++ = latin1_fold[l - 0xE0];
    } else if (is_letter_or_digit(l)) {
        p = put_utf8(p, l);
    } else if constexpr (mode == Fold::Spaced) {
        *p++ = ' ';
    }
    return p;
}

// Writes the fold of one character (lower-cased here) at p and returns the end.
template <Fold mode> inline char* fold_char(char* p, char32_t c) {
    if (c == 0x130) // the one character whose lower case is two: "i" and U+0307
        return fold_lowered<mode>(fold_lowered<mode>(p, U'i'), 0x307);
    return fold_lowered<mode>(p, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
}

// Worked out once so that the common characters need no database look-up: the spaced fold of every
// two-byte character (U+0080..U+07FF: Latin, Greek, Cyrillic, Hebrew, Arabic, ...; the compact fold
// is the same without the space), and which blocks of 256 three-byte characters hold only letters
// and digits without case (CJK ideographs, Hangul syllables, ...), which stay as they are.
struct FoldTables {
    struct Entry {
        char bytes[3];
        uint8_t size;
    };
    std::array<Entry, 0x800> two_byte{};
    // For normalize_for_match: the lower case of each two-byte character when it is a letter or
    // digit (size 0 otherwise), and whether a non-letter follows within that lower case (U+0130).
    struct Lower {
        char bytes[3];
        uint8_t size;
        bool gap_after;
    };
    std::array<Lower, 0x800> two_byte_lower{};
    std::array<bool, 0x100> plain_block{};
    FoldTables() {
        for (char32_t c = 0x80; c < 0x800; ++c) {
            char buf[8];
            char* const end = fold_char<Fold::Spaced>(buf, c);
            Entry& e = two_byte[c];
            e.size = static_cast<uint8_t>(end - buf);
            std::copy(buf, end, e.bytes);
            Lower& l = two_byte_lower[c];
            const char32_t lower =
                c == 0x130 ? U'i' : static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
            if (is_letter_or_digit(lower)) {
                std::string bytes;
                append_utf8(bytes, lower);
                l.size = static_cast<uint8_t>(bytes.size());
                std::copy(bytes.begin(), bytes.end(), l.bytes);
            }
            l.gap_after = c == 0x130; // U+0307 is no letter
        }
        for (char32_t block = 0x08; block < 0x100; ++block) {
            bool plain = block < 0xD8 || block >= 0xE0; // not the surrogates
            for (char32_t c = block << 8; plain && c < ((block + 1) << 8); ++c)
                plain =
                    is_letter_or_digit(c) && u_tolower(static_cast<UChar32>(c)) == static_cast<UChar32>(c);
            plain_block[block] = plain;
        }
    }
};

const FoldTables& fold_tables() {
    static const FoldTables tables;
    return tables;
}

// Room that fold_to needs: a two-byte character may lower to three bytes.
inline size_t fold_room(std::string_view text) {
    return text.size() / 2 * 3 + 2;
}

// Writes the fold of `text` at p (with fold_room(text) bytes free) and returns the end.
template <Fold mode> char* fold_to(char* p, std::string_view text) {
    const auto* s = reinterpret_cast<const Byte*>(text.data());
    const size_t n = text.size();
    const auto& table = ascii_table<mode>();
    const FoldTables& tables = fold_tables();
    size_t pos = 0;
    while (pos < n) {
        const Byte b0 = s[pos];
        if (b0 < 0x80) {
            const char m = table[b0];
            ++pos;
            if (mode == Fold::Spaced || m != 0)
                *p++ = m;
            continue;
        }
        if (b0 >= 0xC2 && b0 <= 0xDF && pos + 1 < n && (s[pos + 1] & 0xC0) == 0x80) {
            const auto& e = tables.two_byte[((b0 & 0x1F) << 6) | (s[pos + 1] & 0x3F)];
            pos += 2;
            for (uint8_t i = 0; i < e.size; ++i)
                if (mode == Fold::Spaced || e.bytes[i] != ' ')
                    *p++ = e.bytes[i];
            continue;
        }
        bool bad = false;
        const size_t start = pos;
        const char32_t c = unicode_detail::decode(s, n, pos, bad);
        if (!bad && c >= 0x800 && c < 0x10000 && tables.plain_block[c >> 8]) {
            for (size_t i = start; i < pos; ++i)
                *p++ = static_cast<char>(s[i]);
            continue;
        }
        p = fold_char<mode>(p, c);
    }
    return p;
}

template <Fold mode> void fold_append(std::string& out, std::string_view text) {
    const size_t start = out.size();
    out.resize(start + fold_room(text));
    char* const begin = out.data();
    out.resize(static_cast<size_t>(fold_to<mode>(begin + start, text) - begin));
}

// The fold as a new string of exactly its size, built in a buffer of this thread.
template <Fold mode> std::string fold_new(std::string_view text) {
    thread_local std::string buffer;
    const BufferTrim trim{buffer};
    buffer.clear();
    fold_append<mode>(buffer, text);
    return buffer;
}

// The first maximal run of non-spaces of a fold_text result (which holds no other white space).
std::string_view first_word(std::string_view folded) {
    const size_t begin = folded.find_first_not_of(' ');
    if (begin == std::string_view::npos)
        return {};
    const size_t end = folded.find(' ', begin);
    return folded.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

bool some_word_begins_with(std::string_view folded, std::string_view prefix) {
    size_t pos = 0;
    while (pos < folded.size()) {
        const size_t begin = folded.find_first_not_of(' ', pos);
        if (begin == std::string_view::npos)
            return false;
        size_t end = folded.find(' ', begin);
        if (end == std::string_view::npos)
            end = folded.size();
        if (folded.substr(begin, end - begin).starts_with(prefix))
            return true;
        pos = end;
    }
    return false;
}

constexpr std::string_view version_keys[] = {
    " live ",        " cover ",
    " remix ",       " sped up ",
    " slowed ",      " reverb ",
    " nightcore ",   " 8d ",
    " karaoke ",     " instrumental ",
    " 1 hour ",      " loop ",
    " tribute ",     " piano version ",
    " acapella ",    " a cappella ",
    " lofi ",        " bass boosted ",
    " type beat ",   " parody ",
    " reaction ",    " mix ",
    " rework ",      " extended ",
    " made famous ", " originally performed ",
};
static_assert(std::size(version_keys) == 26);

} // namespace

std::span<const std::string_view> version_words_spaced() {
    return version_keys;
}

std::string fold_text(std::string_view text) {
    return fold_new<Fold::Spaced>(text);
}

std::string fold_compact(std::string_view text) {
    return fold_new<Fold::Compact>(text);
}

std::string match_key(std::string_view text) {
    return fold_new<Fold::Key>(text);
}

void append_match_key(std::string& out, std::string_view text) {
    fold_append<Fold::Key>(out, text);
}

namespace {

// Writes the words of letters and digits with single spaces between them and one space before and
// after all of them.
class WordWriter {
public:
    explicit WordWriter(char* p) : begin_(p), p_(p) { *p_++ = ' '; }
    void gap() { gap_ = true; }
    void letter(const char* bytes, size_t size) {
        if (gap_ && p_ - begin_ > 1)
            *p_++ = ' ';
        gap_ = false;
        for (size_t i = 0; i < size; ++i)
            *p_++ = bytes[i];
    }
    std::string finish() {
        *p_++ = ' ';
        return std::string(begin_, p_);
    }

private:
    char* begin_;
    char* p_;
    bool gap_ = false;
};

// Through the whole-text lower case: for texts with a capital sigma, whose lower case depends on
// where it stands.
std::string normalize_lowered(std::string_view text) {
    thread_local std::string lower, out;
    const BufferTrim trim_lower{lower}, trim_out{out};
    lower.clear();
    append_lowercase(lower, text);
    const auto* s = reinterpret_cast<const Byte*>(lower.data());
    const size_t n = lower.size();
    out.resize(n + 2);
    WordWriter words(out.data());
    size_t pos = 0;
    while (pos < n) {
        const size_t start = pos;
        bool keep;
        if (s[pos] < 0x80) {
            keep = ascii_fold.compact[s[pos]] != 0;
            ++pos;
        } else {
            bool bad = false;
            keep = is_letter_or_digit(unicode_detail::decode(s, n, pos, bad));
        }
        if (keep)
            words.letter(lower.data() + start, pos - start);
        else
            words.gap();
    }
    return words.finish();
}

} // namespace

std::string normalize_for_match(std::string_view text) {
    // Without a capital sigma the lower case of the text is that of each character alone, so one
    // pass lower-cases and keeps the runs of letters and digits, which are the words: nothing else
    // is left between them to split at.
    if (text.find("\xCE\xA3") != std::string_view::npos)
        return normalize_lowered(text);
    const auto* s = reinterpret_cast<const Byte*>(text.data());
    const size_t n = text.size();
    const FoldTables& tables = fold_tables();
    thread_local std::string out;
    const BufferTrim trim{out};
    out.resize(fold_room(text) + 2);
    WordWriter words(out.data());
    size_t pos = 0;
    while (pos < n) {
        const Byte b0 = s[pos];
        if (b0 < 0x80) {
            const char m = ascii_fold.compact[b0];
            ++pos;
            if (m)
                words.letter(&m, 1);
            else
                words.gap();
            continue;
        }
        if (b0 >= 0xC2 && b0 <= 0xDF && pos + 1 < n && (s[pos + 1] & 0xC0) == 0x80) {
            const auto& l = tables.two_byte_lower[((b0 & 0x1F) << 6) | (s[pos + 1] & 0x3F)];
            pos += 2;
            if (l.size)
                words.letter(l.bytes, l.size);
            if (!l.size || l.gap_after)
                words.gap();
            continue;
        }
        bool bad = false;
        const size_t start = pos;
        const char32_t c = unicode_detail::decode(s, n, pos, bad);
        if (!bad && c >= 0x800 && c < 0x10000 && tables.plain_block[c >> 8]) {
            words.letter(text.data() + start, pos - start);
            continue;
        }
        const auto lower = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
        if (!is_letter_or_digit(lower)) {
            words.gap();
            continue;
        }
        char bytes[4];
        if (lower < 0x80) { // the Kelvin sign gives "k"
            bytes[0] = static_cast<char>(lower);
            words.letter(bytes, 1);
        } else {
            words.letter(bytes, static_cast<size_t>(put_utf8(bytes, lower) - bytes));
        }
    }
    return words.finish();
}

uint8_t name_match_grade(std::string_view candidate, std::string_view wanted) {
    // Called inside sorts: reuse the buffers of this thread instead of allocating per call.
    thread_local std::string w, c;
    const BufferTrim trim_w{w}, trim_c{c};
    w.clear();
    fold_append<Fold::Compact>(w, wanted);
    if (w.empty())
        return 0;
    c.clear();
    fold_append<Fold::Compact>(c, candidate);
    const std::string_view cv = c;
    const bool the = cv.starts_with("the");
    const std::string_view rest = the ? cv.substr(3) : std::string_view();
    if (cv == w || (the && rest == w))
        return 3;
    if (cv.starts_with(w) || (the && rest.starts_with(w)))
        return 2;
    w.clear();
    fold_append<Fold::Spaced>(w, wanted);
    c.clear();
    fold_append<Fold::Spaced>(c, candidate);
    return some_word_begins_with(c, first_word(w)) ? 1 : 0;
}

bool has_version_mismatch(std::string_view wanted, std::string_view candidate) {
    const std::string m = normalize_for_match(candidate);
    std::string n;
    // Each key is looked for in N once: a candidate that repeats a key the wanted text also holds
    // would otherwise search all of N again at every repeat.
    static_assert(std::size(version_keys) <= 32);
    uint32_t in_wanted = 0;
    // Keys start with a space and a word, so only the word starts of M need to be tried; the first
    // letter sorts out almost every key before a comparison.
    for (size_t at = 0; at + 1 < m.size(); ++at) {
        if (m[at] != ' ')
            continue;
        for (size_t k = 0; k < std::size(version_keys); ++k) {
            const std::string_view key = version_keys[k];
            const uint32_t bit = uint32_t{1} << k;
            if ((in_wanted & bit) || key[1] != m[at + 1] || m.compare(at, key.size(), key) != 0)
                continue;
            if (n.empty())
                n = normalize_for_match(wanted);
            if (n.find(key) == std::string::npos)
                return true;
            in_wanted |= bit;
        }
    }
    return false;
}

namespace {

constexpr std::string_view feat_markers[] = {"(feat", "(ft.", "(with ", "[feat", " feat.", " ft. "};

// Whether `text` continues at `pos` with `marker` (lower-case ASCII) when only A-Z are lower-cased.
bool marker_at(std::string_view text, size_t pos, std::string_view marker) {
    if (text.size() - pos < marker.size())
        return false;
    for (size_t k = 0; k < marker.size(); ++k) {
        char c = text[pos + k];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != marker[k])
            return false;
    }
    return true;
}

std::string cut_valid(std::string_view title) {
    for (size_t pos = 0; pos < title.size(); ++pos)
        for (std::string_view marker : feat_markers)
            if (marker_at(title, pos, marker))
                return std::string(trim_white_space(title.substr(0, pos)));
    return std::string(trim_white_space(title));
}

} // namespace

std::string cut_at_feat_marker(std::string_view title) {
    if (!is_valid_utf8(title))
        return cut_valid(to_valid_utf8(title));
    return cut_valid(title);
}

std::string title_feat_key(std::string_view title) {
    return match_key(cut_at_feat_marker(title));
}

} // namespace vorna
