// YouTube Music's up-next queue: the reply reader (document order, repeated and missing ids, the
// continuation token wherever it sits, hostile bodies) and the two requests against the fake
// HTTPS server.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "fakes/fake_server.h"
#include "net/net.h"
#include "online/recs/radio.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VORNA_TEST_DIR) + "/fixtures/youtube_music/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> video_ids(const std::vector<UpNextItem>& items) {
    std::vector<std::string> out;
    for (const UpNextItem& i : items)
        out.push_back(i.video_id);
    return out;
}

std::string renderer(const std::string& id) {
    return R"({"playlistPanelVideoRenderer":{"videoId":")" + id +
           R"(","title":{"runs":[{"text":"T"}]},"longBylineText":{"runs":[{"text":"A"}]}}})";
}

TEST(RadioUpNextReply, ItemsInDocumentOrder) {
    const UpNextReply first = read_up_next_reply(fixture("next_first.json"));
    ASSERT_TRUE(first.readable);
    // A repeated id stays once at its first place; an entry without an id is skipped.
    EXPECT_EQ(video_ids(first.items),
              (std::vector<std::string>{"seedvideo01", "upnext00001", "upnext00002", "upnext00003"}));
    EXPECT_EQ(first.continuation, "RDAMVMcontinuation-1");
    const UpNextItem& slow = first.items[2];
    EXPECT_EQ(slow.title, "Slow Fade");
    EXPECT_EQ(slow.artists, (std::vector<std::string>{"Glass Hours", "Mira Vale"}));
    EXPECT_EQ(slow.length, 245u);
    EXPECT_EQ(slow.video_type, MusicVideoType::OfficialVideo);
    const UpNextItem& paper = first.items[3];
    EXPECT_EQ(paper.length, std::nullopt);
    EXPECT_TRUE(paper.explicit_);
    EXPECT_EQ(paper.video_type, MusicVideoType::Other);

    // Members in the order written, not sorted by key.
    const std::string body = R"({"z":)" + renderer("zzzzzzzzzz1") + R"(,"a":)" + renderer("aaaaaaaaaa1") + "}";
    EXPECT_EQ(video_ids(read_up_next_reply(body).items), (std::vector<std::string>{"zzzzzzzzzz1", "aaaaaaaaaa1"}));
}

TEST(RadioUpNextReply, ContinuationToken) {
    struct Row {
        std::string body;
        std::optional<std::string> token;
    };
    const std::vector<Row> rows = {
        {fixture("next_deep_token.json"), "deep-token"},
        {R"({"x":1})", std::nullopt},
        {R"({"nextRadioContinuationData":{"continuation":12345}})", std::nullopt}, // a number is no token
        {R"({"nextRadioContinuationData":"flat"})", std::nullopt},
        // The object's own token wins over one nested in an earlier member.
        {R"({"a":{"nextRadioContinuationData":{"continuation":"inner"}},"nextRadioContinuationData":{"continuation":"own"}})",
         "own"},
        // Arrays in order; the first found wins.
        {R"([{"nextRadioContinuationData":{"continuation":"one"}},{"nextRadioContinuationData":{"continuation":"two"}}])",
         "one"},
        // A token object without a string looks further inside.
        {R"({"nextRadioContinuationData":{"continuation":1,"x":{"nextRadioContinuationData":{"continuation":"in"}}}})",
         "in"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(radio_continuation_token(r.body), r.token) << r.body;
        EXPECT_EQ(read_up_next_reply(r.body).continuation, r.token) << r.body;
    }
}

TEST(RadioUpNextReply, HostileBodiesGiveNothing) {
    const std::string deep(100000, '[');
    for (const std::string& body : {deep, deep + std::string(100000, ']'), std::string("<html><body>Sorry</body></html>"),
                                    std::string(""), std::string(R"({"a":1} trailing)")}) {
        const UpNextReply r = read_up_next_reply(body);
        EXPECT_FALSE(r.readable);
        EXPECT_TRUE(r.items.empty());
        EXPECT_EQ(radio_continuation_token(body), std::nullopt);
    }
}

TEST(RadioUpNextReply, RequestBodies) {
    EXPECT_EQ(radio_next_first_body("abcdefghijk"),
              R"({"context":{"client":{"clientName":"WEB_REMIX","clientVersion":"1.20241106.01.00","hl":"en"}},)"
              R"("videoId":"abcdefghijk","playlistId":"RDAMVMabcdefghijk","isAudioOnly":true})");
    EXPECT_EQ(radio_next_continuation_body("tok\"en"),
              R"({"context":{"client":{"clientName":"WEB_REMIX","clientVersion":"1.20241106.01.00","hl":"en"}},)"
              R"("continuation":"tok\"en"})");
}

