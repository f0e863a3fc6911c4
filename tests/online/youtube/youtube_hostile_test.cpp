// Video titles and replies in the shapes a hostile or broken source takes: thousands of bracket
// groups, titles far longer than any real one, replies of junk around a few renderers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/held.h"
#include "base/text.h"
#include "base/unicode.h"
#include "online/youtube/youtube.h"
#include "online/youtube/youtube_json.h"

using namespace vorna;
using Json = nlohmann::json;

namespace {

// The title cleaning as it is defined: find the first group from the start, drop it, start again.
std::string plain_drop_video_groups(std::string title) {
    const char* words[] = {"official",   "video", "audio", "lyric", "visualizer",
                           "visualiser", "hd",    "4k",    "mv",    "music"};
    for (auto [open, close] : {std::pair{'(', ')'}, std::pair{'[', ']'}}) {
        for (;;) {
            const size_t o = title.find(open);
            const size_t c = o == std::string::npos ? o : title.find(close, o + 1);
            if (c == std::string::npos)
                break;
            const std::string inside = lowercase_text(title.substr(o + 1, c - o - 1));
            if (std::none_of(std::begin(words), std::end(words),
                             [&](const char* w) { return inside.find(w) != std::string::npos; }))
                break;
            title.erase(o, c - o + 1);
        }
    }
    return title;
}

size_t plain_levenshtein(std::u32string_view x, std::u32string_view y) {
    std::vector<size_t> row(y.size() + 1);
    for (size_t j = 0; j <= y.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= x.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= y.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[y.size()];
}

// The match as it is defined, with plain searches and the full edit distance.
bool plain_titles_match(std::string_view song, std::string_view found) {
    const std::string key = yt_title_key(song);
    if (key.empty() || match_key(found).find(key) != std::string::npos)
        return true;
    const std::string other = yt_title_key(found);
    if (other.size() >= 3) {
        if (key.find(other) != std::string::npos && 10 * other.size() >= 7 * key.size())
            return true;
        if (key.size() >= 8 && other.size() >= 8 &&
            plain_levenshtein(to_code_points(key), to_code_points(other)) <= key.size() / 8)
            return true;
    }
    if (found.find('*') != std::string_view::npos && 10 * other.size() >= 6 * key.size()) {
        const std::u32string p = to_code_points(other), w = to_code_points(key);
        size_t i = 0;
        for (char32_t c : w)
            if (i < p.size() && p[i] == c)
                ++i;
        return i == p.size();
    }
    return false;
}

std::string repeat(std::string_view unit, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += unit;
    return out;
}

} // namespace

TEST(YoutubeHostile, VideoGroupsDropAsDefined) {
    const std::string pieces[] = {"(", ")", "[", "]",   "video", "HD",  "Live",
                                  " ", "x", "Σ", "mv)", "(4k",   "\xFF"};
    std::mt19937 rng(21);
    for (int round = 0; round < 5000; ++round) {
        std::string title;
        for (size_t i = rng() % 14; i > 0; --i)
            title += pieces[rng() % std::size(pieces)];
        // No piece holds a separator, so the cleaned title is the whole title.
        ASSERT_EQ(clean_import_title(title, "Chan").second,
                  join_words(plain_drop_video_groups(to_valid_utf8(title))))
            << testing::PrintToString(title);
    }
    // Thousands of groups, as one yt-dlp line may hold.
    const struct {
        std::string title, want;
    } cases[] = {
        {repeat("(video)", 20000) + "Song", "Song"},
        {repeat("[HD]", 20000) + "Song [Live]", "Song [Live]"},
        {repeat("(video)", 20000) + "(Live)" + repeat("(video)", 3), "(Live)" + repeat("(video)", 3)},
        {"Song " + repeat("((video)", 5000), "Song"},
        {"Song " + repeat("(video", 5000), "Song " + repeat("(video", 5000)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clean_import_title(c.title, "Chan").second, c.want) << c.title.substr(0, 40);
}

TEST(YoutubeHostile, TitlesMatchAsDefined) {
    // Few letters, so that keys lie in each other and near misses at the limit are common.
    const std::string pieces[] = {"a", "b", "ab", "ba", " ", "(x)", "é", "東", "*", " - ", "feat. y"};
    std::mt19937 rng(8);
    for (int round = 0; round < 20000; ++round) {
        std::string song, found;
        for (size_t i = rng() % 24; i > 0; --i)
            song += pieces[rng() % std::size(pieces)];
        if (rng() % 2) {
            found = song; // a near miss of the song's own title
            for (size_t i = rng() % 5; i > 0 && !found.empty(); --i) {
                const size_t at = rng() % found.size();
                if (rng() % 2)
                    found.erase(at, 1);
                else
                    found.insert(at, pieces[rng() % 4]);
            }
        } else {
            for (size_t i = rng() % 24; i > 0; --i)
                found += pieces[rng() % std::size(pieces)];
        }
        ASSERT_EQ(titles_match(song, found), plain_titles_match(song, found))
            << testing::PrintToString(song) << " / " << testing::PrintToString(found);
    }
}

// Past 1,024 bytes a title key is no real title: it still matches by its pieces, but its near misses
// are not worked out, which for two such titles cost seconds per candidate.
TEST(YoutubeHostile, NearMissesOfTitlesBeyondAnyRealOne) {
    const std::string words = repeat("abcdefghij", 100); // a key of 1,000 bytes
    std::string typo = words;
    typo[500] = 'x';
    typo.erase(700, 3);
    const std::string longer = repeat("abcdefghij", 103); // 1,030 bytes
    std::string longer_typo = longer;
    longer_typo[500] = 'x';
    const struct {
        std::string song, found;
        bool match;
    } cases[] = {
        {words, typo, true},                                        // 4 edits, 125 allowed
        {longer, longer_typo, false},                               // beyond the limit: no near miss
        {longer, "Artist - " + longer + " (Official Video)", true}, // still found as a piece
        {longer, longer.substr(0, 900), true},                      // and as a piece of it
        {repeat("a", 5000) + "b", repeat("a", 20000), false},
        {repeat("a", 5000), repeat("a", 20000) + "b", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titles_match(c.song, c.found), c.match) << c.song.size() << " / " << c.found.size();
}

namespace {

std::vector<std::string> walked(const Json& tree, std::string_view key) {
    std::vector<std::string> out;
    for (const Json* v : collect_renderers(tree, key))
        out.push_back(v->dump());
    return out;
}

std::vector<std::string> ids(const std::vector<SearchEntry>& entries) {
    std::vector<std::string> out;
    for (const SearchEntry& e : entries)
        out.push_back(e.id);
    return out;
}

// The web candidates as the whole tree gives them.
std::vector<std::string> ids_from_whole_tree(std::string_view body, uint32_t limit) {
    std::vector<std::string> out;
    auto tree = read_youtube_json(body);
    if (!tree)
        return out;
    for (const Json* r : collect_renderers(*tree, "videoRenderer"))
        if (auto e = read_video_renderer(*r); e && out.size() < limit)
            out.push_back(e->id);
    return out;
}

} // namespace

// A tree of only the way to the renderers gives the walk what the whole tree gives it, also when
// keys are given twice, renderers sit in renderers or branches end with nothing kept.
TEST(YoutubeHostile, RepliesKeepOnlyTheWayToTheRenderers) {
    const char* bodies[] = {
        R"({"a":1,"b":"x","c":[1,2,{"d":null}],"e":{"videoRenderer":{"videoId":"one00000000","n":[1]}}})",
        R"([[],[{}],{"x":[[[]]]},{"videoRenderer":{"videoId":"two00000000"}},7,"s"])",
        // a key given twice: the later value stands, whatever it is
        R"({"a":{"videoRenderer":{"videoId":"gone0000000"}},"a":5})",
        R"({"a":{"videoRenderer":{"videoId":"gone0000000"}},"a":{}})",
        R"({"a":{"videoRenderer":{"videoId":"gone0000000"}},"a":[1,[2]]})",
        R"({"a":5,"a":{"videoRenderer":{"videoId":"kept0000000"}}})",
        R"({"a":{"videoRenderer":{"videoId":"old00000000"}},"a":{"videoRenderer":{"videoId":"new00000000"}}})",
        R"({"videoRenderer":{"videoId":"old00000000"},"videoRenderer":"gone"})",
        R"({"videoRenderer":5,"z":{"videoRenderer":{"videoId":"hidden00000"}}})",
        R"({"videoRenderer":[],"z":{"videoRenderer":{"videoId":"hidden00000"}}})",
        // a renderer in a renderer, and renderers that are no objects
        R"({"videoRenderer":{"videoId":"outer000000","x":{"videoRenderer":{"videoId":"inner000000"}}}})",
        R"([{"videoRenderer":[{"videoId":"inarray0000"}]},{"videoRenderer":null},{"videoRenderer":{}}])",
        R"({"z":{"videoRenderer":{"videoId":"second00000"}},"a":[{"videoRenderer":{"videoId":"first000000"}}]})",
        R"({})",
        R"([])",
        R"("text")",
        R"(12)",
    };
    for (const char* body : bodies) {
        auto whole = read_youtube_json(body);
        auto pruned = read_youtube_json(body, "videoRenderer");
        ASSERT_TRUE(whole && pruned) << body;
        EXPECT_EQ(walked(*pruned, "videoRenderer"), walked(*whole, "videoRenderer")) << body;
        auto web = read_web_candidates(body, 10);
        ASSERT_TRUE(web) << body;
        EXPECT_EQ(ids(*web), ids_from_whole_tree(body, 10)) << body;
    }
    // Junk around the renderers is not held: what stays is the way to them.
    auto junk = read_youtube_json(
        R"({"n":[1,2,3],"t":"text","e":[[],{},[{}]],"k":{"videoRenderer":{"videoId":"x","n":[1]}}})",
        "videoRenderer");
    ASSERT_TRUE(junk);
    EXPECT_EQ(junk->dump(), R"({"k":{"videoRenderer":{"n":[1],"videoId":"x"}}})");
    // The failures stay those of the whole tree.
    EXPECT_FALSE(read_youtube_json(repeat("[", 129) + repeat("]", 129), "videoRenderer"));
    EXPECT_TRUE(read_youtube_json(repeat("[", 128) + repeat("]", 128), "videoRenderer"));
    EXPECT_FALSE(read_youtube_json(R"({"a":1} x)", "videoRenderer"));
}

TEST(YoutubeHostile, MusicSearchItemsFromTheWayToThem) {
    const std::string body =
        R"({"pad":[1,2,3],"contents":[{"musicResponsiveListItemRenderer":{"playlistItemData":{"videoId":"music000001"},)"
        R"("badges":[{"x":"MUSIC_EXPLICIT_BADGE"}],"flexColumns":[{"musicResponsiveListItemFlexColumnRenderer":{"text":)"
        R"({"runs":[{"text":"Title"}]}}}]}},{"other":"x"}],"more":{"musicResponsiveListItemRenderer":5}})";
    auto whole = read_youtube_json(body);
    auto pruned = read_youtube_json(body, "musicResponsiveListItemRenderer");
    ASSERT_TRUE(whole && pruned);
    const auto a = collect_renderers(*whole, "musicResponsiveListItemRenderer");
    const auto b = collect_renderers(*pruned, "musicResponsiveListItemRenderer");
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(read_music_list_item(*a[i]), read_music_list_item(*b[i])) << i;
}

// Every list and object kept in a tree is held at about a hundred bytes however short its text: past
// the first 8192, a reply may keep one per 8 bytes of its text, else it is unreadable. Junk that is
// let go on the way to the renderers is not held, so it counts for nothing.
TEST(YoutubeHostile, TreesOfManyEmptyRecordsAreUnreadable) {
    auto empties = [](size_t n) {
        std::string units = repeat("{},", n);
        units.pop_back();
        return "[" + units + "]";
    };
    const std::string in_renderer = R"({"musicResponsiveListItemRenderer":{"x":)" + empties(30000) + "}}";
    const std::string in_video = R"({"videoRenderer":{"videoId":"abcdefghijk","x":)" + empties(30000) + "}}";
    EXPECT_TRUE(read_youtube_json(empties(13000)));
    for (const std::string& body : {empties(30000), in_renderer, in_video}) {
        auto whole = read_youtube_json(body);
        ASSERT_FALSE(whole);
        EXPECT_NE(whole.error().find(too_many_records_text), std::string::npos) << whole.error();
    }
    EXPECT_FALSE(read_youtube_json(in_renderer, "musicResponsiveListItemRenderer"));
    // Of a video renderer only its text fields are kept, so what else it holds is let go.
    EXPECT_TRUE(read_web_candidates(in_video, 10));
    auto junk = read_youtube_json(empties(30000), "musicResponsiveListItemRenderer");
    ASSERT_TRUE(junk) << junk.error();
    EXPECT_EQ(junk->dump(), "[]");
}
