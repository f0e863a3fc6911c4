#include "online/deezer/deezer_request.h"

#include <gtest/gtest.h>

#include "net/net.h"
#include "online/deezer/deezer_fake.h"

using namespace vorna;
using namespace vorna::fakes;
using namespace std::chrono_literals;

namespace {

const std::string good_list = R"({"data":[{"id":1,"title":"A"}],"total":1})";
const std::string busy = R"({"error":{"type":"Exception","message":"Quota limit exceeded","code":4}})";

struct DeezerRequest : vorna::test::DeezerFake {};

struct ScopedLimits {
    explicit ScopedLimits(AgentLimits l) : saved(api_agent().limits()) { api_agent().set_limits(l); }
    ~ScopedLimits() { api_agent().set_limits(saved); }
    AgentLimits saved;
};

} // namespace

TEST_F(DeezerRequest, ReplySequences) {
    struct Row {
        const char* name;
        std::vector<Reply> replies;
        std::string text; // empty: the record comes back
        size_t requests;
        std::vector<std::chrono::milliseconds> waits;
        bool stored;
    };
    const std::string not_utf8_busy = std::string(R"({"error":{"code":4,"message":"caf)") + "\xE9" + "\"}}";
    std::vector<Row> rows = {
        {"good", {Reply::json(good_list)}, "", 1, {}, true},
        {"empty list", {Reply::json(R"({"data":[],"total":0})")}, "", 1, {}, true},
        {"busy four times", {Reply::json(busy)}, deezer_busy_text, 4, {700ms, 1400ms, 2800ms}, false},
        {"busy then good", {Reply::json(busy), Reply::json(good_list)}, "", 2, {700ms}, true},
        {"busy as text then good",
         {Reply::json(R"({"error":{"code":"4"}})"), Reply::json(good_list)},
         "",
         2,
         {700ms},
         true},
        {"not found",
         {Reply::json(R"({"error":{"code":800,"message":"no data"}})")},
         deezer_not_found_text,
         1,
         {},
         false},
        {"error as a text",
         {Reply::json(R"({"error":"Not Found"})")},
         "Deezer error: Not Found",
         1,
         {},
         false},
        {"no code", {Reply::json(R"({"error":{"message":"m"}})")}, "Deezer error: m", 1, {}, false},
        {"no code nor message", {Reply::json(R"({"error":{}})")}, "Deezer error: ", 1, {}, false},
        {"busy then trailing",
         {Reply::json(busy + " x")},
         "Deezer sent something unexpected (trailing characters at line 1 column 74)",
         1,
         {},
         false},
        {"unexpected",
         {Reply::json(R"({"data":5})")},
         "Deezer sent something unexpected (invalid type: integer `5`, expected a sequence at line 1 column "
         "9)",
         1,
         {},
         false},
        {"rate limited",
         {Reply::json("{}", 429)},
         "The server is rate-limiting us. Wait a few seconds and try again.",
         1,
         {},
         false},
        {"server error",
         {Reply::json(good_list, 500)},
         "The server returned an error (HTTP 500).",
         1,
         {},
         false},
        {"not UTF-8",
         {Reply::json(not_utf8_busy)},
         "Couldn't read Deezer's reply (io: stream did not contain valid UTF-8)",
         1,
         {},
         false},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        reset_deezer_cache();
        fake.clear_requests();
        waits.clear();
        fake.on(vorna::test::deezer_host, "/artist/1/top", row.replies);
        auto got = deezer_get_track_list("/artist/1/top", {{"limit", "5"}});
        if (row.text.empty()) {
            ASSERT_TRUE(got) << got.error();
            EXPECT_EQ(got->data.size(), row.replies.back().body == good_list ? 1u : 0u);
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error(), row.text);
        }
        EXPECT_EQ(deezer_requests().size(), row.requests);
        EXPECT_EQ(waits, row.waits);
        EXPECT_EQ(deezer_cache_get("/artist/1/top&limit=5") != nullptr, row.stored);
    }
}

TEST_F(DeezerRequest, TargetOnTheWireAndKey) {
    on("/search/track", good_list);
    const QueryPairs q = {{"q", "daft punk \"x\":\xC3\xA9!()*"}, {"limit", "3"}};
    EXPECT_EQ(request_key("/search/track", q), "/search/track&q=daft punk \"x\":\xC3\xA9!()*&limit=3");
    EXPECT_EQ(request_key("/chart/0", {}), "/chart/0");
    ASSERT_TRUE(deezer_get_track_list("/search/track", q));
    auto reqs = deezer_requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].target, "/search/track?q=daft%20punk%20%22x%22%3A%C3%A9!()*&limit=3");
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].header("user-agent").rfind("Vorna/1.5.0 (", 0), 0u);
    // Answered from the cache within 600 s.
    advance(599s);
    ASSERT_TRUE(deezer_get_track_list("/search/track", q));
    EXPECT_EQ(deezer_requests().size(), 1u);
}

TEST_F(DeezerRequest, AlbumAndItsLabelShareOneRequest) {
    on("/album/302127",
       R"({"id":302127,"title":"Discovery","label":"Parlophone","genres":{"data":[{"id":1,"name":"Dance"}]}})");
    auto album = deezer_get_album("/album/302127");
    ASSERT_TRUE(album);
    EXPECT_EQ(album->title, "Discovery");
    auto label = deezer_get_album_label("/album/302127");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->label, "Parlophone");
    EXPECT_EQ(label->genres.data.at(0).name, "Dance");
    EXPECT_EQ(deezer_requests().size(), 1u);
}

