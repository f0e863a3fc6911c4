/*
 * Runs the user search against a faked accounts server and checks both the list that comes back
 * and the request that went out. The text is cleaned before sending, and a failed search gives an
 * empty list instead of an error. The fixture's searches() reads the server's log, which shows
 * when nothing was sent.
 */
#include <gtest/gtest.h>

#include "online/accounts/accounts.h"
#include "online/deezer/deezer_fake.h"

using namespace vorna;
using namespace vorna::fakes;

namespace {

struct UserSearch : vorna::test::DeezerFake {
    std::vector<RecordedRequest> searches() const { return fake.requests_to("/search"); }
};

} // namespace

TEST_F(UserSearch, CleansTheQuery) {
    fake.on(
        vorna::test::accounts_host, "/search",
        Reply::json(R"({"users":[{"username":"anna","bio":"hi","created":5,"avatar":null,"x":[1]},{}]})"));
    auto users = accounts_user_search("  Héllo World!!  ");
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0], (User{"anna", "hi", 5, std::nullopt}));
    EXPECT_EQ(users[1], User{});
    ASSERT_EQ(searches().size(), 1u);
    EXPECT_EQ(searches()[0].target, "/search?q=hlloworld");

    // Cleaning leaves nothing of "é" and one letter of "a", both too short to search for.
    EXPECT_TRUE(accounts_user_search("é").empty());
    EXPECT_TRUE(accounts_user_search("a").empty());
    EXPECT_EQ(searches().size(), 1u); // neither was sent
    (void)accounts_user_search("abcdefghij_klmnopqrs.tuvwxyz0123");
    EXPECT_EQ(searches().back().target, "/search?q=abcdefghij_klmnopqrs"); // the first 20 kept
}

TEST_F(UserSearch, AnyFailureIsAnEmptyList) {
    for (Reply reply :
         {Reply::json(R"({"users":"nobody"})"), Reply::json(R"({"users":[{"created":-3}]})"),
          Reply::json(R"({"users":[{"avatar":5}]})"), Reply::json(R"({"users":[{"created":1.5}]})"),
          Reply::json("{}", 500), Reply::text("nope")}) {
        fake.on(vorna::test::accounts_host, "/search", reply);
        EXPECT_TRUE(accounts_user_search("anna").empty()) << reply.body;
    }
    ScopedEnv off("VORNA_DEBUG_ACCOUNTS", std::string());
    // Forgets the loop's requests, so the empty log below speaks for this last search alone.
    fake.clear_requests();
    EXPECT_TRUE(accounts_user_search("anna").empty());
    EXPECT_TRUE(searches().empty());
}
