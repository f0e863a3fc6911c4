/*
 * Checks how a problem report is cleaned, written as JSON, posted, and how the server's answer is
 * read. The scrub tests set USER first, because the user's name is replaced wherever it stands as
 * a word of its own. The sending tests post to a fake server, then look both at the result and at
 * the request it recorded. Replies without a usable error text must lead to one fixed sentence for
 * the user.
 */
#include "services/report.h"

#include <gtest/gtest.h>

#include "fakes/fake_server.h"
#include "support/temp.h"

using namespace vorna;
using vorna::fakes::FakeServer;
using vorna::fakes::Reply;
using vorna::fakes::ScopedNetEnv;

TEST(ReportScrub, BlanksUserNamesAndAddresses) {
    test::ScopedEnv env;
    env.set("USER", "alice");
    // A folder name runs to the next separator, so "owner 2" goes whole; with no separator after
    // it, as in "/users/bob and more words", the rest of the text goes too. An empty name, as in
    // "Users\\x", is left alone. An address needs text before the @ and a dot after it, which
    // "@handle", "x@y" and "no.dot@here" lack, and the comma attached to an address goes with it.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {R"(C:\Users\owner 2\AppData\Roaming)", R"(C:\Users\<user>\AppData\Roaming)"},
        {R"(C:\USERS\x\y)", R"(C:\USERS\<user>\y)"},
        {"/users/name/file", "/users/<user>/file"}, // also at the first byte
        {R"(C:\Users\\x)", R"(C:\Users\\x)"},
        {"see /Users/bob", "see /Users/<user>"},
        {"at /users/bob and more words", "at /users/<user>"},
        {"mail me: a.b@example.com, thanks", "mail me: <email> thanks"},
        {"@handle x@y no.dot@here https://u@host.com", "@handle x@y no.dot@here https://u@host.com"},
        {"two  spaces", "two  spaces"},
        {"/home/alice/Music/song.mp3", "/home/<user>/Music/song.mp3"},
        {"alice said alicea", "<user> said alicea"},
        {"", ""},
    };
    for (const auto& [in, want] : rows)
        EXPECT_EQ(scrub_report_text(in), want) << in;
    // Trailing white space is not part of the word and must survive, including the two-byte
    // no-break space.
    EXPECT_EQ(scrub_email_word("a@b.c\n"), "<email>\n");
    EXPECT_EQ(scrub_email_word("a@b.c\u00a0"), "<email>\u00a0");
}

TEST(ReportScrub, DocumentHasSortedKeysAndTrimmedMessage) {
    test::ScopedEnv env;
    env.set("USER", "nobody-here");
    // The message loses the white space at both ends, the wide U+3000 included, while the details
    // keep theirs.
    EXPECT_EQ(report_document(true, "  \u3000it broke \n", " details "),
              "{\n  \"details\": \" details \",\n  \"kind\": \"problem\",\n  \"message\": \"it broke\",\n"
              "  \"source\": \"linux\",\n  \"version\": \"1.5.0\"\n}");
    // A byte that isn't UTF-8 must not stop the document from being written, since nlohmann's dump
    // throws on such text by default.
    EXPECT_NE(report_document(false, "   ", std::string("bad \xff byte")).find("\"kind\": \"crash\""),
              std::string::npos);
    EXPECT_NE(report_document(false, "   ", "").find("\"message\": \"\""), std::string::npos);
}

// The server's words in a refused report's reply: the last "error" member when it is a text, nothing
// for any other reply, however large or deep.
TEST(ReportSending, TheReplysErrorTextWhateverItsShape) {
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    // An error already seen counts only if the whole body turns out to be valid JSON, so the
    // cut-off text and the one with junk after it both give nothing. With two error members the
    // last decides, even when it is a number and the first was a text.
    const std::vector<std::pair<std::string, std::optional<std::string>>> rows = {
        {R"({"error":"Too many reports"})", "Too many reports"},
        {R"({"error":"first","error":"second"})", "second"},
        {R"({"error":"first","error":5})", std::nullopt},
        {R"({"error":{"error":"inner"}})", std::nullopt},
        {R"({"x":{"error":"inner"}})", std::nullopt},
        {R"([{"error":"in a list"}])", std::nullopt},
        {R"({"error":"cut off")", std::nullopt},
        {R"({"error":"then junk"} x)", std::nullopt},
        {R"({"error":"\u00e9\ud83c\udfb5 \"quoted\""})", "\u00e9\U0001F3B5 \"quoted\""},
        {"{\"deep\":" + deep + ",\"error\":\"after the nesting\"}", "after the nesting"},
        {"<html>busy</html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [body, want] : rows)
        EXPECT_EQ(report_reply_error(body), want) << body.substr(0, 40);
}

TEST(ReportSending, ReplyStatusesBecomeResults) {
    FakeServer fake({"reports.example.org"});
    ScopedNetEnv net(fake);
    const std::string base = "https://reports.example.org";
    const std::string fallback = "The report couldn't be sent right now. Please try again later.";
    struct Row {
        Reply reply;
        std::optional<std::string> error;
    };
    // Any of the tested 2xx statuses is a success whatever the body says. A refusal shows the
    // server's own words if it has some, else the fallback: {"error":7} holds no text.
    const std::vector<Row> rows = {
        {Reply::text("", 204), std::nullopt},
        {Reply::text("whatever", 202), std::nullopt},
        {Reply::json(R"({"error":"Too many reports."})", 400), "Too many reports."},
        {Reply::text("<html>oops</html>", 500), fallback},
        {Reply::json(R"({"error":7})", 422), fallback},
    };
    for (const auto& row : rows) {
        // Forgets the previous row's request, so that the count of one below speaks for this row
        // alone.
        fake.clear_requests();
        fake.on("reports.example.org", "/report", row.reply);
        const ReportResult r = post_report("{\"a\": 1}", base);
        EXPECT_EQ(r.has_value(), !row.error);
        if (row.error && !r.has_value())
            EXPECT_EQ(r.error(), *row.error);
        const auto requests = fake.requests();
        ASSERT_EQ(requests.size(), 1u);
        const auto& req = requests[0];
        EXPECT_EQ(req.method, "POST");
        EXPECT_EQ(req.body, "{\"a\": 1}");
        EXPECT_EQ(req.header("content-type"), "application/json; charset=utf-8");
        // A report must carry neither a login nor cookies.
        EXPECT_FALSE(req.has_header("authorization"));
        EXPECT_FALSE(req.has_header("cookie"));
    }
    // A refused connection is the network's own text.
    const ReportResult refused = post_report("{}", "http://127.0.0.1:1");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error(), fallback);
    // With no base address there is nowhere to post, which is an error and not a silent success.
    EXPECT_FALSE(post_report("{}", ""));
}
