#include "online/imports/import.h"

#include <gtest/gtest.h>

#include <string>

#include "base/unicode.h"

using namespace vorna;

TEST(CleanImportTitle, ArtistAndTitle) {
    struct Case {
        std::string title, channel, artist, expected_title;
    } cases[] = {
        {"Artist - Song (Official Video)", "ArtistVEVO", "Artist", "Song"},
        {"Song (Official Audio)", "Artist - Topic", "Artist", "Song"},
        {"Song (Lyrics) (Official Video)", "Chan", "Chan", "Song"},
        {"Song (Live) [HD]", "Chan", "Chan", "Song (Live)"},
        {"Song (Remastered) (Official Video)", "Chan", "Chan", "Song (Remastered) (Official Video)"},
        {"Song (Official Video", "Chan", "Chan", "Song (Official Video"},
        {"A | B - C", "Chan", "A | B", "C"},
        {"Artist-Song", "Chan", "Chan", "Artist-Song"},
        {"Artist – Song", "Chan", "Artist", "Song"}, // en dash
        {"Artist — Song", "Chan", "Artist", "Song"}, // em dash
        {"A — B | C", "Chan", "A", "B | C"},         // the en/em dash is tried before "|"
        {"A - B - C", "Chan", "A", "B - C"},
        {"Artist  -   Song  ", "Chan", "Artist", "Song"},    // spaces joined first
        {"Artist\t-\xC2\xA0Song", "Chan", "Artist", "Song"}, // any white space
        {"Song (MUSIC VIDEO) [4K]", "Chan", "Chan", "Song"},
        {"Song (Videoclip)", "Chan", "Chan", "Song"}, // also inside a longer word
        {"Song (Musical)", "Chan", "Chan", "Song"},   // "music" inside "musical"
        {"Song (Live) (Official Video)", "Chan", "Chan", "Song (Live) (Official Video)"},
        {"Song [Live] [HD]", "Chan", "Chan", "Song [Live] [HD]"},
        {"Song (Official K)", "Chan", "Chan", "Song"}, // bracket text lower-cased first
        {"Song )Official( Video", "Chan", "Chan", "Song )Official( Video"},
        {"Song", "  Artist - Topic - Topic  ", "Artist", "Song"},
        {"Song", "ArtistVEVOVEVO", "Artist", "Song"},
        {"Song", "Artist VEVO - Topic", "Artist", "Song"},
        {"Song", "Artist - Topic VEVO", "Artist - Topic", "Song"}, // " - Topic" is removed first
        {"Song", "Artist vevo", "Artist vevo", "Song"},            // exact case
        {"", "", "", ""},
        {"(Official Video)", "Chan", "Chan", ""},
        {"Song\xFF", "Chan\xC3", "Chan�", "Song�"},
    };
    for (const auto& c : cases) {
        const auto [artist, title] = clean_import_title(c.title, c.channel);
        EXPECT_EQ(artist, c.artist) << c.title << " / " << c.channel;
        EXPECT_EQ(title, c.expected_title) << c.title << " / " << c.channel;
    }
}

TEST(CutOutsideText, CutsOnlyLongTextsAndNeverInsideACharacterOrCluster) {
    const std::string flag = "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7"; // two regional indicators, one cluster
    const std::string e_acute = "e\xcc\x81";                     // e + combining acute
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    } cases[] = {
        {"short", "Road trip", "Road trip"},
        {"exactly at the limit", std::string(200, 'a'), std::string(200, 'a')},
        {"one over", std::string(201, 'a'), std::string(200, 'a')},
        {"multi-byte characters count once",
         std::string(150, 'a') +
             [] {
                 std::string s;
                 for (int i = 0; i < 100; ++i)
                     s += "\xc3\xa9";
                 return s;
             }(),
         std::string(150, 'a') +
             [] {
                 std::string s;
                 for (int i = 0; i < 50; ++i)
                     s += "\xc3\xa9";
                 return s;
             }()},
        {"a flag across the limit goes whole", std::string(199, 'a') + flag + "zz", std::string(199, 'a')},
        {"an accent across the limit stays with its letter", std::string(199, 'a') + e_acute + "zz",
         std::string(199, 'a')},
        {"a cluster within the limit is kept", std::string(197, 'a') + e_acute + "zzz",
         std::string(197, 'a') + e_acute + "z"},
        {"one cluster longer than the limit is cut between characters",
         "e" +
             [] {
                 std::string s;
                 for (int i = 0; i < 300; ++i)
                     s += "\xcc\x81";
                 return s;
             }(),
         "e" +
             [] {
                 std::string s;
                 for (int i = 0; i < 199; ++i)
                     s += "\xcc\x81";
                 return s;
             }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string got = cut_outside_text(c.in);
        EXPECT_EQ(got, c.out);
        EXPECT_TRUE(is_valid_utf8(got));
    }
}

TEST(WebLinkOnly, OverlongLinksAreDropped) {
    const std::string base = "https://e.test/";
    EXPECT_EQ(web_link_only(base + std::string(outside_link_limit - base.size(), 'a')).has_value(), true);
    EXPECT_EQ(web_link_only(base + std::string(outside_link_limit - base.size() + 1, 'a')), std::nullopt);
}
