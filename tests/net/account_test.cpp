/*
 * Checks the client of the accounts server: where requests go, what they carry, how replies become
 * values or error texts, and how the session is kept. Requests are answered by fake servers inside
 * the test. A session has three homes: a copy in memory, account.json for the name and email, and
 * the secret store for the token. The copy answers first once it is set, so tests that want the
 * stored data read must drop it before loading. The last tests cover the reply parser and the
 * removal of the token from shown texts.
 */
#include "net/account.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fmt/format.h>

#include "base/fileops.h"
#include "fakes/fake_server.h"
#include "platform/secret_store.h"
#include "support/repeated.h"
#include "support/temp.h"

using namespace vorna;
using namespace vorna::fakes;
using vorna::test::read_file;
using vorna::test::repeated;
using vorna::test::TempDir;
using vorna::test::write_file;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Names under .test are reserved for testing and do not exist in public DNS; the fake servers
// answer for this one.
const std::string host = "accounts.example.test";

// The struct starts zeroed, so a file that cannot be examined gives mode 0 and fails a comparison
// with 0600.
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

// Gives each test its own data folder, a chosen secret store and a fixed server address, and
// clears the session before and after it. It brings no server, so a test that needs a special set
// of servers can build its own on top of it.
struct AccountBase : ::testing::Test {
    TempDir data;
    std::unique_ptr<vorna::fakes::ScopedEnv> env;
    void SetUp() override {
        // This has to happen in SetUp and not in a constructor: a virtual call made while the base
        // is being built would not reach the override in AccountFile, and the store would be
        // "memory" there too.
        env = std::make_unique<vorna::fakes::ScopedEnv>(
            std::vector<std::pair<std::string, std::optional<std::string>>>{
                {"VORNA_DATA_DIR", data.path().string()},
                {"VORNA_DEBUG_SECRET_STORE", secret_backend()},
                {"VORNA_DEBUG_ACCOUNTS", "https://" + host}});
        // The copy in memory outlives a single test. Without this, the first load could return the
        // session of the test before.
        forget_account_session_copy();
    }
    void TearDown() override {
        // The token is not part of account.json, so it needs its own removal, made while the
        // variables still select this test's store.
        secret_erase(session_token_secret);
        forget_account_session_copy();
    }
    virtual std::string secret_backend() const { return "memory"; }
    fs::path account_json() const { return data / "account.json"; }
};

struct Account : AccountBase {
    FakeServer fake{{host, "elsewhere.example.test"}};
    ScopedNetEnv net{fake};
    const Session alice{"tok-123", "alice", "a@example.test"};
};

// Keeps secrets in a file instead of memory, so that the content and permissions of that file can
// be examined.
struct AccountFile : AccountBase {
    std::string secret_backend() const override { return "file"; }
};

} // namespace

TEST(AccountsBase, ComesFromTheSwitchAndOnlyOverSafeSchemes) {
    struct Case {
        std::optional<std::string> value;
        std::string expected;
    } cases[] = {
        {"https://acc.example.test///", "https://acc.example.test"},
        {"https://acc.example.test/api/", "https://acc.example.test/api"},
        {"/", ""},
        {"", ""},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {"http://localhost:9", "http://localhost:9"},
        {"http://[::1]:9", "http://[::1]:9"},
        {"http://acc.example.test", ""},
        {"http://127.0.0.1@acc.example.test", ""},
        {"http://127.0.0.1.example.test", ""},
        {"ftp://acc.example.test", ""},
        {"file:///etc", ""},
        {"not a url", ""},
    };
    for (const auto& c : cases) {
        vorna::fakes::ScopedEnv env("VORNA_DEBUG_ACCOUNTS", c.value);
        EXPECT_EQ(accounts_base_url(), c.expected) << c.value.value_or("(unset)");
    }
    // A value that is not valid UTF-8 is treated differently from a malformed address: the
    // built-in address is used, not an empty one.
    vorna::fakes::ScopedEnv bad("VORNA_DEBUG_ACCOUNTS", "https://\xFF");
    std::string builtin = accounts_base_url();
    EXPECT_EQ(builtin.rfind("https://", 0), 0u);
}

