/*
 * Checks the lyrics code on values in memory, with no server: parsing LRC text, reading LRCLIB
 * replies and choosing among them, and the format of the cache file. The parser tests wrap their
 * text in a record with synced() and flatten the result with pairs(), so a table row can state
 * times and texts directly. The cache tests write an entry, read it back and write it again,
 * comparing the two texts. No test leaves state for another, so they can run in any order.
 */
#include "online/lyrics/lyrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "base/hash.h"

using namespace vorna;
using lyrics::Record;

namespace {

Record synced(std::string text) {
    Record r;
    r.synced_lyrics = std::move(text);
    return r;
}

// Keeps the parser's order, so comparing the result also checks the sorting.
std::vector<std::pair<float, std::string>> pairs(const Lyrics& l) {
    std::vector<std::pair<float, std::string>> out;
    for (const auto& line : l.synced)
        out.emplace_back(line.at, line.text);
    return out;
}

} // namespace

TEST(LyricsParse, LinesByTheTable) {
    struct Case {
        const char* text;
        std::vector<std::pair<float, std::string>> want;
    };
    // Times are minutes times 60 plus seconds: [01:02.5] is 62.5. A line is dropped when it does
    // not start with a stamp, when its seconds reach 60, or when its time is negative or not
    // finite, as 1e40 is in a float. A closed bracket without a time right after the stamp drops
    // the line too, while an unclosed one stays as text.
    const Case cases[] = {
        {"[00:12.34]Hello", {{12.34f, "Hello"}}},
        {"[01:02.5][02:03]Chorus", {{62.5f, "Chorus"}, {123.0f, "Chorus"}}},
        {"[00:05.00]", {{5.0f, ""}}},
        {"[ar:Someone]", {}},
        {"[00:60.00]Text", {}},
        {"[-1:00]Text", {}},
        {"no bracket [00:01]x", {}},
        {"[00:01.00] [00:02.00]Text", {{1.0f, "Text"}}}, // the second stamp is a word stamp
        {"[00:01][nocolon]Text", {}},
        {"[00:01][00:02", {{1.0f, "[00:02"}}},
        {"[inf:00]x\n[00:nan]y\n[1e40:00]z\n[00: 1 ]spaced", {{1.0f, "spaced"}}},
        {"  [00:03]  padded  \r\n[00:01]first\r\n\r\n[00:02]second",
         {{1.0f, "first"}, {2.0f, "second"}, {3.0f, "padded"}}},
        {"[00:02]b\n[00:02]a\n[00:01]c", {{1.0f, "c"}, {2.0f, "b"}, {2.0f, "a"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pairs(parse_synced_lyrics(synced(c.text))), c.want) << c.text;
}

// Files as players and lyric sites write them: a byte-order mark, header tags, an offset, the
// colon before the hundredths, and word stamps of enhanced files.
TEST(LyricsParse, FilesFromTheWild) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::pair<float, std::string>> want;
    };
    // None of these tags may turn into a lyric line, not even the length, which holds a time but
    // does not start with one.
    const std::string header =
        "[ar:Some Band]\r\n[ti:The Song]\r\n[al:The Album]\r\n[by:someone]\r\n[length: 03:21]\r\n";
    // The offset is in milliseconds and is subtracted, so +500 turns 10.00 into 9.5 and -1250
    // turns it into 11.25. It applies to the whole file wherever it stands, and a time it would
    // push below zero becomes 0. After a second colon the digits are a decimal fraction: 02:03:5
    // is 123.5, not 123.05. Stamps inside the text are removed with the spare spaces around them
    // and start no new line.
    const Case cases[] = {
        {"byte-order mark",
         "\xEF\xBB\xBF[00:01.50]First line\n[00:04.00]Second line",
         {{1.5f, "First line"}, {4.0f, "Second line"}}},
        {"mark before the header", "\xEF\xBB\xBF" + header + "[00:10.00]One", {{10.0f, "One"}}},
        {"positive offset: sooner",
         header + "[offset:+500]\r\n[00:10.00]One\r\n[00:12.25]Two\r\n",
         {{9.5f, "One"}, {11.75f, "Two"}}},
        {"negative offset: later", "[offset:-1250]\n[00:10.00]One", {{11.25f, "One"}}},
        {"offset without sign, after the lines",
         "[00:10.00]One\n[00:20.00]Two\n[offset: 2000 ]",
         {{8.0f, "One"}, {18.0f, "Two"}}},
        {"offset before the start",
         "[offset:3000]\n[00:01.00]Intro\n[00:05.00]Verse",
         {{0.0f, "Intro"}, {2.0f, "Verse"}}},
        {"offset that is no number", "[offset:soon]\n[00:10.00]One", {{10.0f, "One"}}},
        {"colon before the hundredths",
         "[00:12:34]Hello\n[01:02:05][02:03:5]Chorus",
         {{12.34f, "Hello"}, {62.05f, "Chorus"}, {123.5f, "Chorus"}}},
        {"colon form past a minute", "[00:61:00]Text", {}},
        {"angle word stamps",
         "[00:12.00]<00:12.00>Every <00:12.40>word <00:12.90>timed",
         {{12.0f, "Every word timed"}}},
        {"angle word stamps between spaces",
         "[00:12.00] <00:12.00> Every <00:12.40> word <00:12.90>",
         {{12.0f, "Every word"}}},
        {"bracket word stamps",
         "[00:20.00]Hello [00:20.50]there [00:21:00]again",
         {{20.0f, "Hello there again"}}},
        {"brackets that are no stamp stay",
         "[00:05.00]A <b>bold</b> [chorus] line",
         {{5.0f, "A <b>bold</b> [chorus] line"}}},
    };
    for (const Case& c : cases) {
        const auto got = pairs(parse_synced_lyrics(synced(c.text)));
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            // The offset sums are done in floating point, so the times are compared with a
            // tolerance.
            EXPECT_NEAR(got[i].first, c.want[i].first, 1e-4) << c.what << ", line " << i;
            EXPECT_EQ(got[i].second, c.want[i].second) << c.what << ", line " << i;
        }
    }
}

