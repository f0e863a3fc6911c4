/*
 * Runs net_get_from against a fake server and checks both the request that goes out and what comes
 * back. A test registers a reply for /audio, opens the link at an offset and, where the content
 * matters, reads the body through read_rest, which tells a clean end from a broken one. Opening
 * has three outcomes: a body, an error text, or PastEnd. The fixture's open folds PastEnd into an
 * error through opened_or_fail, so tests that must tell it apart call net_get_from themselves.
 */
#include "net/ranged.h"

#include <gtest/gtest.h>

#include <thread>

#include "fakes/fake_server.h"

using namespace vorna;
using namespace vorna::fakes;
using namespace std::chrono_literals;

namespace {

const std::string host = "media.example.test";
const std::string audio_link = "https://" + host + "/audio";

// Seven is odd, so i * 7 alone would repeat every 256 bytes; adding i / 251 shifts each repeat.
// Byte 0 is 0, while byte 256 is (1792 + 1) & 0xFF = 1, so a slice taken 256 bytes off does not
// compare equal.
std::string resource_of(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

// Reads a body to its end; the error text of a failed read, if any.
std::string read_rest(Response& body, std::string& into) {
    std::vector<char> buf(32 * 1024);
    for (;;) {
        auto n = body.read(buf);
        // An error without detail becomes "failed", so an empty return value means a clean end and
        // nothing else. Bytes read before the failure stay in `into`, which the resume test relies
        // on.
        if (!n)
            return n.error().detail.empty() ? "failed" : n.error().detail;
        if (*n == 0)
            return {};
        into.append(buf.data(), *n);
    }
}

struct Ranged : ::testing::Test {
    // Declared before env, which is built from it; members are destroyed in reverse order, so the
    // server outlives the environment that refers to it.
    FakeServer fake{{host}};
    ScopedNetEnv env{fake};

    Result<RangedBody> open(uint64_t start, std::optional<uint64_t> end = std::nullopt,
                            HeaderList headers = {}) {
        return opened_or_fail(net_get_from(audio_link, headers, start, end));
    }
};

} // namespace

TEST_F(Ranged, SendsTheRangeAndReadsTotalFromContentRange) {
    const std::string audio = resource_of(5000);
    fake.on(host, "/audio", [&](const RecordedRequest& r) { return ranged_reply(r, audio); });

    auto whole = open(0);
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_TRUE(whole->partial);
    EXPECT_EQ(whole->total, 5000u);
    std::string got;
    EXPECT_EQ(read_rest(whole->body, got), "");
    EXPECT_EQ(got, audio);

    // Both ends are inclusive: 1000 to 1999 is 1000 bytes, hence substr(1000, 1000) below. The
    // total stays the size of the whole resource, not of the span.
    auto span = open(1000, 1999);
    ASSERT_TRUE(span) << span.error();
    EXPECT_TRUE(span->partial);
    EXPECT_EQ(span->total, 5000u);
    got.clear();
    read_rest(span->body, got);
    EXPECT_EQ(got, audio.substr(1000, 1000));

    auto reqs = fake.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].header("range"), "bytes=0-");
    EXPECT_EQ(reqs[1].header("range"), "bytes=1000-1999");
    // Byte offsets only make sense on the bytes as stored.
    EXPECT_FALSE(reqs[0].has_header("accept-encoding"));
    // From 1 MiB to 2 MiB minus 1, so exactly 1 MiB. Both offsets lie beyond the 5000-byte
    // resource, and only the header that was sent is checked.
    auto big = net_get_from(audio_link, {}, 1048576, 2097151);
    EXPECT_EQ(fake.requests().back().header("range"), "bytes=1048576-2097151");
}

