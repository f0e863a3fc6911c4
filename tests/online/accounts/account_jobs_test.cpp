// Every account job against the fake accounts server: the request it sends, what it reports, and
// what each kind of bad answer does to the result and the saved session.
#include <functional>

#include <gtest/gtest.h>

#include "base/channel.h"
#include "online/accounts/account_fake.h"
#include "online/accounts/account_jobs.h"
#include "online/accounts/accounts.h"
#include "online/pages/accounts_pages.h"

using namespace vorna;
using namespace vorna::fakes;
using namespace vorna::account_event;

namespace {

struct AccountJobs : test::AccountsFake {
    // The one request the call made.
    RecordedRequest only_request() {
        // Counts everything since the last clear_requests, so callers clear first. EXPECT is used
        // because ASSERT cannot return from a function with a result, and the empty request avoids
        // calling back() on an empty list.
        auto calls = accounts.calls();
        EXPECT_EQ(calls.size(), 1u);
        return calls.empty() ? RecordedRequest{} : calls.back();
    }
};

// The duration and artist set here appear literally in the expected publish body, so a change must
// be made in both places.
Track song(const std::string& id, const std::string& title) {
    Track t;
    t.id = id;
    t.title = title;
    t.duration = 100;
    t.artist = {"1", "A", std::nullopt};
    return t;
}

} // namespace