TEST(LyricsParse, ManyTagsOnOneLine) {
    std::string line;
    // The seconds run from 0 to 59 and then from 0 to 39. The last line at 59 therefore shows that
    // the result is sorted, and the count of 100 that equal times are not merged.
    for (int i = 0; i < 100; ++i)
        line += "[00:" + std::to_string(i % 60) + "]";
    line += "x";
    Lyrics l = parse_synced_lyrics(synced(line));
    ASSERT_EQ(l.synced.size(), 100u);
    EXPECT_EQ(l.synced.front().at, 0.0f);
    EXPECT_EQ(l.synced.back().at, 59.0f);
    // Every tag's line keeps the text, also around the first 64 tags kept on the stack.
    for (int tags : {1, 63, 64, 65, 100}) {
        std::string many;
        // The minutes count down, so the parser has to reverse them: with 3 tags, 3:00, 2:00 and
        // 1:00 come out as 60, 120 and 180 s. Minutes have no upper limit of 60, as 100:00 shows.
        for (int i = tags; i > 0; --i)
            many += "[" + std::to_string(i) + ":00]";
        const Lyrics got = parse_synced_lyrics(synced(many + " words "));
        ASSERT_EQ(got.synced.size(), static_cast<size_t>(tags));
        for (int i = 0; i < tags; ++i) {
            EXPECT_EQ(got.synced[static_cast<size_t>(i)].at, 60.0f * static_cast<float>(i + 1)) << tags;
            EXPECT_EQ(got.synced[static_cast<size_t>(i)].text, "words") << tags << " tags, line " << i;
        }
    }
}

TEST(LyricsParse, PlainAndInstrumental) {
    Record r;
    // Plain text of white space alone is dropped by the parser, so `plain` ends up absent and not
    // blank.
    r.plain_lyrics = "  \n \r\n";
    Lyrics l = parse_synced_lyrics(r);
    EXPECT_FALSE(l.plain);
    EXPECT_TRUE(lyrics_empty(l));
    r.plain_lyrics = "words";
    r.instrumental = true;
    l = parse_synced_lyrics(r);
    EXPECT_EQ(l.plain, "words");
    EXPECT_TRUE(l.instrumental);
    Lyrics only_instrumental;
    only_instrumental.instrumental = true;
    EXPECT_FALSE(lyrics_empty(only_instrumental));
    Lyrics spaces;
    // Set by hand, past the parser: lyrics_empty has to see through white space by itself.
    spaces.plain = "  \n ";
    EXPECT_TRUE(lyrics_empty(spaces));
}

