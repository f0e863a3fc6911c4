#include "base/text.h"
#include "base/text_search.h"

#include "base/unicode.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <random>
#include <string>
#include <vector>

using namespace vorna;

namespace {

struct FoldCase {
    std::string input, folded, compact, key;
};

// Each row: the text, then fold_text, fold_compact and match_key of it.
const FoldCase fold_cases[] = {
    {"", "", "", ""},
    {"AC/DC", "ac dc", "acdc", "acdc"},
    {"Guns N' Roses", "guns n  roses", "gunsnroses", "gunsnroses"},
    {"Beyoncé", "beyonce", "beyonce", "beyonce"},
    {"ÆRØ", "æro", "æro", "æro"},             // capitals through their lower case
    {"Straße", "straße", "straße", "straße"}, // ß stays
    {"Łódź", "łodź", "łodź", "łodź"},         // ó folded, ł and ź kept
    {"e\xCC\x81", "e ", "e", "e"},            // decomposed accent
    {"İ", "i ", "i", "i"},                    // i and U+0307
    {"A$AP Rocky", "a ap rocky", "aaprocky", "asaprocky"},
    {"Mötley Crüe", "motley crue", "motleycrue", "motleycrue"},
    {"P!nk", "p nk", "pnk", "pnk"},
    {"東京", "東京", "東京", "東京"},
    {"?!...", "     ", "", ""},
    {"ÀÁÂÃÄÅÇÈÉÊË", "aaaaaaceeee", "aaaaaaceeee", "aaaaaaceeee"},
    {"ìíîïñòóôõöø", "iiiinoooooo", "iiiinoooooo", "iiiinoooooo"},
    {"ùúûüýÿŸ", "uuuuyyy", "uuuuyyy", "uuuuyyy"},
    {"ðþ÷", "ðþ ", "ðþ", "ðþ"},                 // ð and þ stay, ÷ is no letter
    {"őśā", "őśā", "őśā", "őśā"},               // őśā keep their marks
    {"ΟΔΟΣ", "οδοσ", "οδοσ", "οδοσ"},           // Σ always σ here
    {"x² ½ Ⅻ", "x² ½ ⅻ", "x²½ⅻ", "x²½ⅻ"},       // ² ½ and Ⅻ (lower ⅻ) are digits
    {"\xE2\x84\xAA", "k", "k", "k"},            // Kelvin sign
    {"a\tb\xC2\xA0x🎵", "a b x ", "abx", "abx"}, // tab, no-break space, emoji
    {"$", " ", "", "s"},
    // Ill-formed bytes read as U+FFFD, which is not a letter or digit.
    {"x\xFFy", "x y", "xy", "xy"},
    {"\xC3", " ", "", ""},
    {"Caf\xC3\xA9\xE2\x82", "cafe ", "cafe", "cafe"},
    {"\xED\xA0\x80x", "   x", "x", "x"},
};

} // namespace

TEST(Fold, TextCompactAndKey) {
    for (const auto& c : fold_cases) {
        EXPECT_EQ(fold_text(c.input), c.folded) << c.input;
        EXPECT_EQ(fold_compact(c.input), c.compact) << c.input;
        EXPECT_EQ(match_key(c.input), c.key) << c.input;
    }
}

TEST(Fold, KeyIsCompactFoldWithDollarAsS) {
    std::string built = "x";
    append_match_key(built, "A$AP");
    append_match_key(built, " Rocky");
    EXPECT_EQ(built, "xasaprocky");
    std::mt19937 rng(5);
    const char32_t alphabet[] = {U'$', U'A',      U'\u00C9', U'\u0130', U' ',
                                 U'!', U'\u0301', U'\u6771', U'\u03A3'};
    for (int round = 0; round < 500; ++round) {
        std::string text, dollars_as_s;
        for (size_t i = rng() % 8; i > 0; --i) {
            const char32_t c = alphabet[rng() % std::size(alphabet)];
            append_utf8(text, c);
            append_utf8(dollars_as_s, c == U'$' ? U's' : c);
        }
        ASSERT_EQ(match_key(text), fold_compact(dollars_as_s)) << text;
        std::string spaced = fold_text(text);
        std::erase(spaced, ' ');
        ASSERT_EQ(fold_compact(text), spaced) << text;
    }
}

