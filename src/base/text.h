#pragma once
// Comparable forms of titles, names and queries. Every matcher in the program compares these forms,
// and some of them end up in stored ids, so their output must stay exactly as it is.
//
// All helpers are pure and thread-safe. Ill-formed UTF-8 reads as U+FFFD (see base/unicode.h),
// which is neither a letter nor a digit; the results are always valid UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

namespace vorna {

// Lower case, Latin-1 accents folded to their ASCII letter, every other character that is not a
// letter or digit turned into one space where it stood (nothing trimmed or merged).
std::string fold_text(std::string_view text);

// fold_text without the spaces: only the folded letters and digits.
std::string fold_compact(std::string_view text);

// The matching key of a title or name: fold_compact with "$" read as "s" ("A$AP" gives "asap").
std::string match_key(std::string_view text);
// Appends the matching key of `text` to `out`, for keys built from several parts.
void append_match_key(std::string& out, std::string_view text);

// Lower-cased words of letters and digits joined by single spaces, with one space before the first
// and after the last (accents kept), so that " word " finds whole words; "  " when there are none.
std::string normalize_for_match(std::string_view text);

// How well a candidate's name matches a wanted name: 3 equal (also with a leading "the" on the
// candidate's side), 2 the candidate begins with it, 1 a candidate word begins with the first wanted
// word, 0 otherwise or when the wanted name has no letters or digits.
uint8_t name_match_grade(std::string_view candidate, std::string_view wanted);

// True when the candidate's title names a version (live, remix, cover, ...) that the wanted title
// or query does not.
bool has_version_mismatch(std::string_view wanted, std::string_view candidate);

} // namespace vorna