TEST(LyricsParse, Summary) {
    Lyrics timed = parse_synced_lyrics(synced("[00:01]a\n[00:02]b"));
    Lyrics plain;
    plain.plain = "x";
    Lyrics instrumental;
    instrumental.instrumental = true;
    // No lyrics at all is "none"; a Lyrics object with nothing in it is "empty".
    EXPECT_EQ(lyrics_summary(std::nullopt), "none");
    EXPECT_EQ(lyrics_summary(timed), "synced, 2 lines");
    EXPECT_EQ(lyrics_summary(plain), "plain only");
    EXPECT_EQ(lyrics_summary(Lyrics{}), "empty");
    EXPECT_EQ(lyrics_summary(instrumental), "instrumental");
}

TEST(LyricsRecords, ReadsLrclibReplies) {
    // Unknown keys such as "id" and "x" are skipped whatever they hold, and null reads as absent.
    auto r = lyrics::read_record(
        R"({"id":1,"syncedLyrics":"[00:01]a","plainLyrics":null,"instrumental":false,"duration":201.5,"x":[1]})");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->synced_lyrics, "[00:01]a");
    EXPECT_FALSE(r->plain_lyrics);
    EXPECT_EQ(r->duration, 201.5f);
    EXPECT_TRUE(lyrics::read_record("{}"));
    // A known key with a value of the wrong type fails the whole record, and so does text after
    // the closing brace.
    for (const char* bad : {"<html></html>", R"({"duration":"3"})", R"({"instrumental":1})",
                            R"({"syncedLyrics":5})", R"({} x)", ""})
        EXPECT_FALSE(lyrics::read_record(bad)) << bad;
    auto list = lyrics::read_records(R"([{"duration":1},{"plainLyrics":"p"}])");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 2u);
    EXPECT_FALSE(lyrics::read_records("{}"));
}

TEST(LyricsRecords, SearchChoice) {
    // Leaves a text absent unless asked for, because the choice looks at which texts are there.
    auto rec = [](float d, bool timed, bool plain) {
        Record r;
        r.duration = d;
        if (timed)
            r.synced_lyrics = "[00:01]x";
        if (plain)
            r.plain_lyrics = "x";
        return r;
    };
    // Plain at 200 scores 1; time-tagged at 203 scores -1 and wins.
    EXPECT_EQ(lyrics::choose_record({rec(200, false, true), rec(203, true, false)}, 201), 1u);
    // Having both texts does not help: 9 s off is outside the window.
    EXPECT_EQ(lyrics::choose_record({rec(210, true, true)}, 201), std::nullopt);
    // Without a song duration the window is not applied.
    EXPECT_EQ(lyrics::choose_record({rec(210, true, true)}, 0), 0u);
    // A record with neither text and not instrumental never qualifies; instrumental does.
    Record instrumental = rec(201, false, false);
    instrumental.instrumental = true;
    EXPECT_EQ(lyrics::choose_record({rec(201, false, false), instrumental}, 201), 1u);
    // Equal scores: the earliest wins.
    EXPECT_EQ(lyrics::choose_record({rec(202, false, true), rec(200, false, true)}, 201), 0u);
    // An empty string counts as present.
    Record empty_text = rec(201, false, false);
    empty_text.plain_lyrics = "";
    EXPECT_EQ(lyrics::choose_record({empty_text}, 201), 0u);
}