TEST_F(Ranged, RepliesAndTheirOutcomes) {
    struct Case {
        const char* name;
        Reply reply;
        uint64_t start;
        std::string error;             // empty: opened
        std::optional<uint64_t> total; // when opened
        bool partial = false;
        bool past_end = false;
    };
    // Takes the reply by value and hands it back with one more header, so a row can be written as
    // a single expression.
    auto with = [](Reply r, std::string name, std::string value) {
        r.header(std::move(name), std::move(value));
        return r;
    };
    const std::string cant_resume = "The server can't resume this download.";
    const std::string http416 = "The server returned an error (HTTP 416).";
    // A 200 is the whole resource, so it fits a start of 0 but not 10, where its bytes would land
    // in the wrong place. For a 206 the total is the number after the slash; a star or a missing
    // header leaves it unknown. A 416 counts as past the end only when its length equals a start
    // above 0: 5000 against 5000 passes, 5000 against 4000 and 0 against 0 stay errors. Spaces
    // around the value and a plus sign are accepted, trailing junk is not.
    std::vector<Case> cases = {
        {"200 from 0", Reply::bytes("abcdef"), 0, "", 6u, false},
        {"200 from 0, no length",
         [] {
             Reply r = Reply::bytes("abcdef");
             r.framing = Framing::Chunked;
             return r;
         }(),
         0, "", std::nullopt, false},
        {"200 from offset", Reply::bytes("abcdef"), 10, cant_resume},
        {"206 total", with(Reply::bytes("x", 206), "Content-Range", "bytes 0-1023/5000"), 0, "", 5000u, true},
        {"206 star", with(Reply::bytes("x", 206), "Content-Range", "bytes 0-1023/*"), 0, "", std::nullopt,
         true},
        {"206 plus", with(Reply::bytes("x", 206), "Content-Range", "bytes 0-0/+77 "), 0, "", 77u, true},
        {"206 no range", Reply::bytes("x", 206), 0, "", std::nullopt, true},
        {"206 from offset", with(Reply::bytes("x", 206), "Content-Range", "bytes 9-9/10"), 9, "", 10u, true},
        {"416 past end",
         with(Reply::bytes("", 416), "Content-Range", "bytes */5000"),
         5000,
         "",
         {},
         false,
         true},
        {"416 spaced",
         with(Reply::bytes("", 416), "Content-Range", "  bytes */+5000 "),
         5000,
         "",
         {},
         false,
         true},
        {"416 other length", with(Reply::bytes("", 416), "Content-Range", "bytes */4000"), 5000, http416},
        {"416 from 0", with(Reply::bytes("", 416), "Content-Range", "bytes */0"), 0, http416},
        {"416 no header", Reply::bytes("", 416), 5000, http416},
        {"416 junk after", with(Reply::bytes("", 416), "Content-Range", "bytes */5000x"), 5000, http416},
        {"429", Reply::bytes("", 429), 0,
         "The server is rate-limiting us. Wait a few seconds and try again."},
        {"403", Reply::bytes("denied", 403), 100, "The server returned an error (HTTP 403)."},
    };
    for (auto& c : cases) {
        fake.on(host, "/audio", c.reply);
        auto outcome = net_get_from(audio_link, {}, c.start, std::nullopt);
        // These rows have an empty error too, which would otherwise read as opened, so they must
        // leave the loop before the checks on a body. The variant is inspected before
        // opened_or_fail takes the outcome by move.
        if (c.past_end) {
            ASSERT_TRUE(outcome) << c.name << ": " << outcome.error();
            EXPECT_TRUE(std::holds_alternative<PastEnd>(*outcome)) << c.name;
            EXPECT_EQ(opened_or_fail(std::move(outcome)).error(),
                      "The requested range is past the end of the file.");
            continue;
        }
        if (!c.error.empty()) {
            ASSERT_FALSE(outcome) << c.name;
            EXPECT_EQ(outcome.error(), c.error) << c.name;
            continue;
        }
        auto body = opened_or_fail(std::move(outcome));
        ASSERT_TRUE(body) << c.name << ": " << body.error();
        EXPECT_EQ(body->total, c.total) << c.name;
        EXPECT_EQ(body->partial, c.partial) << c.name;
    }
}

