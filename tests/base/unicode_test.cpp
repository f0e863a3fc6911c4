/*
 * Checks UTF-8 repair, character classes, case mapping and white-space handling. Small tables pin
 * down the edge cases by hand; loops over every code point or over random text then compare the
 * results with ICU, or with a second route through the same functions. The random tests use fixed
 * seeds, so a failure repeats on the next run. Ill-formed bytes are treated in two ways: repair
 * and case mapping turn them into U+FFFD, while trimming, splitting and joining keep them as they
 * are.
 */
#include "base/unicode.h"

#include <gtest/gtest.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>

#include <random>
#include <string>
#include <vector>

using namespace vorna;

namespace {

std::string utf8(char32_t c) {
    std::string s;
    append_utf8(s, c);
    return s;
}

// The reference for lower case. The empty locale selects the root rules, so no language-specific
// mapping such as the Turkish one applies.
std::string icu_lower(const std::string& text) {
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    // ICU functions do nothing when they are handed a failure code, so this must start as success.
    UErrorCode err = U_ZERO_ERROR;
    icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink,
                              nullptr, err);
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_TRUE(U_SUCCESS(err));
    return out;
}

// The character is mapped on its own, with no neighbours to look at, and the result may hold more
// than one code point.
std::string lower_of(char32_t c) {
    std::string s;
    append_lower(s, c);
    return s;
}

const std::string fffd = "�";

} // namespace

// Bytes that begin a possible character share one replacement: E2 82 gives one. A byte that can't
// follow ends the run: A0 is not allowed after ED, so ED A0 80 gives three, one for ED and one for
// each stray continuation.
TEST(Utf8, IllFormedInputReadsAsOneReplacementPerMaximalSubpart) {
    struct Case {
        std::string input, expected;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"é東🎵", "é東🎵"},
        {"\x80", fffd},               // stray continuation
        {"x\xFFy", "x" + fffd + "y"}, // never a lead byte
        {"\xC3", fffd},               // cut off at the end
        {"\xE2\x82", fffd},           // one subpart
        {"\xF0\x9F\x8E", fffd},       // cut-off emoji
        {"\xF0\x9F\x8Ex", fffd + "x"},
        {"\xC0\xAF", fffd + fffd},                       // overlong
        {"\xE0\x80\x80", fffd + fffd + fffd},            // overlong
        {"\xED\xA0\x80", fffd + fffd + fffd},            // surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // above U+10FFFF
        {"\xE2\x82\xAC\xE2", "€" + fffd},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_valid_utf8(c.input), c.expected) << c.input;
        // Text is valid exactly when repairing it changes nothing.
        EXPECT_EQ(is_valid_utf8(c.input), c.input == c.expected) << c.input;
        // The count is taken from the raw input but must equal that of the repaired text: E2 82 AC
        // E2 counts as two, the euro sign and one replacement.
        EXPECT_EQ(char_count(c.input), to_code_points(c.expected).size()) << c.input;
    }
}

TEST(Utf8, DecodingRandomBytesStaysInBoundsAndRoundTripsValidText) {
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(rng() % 12, '\0');
        // About one byte in four is ASCII and the rest are 0x80 to 0xFF, which yields many stray,
        // cut-off and overlong sequences beside some whole characters.
        for (char& b : bytes)
            b = static_cast<char>(rng() % 4 == 0 ? rng() % 128 : 0x80 + rng() % 128);
        const std::string valid = to_valid_utf8(bytes);
        EXPECT_TRUE(is_valid_utf8(valid));
        EXPECT_EQ(to_valid_utf8(valid), valid);
        std::string encoded;
        for (char32_t c : to_code_points(bytes))
            append_utf8(encoded, c);
        // Decoding the raw bytes and encoding the result again must give the same text as
        // repairing them directly.
        EXPECT_EQ(encoded, valid);
    }
}

TEST(Utf8, AppendingANonScalarValueWritesTheReplacement) {
    // Surrogates and values past U+10FFFF have no UTF-8 form; U+10FFFF itself is the last value
    // written as it is.
    EXPECT_EQ(utf8(0xD800), fffd);
    EXPECT_EQ(utf8(0x110000), fffd);
    EXPECT_EQ(utf8(0x10FFFF), "\xF4\x8F\xBF\xBF");
}