TEST(LyricsCache, WritesCompactlyAndReadsBack) {
    lyrics::Saved s;
    s.at = 1700000000;
    Lyrics l;
    // JSON has no NaN, so that time is written as null and read back as NaN. The others are
    // written in the short form that gives the same float again, 0.1 and not 0.10000000149.
    l.synced = {{0.1f, "a \"q\"\n"}, {NAN, "nan"}, {12.34f, "x"}};
    l.plain = "p";
    s.lyrics = l;
    s.fallback = true;
    s.v = 3;
    const std::string text = lyrics::write_saved(s);
    EXPECT_EQ(text, R"({"at":1700000000,"lyrics":{"synced":[[0.1,"a \"q\"\n"],[null,"nan"],[12.34,"x"]],)"
                    R"("plain":"p","instrumental":false},"fallback":true,"v":3})");
    auto back = lyrics::read_saved(text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->at, s.at);
    ASSERT_EQ(back->lyrics->synced.size(), 3u);
    EXPECT_TRUE(std::isnan(back->lyrics->synced[1].at));
    EXPECT_EQ(back->lyrics->synced[2].at, 12.34f);
    // The texts are compared and not the structs, since NaN is not equal to itself.
    EXPECT_EQ(lyrics::write_saved(*back), text);
}

TEST(LyricsCache, ReadingRules) {
    // Only "at" is required at the top level; the rest falls back to no lyrics, no fallback and
    // version 0.
    auto none = lyrics::read_saved(R"({"at":5})");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->lyrics);
    EXPECT_FALSE(none->fallback);
    EXPECT_EQ(none->v, 0u);
    auto no_plain = lyrics::read_saved(R"({"at":5,"lyrics":{"synced":[],"instrumental":true}})");
    ASSERT_TRUE(no_plain);
    EXPECT_FALSE(no_plain->lyrics->plain);
    // Inside "lyrics" both "synced" and "instrumental" are required, and each synced line needs
    // its time and its text. A negative "at", a cut-off file and anything after the object are
    // refused as well.
    for (const char* bad :
         {"", R"({"at":5)", R"({"lyrics":null})", R"({"at":5} {})", R"({"at":-1})",
          R"({"at":5,"lyrics":{"synced":[]}})", R"({"at":5,"lyrics":{"instrumental":true}})",
          R"({"at":5,"lyrics":{"synced":[[1]],"instrumental":true}})", R"({"at":"5"})"})
        EXPECT_FALSE(lyrics::read_saved(bad)) << bad;
}

TEST(LyricsCache, PathAndJobLine) {
    Track song;
    song.id = "dz:1";
    song.title = "A";
    song.artist.name = "B";
    song.duration = 201;
    // Sixteen hex digits, padded with zeros, and the terminating null.
    char want[17];
    // The key is the id, title and artist joined by "|". The duration is not part of it, so a
    // changed duration still finds the same file.
    std::snprintf(want, sizeof want, "%016llx", static_cast<unsigned long long>(fnv1a64("dz:1|A|B")));
    EXPECT_EQ(lyrics_cache_path(song).filename().string(), std::string(want) + ".json");
    EXPECT_EQ(lyrics_cache_path(song).parent_path().filename(), "lyrics");
    EXPECT_EQ(lyrics_cache_path(song).parent_path().parent_path().filename(), "cache");
    EXPECT_EQ(lyrics_job_header(song), "--- lookup: \"A\" by \"B\" (id dz:1, 201 s)");
}

TEST(LyricsCache, OddTimesReadBackTheSame) {
    lyrics::Saved s;
    s.at = 1;
    s.v = 3;
    Lyrics l;
    // The edges of float: negative zero, the smallest value above zero, one close to the largest,
    // and infinity, for which JSON has no number. The last text holds control characters, of which
    // \x01 must be escaped in JSON.
    l.synced = {{-0.0f, "a"}, {1e-45f, "b"}, {3.4e38f, "c"}, {INFINITY, "d"}, {0.3f, "\x01\x7f"}};
    s.lyrics = l;
    const std::string once = lyrics::write_saved(s);
    auto back = lyrics::read_saved(once);
    ASSERT_TRUE(back) << back.error() << "\n" << once;
    // What is asked is that a second round changes nothing, not that each time survives the first
    // one.
    EXPECT_EQ(lyrics::write_saved(*back), once);
    // "-0" from an LRC tag is a time like any other.
    EXPECT_EQ(parse_synced_lyrics(synced("[-0:00]x")).synced.size(), 1u);
}