// The rows build on one another and must run in this order. The password goes from "secret123" to
// "n3w pass " and later to "fresh pass", and each later row signs in or confirms with the one then
// valid. Refresh expects the email saved two rows before it, and sign out leaves no session for
// the sign in that follows. Names, emails and codes are trimmed, while passwords keep their
// trailing space.
TEST_F(AccountJobs, EachJobsRequestAndResult) {
    const Session me = sign_in_anna();
    const std::string bearer = "Bearer " + me.token;
    accounts.add_public({"Ab3dE5gH9k", "anna", "Old"});
    const std::vector<Track> songs = {song("dz:1", "One"), song("local:/m/a.mp3", "Mine")};
    struct Row {
        const char* name;
        // Stored as a function so that the job runs inside the loop, after the earlier rows have
        // changed the account.
        std::function<AccountResult()> call;
        const char* method;
        const char* path;
        const char* body; // exact bytes; null: none
        bool signed_in;
        // Runs after the job, so it can look at the saved session as well as the event. std::get
        // throws on another event type, which fails the test.
        std::function<bool(const AccountEvent&)> check;
    } rows[] = {
        {"report", [] { return account_calls::report_playlist("Ab3dE5gH9k"); }, "POST", "/report",
         R"({"playlist":"Ab3dE5gH9k","reason":"Reported from Vorna"})", false,
         [](const AccountEvent& e) { return std::get<Done>(e).toast == "Thanks. We'll take a look."; }},
        {"reset start", [] { return account_calls::reset_start("  anna "); }, "POST", "/reset/start",
         R"({"who":"anna"})", false,
         [](const AccountEvent& e) { return std::get<ResetCodeSent>(e).notice.starts_with("If that account"); }},
        {"change password", [] { return account_calls::change_password("secret123", "n3w pass "); }, "POST",
         "/me/password", R"({"new":"n3w pass ","old":"secret123"})", true,
         [](const AccountEvent& e) { return std::get<Done>(e).toast == "Password changed"; }},
        {"change email", [] { return account_calls::change_email(" new@example.com ", "n3w pass "); }, "PUT",
         "/me/email", R"({"email":"new@example.com","password":"n3w pass "})", true,
         [](const AccountEvent& e) {
             // The job must also update the saved session, not only report success; the address is
             // stored without its surrounding spaces.
             return std::get<Done>(e).toast == "Email saved" && load_account_session()->email == "new@example.com";
         }},
        {"profile text", [] { return account_calls::save_public_profile("about me", "user:anna"); }, "PUT", "/me",
         R"({"bio":"about me"})", true,
         [](const AccountEvent& e) { return std::get<Done>(e).forget_page == "user:anna"; }},
        {"refresh", [] { return account_calls::refresh_account(); }, "GET", "/me", nullptr, true,
         [](const AccountEvent& e) { return std::get<SessionRefreshed>(e).session.email == "new@example.com"; }},
        {"publish", [&] { return account_calls::publish_playlist("Road", songs, 77, 0); }, "POST", "/playlists",
         R"({"name":"Road","tracks":[{"album":null,"artist":{"id":"1","name":"A","picture":null},"cover_big":null,)"
         R"("cover_small":null,"duration":100,"explicit":false,"featured":[],"id":"dz:1","preview":null,)"
         R"("title":"One"}]})",
         true,
         [](const AccountEvent& e) {
             // The local song is left out of the uploaded tracks, yet song_ids counts both songs.
             // The fingerprint comes back as it was passed in.
             auto& p = std::get<Published>(e);
             return p.fingerprint == 77 && p.name == "Road" && p.public_id == "Ab3dE5gH9k" && p.song_ids.size() == 2;
         }},
        {"update", [&] { return account_calls::update_public_playlist("Ab3dE5gH9k", "New", songs, 78); }, "PUT",
         "/playlists/Ab3dE5gH9k", nullptr, true,
         [](const AccountEvent& e) { return std::get<PublicUpdated>(e).fingerprint == 78; }},
        {"unpublish", [] { return account_calls::unpublish_playlist("Ab3dE5gH9k"); }, "DELETE",
         "/playlists/Ab3dE5gH9k", nullptr, true,
         [](const AccountEvent& e) { return std::get<Unpublished>(e).public_id == "Ab3dE5gH9k"; }},
        {"sign out", [] { return account_calls::sign_out(); }, "POST", "/logout", nullptr, true,
         [](const AccountEvent& e) { return std::holds_alternative<SignedOut>(e) && !load_account_session(); }},
        {"sign in", [] { return account_calls::sign_in(" anna ", "n3w pass "); }, "POST", "/login",
         R"({"password":"n3w pass ","username":"anna"})", false,
         [](const AccountEvent& e) { return std::get<SignedIn>(e).session.username == "anna"; }},
        {"reset finish", [] { return account_calls::reset_finish("anna", " 123456 ", "fresh pass"); }, "POST",
         "/reset/finish", R"({"code":"123456","password":"fresh pass","who":"anna"})", false,
         [](const AccountEvent& e) { return std::get<SignedIn>(e).session.email == "new@example.com"; }},
        {"delete", [] { return account_calls::delete_account("fresh pass"); }, "DELETE", "/me",
         R"({"password":"fresh pass"})", true,
         [](const AccountEvent& e) { return std::holds_alternative<AccountDeleted>(e) && !load_account_session(); }},
        {"sign up", [] { return account_calls::sign_up(" bo.b ", "bob@example.com", "pass word", "2000-01-02"); },
         "POST", "/signup",
         R"({"birthdate":"2000-01-02","email":"bob@example.com","password":"pass word","username":"bo.b"})", false,
         [](const AccountEvent& e) { return std::get<SignedIn>(e).session.username == "bo.b"; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Drops what earlier rows sent, so that only_request sees this row's call alone.
        web.clear_requests();
        // Read before the call, because signing out and deleting the account clear the session
        // although their request still carries its token.
        const std::string token_before = load_account_session() ? load_account_session()->token : "";
        auto result = row.call();
        ASSERT_TRUE(result) << result.error();
        EXPECT_TRUE(row.check(*result));
        const RecordedRequest r = only_request();
        EXPECT_EQ(r.method, row.method);
        EXPECT_EQ(r.target, row.path);
        // A null body means different things by method: "{}" for POST, nothing for GET and DELETE.
        // For PUT the body is left unchecked, which concerns the update row.
        if (row.body)
            EXPECT_EQ(r.body, row.body);
        else if (r.method == "POST")
            EXPECT_EQ(r.body, "{}"); // a POST without a body sends the empty object
        else if (r.method != "PUT")
            EXPECT_EQ(r.body, "");
        // Rows that are not signed in must send no token even while a session is saved, as it is
        // during the report and reset start rows.
        EXPECT_EQ(r.header("authorization"), row.signed_in ? "Bearer " + token_before : "");
        EXPECT_FALSE(r.has_header("accept"));
    }
    (void)bearer;
}

TEST_F(AccountJobs, BadAnswers) {
    // An error text from the server is shown as it is; without one the status code is named. A
    // readable reply must still hold a usable token: HTML has none, and a token given twice is
    // refused instead of one being picked. The oversized reply is one byte over 8 MiB.
    struct Row {
        const char* name;
        Reply reply;
        std::string error; // what the user sees; a prefix when it ends in "("
    } rows[] = {
        {"401 sign in again", Reply::json(R"({"error":"Please sign in again."})", 401), "Please sign in again."},
        {"401 other", Reply::json(R"({"error":"Not you."})", 401), "Not you."},
        {"429 bare", Reply::json("{}", 429), "The accounts server returned an error (HTTP 429)."},
        {"422 taken", Reply::json(R"({"error":"That username is taken."})", 422), "That username is taken."},
        {"500 empty", Reply::text("", 500), "The accounts server returned an error (HTTP 500)."},
        {"html", Reply::text("<html>oops</html>"), "No sign-in key came back."},
        {"too big", Reply::json(std::string(8 * 1024 * 1024 + 1, ' ')), "Couldn't read the reply ("},
        {"duplicate key", Reply::json(R"({"token":"a","token":"b","user":{"username":"x"}})"),
         "No sign-in key came back."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts each row from a known session. The forced route is one that sends no token, so
        // even a 401 asking to sign in again must leave this session alone.
        const Session me = sign_in_anna();
        accounts.force("POST", "/reset/finish", row.reply);
        auto finished = account_calls::reset_finish("anna", "123456", "whatever1");
        ASSERT_FALSE(finished);
        // Only the oversized reply ends this way; the text in the brackets is the reader's own
        // detail and is not pinned.
        if (row.error.ends_with("("))
            EXPECT_TRUE(finished.error().starts_with(row.error)) << finished.error();
        else
            EXPECT_EQ(finished.error(), row.error);
        // Nothing partial stored: the session is the one from before.
        EXPECT_EQ(load_account_session(), me);
        accounts.clear_forced();
    }
    // On a signed-in call only the server's own sign-in-again text ends the session.
    struct Status {
        // Two of the replies share status 401 and differ only in their text, which shows that the
        // status alone does not end the session.
        Reply reply;
        bool signed_in_after;
    } statuses[] = {{Reply::json(R"({"error":"Please sign in again."})", 401), false},
                    {Reply::json(R"({"error":"Not you."})", 401), true},
                    {Reply::json("{}", 429), true}};
    for (const auto& st : statuses) {
        // Needed in each round, because the first reply signs anna out.
        sign_in_anna();
        accounts.force("GET", "/me", st.reply);
        EXPECT_FALSE(account_calls::refresh_account());
        EXPECT_EQ(load_account_session().has_value(), st.signed_in_after) << st.reply.body;
        accounts.clear_forced();
    }
}

TEST_F(AccountJobs, PublishAndUpdateRules) {
    sign_in_anna();
    // A reply without an id of the right shape is no id; the id never reaches a request path.
    for (const char* reply : {R"({})", R"({"id":5})", R"({"id":"../me"})", R"({"id":"Ab3dE5gH9"})"}) {
        // In turn: no id, a number, a path, and nine characters where a valid id such as
        // Ab3dE5gH9k has ten. All end in the same error.
        accounts.force("POST", "/playlists", Reply::json(reply));
        auto r = account_calls::publish_playlist("Road", {}, 1, std::nullopt);
        ASSERT_FALSE(r) << reply;
        EXPECT_EQ(r.error(), "No playlist id came back.");
    }
    // The forced replies have to go before the server can answer for itself again, and the
    // requests they caused would spoil the empty check below.
    accounts.clear_forced();
    web.clear_requests();
    EXPECT_FALSE(account_calls::update_public_playlist("../me", "x", {}, 1));
    // This one has ten characters like a valid id, so checking the length is not enough. Put into
    // the path, its dots would lead out of /playlists. Anna is signed in here, so the refusal is
    // about the id and not the session.
    EXPECT_FALSE(account_calls::unpublish_playlist("../me/avat"));
    EXPECT_FALSE(account_calls::report_playlist("short"));
    EXPECT_TRUE(accounts.calls().empty());
    // The server no longer has it public (someone else's now): the update says so as Unpublished.
    accounts.add_public({"Zz9zZz9zZz", "bob", "Theirs"});
    auto gone = account_calls::update_public_playlist("Zz9zZz9zZz", "x", {}, 1);
    // A success and not an error: the caller learns that the playlist is no longer public under
    // this account and can treat it like an unpublish.
    ASSERT_TRUE(gone);
    EXPECT_EQ(std::get<Unpublished>(*gone).public_id, "Zz9zZz9zZz");
    // Signed out, a signed-in job sends nothing.
    store_account_session(std::nullopt);
    web.clear_requests();
    // The id is well formed, so only the missing session can stop this call.
    auto out = account_calls::unpublish_playlist("Zz9zZz9zZz");
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), "Please sign in first.");
    EXPECT_TRUE(accounts.calls().empty());
    // Signing out works offline too.
    sign_in_anna();
    // Even a failing server must not keep the user signed in: the result is a success and the
    // saved session is gone.
    accounts.force("POST", "/logout", Reply::text("", 500));
    auto signed_out = account_calls::sign_out();
    ASSERT_TRUE(signed_out);
    EXPECT_FALSE(load_account_session());
}

TEST_F(AccountJobs, ThreadsReportOnceAndAskForAFrame) {
    auto [tx, rx] = make_channel<AccountResult>();
    report_playlist_thread("bad", tx, {});
    // try_recv does not wait, so the result for a malformed id must already be in the channel when
    // the call returns. The outer value says that a message arrived, the inner one whether the job
    // succeeded.
    auto got = rx.try_recv();
    ASSERT_TRUE(got);
    ASSERT_FALSE(*got);
    EXPECT_EQ(got->error(), "That playlist link isn't right.");
    // A second message would make the receiver handle the same job twice.
    EXPECT_FALSE(rx.try_recv());
}

TEST_F(AccountJobs, IllFormedTextIsSentAsReplacementCharacters) {
    // 0xFF never occurs in UTF-8, and 0xC3 needs a continuation byte that "s" is not. Each bad
    // byte alone becomes U+FFFD, the bytes EF BF BD, and both letters after 0xC3 survive. The job
    // fails because no such user exists, but the request has still been recorded.
    auto r = account_calls::sign_in("an\xffna", "pa\xc3ss");
    ASSERT_FALSE(r);
    const auto req = accounts.calls_to("POST", "/login").at(0);
    EXPECT_EQ(req.body, "{\"password\":\"pa\xef\xbf\xbdss\",\"username\":\"an\xef\xbf\xbdna\"}");
}

TEST_F(AccountJobs, PagesAndSearch) {
    // The name has capitals while the playlist's owner is written in lower case; the page must
    // bring the two together, and the request path uses the lower-case form.
    accounts.add_user({"Anna.K_99", "pw", "", "", "https://p/a.jpg", 5});
    accounts.add_public({"Ab3dE5gH9k", "anna.k_99", "Mix"});
    auto page = fetch_user_page("Anna.K_99");
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(accounts.calls().back().target, "/users/anna.k_99");
    EXPECT_EQ(page->user.avatar, "https://p/a.jpg");
    ASSERT_EQ(page->playlists.size(), 1u);
    EXPECT_EQ(page->playlists[0].name, "Mix");

    auto pub = fetch_public_playlist("Ab3dE5gH9k");
    ASSERT_TRUE(pub) << pub.error();
    EXPECT_EQ(pub->get<Public>()->name, "Mix");
    EXPECT_EQ(accounts.calls().back().target, "/playlists/Ab3dE5gH9k"); // never lower-cased
    auto user = load_user_page("anna");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->get<UserPage>()->user.bio, "hi there");

    // The route is forced by its pattern, so it applies to whichever id is asked for. A duration
    // given as text, and below it a negative creation time, make the whole reply unreadable
    // instead of being replaced by a default.
    accounts.force("GET", "/playlists/{id}", Reply::json(R"({"tracks":[{"duration":"x"}]})"));
    auto unreadable = fetch_public_playlist("Ab3dE5gH9k");
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error(), "The accounts server sent something Vorna couldn't read.");
    accounts.force("GET", "/users/{name}", Reply::json(R"({"user":{"created":-3}})"));
    EXPECT_EQ(fetch_user_page("anna").error(), "The accounts server sent something Vorna couldn't read.");

    // Matches both anna from the fixture and Anna.K_99, so the search ignores case and accepts
    // part of a name.
    auto found = accounts_user_search("ANN");
    ASSERT_EQ(found.size(), 2u);
}