TEST_F(Account, RefusesEarlyWithoutAddressOrSession) {
    {
        // An empty address turns the online features off, and that is found before anything else
        // is tried.
        vorna::fakes::ScopedEnv off("VORNA_DEBUG_ACCOUNTS", "");
        EXPECT_EQ(accounts_request("GET", "/me", std::nullopt, false).error(),
                  "Online features aren't set up in this version of Vorna.");
    }
    EXPECT_EQ(accounts_request("GET", "/me", std::nullopt, true).error(), "Please sign in first.");
    // Both refusals must come before any network traffic.
    EXPECT_TRUE(fake.requests().empty());

    fake.on(host, "/open", Reply::json(R"({"ok":true})"));
    store_account_session(alice);
    auto open = accounts_request("GET", "/open", std::nullopt, false);
    ASSERT_TRUE(open) << open.error();
    EXPECT_EQ((*open)["ok"], true);
    // Having a session is not enough for the token to be sent; the call must also ask to be signed
    // in.
    EXPECT_FALSE(fake.requests().at(0).has_header("authorization"));
    auto signed_in = accounts_request("GET", "/open", std::nullopt, true);
    ASSERT_TRUE(signed_in) << signed_in.error();
    EXPECT_EQ(fake.requests().at(1).header("authorization"), "Bearer tok-123");
}

TEST_F(Account, MethodsAndBodies) {
    fake.on(host, "/x", Reply::json("{}"));
    // GET drops a body, DELETE sends one only if given, and PUT and POST send "{}" when none is
    // given. A method outside this set, such as PATCH, goes out as POST. The content type is set
    // exactly when a body is sent.
    struct Case {
        std::string method;
        std::optional<json> body;
        std::string sent_method, sent_body;
        bool content_type;
    } cases[] = {
        {"GET", json{{"dropped", 1}}, "GET", "", false},
        {"DELETE", std::nullopt, "DELETE", "", false},
        {"DELETE", json{{"why", "spam"}}, "DELETE", R"({"why":"spam"})", true},
        {"PUT", std::nullopt, "PUT", "{}", true},
        {"PUT", json{{"bio", "hi"}}, "PUT", R"({"bio":"hi"})", true},
        {"POST", std::nullopt, "POST", "{}", true},
        {"PATCH", json{{"a", 1}}, "POST", R"({"a":1})", true},
    };
    for (const auto& c : cases) {
        // Earlier requests are dropped so that index 0 is the request of this case.
        fake.clear_requests();
        ASSERT_TRUE(accounts_request(c.method, "/x", c.body, false)) << c.method;
        auto r = fake.requests().at(0);
        EXPECT_EQ(r.method, c.sent_method) << c.method;
        EXPECT_EQ(r.body, c.sent_body) << c.method;
        EXPECT_EQ(r.has_header("content-type"), c.content_type) << c.method;
        if (c.content_type) {
            EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
        }
        EXPECT_FALSE(r.has_header("accept")) << c.method;
    }
}

TEST_F(Account, RepliesAndTheirTexts) {
    // A failure shows the server's own text only if the reply is a JSON object whose "error" is a
    // string; otherwise the text names the status. A success without JSON is still a success and
    // gives null.
    struct Case {
        Reply reply;
        std::string error; // empty: success
        json value;
    } cases[] = {
        {Reply::json(R"({"error":"Not found"})", 404), "Not found", {}},
        {Reply::text("<html>nope</html>", 404), "The accounts server returned an error (HTTP 404).", {}},
        {Reply::json(R"({"error":42})", 500), "The accounts server returned an error (HTTP 500).", {}},
        {Reply::json(R"(["error"])", 400), "The accounts server returned an error (HTTP 400).", {}},
        {Reply::text("", 204), "", nullptr},
        {Reply::text("<html>fine</html>", 200), "", nullptr},
        {Reply::json(R"({"a":[1,2]})", 201), "", json{{"a", {1, 2}}}},
        {Reply::text("", 429), "The accounts server returned an error (HTTP 429).", {}},
    };
    for (const auto& c : cases) {
        fake.on(host, "/r", c.reply);
        auto got = accounts_request("GET", "/r", std::nullopt, false);
        if (c.error.empty()) {
            ASSERT_TRUE(got) << got.error();
            EXPECT_EQ(*got, c.value);
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error(), c.error);
        }
    }
    // The body is one byte longer than 8 MiB and holds only spaces. A short success without JSON
    // gives null, so the error here comes from the size.
    fake.on(host, "/huge", Reply::json(std::string(8 * 1024 * 1024 + 1, ' ')));
    auto huge = accounts_request("GET", "/huge", std::nullopt, false);
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error().rfind("Couldn't read the reply (", 0), 0u) << huge.error();
    // A byte that is not valid UTF-8 makes the reply unreadable, even though HTML with the same
    // status passes as null.
    fake.on(host, "/bin", Reply::json("{\"a\":\"\xFF\"}"));
    EXPECT_EQ(
        accounts_request("GET", "/bin", std::nullopt, false).error().rfind("Couldn't read the reply (", 0),
        0u);
}