TEST(CharacterClasses, LetterOrDigit) {
    // Numbers count beyond the decimal digits: superscript two, one half and Roman numeral twelve
    // are all accepted. A combining accent on its own is not.
    struct Case {
        char32_t c;
        bool expected;
    } cases[] = {
        {U'a', true},
        {U'Z', true},
        {U'0', true},
        {U'\u00E9', true},
        {U'\u03A9', true},
        {U'\u6771', true},
        {U'\u00B2', true},
        {U'\u00BD', true},
        {U'\u216B', true},
        {U'\u00AA', true},
        {U'\u0661', true},
        {U'!', false},
        {U'_', false},
        {U'$', false},
        {U' ', false},
        {U'\u0301', false},
        {U'\u00F7', false},
        {U'\U0001F3B5', false},
        {replacement_char, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_letter_or_digit(c.c), c.expected) << std::hex << static_cast<uint32_t>(c.c);
    for (char32_t c = 0; c < 0x80; ++c) // the ASCII shortcut agrees with the database
        EXPECT_EQ(is_letter_or_digit(c), u_isUAlphabetic(static_cast<UChar32>(c)) || u_isdigit(c))
            << static_cast<uint32_t>(c);
}

TEST(CharacterClasses, WhiteSpaceIsExactlyTheWhiteSpaceProperty) {
    // Surrogates are included, since these functions take a bare number and nothing has to be
    // encoded. ASSERT stops at the first mismatch instead of reporting up to a million of them.
    for (char32_t c = 0; c <= 0x10FFFF; ++c)
        ASSERT_EQ(is_white_space(c), u_isUWhiteSpace(static_cast<UChar32>(c)) != 0)
            << std::hex << static_cast<uint32_t>(c);
}

TEST(CharacterClasses, PrintableAndGraphemeExtend) {
    // The plain space is the only white space listed as printable; U+00A0 and U+3000 are not. The
    // two properties are independent of each other: U+0301 has both.
    struct Case {
        char32_t c;
        bool printable, extend;
    } cases[] = {
        {U'a', true, false},          {U' ', true, false},       {U'\u00E9', true, false},
        {U'\U0001F3B5', true, false}, {U'\u0301', true, true},   {U'\uFE0F', true, true},
        {0x1B, false, false},         {0x7F, false, false},      {U'\u00A0', false, false},
        {U'\u3000', false, false},    {U'\u200B', false, false}, {U'\u2028', false, false},
        {U'\u2029', false, false},    {U'\uE000', false, false}, {0x378, false, false},
        {0xD800, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_printable(c.c), c.printable) << std::hex << static_cast<uint32_t>(c.c);
        EXPECT_EQ(is_grapheme_extend(c.c), c.extend) << std::hex << static_cast<uint32_t>(c.c);
    }
    for (char32_t c = 0; c <= 0x10FFFF; ++c)
        ASSERT_EQ(is_grapheme_extend(c),
                  u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND) != 0)
            << std::hex << static_cast<uint32_t>(c);
}

TEST(LowerCase, OneCharacterIsItsFullMappingWithoutContext) {
    EXPECT_EQ(lower_of(0x130), "i\xCC\x87");
    // Always the ordinary small sigma. The final form depends on the neighbours, which only
    // lowercase_text sees.
    EXPECT_EQ(lower_of(0x3A3), "σ");
    EXPECT_EQ(lower_of(U'A'), "a");
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // utf8() would write U+FFFD for a surrogate, so the comparison would be about a different
        // character.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const std::string mine = lower_of(c);
        // ICU is asked only where the property says the character changes; everywhere else the
        // bytes must come back untouched.
        if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CHANGES_WHEN_LOWERCASED))
            ASSERT_EQ(mine, icu_lower(utf8(c))) << std::hex << static_cast<uint32_t>(c);
        else
            ASSERT_EQ(mine, utf8(c)) << std::hex << static_cast<uint32_t>(c);
    }
}

// The folds write into buffers sized for lower cases of at most 1.5 times the bytes of the character.
TEST(LowerCase, NoCharacterGrowsByMoreThanHalf) {
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        // Multiplied out to stay in whole numbers. U+0130 sits exactly on the limit: its 2 bytes
        // become 3, and 3 * 2 = 2 * 3.
        ASSERT_LE(lower_of(c).size() * 2, utf8(c).size() * 3) << std::hex << static_cast<uint32_t>(c);
    }
}

// A capital sigma becomes "ς" when a cased letter stands before it and none after it, skipping
// ignorable characters on both sides. In "ΑΣ.Α" the full stop is skipped and the next Α is found,
// so it becomes "σ". A replacement character is neither cased nor ignorable, so it ends the
// search.
TEST(LowerCase, WholeTextAppliesTheFinalSigmaRule) {
    struct Case {
        std::string input, expected;
    } cases[] = {
        {"", ""},
        {"Hello WORLD", "hello world"},
        {"ΟΔΟΣ", "οδος"},                 // ΟΔΟΣ → οδος
        {"Σ", "σ"},                       // a lone Σ
        {"ΑΣ Α", "ας α"},                 // ΑΣ Α → ας α
        {"ΑΣ.", "ας."},                   // ignorable after
        {"ΑΣ.Α", "ασ.α"},                 // cased after
        {"Α'Σ", "α'ς"},                   // ignorable before
        {"'Σ", "'σ"},                     // nothing cased before
        {"İstanbul", "i\xCC\x87stanbul"}, // İ
        {"ÀØŸ", "àøÿ"},                   // ÀØŸ
        {"\xFF\xCE\xA3", fffd + "σ"},     // ill-formed
        {"A\xCE\xA3\xE2\x82", "aς" + fffd},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lowercase_text(c.input), c.expected) << c.input;
}