TEST_F(DeezerRequest, BodyLimitsAndBrokenTransfers) {
    auto padded = [](size_t total) {
        std::string s = R"({"data":[])";
        s.append(total - s.size() - 1, ' ');
        s += '}';
        return s;
    };
    const std::string over =
        "Couldn't read Deezer's reply (the response body is larger than request limit: 20971520)";
    struct Row {
        const char* name;
        Reply reply;
        std::string text;
    };
    Reply gz = Reply::json(padded(21 * 1024 * 1024));
    gz.gzip = true;
    Reply small_gz = Reply::json(good_list);
    small_gz.gzip = true;
    Reply reset = Reply::json(good_list + std::string(4000, ' '));
    reset.reset_after = 100;
    std::vector<Row> rows = {
        {"one byte short", Reply::json(padded(20971519)), ""},
        {"at the limit", Reply::json(padded(20971520)), over},
        {"21 MiB", Reply::json(padded(21 * 1024 * 1024)), over},
        {"small gzip body", gz, over},
        {"reset mid-body", reset, "Couldn't read Deezer's reply ("},
        {"good gzip body", small_gz, ""},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        reset_deezer_cache();
        fake.on(vorna::test::deezer_host, "/chart/0/tracks", row.reply);
        auto got = deezer_get_track_list("/chart/0/tracks", {});
        if (row.text.empty()) {
            EXPECT_TRUE(got) << got.error();
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().substr(0, row.text.size()), row.text);
        }
        // Broken bodies and bodies that big are never kept; a small good one is.
        EXPECT_EQ(deezer_cache_size(), std::string(row.name) == "good gzip body" ? 1u : 0u);
    }
}

TEST_F(DeezerRequest, StallsAndRefusedConnections) {
    ScopedLimits limits({300ms, 300ms, 300ms});
    Reply stall = Reply::json(good_list + std::string(1000, ' '));
    stall.stall_after = 10;
    on("/x", "{}");
    fake.on(vorna::test::deezer_host, "/stall", stall);
    auto stalled = deezer_get_track_list("/stall", {});
    ASSERT_FALSE(stalled);
    EXPECT_EQ(stalled.error().rfind("Couldn't read Deezer's reply (", 0), 0u) << stalled.error();
    Reply late = Reply::json(good_list);
    late.delay = forever;
    fake.on(vorna::test::deezer_host, "/late", late);
    auto timed_out = deezer_get_track_list("/late", {});
    fake.release_stalls();
    ASSERT_FALSE(timed_out);
    EXPECT_EQ(timed_out.error(), "The request timed out. Check your internet connection.");
    {
        ScopedEnv refused("VORNA_DEBUG_CONNECT_TO", "api.deezer.com:443:127.0.0.1:1");
        auto r = deezer_get_track_list("/x", {});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "Couldn't connect. Check your internet connection.");
    }
    EXPECT_EQ(deezer_cache_size(), 0u);
}

TEST_F(DeezerRequest, StoredReplyIsReadWithoutANewRequest) {
    // A stored body that does not read as the asked-for record gives its text, and sends nothing.
    deezer_cache_put("/artist/9", R"({"id":9,"name":"N"})");
    EXPECT_TRUE(deezer_get_artist("/artist/9"));
    auto as_list = deezer_get_track_list("/artist/9", {});
    EXPECT_TRUE(as_list); // unknown keys only: an empty list
    deezer_cache_put("/artist/10", R"({"id":"x"})");
    auto bad = deezer_get_artist("/artist/10");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().rfind("Deezer sent something unexpected (", 0), 0u);
    EXPECT_TRUE(deezer_requests().empty());
}

TEST_F(DeezerRequest, ReplyCache) {
    deezer_cache_put("a", "1");
    advance(599s);
    ASSERT_TRUE(deezer_cache_get("a"));
    advance(1s);
    EXPECT_FALSE(deezer_cache_get("a"));
    EXPECT_EQ(deezer_cache_size(), 1u); // stale, still there until the next store
    deezer_cache_put("b", std::string(524288, 'x'));
    EXPECT_EQ(deezer_cache_size(), 1u);
    ASSERT_TRUE(deezer_cache_get("b"));
    SharedBody held = deezer_cache_get("b");
    deezer_cache_put("b", std::string(524289, 'y'));
    EXPECT_EQ(*deezer_cache_get("b"), std::string(524288, 'x'));

    // Full: a new key pushes out the earliest entry; a present key first pushes out the earliest too.
    reset_deezer_cache();
    for (int i = 0; i < 160; ++i) {
        deezer_cache_put("k" + std::to_string(i), "v");
        advance(1s);
    }
    EXPECT_EQ(deezer_cache_size(), 160u);
    deezer_cache_put("new", "v");
    EXPECT_EQ(deezer_cache_size(), 160u);
    EXPECT_FALSE(deezer_cache_get("k0"));
    deezer_cache_put("k5", "again");
    EXPECT_EQ(deezer_cache_size(), 159u);
    EXPECT_FALSE(deezer_cache_get("k1"));
    EXPECT_EQ(*deezer_cache_get("k5"), "again");
    // The replaced entry is fresh for another 600 s.
    advance(590s);
    EXPECT_TRUE(deezer_cache_get("k5"));
    // A reader keeps its body after the entry went.
    reset_deezer_cache();
    EXPECT_EQ(*held, std::string(524288, 'x'));
}

TEST(DeezerQueryEncode, KeepsItsOwnSet) {
    EXPECT_EQ(deezer_query_encode("aZ09-._~!()* /?&=%+"), "aZ09-._~!()*%20%2F%3F%26%3D%25%2B");
    EXPECT_EQ(deezer_url("/chart/0", {}), "https://api.deezer.com/chart/0");
}
