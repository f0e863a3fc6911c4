/*
 * Runs the web search and the music search against a fake server and checks the requests they send
 * and what they make of the replies. The web search turns to a yt-dlp search when the request
 * fails, the body can't be read or it holds no usable entry; the music search has no such second
 * source and hands its error to the caller. Most tests register a reply for a host and path, run
 * one search, then look at the recorded requests or fallback calls. The last test leaves out the
 * fallback argument and runs the default one with fake tools.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fakes/fake_server.h"
#include "fakes/fake_ytdlp.h"
#include "online/search/search.h"
#include "online/search/search_fake_client.h"
#include "online/youtube/youtube.h"
#include "support/temp.h"

using namespace vorna;
using namespace vorna::fakes;
using namespace vorna::test;

namespace {

const std::string web = "www.youtube.com";
const std::string music = "music.youtube.com";

std::string fixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(VORNA_TEST_DIR) / "fixtures" / "youtube" / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A body of exactly `size` bytes: a JSON object padded with spaces.
std::string padded_json(size_t size) {
    // JSON allows spaces after the value, so padding changes the length and not the meaning. The
    // size has to be at least 15, the length of the object itself, or resize would cut it off.
    std::string body = R"({"contents":[]})";
    body.resize(size, ' ');
    return body;
}

std::string deep_json(int depth) {
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

// Stands in for the yt-dlp search: it records the term and count of a call and answers with one
// fixed entry, whose id tells a test that the result came this way. The function from fn() holds a
// pointer to the log, so the log must outlive it.
struct FallbackLog {
    std::vector<std::pair<std::string, uint32_t>> calls;
    YtdlpSearch fn() {
        return
            [this](const ToolPaths&, std::string term, uint32_t count) -> Result<std::vector<SearchEntry>> {
                calls.emplace_back(term, count);
                SearchEntry e;
                e.id = "fallback001";
                return std::vector{e};
            };
    }
};

// The order of the members matters: net is built from fake, so fake has to be declared first, and
// it is then also destroyed last. GoogleTest makes a new object for each test, so recorded
// requests start from none.
struct YoutubeFake : ::testing::Test {
    FakeServer fake{{web, music}};
    ScopedNetEnv net{fake};
    ToolPaths tools;
};

} // namespace

TEST_F(YoutubeFake, WebSearchSendsItsBodyAndReadsRenderers) {
    fake.on(web, "/youtubei/v1/search", Reply::json(fixture("web_search.json")));
    FallbackLog fallback;
    // The quotes and the é are there for the body check below: quotes must be escaped, while é
    // goes out as plain UTF-8.
    auto found = youtube_search_web(tools, "neon \"harbor\" é", 3, fallback.fn());
    ASSERT_TRUE(found) << found.error();
    std::vector<std::string> ids;
    for (const auto& e : *found)
        ids.push_back(e.id);
    // Renderers without a text id do not use up the limit.
    EXPECT_EQ(ids, (std::vector<std::string>{"first000000", "aaaaaaaaaa1", "bbbbbbbbbb2"}));
    // A reply with usable renderers must not start the slower tool as well.
    EXPECT_TRUE(fallback.calls.empty());

    const auto reqs = fake.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    // The route was registered without the query part, so the fake matches on the path alone,
    // while the recorded target keeps the whole text.
    EXPECT_EQ(reqs[0].target, "/youtubei/v1/search?prettyPrint=false");
    EXPECT_EQ(reqs[0].header("Origin"), "https://www.youtube.com");
    EXPECT_EQ(reqs[0].header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_FALSE(reqs[0].has_header("Cookie"));
    EXPECT_FALSE(reqs[0].has_header("Authorization"));
    // Compared as text and not as JSON, so a change in key order or spacing fails here too. The
    // keys are in ascending order at every level.
    EXPECT_EQ(reqs[0].body, R"({"context":{"client":{"clientName":"WEB","clientVersion":"2.20241106.01.00",)"
                            R"("gl":"US","hl":"en"}},"query":"neon \"harbor\" é"})");
}

// The cases cover each way to end up without entries: an error status, a body that is no valid
// JSON, one over the size or depth limit, and a valid one without a usable renderer. The caller
// sees none of these as an error as long as the fallback succeeds.
TEST_F(YoutubeFake, WebSearchFallsBackToYtdlp) {
    struct Case {
        const char* what;
        Reply reply;
    } cases[] = {
        {"rate limited", Reply::json("{}", 429)},
        {"not JSON", Reply::text("<html>no</html>")},
        {"no renderers", Reply::json(R"({"contents":[{"other":1}]})")},
        {"8 MiB and one byte", Reply::json(padded_json(youtube_max_body + 1))},
        {"129 levels deep", Reply::json(deep_json(129))},
        {"not UTF-8", Reply::json("{\"a\":\"\xC3\x28\"}")},
        {"only bad ids", Reply::json(R"({"videoRenderer":{"videoId":5}})")},
    };
    for (auto& c : cases) {
        fake.on(web, "/youtubei/v1/search", c.reply);
        // A new log for each case, so the comparison below also proves that the fallback ran
        // exactly once.
        FallbackLog fallback;
        auto found = youtube_search_web(tools, "my query", 8, fallback.fn());
        ASSERT_TRUE(found) << c.what;
        EXPECT_EQ(found->at(0).id, "fallback001") << c.what;
        // The limit is passed twice, inside the term and as the count: a limit of 8 gives
        // "ytsearch8:my query" and 8.
        EXPECT_EQ(fallback.calls, (std::vector<std::pair<std::string, uint32_t>>{{"ytsearch8:my query", 8}}))
            << c.what;
    }
    // Exactly 8 MiB is read (and, holding no renderer, still falls back, but after reading it).
    fake.on(web, "/youtubei/v1/search", Reply::json(padded_json(youtube_max_body)));
    FallbackLog fallback;
    ASSERT_TRUE(youtube_search_web(tools, "q", 6, fallback.fn()));
    EXPECT_EQ(fallback.calls.at(0).first, "ytsearch6:q");
    // The fallback's own failure is what the caller gets.
    auto failing = [](const ToolPaths&, std::string, uint32_t) -> Result<std::vector<SearchEntry>> {
        return fail("YouTube took too long to answer. Try again.");
    };
    // Both sources fail here. The HTTP 500 is dropped and the text of the fallback is returned
    // unchanged.
    fake.on(web, "/youtubei/v1/search", Reply::json("{}", 500));
    auto r = youtube_search_web(tools, "q", 8, failing);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "YouTube took too long to answer. Try again.");
}

TEST_F(YoutubeFake, MusicSearchSendsItsBodyAndReadsRows) {
    fake.on(music, "/youtubei/v1/search", Reply::json(fixture("music_search.json")));
    auto found = youtube_music_search("midnight drive");
    ASSERT_TRUE(found) << found.error();
    // The fixture has six rows; the one that can't be read is left out without failing the search.
    ASSERT_EQ(found->size(), 5u);
    EXPECT_EQ(found->at(0).channel, "Neon Harbor - Topic");
    EXPECT_EQ(found->at(0).explicit_, true);
    const auto reqs = fake.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].host, music);
    EXPECT_EQ(reqs[0].target, "/youtubei/v1/search?prettyPrint=false");
    EXPECT_EQ(reqs[0].header("Origin"), "https://music.youtube.com");
    EXPECT_EQ(reqs[0].header("Content-Type"), "application/json; charset=utf-8");
    // An exact text comparison again. The params string must arrive as written, percent signs
    // included.
    EXPECT_EQ(reqs[0].body,
              R"({"context":{"client":{"clientName":"WEB_REMIX","clientVersion":"1.20241106.01.00",)"
              R"("hl":"en"}},"params":"EgWKAQIIAWoKEAkQBRAKEAMQBA%3D%3D","query":"midnight drive"})");
}

// A reply that can be read but has no rows is a success with an empty list, which callers can tell
// from a failure. A body of exactly youtube_max_body bytes is still read; one byte more is an
// error.
TEST_F(YoutubeFake, MusicSearchFailures) {
    struct Case {
        const char* what;
        Reply reply;
        std::string text; // the start of the failure; empty for an empty success
    } cases[] = {
        {"rate limited", Reply::json("{}", 429),
         "The server is rate-limiting us. Wait a few seconds and try again."},
        {"status", Reply::json("{}", 503), "The server returned an error (HTTP 503)."},
        {"not JSON", Reply::text("nope"), "Unexpected YouTube Music reply ("},
        {"too long", Reply::json(padded_json(youtube_max_body + 1)), "Unexpected YouTube Music reply ("},
        {"too deep", Reply::json(deep_json(129)),
         "Unexpected YouTube Music reply (the reply is nested more than 128"},
        {"no rows", Reply::json(R"({"contents":{}})"), ""},
        {"exactly 8 MiB", Reply::json(padded_json(youtube_max_body)), ""},
    };
    for (auto& c : cases) {
        // Registering the same host and path again replaces the reply of the case before.
        fake.on(music, "/youtubei/v1/search", c.reply);
        auto r = youtube_music_search("q");
        if (c.text.empty()) {
            ASSERT_TRUE(r) << c.what << ": " << r.error();
            EXPECT_TRUE(r->empty()) << c.what;
        } else {
            ASSERT_FALSE(r) << c.what;
            // Only the start is compared, because the unexpected-reply messages go on with details
            // of the parse failure.
            EXPECT_EQ(r.error().substr(0, c.text.size()), c.text) << c.what << ": " << r.error();
        }
    }
}

TEST(YoutubeSearchDown, RefusedConnection) {
    // Nothing listens on port 1.
    FakeServer unused{{music}};
    ScopedNetEnv net{unused};
    // Sends both hosts to port 1 on the local machine. It is declared after net, so it is set
    // later and undone first.
    fakes::ScopedEnv to("VORNA_DEBUG_CONNECT_TO", music + ":443:127.0.0.1:1," + web + ":443:127.0.0.1:1");
    auto r = youtube_music_search("q");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Couldn't connect. Check your internet connection.");
    FallbackLog fallback;
    ToolPaths tools;
    // A refused connection leads to the fallback just as a bad reply does, while the music search
    // above reports it.
    EXPECT_TRUE(youtube_search_web(tools, "q", 8, fallback.fn()));
    EXPECT_EQ(fallback.calls.size(), 1u);
}

// Uses tool_paths() and not an empty ToolPaths, since the default fallback really starts the tool.
// The temporary directory is declared first so that it outlives the settings and fake tools that
// use it.
TEST_F(YoutubeFake, WebSearchDefaultFallbackIsTheYtdlpSearch) {
    vorna::test::TempDir tmp;
    fakes::ScopedEnv data("VORNA_DATA_DIR", (tmp / "data").string());
    FakeTools ytdlp(tmp / "tools");
    // The null after the first entry must be skipped, which is why one result is expected and not
    // two.
    ytdlp.scenario(R"({"default": {"json": {"entries": [{"id": "fromytdlp01", "title": "T"}, null]}}})");
    fake.on(web, "/youtubei/v1/search", Reply::json("{}", 429));
    auto found = youtube_search_web(tool_paths(), "my query", 8);
    ASSERT_TRUE(found) << found.error();
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->at(0).id, "fromytdlp01");
    const auto argvs = ytdlp.argvs();
    ASSERT_EQ(argvs.size(), 1u);
    // The search term has to be the last argument, after the options.
    EXPECT_EQ(argvs[0].back(), "ytsearch8:my query");
    EXPECT_NE(std::find(argvs[0].begin(), argvs[0].end(), "--playlist-end"), argvs[0].end());
}
