/*
 * Feeds YouTube reply bodies, from fixture files and from short literals, through the readers that
 * turn them into search entries and queue items. A body is first parsed into a JSON tree, then the
 * renderer objects of one kind are collected from it as pointers, and a reader for that kind turns
 * them into entries. The tests keep the parsed tree in a named variable while they use those
 * pointers. The last test takes the direct route from body to entries and expects the same walk
 * order and the same depth limit.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "online/youtube/youtube.h"
#include "online/youtube/youtube_json.h"

using namespace vorna;
using Json = nlohmann::json;

namespace {

// Reads in binary mode so the bytes arrive unchanged. A file that can't be opened gives an empty
// string, which the JSON reader refuses, so a wrong name shows up as a parse failure in tree().
std::string fixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(VORNA_TEST_DIR) / "fixtures" / "youtube" / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Uses EXPECT and not ASSERT, because ASSERT returns without a value and can't stand in a function
// that returns one. After a failure the caller gets a null tree and carries on, so tests that
// index into the collected items assert their number first.
Json tree(const std::string& name) {
    auto r = read_youtube_json(fixture(name));
    EXPECT_TRUE(r) << r.error();
    return r ? *r : Json();
}

// A depth of 2 gives "[[]]": the depth is the number of arrays open at the innermost point.
std::string nested(int depth) {
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

} // namespace

// Two or three parts are read from the right as seconds, minutes and hours: "1:02:03" is 3600 +
// 120 + 3 = 3723. Space around the whole text is dropped, including the three-byte em space, but
// space inside it is refused. One leading plus sign passes, a second plus or a minus does not, and
// a lone number such as "45" is no clock.
TEST(ParseClockLength, Table) {
    struct Case {
        std::string text;
        std::optional<double> seconds;
    } cases[] = {
        {"3:45", 225},
        {"1:02:03", 3723},
        {" 4:05 ", 245},
        {"\xE2\x80\x83"
         "4:05\n",
         245},
        {"45", {}},
        {"3:4x", {}},
        {"1::2", {}},
        {"", {}},
        {"+3:05", 185},
        {"3:-5", {}},
        {"3: 5", {}},
        {":5", {}},
        {"4294967295:00", 4294967295.0 * 60}, // parts within 32 bits; the total is a double
        {"4294967296:00", {}},                // a part beyond 32 bits
        {"++3:05", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_clock_length(c.text), c.seconds) << "'" << c.text << "'";
}

// A simpleText that is no string gives way to the runs, and elements of runs without a text string
// are skipped. An empty runs array is a text of no characters, while runs of another type is no
// text at all. Callers depend on that difference: a channel read as "" stops the search for
// another source, an absent one does not.
TEST(YoutubeReply, ReadText) {
    struct Case {
        const char* json;
        std::optional<std::string> text;
    } cases[] = {
        {R"({"simpleText":"a"})", "a"},
        {R"({"simpleText":5,"runs":[{"text":"b"}]})", "b"},
        {R"({"runs":[{"text":"a"},{"text":1},"x",{"text":"c"}]})", "ac"},
        {R"({"runs":[]})", ""},
        {R"({"runs":{}})", std::nullopt},
        {R"("plain")", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_text(Json::parse(c.json)), c.text) << c.json;
}

TEST(YoutubeReply, DepthLimitAndBadBodies) {
    // 128 levels is the last depth accepted, and the message for 129 has to name the limit.
    EXPECT_TRUE(read_youtube_json(nested(128)));
    auto deep = read_youtube_json(nested(129));
    ASSERT_FALSE(deep);
    EXPECT_NE(deep.error().find("128"), std::string::npos);
    // Far deeper than any stack would hold, refused before it is built.
    EXPECT_FALSE(read_youtube_json(nested(1'000'000)));
    EXPECT_FALSE(read_youtube_json(R"({"a":1} x)"));
    // 0xC3 opens a two-byte character, but 0x28 is no continuation byte, so the string is broken
    // although its JSON syntax is fine.
    EXPECT_FALSE(read_youtube_json("{\"a\":\"\xC3\x28\"}")); // not UTF-8
    EXPECT_FALSE(read_youtube_json(""));
    EXPECT_FALSE(read_youtube_json("<html>"));
    // Numbers beyond 64 bits read as floating point, not as a failure.
    auto big = read_youtube_json(R"({"n":123456789012345678901234567890})");
    ASSERT_TRUE(big);
    // The value is about 1.2e29, far above the largest unsigned 64-bit number of about 1.8e19.
    EXPECT_TRUE((*big)["n"].is_number_float());
}

// The order comes from nlohmann::json, which keeps object keys sorted, so it does not follow the
// text of the fixture. Renderers that can't be read stay in the list as nullopt, which pins their
// positions as well.
TEST(YoutubeReply, CollectsWebRenderersInWalkOrder) {
    const Json reply = tree("web_search.json");
    const auto found = collect_renderers(reply, "videoRenderer");
    std::vector<std::optional<std::string>> ids;
    for (const Json* r : found) {
        auto e = read_video_renderer(*r);
        ids.push_back(e ? std::optional(e->id) : std::nullopt);
    }
    // "aaa" sorts before "contents"; the sibling "zzz" of a collected renderer is not visited.
    const std::vector<std::optional<std::string>> expected = {"first000000", "aaaaaaaaaa1", std::nullopt,
                                                              std::nullopt,  "bbbbbbbbbb2", "ccccccccc-3"};
    EXPECT_EQ(ids, expected);
}

TEST(YoutubeReply, ReadsVideoRenderers) {
    const Json reply = tree("web_search.json");
    const auto found = collect_renderers(reply, "videoRenderer");
    // The indexes below are positions in the walk order checked by the test above: 1, 4 and 5 are
    // readable, 2 and 3 have no usable id. The assertion stops the test before an index could run
    // past the end.
    ASSERT_EQ(found.size(), 6u);

    auto a = read_video_renderer(*found[1]);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->title, "Neon Harbor - Midnight Drive");
    EXPECT_EQ(a->channel, "Neon Harbor");
    EXPECT_EQ(a->uploader, "Neon Harbor");
    EXPECT_EQ(a->duration, 225.0);
    EXPECT_EQ(a->view_count, 1234567u);
    // Unset here, unlike in music rows, where the flag is set to true or false.
    EXPECT_EQ(a->explicit_, std::nullopt);

    auto b = read_video_renderer(*found[4]);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->channel, ""); // an empty "runs" is a text: the byline is not used
    EXPECT_EQ(b->duration, std::nullopt);
    EXPECT_EQ(b->view_count, 0u); // "No views"

    auto c = read_video_renderer(*found[5]);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->title, "");
    EXPECT_EQ(c->channel, "Fallback Channel");
    EXPECT_EQ(c->duration, 3723.0);
    EXPECT_EQ(c->view_count, std::nullopt); // no "view" in the text

    // Three outcomes: a number that fits is returned, a text with "view" but no usable number
    // counts as 0, and a text without "view" gives no count. "1.2K Views" falls in the last group
    // because of its capital V.
    struct ViewCase {
        const char* text;
        std::optional<uint64_t> views;
    } views[] = {
        {"18446744073709551615 views", UINT64_MAX},
        {"18446744073709551616 views", 0}, // does not fit
        {"99999999999999999999999 views", 0},
        {"views", 0},
        {"1.2K Views", std::nullopt}, // "view" is looked for in lower case only
    };
    for (const auto& v : views) {
        // The doubled braces around simpleText matter: with single ones nlohmann::json would build
        // an array of two strings and not an object with one key.
        const Json r = {{"videoId", "x"}, {"viewCountText", {{"simpleText", v.text}}}};
        EXPECT_EQ(read_video_renderer(r)->view_count, v.views) << v.text;
    }
    // Wrong types at every field read as absent, never as a failure.
    const Json odd = Json::parse(
        R"({"videoId":"x","title":7,"ownerText":[1],"longBylineText":"t","lengthText":{"runs":5},"viewCountText":null})");
    // Only the id is required. A title of the wrong type becomes an empty string, since title is
    // not optional, while the other fields stay unset.
    auto o = read_video_renderer(odd);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->title, "");
    EXPECT_EQ(o->channel, std::nullopt);
    EXPECT_EQ(o->duration, std::nullopt);
    EXPECT_EQ(o->view_count, std::nullopt);
}

// The cases follow the walk order of the fixture, and items[i] is matched to cases[i] by position.
// Five rows are readable; the sixth is refused.
TEST(YoutubeReply, ReadsMusicItems) {
    const Json reply = tree("music_search.json");
    const auto items = collect_renderers(reply, "musicResponsiveListItemRenderer");
    ASSERT_EQ(items.size(), 6u);
    struct Case {
        std::string id, title;
        std::optional<std::string> channel;
        std::optional<double> duration;
        bool is_explicit;
    } cases[] = {
        {"music000001", "Midnight Drive", "Neon Harbor - Topic", 225, true},
        {"music000002", " Spaced Title ", "Artist & Other - Topic", 241, false},
        {"music000003", "Only Length", std::nullopt, 225, true}, // the badge text anywhere counts
        {"music000004", "No Clock", "Artist - Topic", std::nullopt, false},
        {"music000005", "No Column One", std::nullopt, std::nullopt, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto e = read_music_list_item(*items[i]);
        ASSERT_TRUE(e) << i;
        EXPECT_EQ(e->id, cases[i].id);
        EXPECT_EQ(e->title, cases[i].title);
        EXPECT_EQ(e->channel, cases[i].channel) << cases[i].id;
        EXPECT_EQ(e->duration, cases[i].duration) << cases[i].id;
        // An unset optional does not equal false, so this also requires the reader to store false
        // for a row without the badge.
        EXPECT_EQ(e->explicit_, cases[i].is_explicit) << cases[i].id;
        EXPECT_EQ(e->uploader, std::nullopt);
        EXPECT_EQ(e->view_count, std::nullopt);
    }
    EXPECT_FALSE(read_music_list_item(*items[5]));
    // A column index past the end gives an empty text and not an error.
    EXPECT_EQ(read_flex_column(*items[0], 7), "");
    // A numeric id is refused, and so is a row that is an array and not an object. Both must come
    // back as a plain failure, without an exception.
    EXPECT_FALSE(read_music_list_item(Json::parse(R"({"playlistItemData":{"videoId":1}})")));
    EXPECT_FALSE(read_music_list_item(Json::parse(R"([1])")));
}

TEST(YoutubeReply, ReadsQueueItems) {
    const Json reply = tree("music_next.json");
    const auto entries = collect_renderers(reply, "playlistPanelVideoRenderer");
    // The span is the reader's cursor: a call moves it past the entries it used or skipped and
    // returns the next good item, or nothing once the span is empty. It only views `entries`,
    // which has to stay alive for the whole loop. The set of seen ids also belongs to the caller
    // and carries over from call to call.
    std::span<const Json* const> rest(entries);
    std::unordered_set<std::string> seen;
    std::vector<MusicQueueItem> items;
    while (auto item = parse_music_song_item(rest, seen))
        items.push_back(*item);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(
        items[0],
        (MusicQueueItem{
            "queue000001", "First Song", {"Artist A", "Artist B"}, 187, true, MusicVideoType::AudioTrack}));
    EXPECT_EQ(items[1], (MusicQueueItem{"queue000002",
                                        "Second Song",
                                        {"Artist A", "Artist B"},
                                        std::nullopt,
                                        false,
                                        MusicVideoType::OfficialVideo}));
    // A total beyond 32 bits is no length, never a wrapped one.
    EXPECT_EQ(
        items[2],
        (MusicQueueItem{
            "queue000004", "Third Song", {"Band", "Singer"}, std::nullopt, false, MusicVideoType::Other}));
    EXPECT_TRUE(seen.contains("queue000003")); // dropped, and its repeat skipped
    EXPECT_TRUE(rest.empty());
    // A further call on the used-up span gives nothing again, so the loop above can't start over.
    EXPECT_FALSE(parse_music_song_item(rest, seen));
    EXPECT_EQ(read_runs_text(Json::parse(R"({"runs":"x"})")), "");
}

// Compares the direct reader with what a walk over a finished tree would find. Repeated keys are
// the hard case: an earlier renderer must be given up when a later value replaces it, even by a
// plain string.
TEST(YoutubeReply, WebCandidatesReadAsTheTreeIsBuilt) {
    struct Case {
        const char* body;
        std::vector<std::string> ids;
    } cases[] = {
        // walk order (keys ascending), not the order of the text
        {R"({"z":{"videoRenderer":{"videoId":"second00000"}},"a":[{"videoRenderer":{"videoId":"first000000"}}]})",
         {"first000000", "second00000"}},
        // a key given twice: the last value counts, also when it is no renderer object
        {R"({"videoRenderer":{"videoId":"old00000000"},"videoRenderer":{"videoId":"new00000000"}})",
         {"new00000000"}},
        {R"({"videoRenderer":{"videoId":"old00000000"},"videoRenderer":"gone"})", {}},
        // a renderer inside a renderer is not looked at
        {R"({"videoRenderer":{"videoId":"outer000000","x":{"videoRenderer":{"videoId":"inner000000"}}}})",
         {"outer000000"}},
        // "videoRenderer" as an array element's key only
        {R"([{"videoRenderer":[{"videoId":"inarray0000"}]}])", {}},
    };
    for (const auto& c : cases) {
        // A limit of 10 is above the number of ids in these cases, so only the reading rules
        // decide the result.
        auto found = read_web_candidates(c.body, 10);
        ASSERT_TRUE(found) << c.body;
        std::vector<std::string> ids;
        for (const auto& e : *found)
            ids.push_back(e.id);
        EXPECT_EQ(ids, c.ids) << c.body;
    }
    // The fixture holds four readable renderers, so the limit is what ends the list at two.
    auto limited = read_web_candidates(fixture("web_search.json"), 2);
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->size(), 2u);
    EXPECT_FALSE(read_web_candidates(nested(129), 8));
}