TEST_F(Ranged, LinkHeadersAreSentButNeverRangeOrEncoding) {
    fake.on(host, "/audio", Reply::bytes("ok", 206).header("Content-Range", "bytes 0-1/2"));
    // Each of the two names appears twice in different spellings, so a filter that compares case
    // or stops at the first match would let one through. The other headers must pass unchanged.
    HeaderList headers = {{"RANGE", "bytes=5-"},     {"accept-Encoding", "gzip"}, {"User-Agent", "Link/2"},
                          {"Referer", "https://x/"}, {"range", "bytes=9-"},       {"Accept-encoding", "br"}};
    auto body = open(0, std::nullopt, headers);
    ASSERT_TRUE(body) << body.error();
    auto r = fake.requests().at(0);
    // The only range left is the one made from the start offset; neither bytes=5- nor bytes=9-
    // from the link replaces it.
    EXPECT_EQ(r.header("range"), "bytes=0-");
    EXPECT_FALSE(r.has_header("accept-encoding"));
    EXPECT_EQ(r.header("user-agent"), "Link/2");
    EXPECT_EQ(r.header("referer"), "https://x/");
}

TEST_F(Ranged, HeadersWithLineBreaksOrBadNamesAreRefused) {
    fake.on(host, "/audio", Reply::bytes("ok"));
    // A line break in a name or value would begin a header of its own, and a space cannot be part
    // of a header name. The explicit length 3 keeps the NUL inside the cookie value; without it
    // the string would end at "a" and be a valid header.
    for (HeaderList h : std::vector<HeaderList>{{{"Referer", "https://x/\r\nX-Evil: 1"}},
                                                {{"X-Evil\r\nHost", "a"}},
                                                {{"Cookie", std::string("a\0b", 3)}},
                                                {{"Bad Name", "a"}},
                                                {{"Referer", "a\nb"}}}) {
        auto got = net_get_from(audio_link, h, 0, std::nullopt);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error(), "The audio link came with a request header that isn't safe to send.");
    }
    // The server would have answered "ok", so an empty list shows that the refusal happens before
    // anything is sent.
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(Ranged, ResumesAfterAResetInTheMiddleOfTheBody) {
    const std::string audio = resource_of(700000);
    int calls = 0;
    fake.on(host, "/audio", [&](const RecordedRequest& r) {
        Reply reply = ranged_reply(r, audio);
        // Only the first reply is cut, after 250000 bytes; the resumed request gets a whole one.
        if (calls++ == 0)
            reply.reset_after = 250000;
        return reply;
    });
    std::string got;
    auto first = open(0);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->total, 700000u);
    EXPECT_NE(read_rest(first->body, got), "") << "a broken body must not end like a whole one";
    ASSERT_GT(got.size(), 0u);
    ASSERT_LT(got.size(), audio.size());

    // The number of bytes already held is also the next offset to ask for, because the first part
    // began at 0. Appending the rest to the same string must then rebuild the resource.
    auto rest = open(got.size());
    ASSERT_TRUE(rest) << rest.error();
    EXPECT_TRUE(rest->partial);
    EXPECT_EQ(read_rest(rest->body, got), "");
    EXPECT_EQ(got, audio);
    // The reset must not cost bytes that had already arrived: all 250000 were handed to the reader
    // before the error.
    EXPECT_EQ(fake.requests().at(1).header("range"), "bytes=" + std::to_string(250000) + "-");

    // From the very end the server answers 416 with the length: nothing is left.
    auto end = net_get_from(audio_link, {}, audio.size(), std::nullopt);
    ASSERT_TRUE(end);
    EXPECT_TRUE(std::holds_alternative<PastEnd>(*end));
}

