#include "online/youtube/youtube.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorna;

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
