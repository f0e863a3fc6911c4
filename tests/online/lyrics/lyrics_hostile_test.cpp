// Synced lyrics and LRCLIB replies in the shapes a hostile or broken reply takes: runs of openers
// with no closer, thousands of stamps on one line, lines out of order, long lists of records.
#include "online/lyrics/lyrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace vorna;
using lyrics::Record;

namespace {

Record synced(std::string text) {
    Record r;
    r.synced_lyrics = std::move(text);
    return r;
}

std::vector<std::pair<float, std::string>> pairs(const Lyrics& l) {
    std::vector<std::pair<float, std::string>> out;
    for (const auto& line : l.synced)
        out.emplace_back(line.at, line.text);
    return out;
}

std::string times(std::string_view unit, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += unit;
    return out;
}

// "[mm:ss.00]" for a whole number of seconds.
std::string stamp(int seconds) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "[%02d:%02d.00]", seconds / 60, seconds % 60);
    return buf;
}

} // namespace

// What stays of the text when openers have no closer, when an opener stands in a stamp's place or
// when a stamp's closer is of the other kind.
TEST(LyricsHostile, WordStampsAmongStrayOpeners) {
    struct Case {
        std::string text;
        std::string want; // the one line's text at 1 s
    };
    const Case cases[] = {
        {"[00:01]a<<<<b", "a<<<<b"},
        {"[00:01]a[[[[b", "a[[[[b"},
        {"[00:01]a<<00:02>b", "a<b"},          // the opener next to the time starts the stamp
        {"[00:01]a[<00:02>]b", "a[]b"},        // a stamp inside brackets
        {"[00:01]a<00:02]b>c", "a<00:02]b>c"}, // a closer of the other kind ends no stamp
        {"[00:01]a[00:02>b]c", "a[00:02>b]c"},
        {"[00:01]a <00:02.50 > b", "a b"}, // white space inside the stamp
        {"[00:01]a <\xE3\x80\x80"
         "00:02\xC2\xA0> b",
         "a b"},                               // and white space of other scripts
        {"[00:01]x <1e1:0>y", "x y"},          // ten minutes, written as a number may be
        {"[00:01]x <00:01x>y", "x <00:01x>y"}, // a letter inside: no stamp
        {"[00:01]x <00:01 x>y", "x <00:01 x>y"},
        {"[00:01]x <\xC3\xA9:00>y", "x <\xC3\xA9:00>y"}, // a letter of another script
        {"[00:01]<00:02", "<00:02"},                     // no closer before the end
        {"[00:01]a<>b[]c", "a<>b[]c"},
        {"[00:01]" + times("<", 5000) + "ok", times("<", 5000) + "ok"},
        {"[00:01]" + times("[", 5000) + "ok", times("[", 5000) + "ok"},
        {"[00:01]" + times("<0:0", 3000) + ">end", times("<0:0", 2999) + "end"},
        {"[00:01]" + times("<[", 3000) + ">]end", times("<[", 3000) + ">]end"},
        {"[00:01]a<" + times("0", 5000) + ":00>b", "ab"},
    };
    for (const Case& c : cases) {
        const auto got = pairs(parse_synced_lyrics(synced(c.text)));
        ASSERT_EQ(got.size(), 1u) << c.text.substr(0, 60);
        EXPECT_EQ(got[0].first, 1.0f) << c.text.substr(0, 60);
        EXPECT_EQ(got[0].second, c.want) << c.text.substr(0, 60);
    }
}

// Every stamp of a line used to get its own copy of the line's text, so 2,000 stamps before a text
// of 20,000 bytes held 40 MB for a reply of 40 KB. The copies stay within a few times the reply: the
// first stamps keep the text, and those whose copy would not fit are left out.
TEST(LyricsHostile, ManyStampsBeforeALongTextHoldAFewTimesTheReply) {
    std::string line;
    for (int i = 0; i < 2000; ++i)
        line += stamp(i);
    const std::string words(20000, 'w');
    const std::string reply = line + words + "\n" + stamp(5000) + "last";
    const Lyrics l = parse_synced_lyrics(synced(reply));
    size_t held = 0;
    for (const LyricLine& x : l.synced)
        held += x.text.size();
    EXPECT_LE(held, 4 * reply.size() + 64 * 1024);
    ASSERT_GE(l.synced.size(), 2u);
    for (size_t i = 0; i + 1 < l.synced.size(); ++i) {
        EXPECT_EQ(l.synced[i].at, static_cast<float>(i)) << i;
        EXPECT_EQ(l.synced[i].text, words) << i;
    }
    // A later line still finds room.
    EXPECT_EQ(l.synced.back().at, 5000.0f);
    EXPECT_EQ(l.synced.back().text, "last");
}

