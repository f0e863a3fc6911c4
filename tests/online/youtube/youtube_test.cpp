/*
 * Feeds clean_import_title a table of title and channel pairs and checks the artist and title it
 * returns. A separator in the title splits it at its first place, and the left part wins over the
 * channel; without one, the channel gives the artist once its suffixes are cut. The rows are
 * independent, so a new rule needs only a new row.
 */
#include "online/youtube/youtube.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorna;

TEST(CleanImportTitle, ArtistAndTitle) {
    struct Case {
        // Filled by position: the two inputs first, then the two wanted results.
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
    // A kept bracket shields a later one of its own kind: "(Live) (Official Video)" stays whole,
    // while in "(Live) [HD]" the kinds differ and "[HD]" goes.
    for (const auto& c : cases) {
        const auto [artist, title] = clean_import_title(c.title, c.channel);
        // EXPECT lets the loop go on after a failure, so the message carries both inputs to tell
        // which row it was.
        EXPECT_EQ(artist, c.artist) << c.title << " / " << c.channel;
        EXPECT_EQ(title, c.expected_title) << c.title << " / " << c.channel;
    }
}
