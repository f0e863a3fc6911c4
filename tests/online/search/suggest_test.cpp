// Search suggestions: the reply reader, the request against the fake HTTPS server, and the cache
// rules of the box (a full cache, failures, one request per text).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fakes/fake_server.h"
#include "net/net.h"
#include "online/search/suggest.h"

namespace vorna {
namespace {

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VORNA_TEST_DIR) + "/fixtures/suggest/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using List = std::vector<std::string>;

TEST(SuggestReply, ReadingRules) {
    std::string twelve = R"(["q",[)";
    for (int i = 0; i < 12; ++i)
        twelve += (i ? ",\"s" : "\"s") + std::to_string(i) + "\"";
    twelve += "]]";
    struct Row {
        std::string body;
        List list;
    };
    const std::vector<Row> rows = {
        {fixture("usual.json"), {"taylor swift", "taylor swift songs"}},
        {twelve, {"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9"}},
        // Text around the array; arrays that start with a string; a number-first array and a blank skipped.
        {fixture("wrapped.txt"), {"abba", "abba gold", "ac dc"}},
        {R"(["q",["  a  ","   ", "b"]])", {"  a  ", "b"}},
        {R"(] nothing [)", {}},
        {R"(no brackets)", {}},
        {R"(["q"])", {}},
        {R"(["q",{"a":1}])", {}},
        {R"({"a":["q",["x"]],"b":[1]})", {}}, // from the first "[" to the last "]" is not one value
        {"<html><body>[Sorry]</body></html>", {}},
        {std::string(100000, '[') + std::string(100000, ']'), {}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(read_suggestions(r.body), r.list) << r.body.substr(0, 60);
}

// The list is read as it passes: only its place in the reply counts, a long list gives its first
// ten, and a fault anywhere in the reply, even past them, gives none.
TEST(SuggestReply, PlacesAndLongLists) {
    std::string long_list = R"(["q",[)";
    for (int i = 0; i < 200000; ++i)
        long_list += (i ? ",\"s" : "\"s") + std::to_string(i) + "\"";
    const std::string broken_tail = long_list + ",]]";
    long_list += R"(],{"k":["x"]},["y"]])";
    struct Row {
        std::string name;
        std::string body;
        List list;
    } rows[] = {
        {"long list", long_list, {"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9"}},
        {"broken past the first ten", broken_tail, {}},
        {"an object in the list's place", R"(["q",{},["x"]])", {}},
        {"a text in the list's place", R"(["q","x",["y"]])", {}},
        {"a number first", R"([1,["a","b"]])", {"a", "b"}},
        {"objects and arrays as entries",
         R"(["q",[{"t":"no"},["a",["no"]],[["no"],"no"],[],"b",[{"x":1},"no"]]])",
         {"a", "b"}},
        {"deeper texts are no entries", R"(["q",[[["deep"]],["c","d"]],["e"]])", {"c"}},
        {"the list's own list is no list", R"([["q",["no"]],["x"]])", {"x"}},
        {"nested within the limit",
         R"(["q",["a",[)" + std::string(120, '[') + std::string(120, ']') + "]]]",
         {"a"}},
        {"nested past the limit",
         R"(["q",["a",[)" + std::string(130, '[') + std::string(130, ']') + "]]]",
         {}},
        {"escapes", R"(["q",["\u00e9t\u00e9","\ud83c\udfb5"]])", {"\xC3\xA9t\xC3\xA9", "\xF0\x9F\x8E\xB5"}},
        {"a lone surrogate", R"(["q",["a","\ud800"]])", {}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(read_suggestions(r.body), r.list) << r.name;
}

TEST(SuggestReply, RequestAddress) {
    EXPECT_EQ(
        suggestions_url("  a b&c-._~Z9  "),
        "https://suggestqueries.google.com/complete/search?client=firefox&ds=yt&hl=en&q=a%20b%26c-._~Z9");
    EXPECT_EQ(suggestions_url("é"),
              "https://suggestqueries.google.com/complete/search?client=firefox&ds=yt&hl=en&q=%C3%A9");
}

class SuggestServer : public ::testing::Test {
protected:
    const std::string host = "suggestqueries.google.com";
    fakes::FakeServer fake{{host}};
    fakes::ScopedNetEnv net{fake};

    SuggestionsReply ask(const std::string& query) {
        auto [tx, rx] = make_channel<SuggestionsReply>();
        int repaints = 0;
        search_suggestions_job(query, tx, [&] { ++repaints; });
        EXPECT_EQ(repaints, 1);
        SuggestionsReply got = fail(std::string("nothing sent"));
        EXPECT_EQ(rx.try_recv(got), RecvStatus::Value);
        return got;
    }
};

TEST_F(SuggestServer, OneRequestGivesTheListOrAFailure) {
    fake.on(host, "/complete/search", fakes::Reply::text(fixture("usual.json")));
    auto got = ask(" Taylor S ");
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, (List{"taylor swift", "taylor swift songs"}));
    const auto sent = fake.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].target, "/complete/search?client=firefox&ds=yt&hl=en&q=Taylor%20S");
    EXPECT_EQ(sent[0].header("user-agent"), browser_user_agent);
    EXPECT_EQ(sent[0].header("accept-language"), "en-US,en;q=0.9");

    // An unreadable reply is an empty list; a failed request is a failure.
    fake.on(host, "/complete/search", fakes::Reply::text("<html>busy</html>"));
    got = ask("x");
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->empty());
    for (int status : {429, 500}) {
        fake.on(host, "/complete/search", fakes::Reply::text("[]", status));
        EXPECT_FALSE(ask("x")) << status;
    }
    fakes::ScopedEnv refused{{{"VORNA_DEBUG_CONNECT_TO", host + ":443:127.0.0.1:1"}}};
    EXPECT_FALSE(ask("x"));

    // Nobody listening any more: the job still ends.
    auto [tx, rx] = make_channel<SuggestionsReply>();
    { auto dropped = std::move(rx); }
    search_suggestions_job("x", tx, {});
}

TEST(SuggestCache, FilingAndAsking) {
    SuggestionCache cache;
    std::optional<std::string> failed;
    for (int i = 0; i < 301; ++i)
        cache["t" + std::to_string(i)] = {};
    file_suggestions(cache, failed, "new", List{"new one"});
    EXPECT_EQ(cache.size(), 1u); // more than 300 texts: emptied first
    EXPECT_EQ(cache.at("new"), List{"new one"});
    for (int i = 0; i < 299; ++i)
        cache["t" + std::to_string(i)] = {};
    file_suggestions(cache, failed, "more", List{});
    EXPECT_EQ(cache.size(), 301u); // 300 held: kept; an empty list is cached too

    EXPECT_FALSE(suggestions_wanted(cache, std::nullopt, failed, "more"));
    EXPECT_FALSE(suggestions_wanted(cache, std::string("abc"), failed, "abc"));
    EXPECT_FALSE(suggestions_wanted(cache, std::nullopt, failed, ""));
    EXPECT_TRUE(suggestions_wanted(cache, std::nullopt, failed, "abc"));
}

TEST(SuggestCache, AFailedTextIsAskedOncePerVisit) {
    // The box's frames against an unreachable service: one request for "abc", none while it stays,
    // one more after the text changed and came back.
    SuggestionCache cache;
    std::optional<std::string> failed, pending;
    size_t requests = 0;
    auto frame = [&](const std::string& text) {
        if (suggestions_wanted(cache, pending, failed, text)) {
            ++requests;
            pending = text;
        }
        if (pending) { // the reply arrives
            file_suggestions(cache, failed, *pending, fail(std::string("Couldn't connect.")));
            pending.reset();
        }
    };
    for (int i = 0; i < 50; ++i)
        frame("abc");
    EXPECT_EQ(requests, 1u);
    EXPECT_TRUE(cache.empty());
    frame("abcd");
    frame("abc");
    frame("abc");
    EXPECT_EQ(requests, 3u);
    // A later list for the text clears the failure and is cached.
    file_suggestions(cache, failed, "abc", List{"abc song"});
    EXPECT_FALSE(failed);
    EXPECT_EQ(cache.at("abc"), List{"abc song"});
}

} // namespace
} // namespace vorna