class RadioUpNextServer : public ::testing::Test {
protected:
    const std::string host = "music.youtube.com";
    fakes::FakeServer fake{{host}};
    fakes::ScopedNetEnv net{fake};
    AgentLimits saved = api_agent().limits();

    ~RadioUpNextServer() override { api_agent().set_limits(saved); }
    void replies(std::vector<fakes::Reply> list) { fake.on(host, std::string(radio_next_path), std::move(list)); }
};

TEST_F(RadioUpNextServer, TwoRequestsAtMost) {
    std::string third = fixture("next_continuation.json"); // it also names a token
    replies({fakes::Reply::json(fixture("next_first.json")), fakes::Reply::json(third)});
    const auto items = radio_up_next_thread(std::string("seedvideo01"));
    // The second reply's repeat of upnext00002 is dropped; no third request follows its token.
    EXPECT_EQ(video_ids(items),
              (std::vector<std::string>{"seedvideo01", "upnext00001", "upnext00002", "upnext00003", "upnext00004"}));
    const auto sent = fake.requests();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& r : sent) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, "/youtubei/v1/next?prettyPrint=false");
        EXPECT_EQ(r.header("origin"), "https://music.youtube.com");
        EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
    }
    EXPECT_EQ(sent[0].body, radio_next_first_body("seedvideo01"));
    EXPECT_EQ(sent[1].body, radio_next_continuation_body("RDAMVMcontinuation-1"));
}

TEST_F(RadioUpNextServer, FailuresEndTheFetchQuietly) {
    EXPECT_TRUE(radio_up_next_thread(std::nullopt).empty());
    EXPECT_TRUE(fake.requests().empty());

    // The first request failing in any way: nothing.
    for (fakes::Reply bad : {fakes::Reply::json("{}", 429), fakes::Reply::json("{}", 500),
                             fakes::Reply::text("<html>busy</html>"), fakes::Reply::json(std::string(8 * 1024 * 1024 + 1, ' '))}) {
        replies({bad});
        EXPECT_TRUE(radio_up_next_thread(std::string("seedvideo01")).empty()) << bad.status;
    }
    // No items and no token: one request.
    fake.clear_requests();
    replies({fakes::Reply::json(R"({"contents":{}})")});
    EXPECT_TRUE(radio_up_next_thread(std::string("seedvideo01")).empty());
    EXPECT_EQ(fake.requests().size(), 1u);

    // The continuation failing keeps the first reply's items.
    replies({fakes::Reply::json(fixture("next_first.json")), fakes::Reply::json("{}", 500)});
    EXPECT_EQ(radio_up_next_thread(std::string("seedvideo01")).size(), 4u);

    // A stalled reply ends at the agent's limit.
    api_agent().set_limits({300ms, 0ms, 0ms});
    fakes::Reply stall = fakes::Reply::json(fixture("next_first.json"));
    stall.delay = fakes::forever;
    replies({stall});
    EXPECT_TRUE(radio_up_next_thread(std::string("seedvideo01")).empty());
    fake.release_stalls();
}

TEST_F(RadioUpNextServer, RefusedConnectionGivesNothing) {
    replies({fakes::Reply::json(fixture("next_first.json"))});
    fakes::ScopedEnv refused{{{"VORNA_DEBUG_CONNECT_TO", "music.youtube.com:443:127.0.0.1:1"}}};
    EXPECT_TRUE(radio_up_next_thread(std::string("seedvideo01")).empty());
}

} // namespace
} // namespace vorna