TEST_F(Ranged, BodyIsReadOnAnotherThreadAndTheConnectionIsReused) {
    const std::string audio = resource_of(300000);
    fake.on(host, "/audio", [&](const RecordedRequest& r) { return ranged_reply(r, audio); });
    for (int round = 0; round < 3; ++round) {
        auto body = open(0);
        ASSERT_TRUE(body) << body.error();
        std::string got;
        // The body moves into the closure, so the reader thread owns it; the lambda is mutable
        // because reading changes the body. Joining before the comparison makes `got` readable
        // here and keeps the rounds from overlapping, so one connection can serve all three.
        std::thread reader([&, b = std::move(*body)]() mutable { read_rest(b.body, got); });
        reader.join();
        EXPECT_EQ(got, audio);
    }
    EXPECT_EQ(fake.connection_count(), 1u);
}

TEST_F(Ranged, WaitsForHeadersOnlyUpToTheLimitAndStalledBodiesCanBeWatched) {
    // The limits belong to the shared agent rather than to the fixture, so they would carry over
    // into later tests unless put back.
    AgentLimits saved = download_agent().limits();
    download_agent().set_limits({0ms, 3000ms, 150ms}); // a loaded machine may shake hands slowly
    Reply silent = Reply::bytes("late");
    // No headers ever arrive, so the opening call itself has to give up, not a later read.
    silent.delay = forever;
    fake.on(host, "/audio", silent);
    auto t0 = std::chrono::steady_clock::now();
    auto got = net_get_from(audio_link, {}, 0, std::nullopt);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "The request timed out. Check your internet connection.");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s);

    Reply stall = Reply::bytes(resource_of(100000));
    stall.stall_after = 40000;
    fake.on(host, "/audio", stall);
    auto body = open(0);
    ASSERT_TRUE(body) << body.error();
    std::vector<char> buf(8192);
    size_t read = 0;
    for (;;) {
        // This wait applies to a single read. The headers came through, so opening succeeded, and
        // the stall shows up here as a Timeout error once the 40000 bytes before it have been
        // handed out.
        auto n = body->body.read(buf, 100ms);
        if (!n) {
            EXPECT_EQ(n.error().kind, NetError::Kind::Timeout);
            break;
        }
        ASSERT_GT(*n, 0u) << "a stalled body is not an end";
        read += *n;
    }
    EXPECT_EQ(read, 40000u);
    download_agent().set_limits(saved);
    fake.release_stalls();
}

TEST_F(Ranged, LyingLengthsNeverLookComplete) {
    // Both headers promise 20000 bytes but only 10000 follow. The early close must surface as a
    // read error, while the bytes that did arrive are still delivered.
    Reply longer = Reply::bytes(resource_of(10000), 206);
    longer.header("Content-Range", "bytes 0-19999/20000");
    longer.content_length = 20000;
    fake.on(host, "/audio", longer);
    auto body = open(0);
    ASSERT_TRUE(body) << body.error();
    std::string got;
    EXPECT_NE(read_rest(body->body, got), "");
    EXPECT_EQ(got.size(), 10000u);
}

TEST_F(Ranged, PiecesFromManyThreadsAtOnce) {
    // Six pieces of 262144 bytes and a tail of 1000, which makes the seven slots below.
    const std::string audio = resource_of(6 * 262144 + 1000);
    fake.on(host, "/audio", [&](const RecordedRequest& r) { return ranged_reply(r, audio); });
    std::vector<std::string> parts(7);
    std::vector<std::string> errors(7);
    {
        // The inner scope joins the workers at its closing brace, before the results are read.
        // Each worker writes only to its own index and the vectors are never resized, so no lock
        // is needed.
        std::vector<std::jthread> workers;
        for (size_t i = 0; i < parts.size(); ++i)
            workers.emplace_back([&, i] {
                uint64_t start = i * 262144;
                std::optional<uint64_t> end;
                // Piece 1 asks for 262144 to 524287. The last piece has no end and runs to the end
                // of the resource, so its 1000 bytes need no special length.
                if (i + 1 < parts.size())
                    end = start + 262143;
                auto body = open(start, end);
                if (!body) {
                    errors[i] = body.error();
                    return;
                }
                errors[i] = read_rest(body->body, parts[i]);
            });
    }
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(errors[i], "") << i;
        joined += parts[i];
    }
    EXPECT_EQ(joined, audio);
}