TEST(LowerCase, WholeTextAgreesWithIcuOnMixedText) {
    // Chosen to stress the sigma rule: cased, uncased and ignorable characters, and some, such as
    // U+02B0 and U+0345, that are both cased and ignorable. Sigma is listed twice so that it is
    // drawn more often.
    const char32_t alphabet[] = {U'A',      U'b',          U' ',      U'.',      U'\'',     U'1',
                                 U'\u03A3', U'\u03A3',     U'\u0391', U'\u03C3', U'\u0301', U'\u00AD',
                                 U'\u0130', U'\u00C9',     U'\u02B0', U'\u0345', U'\u1E9E', U'\u6771',
                                 U'-',      U'\U0001F3B5', U'\u0394'};
    std::mt19937 rng(11);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const size_t len = rng() % 8;
        for (size_t i = 0; i < len; ++i)
            append_utf8(text, alphabet[rng() % std::size(alphabet)]);
        // The text is built from whole characters, so how either side treats ill-formed input
        // plays no part here.
        ASSERT_EQ(lowercase_text(text), icu_lower(text)) << text;
    }
}

TEST(UpperCase, FullMapping) {
    // The number of characters may change: "straße" has six and "STRASSE" seven.
    struct Case {
        std::string input, expected;
    } cases[] = {
        {"", ""},
        {"Browse", "BROWSE"},
        {"straße", "STRASSE"},
        {"été", "ÉTÉ"},
        {"i", "I"}, // no Turkish rule
        {"a\xFF", "A" + fffd},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uppercase_text(c.input), c.expected) << c.input;
}

// Trimming leaves white space between words as it is, while joining turns each run of it into one
// plain space. Blank input has no words at all, not one empty word. In F0 E2 80 80 the stray F0
// must not swallow the U+2000 after it, which is trimmed.
TEST(WhiteSpace, TrimSplitAndJoin) {
    struct Case {
        std::string input, trimmed, joined;
        size_t words;
    } cases[] = {
        {"", "", "", 0},
        {" \t\n ", "", "", 0},
        {"  a  ", "a", "a", 1},
        {"\xE3\x80\x80x y\xC2\xA0", "x y", "x y", 2},             // U+3000, U+00A0
        {"\xE2\x80\x80 x \xE2\x81\x9F\xE2\x80\x8A", "x", "x", 1}, // U+2000, U+205F, U+200A
        {"\xC2\x85one\xE1\x9A\x80two\xE2\x80\xA8", "one\xE1\x9A\x80two", "one two", 2},
        {"a \xE2\x80\x8B b", "a \xE2\x80\x8B b", "a \xE2\x80\x8B b", 3}, // U+200B is not white space
        {"a\xE2\x80", "a\xE2\x80", "a\xE2\x80", 1},                      // cut-off bytes stay
        {"\xFF \xFF", "\xFF \xFF", "\xFF \xFF", 2},
        {"\xF0\xE2\x80\x80", "\xF0", "\xF0", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim_white_space(c.input), c.trimmed) << c.input;
        EXPECT_EQ(join_words(c.input), c.joined) << c.input;
        EXPECT_EQ(split_white_space(c.input).size(), c.words) << c.input;
    }
}

TEST(WhiteSpace, TrimmingTheEndAgreesWithReadingForwards) {
    // Holds whole blanks and also their loose bytes, so that neighbouring pieces can combine: C2
    // followed by A0 becomes a no-break space.
    const std::string pieces[] = {" ",    "a",    "\xC2\xA0", "\xC2",         "\xA0", "\xE2\x80\x80",
                                  "\xE2", "\x80", "\xF0",     "\xE3\x80\x80", "\xE3", "\xE1\x9A\x80",
                                  "Σ",    "\xFF"};
    std::mt19937 rng(3);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        for (size_t i = rng() % 6; i > 0; --i)
            text += pieces[rng() % std::size(pieces)];
        // Reference: the end of the last character that is not white space, found reading forwards.
        size_t begin = text.size(), end = 0;
        for (size_t pos = 0; pos < text.size();) {
            // next_char moves pos past the character it reads, so the start has to be saved first.
            const size_t at = pos;
            if (!is_white_space(next_char(text, pos))) {
                begin = std::min(begin, at);
                end = pos;
            }
        }
        // With nothing but white space, begin stays at the size and end at 0, so the answer is
        // empty. For " a " they are 1 and 2, which gives "a".
        const std::string expected = begin < end ? text.substr(begin, end - begin) : "";
        ASSERT_EQ(trim_white_space(text), expected) << testing::PrintToString(text);
    }
}

TEST(WhiteSpace, JoiningAgreesWithTheSplitWords) {
    // No piece starts with a continuation byte, so E2 80 always stays cut off and has to be kept
    // as part of a word.
    const std::string pieces[] = {" ",        "a",    "\t", "\xC2\xA0", "\xE3\x80\x80",
                                  "\xE2\x80", "\xFF", "Σ",  "\n\n"};
    std::mt19937 rng(4);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        for (size_t i = rng() % 10; i > 0; --i)
            text += pieces[rng() % std::size(pieces)];
        std::string want;
        // The separator goes before every word but the first, so no blank is left at either end.
        for (std::string_view word : split_white_space(text))
            want += (want.empty() ? "" : " ") + std::string(word);
        ASSERT_EQ(join_words(text), want) << testing::PrintToString(text);
    }
}