TEST_F(Account, SignInAgainClearsTheSessionOnlyForSignedInCalls) {
    // Both replies have status 401, so the status alone cannot decide; only the exact text that
    // asks for a new sign-in ends the session.
    fake.on(host, "/again", Reply::json(R"({"error":"Please sign in again."})", 401));
    fake.on(host, "/denied", Reply::json(R"({"error":"Nope."})", 401));
    store_account_session(alice);
    EXPECT_EQ(accounts_request("GET", "/again", std::nullopt, false).error(), "Please sign in again.");
    EXPECT_EQ(accounts_request("GET", "/denied", std::nullopt, true).error(), "Nope.");
    // The session survives both calls so far: the first had the right text but was not signed in,
    // the second was signed in but had another text.
    EXPECT_EQ(load_account_session(), alice);
    EXPECT_EQ(accounts_request("GET", "/again", std::nullopt, true).error(), "Please sign in again.");
    // Ending the session clears all three homes: the copy, account.json and the token in the
    // secret store.
    EXPECT_FALSE(load_account_session());
    EXPECT_FALSE(fs::exists(account_json()));
    EXPECT_FALSE(secret_load(session_token_secret));
}

// A password or the token goes to the accounts server and nowhere else: a redirect, to another
// host, to plain http or back to the same host, is the reply and is never followed.
TEST_F(AccountBase, RedirectsAreNeverFollowed) {
    FakeServer secure{{host, "elsewhere.example.test"}};
    // The same host is also served over plain http, so a redirect that steps down from https would
    // be seen as a request here.
    FakeServer plain{{host}, FakeServer::Scheme::Http};
    ScopedNetEnv net{std::vector<const FakeServer*>{&secure, &plain}};
    store_account_session(Session{"tok-123", "alice", ""});
    // If the redirect to this path were followed, the call would succeed with this value and the
    // check for a failure would catch it.
    secure.on(host, "/landing", Reply::json(R"({"here":1})"));
    // Statuses 307 and 308 ask a client to repeat the method and body at the new address, which
    // would hand over the password; 302 usually leads to a GET. The targets cover another host,
    // plain http and the same host.
    struct Case {
        const char* method;
        const char* path;
        bool needs_sign_in;
        int status;
        std::string location;
    } cases[] = {
        {"POST", "/login", false, 307, "https://elsewhere.example.test/login"},
        {"POST", "/signup", false, 308, "http://" + host + "/signup"},
        {"POST", "/password/reset", false, 302, "/landing"},
        {"PUT", "/account/password", true, 307, "https://elsewhere.example.test/account/password"},
        {"DELETE", "/account", true, 307, "http://" + host + "/account"},
        {"GET", "/me", true, 302, "https://elsewhere.example.test/me"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        secure.clear_requests();
        plain.clear_requests();
        secure.on(host, c.path, Reply::json("{}", c.status).header("Location", c.location));
        auto got = accounts_request(c.method, c.path, json{{"username", "alice"}, {"password", "hunter2"}},
                                    c.needs_sign_in);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error(), fmt::format("The accounts server returned an error (HTTP {}).", c.status));
        // Exactly one request means that neither host of the https server was contacted a second
        // time.
        ASSERT_EQ(secure.requests().size(), 1u);
        EXPECT_EQ(secure.requests()[0].host, host);
        EXPECT_EQ(secure.requests()[0].path, c.path);
        EXPECT_TRUE(plain.requests().empty());
    }
}

TEST_F(Account, SessionRoundTripKeepsTheTokenOutOfAccountJson) {
    store_account_session(alice);
    EXPECT_EQ(read_file(account_json()), R"({"username":"alice","email":"a@example.test"})");
    EXPECT_EQ(mode_of(account_json()), 0600u);
    EXPECT_EQ(secret_load(session_token_secret), "tok-123");
    // Without the copy, the session must be put together again from account.json and the secret
    // store.
    forget_account_session_copy();
    EXPECT_EQ(load_account_session(), alice);

    // After signing out nothing is read again: the copy says "no session".
    store_account_session(std::nullopt);
    EXPECT_FALSE(fs::exists(account_json()));
    // This text has a name and a token and would load as a session if the file were read, so the
    // empty result shows that the copy answered.
    write_file(account_json(), R"({"username":"bob","token":"t"})");
    EXPECT_FALSE(load_account_session());
}