TEST(NormalizeForMatch, WordsBetweenSingleSpaces) {
    struct Case {
        std::string input, expected;
    } cases[] = {
        {"", "  "},
        {"?!", "  "},
        {"Song (Live)", " song live "},
        {"  Café  ", " café "}, // accents kept
        {"A\t\tB\xC2\xA0\xC2\xA0X", " a b x "},
        {"Lo-Fi", " lo fi "},
        {"4\xE2\x84\xAA", " 4k "}, // the Kelvin sign lowers to ASCII
        {"ΟΔΟΣ Σ", " οδος σ "},    // final sigma
        {"İstanbul", " i stanbul "},
        {"e\xCC\x81té", " e té "},
        {"東京\xE3\x80\x80Tokyo", " 東京 tokyo "},
        {"x\xFFy", " x y "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalize_for_match(c.input), c.expected) << c.input;
}

TEST(NameMatchGrade, Grades) {
    struct Case {
        std::string candidate, wanted;
        int expected;
    } cases[] = {
        {"The Weeknd", "Weeknd", 3},
        {"Weeknd", "The Weeknd", 0}, // "the" only on the candidate's side
        {"Beyoncé", "Beyonce", 3},
        {"beyonce", "BEYONCÉ", 3},
        {"Theodora", "odora", 3}, // "the" needs no word boundary
        {"The Weeknd", "The Weeknd", 3},
        {"Coldplay & Rihanna", "Coldplay", 2},
        {"The Beatles Tribute", "Beatles", 2},
        {"Daft Punk", "Punk", 1},
        {"Daft Punk", "Pun Rock", 1}, // only the first wanted word counts
        {"Daft Punk", "Rock Punk", 0},
        {"AC/DC", "DC", 1},
        {"Adele", "?!", 0},
        {"", "", 0},
        {"?!", "", 0},
        {"", "Adele", 0},
        {"Adele", "Adel", 2},
        {"Adel", "Adele", 0},
        {"東京 Band", "東京", 2},
        {"Les Misérables", "miserables", 1},
        {"x\xFFy", "xy", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(name_match_grade(c.candidate, c.wanted), c.expected) << c.candidate << " / " << c.wanted;
}

TEST(VersionMismatch, OnlyTheCandidatesVersionWordsCount) {
    struct Case {
        std::string wanted, candidate;
        bool expected;
    } cases[] = {
        {"Song", "Song (Live)", true},
        {"Song (Live)", "Song", false},
        {"Song (Live)", "Song - Live at Wembley", false},
        {"Song", "Song (Remixed)", false}, // whole words only
        {"Song", "Song (Lo-Fi)", false},   // "lo fi", not "lofi"
        {"Song", "Song (8D Audio)", true},
        {"Mix Tape", "Mix Tape", false},
        {"Song", "Song (Sped Up)", true},
        {"Song", "Song (Sped-Up)", true}, // punctuation becomes a space
        {"Song", "Song [1 HOUR]", true},
        {"Song", "Song (Originally Performed by X)", true},
        {"Song", "Song (Piano)", false},
        {"Song Remix", "Song (Live Remix)", true}, // "live" decides
        {"", "", false},
        {"Song", "LIVE", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(has_version_mismatch(c.wanted, c.candidate), c.expected)
            << c.wanted << " / " << c.candidate;
}

// The folds keep precomputed tables for speed; every character must still fold exactly as the
// character database says: lower case, the Latin-1 letters to ASCII, other letters and digits kept.
TEST(Fold, EveryCharacterFoldsAsTheDatabaseSays) {
    auto db_letter = [](UChar32 c) {
        return u_isUAlphabetic(c) || (U_GET_GC_MASK(c) & (U_GC_ND_MASK | U_GC_NL_MASK | U_GC_NO_MASK)) != 0;
    };
    const std::string latin1 = "aaaaaa_ceeeeiiii_nooooo_ouuuuy_y";
    for (char32_t c = 0; c < 0x20000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        ASSERT_EQ(is_letter_or_digit(c), db_letter(static_cast<UChar32>(c)))
            << std::hex << static_cast<uint32_t>(c);
        std::u32string lower;
        if (c == 0x130)
            lower = U"i\u0307";
        else
            lower = char32_t(u_tolower(static_cast<UChar32>(c)));
        std::string expected;
        for (char32_t l : lower) {
            if (l >= 0xE0 && l <= 0xFF && latin1[l - 0xE0] != '_')
                expected += latin1[l - 0xE0];
            else if (db_letter(static_cast<UChar32>(l)))
                append_utf8(expected, l);
            else
                expected += ' ';
        }
        std::string text;
        append_utf8(text, c);
        ASSERT_EQ(fold_text(text), expected) << std::hex << static_cast<uint32_t>(c);
        std::erase(expected, ' ');
        ASSERT_EQ(fold_compact(text), expected) << std::hex << static_cast<uint32_t>(c);
        if (c != U'$') {
            ASSERT_EQ(match_key(text), expected) << std::hex << static_cast<uint32_t>(c);
        }
    }
}

namespace {

struct Song {
    std::string id;
    uint32_t duration = 0;
};
struct Playlist {
    std::vector<Song> tracks;
};
struct Library {
    std::vector<Song> liked, recent;
    std::vector<Playlist> playlists;
};

std::vector<std::string> short_ids(const Library& library, const std::vector<Song>& queue) {
    std::vector<std::string> ids;
    for (const std::string& id : short_catalog_ids_iter(library, queue))
        ids.push_back(id);
    return ids;
}

} // namespace

TEST(ShortCatalogIds, CatalogueSongsOfThirtySecondsOrLessInListOrder) {
    Library library;
    library.liked = {{"dz:1", 30}, {"dz:2", 31}, {"local:/music/a.mp3", 10}, {"dz:3", 0}};
    library.recent = {{"imp:youtube:x", 5}, {"dz:1", 30}};
    library.playlists = {{{{"dz:4", 12}}}, {}, {{{"DZ:5", 1}, {"dz:6", 29}}}};
    const std::vector<Song> queue = {{"dz:7", 30}, {"dz:8", 4000}};
    EXPECT_EQ(short_ids(library, queue),
              (std::vector<std::string>{"dz:1", "dz:3", "dz:1", "dz:4", "dz:6", "dz:7"}));
}

TEST(ShortCatalogIds, EmptyLibraryYieldsNothing) {
    const Library library;
    const std::vector<Song> queue;
    EXPECT_TRUE(short_ids(library, queue).empty());
    auto walk = short_catalog_ids_iter(library, queue);
    EXPECT_FALSE(walk.next());
    EXPECT_FALSE(walk.next()); // stays at the end
    Library only_queue;
    const std::vector<Song> one = {{"dz:9", 30}};
    EXPECT_EQ(short_ids(only_queue, one), std::vector<std::string>{"dz:9"});
}

namespace {

// The plain reading of the two algorithms, built from the character helpers.
std::string reference_normalize(std::string_view text) {
    const std::string lower = lowercase_text(text);
    std::string spaced;
    for (size_t pos = 0; pos < lower.size();) {
        const char32_t c = next_char(lower, pos);
        append_utf8(spaced, is_letter_or_digit(c) ? c : U' ');
    }
    return " " + join_words(spaced) + " ";
}

bool reference_version_mismatch(std::string_view wanted, std::string_view candidate) {
    const std::string n = normalize_for_match(wanted), m = normalize_for_match(candidate);
    for (const char* word : {"live",        "cover",
                             "remix",       "sped up",
                             "slowed",      "reverb",
                             "nightcore",   "8d",
                             "karaoke",     "instrumental",
                             "1 hour",      "loop",
                             "tribute",     "piano version",
                             "acapella",    "a cappella",
                             "lofi",        "bass boosted",
                             "type beat",   "parody",
                             "reaction",    "mix",
                             "rework",      "extended",
                             "made famous", "originally performed"}) {
        const std::string key = " " + std::string(word) + " ";
        if (m.find(key) != std::string::npos && n.find(key) == std::string::npos)
            return true;
    }
    return false;
}

} // namespace

TEST(NormalizeForMatch, AgreesWithThePlainReadingOnMixedText) {
    const std::string pieces[] = {
        "Live", " ",    "mix",      "REMIX",     "(",    ")",        "-",           "sped",
        "up",   "a",    "cappella", "Σ",         "ΑΣ",   "İ",        "é",           "Ⅻ",
        "東京", "사랑", "🎵",        "\xC2\xA0",  "\xFF", "\xE2\x82", "8D",          "hour",
        "1",    "made", "famous",   "e\xCC\x81", "ß",    "Ǆ",        "\xE2\x84\xAA"};
    std::mt19937 rng(9);
    for (int round = 0; round < 3000; ++round) {
        std::string wanted, candidate;
        for (size_t i = rng() % 8; i > 0; --i)
            candidate += pieces[rng() % std::size(pieces)] + (rng() % 2 ? " " : "");
        for (size_t i = rng() % 4; i > 0; --i)
            wanted += pieces[rng() % std::size(pieces)] + " ";
        ASSERT_EQ(normalize_for_match(candidate), reference_normalize(candidate)) << candidate;
        ASSERT_EQ(has_version_mismatch(wanted, candidate), reference_version_mismatch(wanted, candidate))
            << wanted << " / " << candidate;
    }
}

TEST(CutAtFeatMarker, CutsBeforeTheFirstMarker) {
    struct Case {
        std::string title, expected;
    } cases[] = {
        {"Song (feat. X)", "Song"},
        {"Song [Feat X]", "Song"},
        {"Song ft. X", "Song"},
        {"Song (with X)", "Song"},
        {"Song (FT. X)", "Song"},
        {"Song FEAT. X", "Song"},
        {"Song (Without Me)", "Song (Without Me)"}, // "(with " needs the space
        {"Song feat X", "Song feat X"},             // " feat." needs the dot
        {"Song ft.X", "Song ft.X"},                 // " ft. " needs the space after the dot
        {"(feat. X)", ""},
        {"  Song  ", "Song"},
        {"\xE3\x80\x80Song\xC2\xA0(feat. X)", "Song"}, // Unicode white space is trimmed
        {"Song [feat. A] (with B)", "Song"},           // the earliest marker wins
        {"Song (with B) feat. A", "Song"},
        {"Café (feat. X)", "Café"},
        {"İ (FEAT. X)", "İ"}, // only A-Z are lower-cased for the search
        {"", ""},
        {"Song\xFF (feat. X)", "Song�"}, // ill-formed bytes come back as U+FFFD
        {"Song (feat\xE2\x82", "Song"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cut_at_feat_marker(c.title), c.expected) << c.title;
}

// Parts longer than 64 bytes go through the border table, which must agree with the plain search
// on repeats, overlaps and near hits at every place.
TEST(ContainsText, AgreesWithThePlainSearch) {
    const std::string pieces[] = {"a", "a", "b", "ab", "aab", "\xC3\xA9"};
    std::mt19937 rng(17);
    for (int round = 0; round < 3000; ++round) {
        std::string text, part;
        for (size_t i = rng() % 120; i > 0; --i)
            text += pieces[rng() % (1 + rng() % std::size(pieces))];
        if (rng() % 2 && text.size() > 70) {
            const size_t from = rng() % (text.size() - 65);
            part = text.substr(from, 65 + rng() % (text.size() - from - 65 + 1));
            if (rng() % 2)
                part[rng() % part.size()] ^= 1; // a near hit
        } else {
            for (size_t i = 60 + rng() % 40; i > 0; --i)
                part += pieces[rng() % 3];
        }
        ASSERT_EQ(contains_text(text, part), text.find(part) != std::string::npos) << text << " / " << part;
    }
    const std::string runs = std::string(100000, 'a');
    const struct {
        std::string text, part;
        bool found;
    } cases[] = {
        {runs, std::string(5000, 'a') + "b", false},
        {runs + "b", std::string(5000, 'a') + "b", true},
        {"b" + runs, "b" + std::string(5000, 'a'), true},
        {runs, "", true},
        {"", std::string(70, 'a'), false},
        {std::string(69, 'a'), std::string(70, 'a'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(contains_text(c.text, c.part), c.found) << c.text.size() << " / " << c.part.size();
}

// A candidate that repeats version words thousands of times still answers as the words say.
TEST(VersionMismatch, RepeatedVersionWords) {
    std::string repeats;
    for (int i = 0; i < 5000; ++i)
        repeats += "live cover ";
    const struct {
        std::string wanted, candidate;
        bool mismatch;
    } cases[] = {
        {"Song live cover", repeats, false},     {"Song live", repeats, true},
        {"Song cover", repeats + "remix", true}, {repeats + "remix", repeats + "remix", false},
        {repeats, repeats + "(Remix)", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(has_version_mismatch(c.wanted, c.candidate), c.mismatch) << c.wanted.substr(0, 20);
}
