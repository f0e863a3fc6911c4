#include "base/text.h"

#include "base/unicode.h"

#include <unicode/uchar.h>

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

// Appends the fold of one already lower-cased character.
template <Fold mode> inline void fold_lowered(std::string& out, char32_t l) {
    if (l < 0x80) {
        if (const char m = ascii_table<mode>()[l])
            out.push_back(m);
    } else if (l >= 0xE0 && l <= 0xFF && latin1_fold[l - 0xE0] != 0) {
        out.push_back(latin1_fold[l - 0xE0]);
    } else if (is_letter_or_digit(l)) {
        append_utf8(out, l);
    } else if constexpr (mode == Fold::Spaced) {
        out.push_back(' ');
    }
}

template <Fold mode> void fold_into(std::string& out, std::string_view text) {
    const auto* s = reinterpret_cast<const Byte*>(text.data());
    const size_t n = text.size();
    const auto& table = ascii_table<mode>();
    out.reserve(out.size() + n);
    size_t pos = 0;
    while (pos < n) {
        if (s[pos] < 0x80) {
            if (const char m = table[s[pos]])
                out.push_back(m);
            ++pos;
            continue;
        }
        const char32_t c = next_char(text, pos);
        if (c == 0x130) { // the one character whose lower case is two: "i" and U+0307
            fold_lowered<mode>(out, U'i');
            fold_lowered<mode>(out, 0x307);
        } else {
            fold_lowered<mode>(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
        }
    }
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

std::string fold_text(std::string_view text) {
    std::string out;
    fold_into<Fold::Spaced>(out, text);
    return out;
}

std::string fold_compact(std::string_view text) {
    std::string out;
    fold_into<Fold::Compact>(out, text);
    return out;
}

std::string match_key(std::string_view text) {
    std::string out;
    fold_into<Fold::Key>(out, text);
    return out;
}

void append_match_key(std::string& out, std::string_view text) {
    fold_into<Fold::Key>(out, text);
}

std::string normalize_for_match(std::string_view text) {
    // Lower-casing the whole text first (final sigma included) and then keeping only runs of letters
    // and digits gives the words directly: nothing else is left between them to split at.
    const std::string lower = lowercase_text(text);
    const auto* s = reinterpret_cast<const Byte*>(lower.data());
    const size_t n = lower.size();
    std::string out;
    out.reserve(n + 2);
    out.push_back(' ');
    bool gap = false;
    size_t pos = 0;
    while (pos < n) {
        const size_t start = pos;
        bool keep;
        if (s[pos] < 0x80) {
            keep = ascii_fold.compact[s[pos]] != 0;
            ++pos;
        } else {
            keep = is_letter_or_digit(next_char(lower, pos));
        }
        if (!keep) {
            gap = true;
            continue;
        }
        if (gap && out.size() > 1)
            out.push_back(' ');
        gap = false;
        out.append(lower, start, pos - start);
    }
    out.push_back(' ');
    return out;
}

uint8_t name_match_grade(std::string_view candidate, std::string_view wanted) {
    // Called inside sorts: reuse the buffers of this thread instead of allocating per call.
    thread_local std::string w, c;
    w.clear();
    fold_into<Fold::Compact>(w, wanted);
    if (w.empty())
        return 0;
    c.clear();
    fold_into<Fold::Compact>(c, candidate);
    const std::string_view cv = c;
    const bool the = cv.starts_with("the");
    const std::string_view rest = the ? cv.substr(3) : std::string_view();
    if (cv == w || (the && rest == w))
        return 3;
    if (cv.starts_with(w) || (the && rest.starts_with(w)))
        return 2;
    w.clear();
    fold_into<Fold::Spaced>(w, wanted);
    c.clear();
    fold_into<Fold::Spaced>(c, candidate);
    return some_word_begins_with(c, first_word(w)) ? 1 : 0;
}

bool has_version_mismatch(std::string_view wanted, std::string_view candidate) {
    const std::string m = normalize_for_match(candidate);
    std::string n;
    bool have_n = false;
    for (std::string_view key : version_keys) {
        if (m.find(key) == std::string::npos)
            continue;
        if (!have_n) {
            n = normalize_for_match(wanted);
            have_n = true;
        }
        if (n.find(key) == std::string::npos)
            return true;
    }
    return false;
}

} // namespace vorna