TEST_F(Account, StoredSessionHoldsEvenWhenTheFileCannotBeWritten) {
    {
        // account.json gets its final name through a rename, so with the rename failing the file
        // never appears. The session must still hold in memory for the running program.
        ScopedFileFaults faults({.rename = [](const fs::path&, const fs::path&) { return true; }});
        store_account_session(alice);
    }
    EXPECT_EQ(load_account_session(), alice);
    EXPECT_FALSE(fs::exists(account_json()));
}

TEST_F(Account, ReadsAccountJsonLenientlyButNeverPartly) {
    // Most texts below carry no token, so a session that loads has to take it from the store.
    secret_save(session_token_secret, "stored-token");
    // A missing email becomes an empty string, but an email of the wrong type, null included,
    // refuses the whole file. So do a repeated key, text after the object and a token that is not
    // a string. Unknown keys and outer spaces do no harm.
    struct Case {
        std::string text;
        std::optional<Session> expected;
    } cases[] = {
        {R"({"email":"e@x","username":"u"})", Session{"stored-token", "u", "e@x"}},
        {R"({"username":"u"})", Session{"stored-token", "u", ""}},
        {R"(  {"username":"u","extra":{"deep":[1]}}  )", Session{"stored-token", "u", ""}},
        {R"({"email":"e@x"})", std::nullopt},
        {R"({"username":7})", std::nullopt},
        {R"({"username":"u","email":null})", std::nullopt},
        {R"({"username":"u","username":"v"})", std::nullopt},
        {R"({"username":"u"} x)", std::nullopt},
        {R"({"username":"u","token":5})", std::nullopt},
        {"not json", std::nullopt},
        {"[]", std::nullopt},
    };
    for (const auto& c : cases) {
        write_file(account_json(), c.text);
        // Otherwise the result of the case before would be returned and the new text never read.
        forget_account_session_copy();
        EXPECT_EQ(load_account_session(), c.expected) << c.text;
    }
    secret_erase(session_token_secret);
    write_file(account_json(), R"({"username":"u"})");
    forget_account_session_copy();
    EXPECT_FALSE(load_account_session()) << "no token anywhere";
}

TEST_F(Account, LegacyClearTextTokenIsMovedOutOnFirstRead) {
    write_file(account_json(), R"({"token":"old-secret","username":"carol","email":"c@x","theme":"dark"})");
    // Loading also moves the data: the token goes to the secret store and account.json is
    // rewritten without it.
    auto s = load_account_session();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->token, "old-secret");
    EXPECT_EQ(s->username, "carol");
    // Only the name and email are written back, in fixed order, so the unknown "theme" key is
    // gone.
    EXPECT_EQ(read_file(account_json()), R"({"username":"carol","email":"c@x"})");
    EXPECT_EQ(mode_of(account_json()), 0600u);
    EXPECT_EQ(secret_load(session_token_secret), "old-secret");
    forget_account_session_copy();
    // This second load finds no token in account.json, so it proves that the moved one is found in
    // the store.
    EXPECT_EQ(load_account_session(), s);
}

TEST_F(AccountFile, FallbackFileIsPrivate) {
    write_file(account_json(), R"({"token":"legacy","username":"dan"})");
    ::chmod(account_json().c_str(), 0644);
    // The file starts out readable by others with mode 0644; the load has to remove the token and
    // also tighten the mode to 0600.
    ASSERT_TRUE(load_account_session());
    EXPECT_EQ(read_file(account_json()).find("legacy"), std::string::npos);
    EXPECT_EQ(mode_of(account_json()), 0600u);
    EXPECT_EQ(read_file(secret_file(session_token_secret)), "legacy");
    EXPECT_EQ(mode_of(secret_file(session_token_secret)), 0600u);

    store_account_session(Session{"fresh", "dan", ""});
    // The file holds the bare token, and a new session replaces it completely.
    EXPECT_EQ(read_file(secret_file(session_token_secret)), "fresh");
    forget_account_session_copy();
    EXPECT_EQ(load_account_session()->token, "fresh");
    store_account_session(std::nullopt);
    EXPECT_FALSE(fs::exists(secret_file(session_token_secret)));
}