// Lines out of order come out ordered by time, lines of one time in the order of the file.
TEST(LyricsHostile, LinesOutOfOrderSortLikeAStableSort) {
    std::mt19937 rng(11);
    for (int round = 0; round < 50; ++round) {
        std::string text;
        std::vector<std::pair<float, std::string>> want;
        const size_t lines = rng() % 300;
        for (size_t i = 0; i < lines; ++i) {
            const int at = static_cast<int>(rng() % (round % 2 ? 5 : 400));
            const size_t tags = 1 + rng() % 3;
            std::string tag_text;
            for (size_t k = 0; k < tags; ++k) {
                tag_text += stamp(at + static_cast<int>(k));
                want.emplace_back(static_cast<float>(at + static_cast<int>(k)), "line " + std::to_string(i));
            }
            text += tag_text + "line " + std::to_string(i) + (rng() % 2 ? "\r\n" : "\n");
        }
        std::stable_sort(want.begin(), want.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        ASSERT_EQ(pairs(parse_synced_lyrics(synced(text))), want) << "round " << round;
    }
}

// The look-up's choice read record by record is the choice over the whole list, and a reply that
// fails to read fails with the same words.
TEST(LyricsHostile, ChoiceReadRecordByRecordIsTheChoiceOverTheList) {
    std::string many = "[";
    for (int i = 0; i < 3000; ++i)
        many += std::string(i ? "," : "") + "{\"duration\":" + std::to_string(180 + i % 40) +
                ",\"plainLyrics\":\"p" + std::to_string(i) + "\"" +
                (i % 7 == 3 ? ",\"syncedLyrics\":\"[00:01]s\"" : "") + "}";
    many += "]";
    const std::string replies[] = {
        "[]",
        R"([{"duration":1},{"plainLyrics":"p"}])",
        R"([{"duration":200,"plainLyrics":"a"},{"duration":199,"plainLyrics":"b"},{"duration":201,"plainLyrics":"c"}])",
        R"([{"duration":230,"syncedLyrics":"x"},{"duration":203,"syncedLyrics":"y"},{"instrumental":true}])",
        R"([{},{},{"instrumental":true,"duration":0}])",
        R"([["t",null,false,202],[null,"p",false,200]])",
        R"([{"duration":1e39,"plainLyrics":"inf"},{"duration":200,"plainLyrics":"ok"}])",
        many,
        // replies that fail, at several places
        "{}",
        "[{},",
        R"([{"duration":"3"}])",
        R"([{"plainLyrics":"a","plainLyrics":"b"}])",
        R"([{"instrumental":true}] x)",
        "<html>",
        "",
    };
    for (const std::string& reply : replies) {
        for (uint32_t duration : {0u, 200u, 205u}) {
            const auto all = lyrics::read_records(reply);
            const auto chosen = lyrics::read_chosen_record(reply, duration);
            const std::string what = reply.substr(0, 80) + " at " + std::to_string(duration);
            ASSERT_EQ(bool(all), bool(chosen)) << what;
            if (!all) {
                EXPECT_EQ(chosen.error(), all.error()) << what;
                continue;
            }
            const std::optional<size_t> pick = lyrics::choose_record(*all, duration);
            ASSERT_EQ(pick.has_value(), chosen->has_value()) << what;
            if (!pick)
                continue;
            const Record& want = (*all)[*pick];
            EXPECT_EQ((*chosen)->synced_lyrics, want.synced_lyrics) << what;
            EXPECT_EQ((*chosen)->plain_lyrics, want.plain_lyrics) << what;
            EXPECT_EQ((*chosen)->instrumental, want.instrumental) << what;
            EXPECT_EQ((*chosen)->duration, want.duration) << what;
        }
    }
}