// The duplicate-key check keeps one set of keys per open object, so the same key may stand once in
// each object at any depth, and a repeat is found wherever it is, however many keys come first.
// Nesting past 1024 lists and objects is unreadable too, and so is a text of more lists and objects
// than one per 8 bytes past the first 8192: each is held at about a hundred bytes.
TEST(AccountReplies, DuplicateKeysMakeTheReplyUnreadable) {
    // Each unit must end with a comma, and the last comma is cut off: "{}," twice gives "[{},{}]".
    // There must be at least one unit, because pop_back() needs a string that is not empty.
    auto list_of = [](std::string_view unit, size_t n) {
        std::string units = repeated(unit, n);
        units.pop_back();
        return "[" + units + "]";
    };
    // The text is left open after its last comma, so each case can add its own final key. The
    // values are objects, so an inner set of keys opens and closes 3000 times while the outer one
    // must last.
    std::string many = "{";
    for (int i = 0; i < 3000; ++i)
        many += fmt::format(R"("k{}":{},)", i, i);
    // The bound in numbers: 13000 empty objects take 39001 bytes, which allows 8192 + 4875 = 13067
    // for the 13001 present. With 30000 the bound is 8192 + 11250 = 19442, far too few. Objects
    // with one key take 8 bytes each with the comma, so 100000 of them stay within it. For depth,
    // 512 repeats of an object holding a list make 1024 levels, and one more list makes 1025.
    struct Case {
        std::string name;
        std::string text;
        bool readable;
    } cases[] = {
        {"flat", R"({"a":1,"b":2})", true},
        {"repeat", R"({"a":1,"b":2,"a":3})", false},
        {"one key per object", R"([{"a":1},{"a":2},{"a":{"a":{"a":3}}}])", true},
        {"repeat after an inner object closed", R"({"a":{"b":1},"b":2,"a":3})", false},
        {"inner repeat", R"({"a":{"b":1,"c":{},"b":2}})", false},
        {"repeat after many keys", many + R"("k0":0})", false},
        {"many keys", many + R"("end":0})", true},
        {"deep", std::string(400, '[') + std::string(400, ']'), true},
        {"1024 deep", repeated(R"({"k":[)", 512) + "0" + repeated("]}", 512), true},
        {"1025 deep", "[" + repeated(R"({"k":[)", 512) + "0" + repeated("]}", 512) + "]", false},
        {"far too deep", repeated(R"({"k":)", 100000) + "0" + std::string(100000, '}'), false},
        {"not JSON", R"({"a":)", false},
        {"empty objects within the bound", list_of("{},", 13000), true},
        {"many empty objects", list_of("{},", 30000), false},
        {"many empty lists", list_of("[],", 30000), false},
        {"many objects of one key", list_of(R"({"k":0},)", 100000), true},
    };
    for (const Case& c : cases) {
        const json value = parse_without_duplicates(c.text);
        // An unreadable text comes back as null, so no case here uses the valid JSON text "null",
        // which would look the same.
        EXPECT_EQ(!value.is_null(), c.readable) << c.name;
        // The plain parser throws on malformed text and accepts repeated keys, so it can serve as
        // the reference only for texts that should be readable.
        if (c.readable)
            EXPECT_EQ(value, json::parse(c.text)) << c.name;
    }
}

TEST(AccountReplies, TheSignInKeyIsCutOutOfShownTexts) {
    // Matches are replaced from left to right without overlap: "aaaaa" without "aa" loses two
    // pairs and keeps the last letter. An empty secret changes nothing, although a search for an
    // empty string would match at every position.
    struct Case {
        std::string message, secret, shown;
    } cases[] = {
        {"no key here", "tok", "no key here"},
        {"tok", "tok", "…"},
        {"bad tok, tok again: toktok.", "tok", "bad …, … again: ……."},
        {"aaaaa", "aa", "……a"},
        {"text", "", "text"},
        {"…tok…", "tok", "………"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(without_secret(c.message, c.secret), c.shown) << c.message << " without " << c.secret;
    std::string repeated, cut;
    // The text has 5000 matches in 85,000 bytes. The mark takes 3 bytes in UTF-8 against 16 for
    // the key, so the positions in the result move further from the input with each match.
    for (int i = 0; i < 5000; ++i) {
        repeated += "0123456789abcdef ";
        cut += "… ";
    }
    EXPECT_EQ(without_secret(repeated, "0123456789abcdef"), cut);
}
