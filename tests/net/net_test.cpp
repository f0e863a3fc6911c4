/*
 * Exercises the HTTP client's text and parsing helpers directly, and the client itself against
 * servers on 127.0.0.1. Requests use made-up host names; a debug environment variable routes them
 * to the local ports, and the servers record what arrives, so a test can check both the result and
 * the traffic. net_get_page runs on the API agent and net_get_bytes and net_download on the
 * download agent, each with its own time limits and its own connections. The agents outlive a
 * single test, so limits and environment are changed only through scoped objects that put them
 * back. Where a peer has to misbehave below the HTTP level, raw sockets take the place of
 * FakeServer.
 */
#include "net/net.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "fakes/fake_server.h"

using namespace vorna;
using namespace vorna::fakes;
using namespace std::chrono_literals;

namespace {

const std::string host = "api.example.test";
// Built from host, which is defined above it in the same file and is therefore initialised first.
const std::string url = "https://" + host;

// Shortened agent limits for one test; the usual ones come back afterwards.
class ScopedLimits {
public:
    // saved_ is filled in the initialiser list, before the body changes the agent, so it holds the
    // earlier limits. Nested scopes on one agent unwind in reverse order and end at the first
    // values.
    ScopedLimits(Agent& agent, AgentLimits limits) : agent_(agent), saved_(agent.limits()) {
        agent.set_limits(limits);
    }
    ~ScopedLimits() { agent_.set_limits(saved_); }

private:
    // Held by reference: the agent has to outlive this object, since the destructor still writes
    // to it.
    Agent& agent_;
    AgentLimits saved_;
};

// Uses the steady clock, so a change of the system time during a test cannot distort the result.
// The duration is cut down to whole milliseconds.
template <typename F> std::chrono::milliseconds time_of(F&& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
}

bool starts_with(const std::string& s, const std::string& p) {
    // With a start position of 0, rfind can match only at the very front, so the rest of a long
    // string is not searched. An s shorter than p gives npos and thus false.
    return s.rfind(p, 0) == 0;
}

// Returns a loopback port that nobody listens on. Binding with port 0 lets the kernel pick a free
// one, getsockname reads back which it was, and closing the socket without ever calling listen
// leaves connections to it refused.
int closed_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

// Built anew for each TEST_F, so recorded requests and connection counts start from zero every
// time. The order of the members matters: env is made from fake, so fake has to be constructed
// first and destroyed last.
struct NetFixture : ::testing::Test {
    FakeServer fake{{host, "files.example.test"}};
    ScopedNetEnv env{fake};
};

} // namespace

// Among the HTTP statuses here, 429 has its own sentence, while 404 gets the general one with its
// number. Io, Resolve and Connect share one text and drop the detail; only Other shows the detail
// to the user.
TEST(NetText, FailureKindsHaveTheirSentences) {
    using K = NetError::Kind;
    struct Case {
        NetError e;
        std::string text;
    } cases[] = {
        {{K::Status, 429, ""}, "The server is rate-limiting us. Wait a few seconds and try again."},
        {{K::Status, 404, ""}, "The server returned an error (HTTP 404)."},
        {{K::Io, 0, "reset"}, "Couldn't connect. Check your internet connection."},
        {{K::Resolve, 0, "no such host"}, "Couldn't connect. Check your internet connection."},
        {{K::Connect, 0, "refused"}, "Couldn't connect. Check your internet connection."},
        {{K::Timeout, 0, "slow"}, "The request timed out. Check your internet connection."},
        {{K::Other, 0, "SSL certificate problem"}, "Network error: SSL certificate problem"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(net_error_text(c.e), c.text) << c.e.detail;
}

// Encoding works on bytes, not characters: a two-byte UTF-8 letter becomes two escapes. A space
// turns into %20 rather than a plus sign, and a literal plus has to be escaped, or a form decoder
// would read it as a space.
TEST(NetText, UrlEncodeKeepsOnlyUnreservedBytes) {
    EXPECT_EQ(url_encode("AC/DC & Friends"), "AC%2FDC%20%26%20Friends");
    EXPECT_EQ(url_encode("-._~"), "-._~");
    EXPECT_EQ(url_encode("a+b"), "a%2Bb");
    EXPECT_EQ(url_encode("\xC3\xA9"), "%C3%A9");
    EXPECT_EQ(url_encode("dz:1,dz:2"), "dz%3A1%2Cdz%3A2");
    EXPECT_EQ(url_encode(""), "");
}

// Surrounding blanks are accepted, but anything else around the digits makes the whole value
// invalid instead of yielding the leading number. The second argument decides whether a leading
// plus is allowed. The 23-digit value does not fit in 64 bits and has to be refused, not wrapped.
TEST(NetText, HeaderNumbersAreStrict) {
    EXPECT_EQ(parse_header_number(" 600000 ", false), 600000u);
    EXPECT_EQ(parse_header_number("+5", true), 5u);
    EXPECT_FALSE(parse_header_number("+5", false));
    EXPECT_FALSE(parse_header_number("5x", false));
    EXPECT_FALSE(parse_header_number("", false));
    EXPECT_FALSE(parse_header_number("99999999999999999999999", false));
    EXPECT_FALSE(parse_header_number("5\xC3\xA9", false));
}

TEST(NetLimits, DeveloperSwitchCapsOnlyExistingLimits) {
    // The fields are whole, connect and headers, in that order; 0ms means there is no such limit.
    const AgentLimits download{0ms, 15000ms, 30000ms};
    auto capped = capped_limits(download, "250");
    // A missing limit stays missing: the cap must not turn an unlimited download into one that
    // ends after 250 ms.
    EXPECT_EQ(capped.whole, 0ms);
    EXPECT_EQ(capped.connect, 250ms);
    EXPECT_EQ(capped.headers, 250ms);
    // The cap only lowers. With a limit of 20000 and a switch of 50000, the smaller 20000 stays.
    EXPECT_EQ(capped_limits({20000ms, 0ms, 0ms}, "50000").whole, 20000ms);
    // An unset, zero, negative, non-numeric or empty switch is ignored, so the limit keeps its
    // 15000 ms.
    for (std::optional<std::string> bad : {std::optional<std::string>{}, {"0"}, {"-5"}, {"fast"}, {""}})
        EXPECT_EQ(capped_limits(download, bad).connect, 15000ms);
}

// The table fixes the precedence: lower case beats upper case, and the variable for the URL's
// scheme beats ALL_PROXY. HTTP_PROXY has no effect on https, a blank value counts as unset, and
// the scheme is matched without regard to case. The no_proxy list is passed on even when no proxy
// was found.
TEST(NetProxy, VariablesInEitherCaseAndNoProxy) {
    using Env = std::map<std::string, std::string>;
    struct Case {
        Env env;
        std::string url, proxy, no_proxy;
    } cases[] = {
        {{{"HTTP_PROXY", "http://up:1"}}, "http://x/", "http://up:1", ""},
        {{{"http_proxy", "http://low:1"}, {"HTTP_PROXY", "http://up:1"}}, "http://x/", "http://low:1", ""},
        {{{"HTTPS_PROXY", "http://s:1"}, {"HTTP_PROXY", "http://h:1"}}, "https://x/", "http://s:1", ""},
        {{{"HTTP_PROXY", "http://h:1"}}, "https://x/", "", ""},
        {{{"ALL_PROXY", "socks5://a:1"}}, "https://x/", "socks5://a:1", ""},
        {{{"all_proxy", "socks5://a:1"}, {"https_proxy", "http://s:1"}}, "HTTPS://x/", "http://s:1", ""},
        {{{"NO_PROXY", "127.0.0.1,localhost"}, {"HTTPS_PROXY", "http://s:1"}},
         "https://x/",
         "http://s:1",
         "127.0.0.1,localhost"},
        {{{"no_proxy", "a"}, {"NO_PROXY", "b"}}, "https://x/", "", "a"},
        {{{"HTTPS_PROXY", "  "}}, "https://x/", "", ""},
    };
    for (const auto& c : cases) {
        // The lookup is handed in as a function, so each case sees just its own map and the real
        // environment of the test run plays no part.
        auto choice = proxy_from_env(c.url, [&](const char* n) -> std::optional<std::string> {
            auto it = c.env.find(n);
            if (it == c.env.end())
                return std::nullopt;
            return it->second;
        });
        EXPECT_EQ(choice.proxy, c.proxy) << c.url;
        EXPECT_EQ(choice.no_proxy, c.no_proxy) << c.url;
    }
}

// Both servers offer the same path with different bodies, so the text that comes back tells which
// route the request took.
TEST(NetProxy, UpperCaseHttpProxyIsUsedAndNoProxyBypassesIt) {
    FakeServer proxy({}, FakeServer::Scheme::Http);
    proxy.on("plain.example.test", "/via", Reply::text("through the proxy"));
    FakeServer direct({"plain.example.test"}, FakeServer::Scheme::Http);
    direct.on("plain.example.test", "/via", Reply::text("direct"));
    {
        // No connect-to here: the client hands the whole address to the proxy.
        ScopedEnv vars({{"HTTP_PROXY", "http://127.0.0.1:" + std::to_string(proxy.port())},
                        {"VORNA_DEBUG_CONNECT_TO", std::nullopt},
                        {"http_proxy", std::nullopt},
                        {"NO_PROXY", "localhost"},
                        {"no_proxy", std::nullopt}});
        auto page = net_get_page("http://plain.example.test/via");
        ASSERT_TRUE(page) << page.error();
        EXPECT_EQ(*page, "through the proxy");
        ASSERT_EQ(proxy.requests().size(), 1u);
        // A client talking to an HTTP proxy puts the absolute URL in the request line; a direct
        // request would carry only the path /via.
        EXPECT_EQ(proxy.requests()[0].target, "http://plain.example.test/via");
    }
    {
        // env comes first and vars second, so the proxy settings in vars are the ones in force
        // during the call, and they are undone first.
        ScopedNetEnv env(direct);
        ScopedEnv vars({{"HTTP_PROXY", "http://127.0.0.1:" + std::to_string(proxy.port())},
                        {"NO_PROXY", "plain.example.test"},
                        {"no_proxy", std::nullopt}});
        auto page = net_get_page("http://plain.example.test/via");
        ASSERT_TRUE(page) << page.error();
        EXPECT_EQ(*page, "direct");
    }
}

// A status failure has to read the same whichever of the three calls meets it, even when the reply
// has a body of its own or an empty one.
TEST_F(NetFixture, StatusFailuresGiveTheirTexts) {
    fake.on(host, "/busy", Reply::text("slow down", 429));
    fake.on(host, "/gone", Reply::text("nope", 404));
    fake.on(host, "/oops", Reply::text("", 503));
    EXPECT_EQ(net_get_page(url + "/busy").error(),
              "The server is rate-limiting us. Wait a few seconds and try again.");
    EXPECT_EQ(net_get_page(url + "/gone").error(), "The server returned an error (HTTP 404).");
    EXPECT_EQ(net_get_bytes(url + "/oops").error(), "The server returned an error (HTTP 503).");
    EXPECT_EQ(net_download(url + "/gone", {}).error(), "The server returned an error (HTTP 404).");
}

TEST_F(NetFixture, PageIsSentAsABrowserAndBytesAsTheProgram) {
    fake.on(host, "/page", Reply::text("héllo"));
    auto page = net_get_page(url + "/page");
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(*page, "héllo");
    auto bytes = net_get_bytes(url + "/page");
    ASSERT_TRUE(bytes) << bytes.error();
    // Requests are recorded in order of arrival: index 0 is the page call, index 1 the bytes call.
    auto reqs = fake.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].header("user-agent"), browser_user_agent);
    EXPECT_EQ(reqs[0].header("accept-language"), "en-US,en;q=0.9");
    EXPECT_NE(reqs[0].header("accept-encoding").find("gzip"), std::string::npos);
    EXPECT_EQ(reqs[1].header("user-agent"), program_user_agent);
    EXPECT_TRUE(starts_with(program_user_agent, "Vorna/1.5.0 ("));
    // The bytes call offers no compression, so the body and its announced length refer to the same
    // bytes.
    EXPECT_FALSE(reqs[1].has_header("accept-encoding"));
    EXPECT_FALSE(reqs[1].has_header("accept-language"));
}

TEST_F(NetFixture, GzipRepliesAreDecodedForApiCalls) {
    Reply r = Reply::text(std::string(100000, 'z') + "end");
    r.gzip = true;
    fake.on(host, "/zipped", r);
    auto page = net_get_page(url + "/zipped");
    ASSERT_TRUE(page) << page.error();
    // 100000 repeated characters plus the 3 of "end". Checking the tail as well shows that the
    // decoder ran to the end of the stream.
    EXPECT_EQ(page->size(), 100003u);
    EXPECT_EQ(page->substr(page->size() - 3), "end");
}

// Two rules meet here. A body of exactly 20 MiB still passes and 21 MiB fails, so the limit is
// inclusive. Invalid UTF-8 always fails a page call, while net_get_bytes repairs it in a text
// reply and refuses it in a binary one.
TEST_F(NetFixture, BodyLimitsAndUtf8) {
    fake.on(host, "/big", Reply::text(std::string(21 * 1024 * 1024, 'a')));
    fake.on(host, "/exact", Reply::text(std::string(20 * 1024 * 1024, 'a')));
    fake.on(host, "/bad", Reply::text("ok \xFF\xFE then"));
    Reply binary = Reply::bytes("ok \xFF then");
    fake.on(host, "/badbin", binary);

    auto big = net_get_page(url + "/big");
    ASSERT_FALSE(big);
    EXPECT_TRUE(starts_with(big.error(), "Download interrupted (")) << big.error();
    EXPECT_EQ(big.error().back(), ')');
    auto exact = net_get_page(url + "/exact");
    ASSERT_TRUE(exact) << exact.error();
    EXPECT_EQ(exact->size(), 20u * 1024 * 1024);
    auto text_big = net_get_bytes(url + "/big");
    EXPECT_FALSE(text_big);

    auto bad = net_get_page(url + "/bad");
    ASSERT_FALSE(bad);
    EXPECT_TRUE(starts_with(bad.error(), "Download interrupted ("));
    auto lossy = net_get_bytes(url + "/bad");
    ASSERT_TRUE(lossy) << lossy.error();
    // Each invalid byte is replaced on its own: FF and FE become two U+FFFD characters, each three
    // bytes long in UTF-8.
    EXPECT_EQ(*lossy, "ok \xEF\xBF\xBD\xEF\xBF\xBD then");
    auto bin = net_get_bytes(url + "/badbin");
    ASSERT_FALSE(bin);
    EXPECT_TRUE(starts_with(bin.error(), "Download interrupted ("));
}

TEST_F(NetFixture, DownloadReportsProgressAndAnnouncedLength) {
    std::string body(600000, 'x');
    fake.on(host, "/len", Reply::bytes(body));
    Reply chunked = Reply::bytes(body);
    chunked.framing = Framing::Chunked;
    fake.on(host, "/chunked", chunked);

    // One entry per progress call: the bytes received so far and the length the server announced,
    // if any.
    std::vector<std::pair<uint64_t, std::optional<uint64_t>>> calls;
    auto got =
        net_download(url + "/len", [&](uint64_t n, std::optional<uint64_t> a) { calls.emplace_back(n, a); });
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->size(), 600000u);
    // At least three calls for 600000 bytes show that progress is reported while data arrives, not
    // once at the end. The last call has to carry the full total.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.back().first, 600000u);
    EXPECT_EQ(calls.back().second, 600000u);

    calls.clear();
    got = net_download(url + "/chunked",
                       [&](uint64_t n, std::optional<uint64_t> a) { calls.emplace_back(n, a); });
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->size(), 600000u);
    ASSERT_FALSE(calls.empty());
    // A chunked reply does not announce its size, so the callback must get no length at all rather
    // than 0 or a guess.
    for (const auto& c : calls)
        EXPECT_FALSE(c.second);
}

// Covers three ways for a body to end early: a reset after 200000 of 600000 bytes, a close 300000
// bytes short of the announced 900000, and a chunked stream cut off before its final chunk. Each
// must be an error, or a caller would keep a truncated file as complete.
TEST_F(NetFixture, BrokenBodiesAreNeverSuccess) {
    std::string body(600000, 'y');
    Reply reset = Reply::bytes(body);
    reset.reset_after = 200000;
    fake.on(host, "/reset", reset);
    Reply lying = Reply::bytes(body);
    lying.content_length = 900000; // announces more than it sends, then closes
    fake.on(host, "/short", lying);
    Reply reset_unframed = Reply::bytes(body);
    reset_unframed.framing = Framing::Chunked;
    reset_unframed.reset_after = 100000;
    fake.on(host, "/reset-chunked", reset_unframed);

    for (const char* path : {"/reset", "/short", "/reset-chunked"}) {
        auto got = net_download(url + path, {});
        ASSERT_FALSE(got) << path;
        EXPECT_TRUE(starts_with(got.error(), "Download interrupted (")) << got.error();
        auto page = net_get_page(url + path);
        EXPECT_FALSE(page) << path;
    }
}

TEST_F(NetFixture, ConnectionsAreReusedAcrossCallsAndThreads) {
    fake.on(host, "/a", Reply::text("a"));
    ASSERT_TRUE(net_get_page(url + "/a"));
    ASSERT_TRUE(net_get_page(url + "/a"));
    // The second call has to travel on the first one's connection, which it can only do once the
    // first reply has been read to its end.
    EXPECT_EQ(fake.connection_count(), 1u);
    ASSERT_TRUE(net_get_bytes(url + "/a"));
    ASSERT_TRUE(net_get_bytes(url + "/a"));
    // One more connection for the other agent, reused as well.
    EXPECT_EQ(fake.connection_count(), 2u);

    std::vector<std::jthread> threads;
    std::atomic<int> ok{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 5; ++k)
                if (net_get_page(url + "/a"))
                    ++ok;
        });
    // Destroying a jthread joins it, so after this line all workers are done and ok is final: 8
    // threads times 5 calls makes 40.
    threads.clear();
    EXPECT_EQ(ok.load(), 40);
    // At most one new connection per thread on top of the two already open, so no more than 10.
    EXPECT_LE(fake.connection_count(), 2u + 8u);
}

TEST_F(NetFixture, TimeLimitsEndStalledCalls) {
    // The API agent gets only a limit on the whole call, the download agent only limits on
    // connecting and on waiting for headers. The same silent server thus tests a different limit
    // through each agent.
    ScopedLimits api(api_agent(), {200ms, 0ms, 0ms});
    ScopedLimits dl(download_agent(), {0ms, 200ms, 200ms});
    Reply silent = Reply::text("late");
    silent.delay = forever;
    fake.on(host, "/silent", silent);
    Reply drip = Reply::text(std::string(1000, 'd'));
    // Ten bytes every 50 ms stretch the 1000 bytes over about 5 s, far past the 200 ms limit,
    // although data never stops coming for long.
    drip.drip = 10;
    drip.drip_gap = 50ms;
    fake.on(host, "/drip", drip);

    const std::string timed_out = "The request timed out. Check your internet connection.";
    std::string error;
    auto took = time_of([&] { error = net_get_page(url + "/silent").error(); });
    EXPECT_EQ(error, timed_out);
    // The bound is generous for slow machines, yet a call that waited for the stalled reply would
    // still miss it.
    EXPECT_LT(took, 3s);
    took = time_of([&] { error = net_get_bytes(url + "/silent").error(); });
    EXPECT_EQ(error, timed_out);
    EXPECT_LT(took, 3s);

    // The API agent's limit covers the body as well; the download agent has none on the body.
    took = time_of([&] { error = net_get_page(url + "/drip").error(); });
    // The headers had already arrived when time ran out, so the failure counts as an interrupted
    // body and not as a request that timed out.
    EXPECT_TRUE(starts_with(error, "Download interrupted (")) << error;
    EXPECT_LT(took, 3s);
    ScopedLimits fast_drip(download_agent(), {0ms, 200ms, 200ms});
    fake.release_stalls();
}

TEST_F(NetFixture, HeaderLimitHoldsOnAReusedConnection) {
    // The two limits lie far apart on purpose. If the 3000 ms connect limit were what ended the
    // silent call, it would miss the 3 s bound below; only the 200 ms header limit can meet it.
    ScopedLimits dl(download_agent(), {0ms, 3000ms, 200ms});
    fake.on(host, "/a", Reply::text("a"));
    Reply silent = Reply::text("late");
    silent.delay = forever;
    fake.on(host, "/silent", silent);
    // Each round first completes a normal call, which leaves an open connection for the silent
    // one. Repeating it also shows that a timed-out call does not spoil the agent for the next.
    for (int round = 0; round < 3; ++round) {
        auto first = net_get_bytes(url + "/a");
        ASSERT_TRUE(first) << round << first.error();
        std::string error;
        auto took = time_of([&] { error = net_get_bytes(url + "/silent").error(); });
        EXPECT_EQ(error, "The request timed out. Check your internet connection.");
        EXPECT_LT(took, 3s);
    }
    fake.release_stalls();
}

TEST_F(NetFixture, DownloadAgentHasNoBodyLimit) {
    // Generous connect and header limits: a loaded sanitizer build can take a while to shake hands.
    ScopedLimits dl(download_agent(), {0ms, 3000ms, 500ms});
    Reply drip = Reply::bytes(std::string(30, 'd'));
    drip.drip = 10;
    drip.drip_gap = 120ms; // the whole body takes longer than the header limit
    fake.on(host, "/drip", drip);
    auto got = net_download(url + "/drip", {});
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->size(), 30u);
}

TEST_F(NetFixture, RedirectsAreFollowedButNotForever) {
    fake.on(host, "/loop", Reply::text("", 302).header("Location", "/loop"));
    fake.on(host, "/from", Reply::text("", 301).header("Location", "/to"));
    fake.on(host, "/to", Reply::text("arrived"));
    EXPECT_EQ(net_get_page(url + "/from").value_or(""), "arrived");
    auto loop = net_get_page(url + "/loop");
    ASSERT_FALSE(loop);
    EXPECT_TRUE(starts_with(loop.error(), "Network error: ")) << loop.error();
    // The first request plus ten followed redirects; the eleventh redirect is the one that ends
    // the call.
    EXPECT_EQ(fake.requests_to("/loop").size(), 11u);
}

TEST(NetErrors, RefusedConnectionAndUntrustedCertificate) {
    // The value reads as host:port:target host:target port, so the made-up name leads to a port
    // that refuses connections. NO_PROXY keeps a proxy set on the machine from answering in its
    // place.
    ScopedEnv vars(
        {{"VORNA_DEBUG_CONNECT_TO", "nobody.example.test:443:127.0.0.1:" + std::to_string(closed_port())},
         {"NO_PROXY", "*"}});
    EXPECT_EQ(net_get_page("https://nobody.example.test/").error(),
              "Couldn't connect. Check your internet connection.");
    EXPECT_EQ(net_get_bytes("https://nobody.example.test/").error(),
              "Couldn't connect. Check your internet connection.");

    FakeServer fake({"api.example.test"});
    fake.on("", "/", Reply::text("hi"));
    // Overrides the route set by vars, whose NO_PROXY stays in force. Without the CA file the
    // client has no reason to accept the fake server's certificate.
    ScopedEnv no_ca({{"VORNA_DEBUG_CONNECT_TO", fake.connect_to()}, {"VORNA_DEBUG_CA_FILE", std::nullopt}});
    auto got = net_get_page("https://api.example.test/");
    ASSERT_FALSE(got);
    EXPECT_TRUE(starts_with(got.error(), "Network error: ")) << got.error();
    // The certificate is checked during the handshake, before any HTTP is sent, so the server must
    // not have seen a request.
    EXPECT_TRUE(fake.requests().empty());
}

// A CR LF inside a value would end the header line and start a second header. NUL bytes, and names
// that are empty or contain a space or a colon, are refused too. The refusal has to come before
// sending: the server records nothing.
TEST_F(NetFixture, UnsafeRequestHeadersAreRefused) {
    fake.on(host, "/h", Reply::text("x"));
    for (auto [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"X-A", "1\r\nX-Injected: yes"},
                                                          {"X-A", std::string("a\0b", 3)},
                                                          {"Bad Name", "v"},
                                                          {"X:Y", "v"},
                                                          {"", "v"}}) {
        Request r;
        r.url = url + "/h";
        r.headers = {{name, value}};
        auto reply = api_agent().send(r);
        EXPECT_FALSE(reply) << name;
    }
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(NetFixture, RequestsCarryMethodBodyAndOwnHeaders) {
    fake.on(host, "/echo", [](const RecordedRequest& r) { return Reply::text(r.method + ":" + r.body); });
    Request r;
    r.method = "PUT";
    r.url = url + "/echo";
    r.body = R"({"a":1})";
    // The caller's User-Agent has to replace the agent's own.
    r.headers = {{"Content-Type", "application/json"}, {"User-Agent", "Other/1"}, {"X-Empty", ""}};
    auto reply = api_agent().send(r);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->read_all(1000).value_or(""), R"(PUT:{"a":1})");
    auto rec = fake.requests().at(0);
    EXPECT_EQ(rec.header("user-agent"), "Other/1");
    // An Expect header asks the server for an interim reply before the body is sent, which would
    // add a wait to uploads.
    EXPECT_FALSE(rec.has_header("expect"));

    r.method = "DELETE";
    // The request object is used again, so the body has to be cleared; the echo then ends right
    // after the colon.
    r.body.reset();
    reply = api_agent().send(r);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->read_all(1000).value_or(""), "DELETE:");

    Request get;
    get.url = url + "/missing";
    // Turns a status such as 404 from an error into an ordinary reply whose status the caller can
    // inspect.
    get.fail_on_status = false;
    auto missing = api_agent().send(get);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status(), 404);
}

// The TCP connection succeeds here and only the TLS handshake fails. To the user that is still a
// server that could not be reached, so the text must match a refused connection and not the
// general network error.
TEST(NetErrors, PeerThatHangsUpDuringTheHandshakeCouldNotBeReached) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(s, 8), 0);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    // Takes a single connection and waits for the client's first bytes before closing, so the
    // hang-up falls in the middle of the handshake.
    std::jthread hang_up([s] {
        int c = accept(s, nullptr, nullptr);
        char buf[512];
        (void)!read(c, buf, sizeof buf); // the client's hello
        close(c);
    });
    ScopedEnv vars(
        {{"VORNA_DEBUG_CONNECT_TO", "rude.example.test:443:127.0.0.1:" + std::to_string(ntohs(a.sin_port))},
         {"NO_PROXY", "*"}});
    EXPECT_EQ(net_get_bytes("https://rude.example.test/").error(),
              "Couldn't connect. Check your internet connection.");
    // Joined before the listening socket is closed, so the thread is finished with the descriptor
    // by then.
    hang_up.join();
    close(s);
}

TEST(NetErrors, PeerThatNeverAnswersTheHandshakeHitsTheConnectLimit) {
    // The kernel completes the TCP handshake for the backlog; nobody ever speaks TLS.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(s, 8), 0);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ScopedEnv vars(
        {{"VORNA_DEBUG_CONNECT_TO", "mute.example.test:443:127.0.0.1:" + std::to_string(ntohs(a.sin_port))},
         {"NO_PROXY", "*"}});
    // The header limit of 5000 ms is too long to meet the 3 s bound, so only the connect limit can
    // end the download agent's call. It must therefore cover the TLS handshake as well as TCP. The
    // API agent has no connect limit and relies on its limit for the whole call.
    ScopedLimits dl(download_agent(), {0ms, 150ms, 5000ms});
    ScopedLimits api(api_agent(), {150ms, 0ms, 0ms});
    std::string error;
    auto took = time_of([&] { error = net_get_bytes("https://mute.example.test/").error(); });
    EXPECT_EQ(error, "The request timed out. Check your internet connection.");
    EXPECT_LT(took, 3s);
    took = time_of([&] { error = net_get_page("https://mute.example.test/").error(); });
    EXPECT_EQ(error, "The request timed out. Check your internet connection.");
    EXPECT_LT(took, 3s);
    close(s);
}

TEST(NetRedirects, LeadOnlyToHttps) {
    FakeServer secure({host, "files.example.test"});
    FakeServer plain({host}, FakeServer::Scheme::Http);
    // Both servers answer for the same host name, one over https and one over plain http, so a
    // redirect that only changes the scheme would find a working target.
    ScopedNetEnv env(std::vector<const FakeServer*>{&secure, &plain});
    secure.on(host, "/elsewhere", Reply::text("", 302).header("Location", "https://files.example.test/f"));
    secure.on("files.example.test", "/f", Reply::text("arrived"));
    plain.on(host, "/landing", Reply::text("in the clear"));
    // Moving to another host is fine as long as the target is https.
    EXPECT_EQ(net_get_page(url + "/elsewhere").value_or(""), "arrived");

    struct Case {
        int status;
        std::string location;
    } refused[] = {
        {302, "http://" + host + "/landing"},
        {307, "http://" + host + "/landing"},
        {301, "file:///etc/passwd"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.location);
        secure.on(host, "/moved", Reply::text("", c.status).header("Location", c.location));
        auto got = net_get_page(url + "/moved");
        ASSERT_FALSE(got);
        EXPECT_TRUE(starts_with(got.error(), "Network error: ")) << got.error();
        // A request that starts in the clear does not go on in the clear either.
        plain.on(host, "/plain", Reply::text("", c.status).header("Location", c.location));
        EXPECT_FALSE(net_get_page("http://" + host + "/plain"));
    }
    // The redirects must be refused before the target is contacted; an error after the request had
    // gone out would be too late.
    EXPECT_TRUE(plain.requests_to("/landing").empty());
}

TEST_F(NetFixture, RedirectIsTheReplyWhenNotFollowed) {
    fake.on(host, "/login", Reply::json("{}", 307).header("Location", "https://files.example.test/login"));
    fake.on("files.example.test", "/login", Reply::json("{}"));
    Request r;
    r.method = "POST";
    r.url = url + "/login";
    r.body = R"({"password":"secret"})";
    // A 307 tells the client to repeat the method and body at the new address, which would hand
    // the password to another host. Left unfollowed, the redirect comes back as a normal reply,
    // with its Location for the caller to judge.
    r.follow_redirects = false;
    auto reply = api_agent().send(r);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status(), 307);
    EXPECT_EQ(reply->header("location"), "https://files.example.test/login");
    EXPECT_EQ(reply->read_all(100).value_or("?"), "{}");
    // One recorded request, for the original host, shows that the body went nowhere else.
    ASSERT_EQ(fake.requests().size(), 1u);
    EXPECT_EQ(fake.requests()[0].host, host);
}

namespace {

// A plain-HTTP peer on 127.0.0.1 that answers each request with the next reply of a script (the last
// one repeats), sent raw: bytes no well-behaved server sends are possible. A reply's `late` bytes
// go out on its connection just before the next reply there, as if they had been slow to come.
struct RawReply {
    std::string bytes;
    std::string late;
};

// Runs one thread that accepts connections and one more for each connection. They share the script
// and the position in it, so replies are dealt out in the order requests arrive, whichever
// connection they come on.
class RawServer {
public:
    // The script must hold at least one reply. The socket is already listening and port_ is set
    // before the thread starts, so url() is usable as soon as the constructor returns.
    explicit RawServer(std::vector<RawReply> replies) : replies_(std::move(replies)) {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listen_, 8);
        socklen_t len = sizeof a;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        accepting_ = std::jthread([this] {
            for (;;) {
                int c = accept(listen_, nullptr, nullptr);
                // Shutting down the listening socket in the destructor makes accept fail, which is
                // how this loop ends.
                if (c < 0)
                    return;
                std::lock_guard lock(m_);
                clients_.push_back(c);
                serving_.emplace_back([this, c] { serve(c); });
            }
        });
    }
    // The order is essential. Once the accepting thread is joined, clients_ and serving_ no longer
    // change and can be read without the lock. Shutting down the clients wakes threads blocked in
    // read, and clear() then joins them. The descriptors are closed last, so that no thread can
    // read from a number that has been reused.
    ~RawServer() {
        shutdown(listen_, SHUT_RDWR);
        accepting_.join();
        close(listen_);
        // The client keeps idle connections open: they end here, so that their threads do.
        for (int c : clients_)
            shutdown(c, SHUT_RDWR);
        serving_.clear();
        for (int c : clients_)
            close(c);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    // Serves one connection until it ends. A request is taken to end at its first blank line, so
    // requests must have no body: body bytes would be read as the start of the next request.
    void serve(int c) {
        std::string got, late;
        char buf[4096];
        for (;;) {
            size_t end;
            while ((end = got.find("\r\n\r\n")) == std::string::npos) {
                ssize_t n = read(c, buf, sizeof buf);
                if (n <= 0)
                    return; // closed by the destructor, after the threads are joined

                got.append(buf, static_cast<size_t>(n));
            }
            // The 4 skips the blank line itself. Bytes after it stay in got, as they may already
            // belong to the next request.
            got.erase(0, end + 4);
            // With two replies, requests 0, 1 and 2 get replies 0, 1 and 1. The counter is atomic
            // because several connection threads advance it.
            const size_t i = std::min(next_++, replies_.size() - 1);
            // exchange hands back the late bytes of the previous reply on this connection and
            // stores those of the current one. For a script of "leftover!" followed by a 200
            // reply, the second write on the same connection starts with "leftover!" and then the
            // status line. On a new connection late is empty, so nothing precedes the reply.
            const std::string out = std::exchange(late, replies_[i].late) + replies_[i].bytes;
            (void)!write(c, out.data(), out.size());
        }
    }

    // Not changed after construction, so the connection threads read it without a lock.
    std::vector<RawReply> replies_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<size_t> next_{0};
    std::mutex m_; // guards clients_ and serving_ while accepting_ runs
    std::vector<int> clients_;
    std::vector<std::jthread> serving_; // joined after the destructor's body has ended them
    std::jthread accepting_;
};

} // namespace

// 204 and 304 replies have no body in HTTP, whatever Content-Length says. The client has to report
// an empty body, and the nine announced bytes that turn up late must not be taken for the start of
// the second reply.
TEST(NetConnections, BytesAfterABodilessReplyNeverReachTheNextRequest) {
    ScopedEnv vars("NO_PROXY", "*");
    for (std::string status : {"204 No Content", "304 Not Modified"}) {
        SCOPED_TRACE(status);
        RawServer raw({{"HTTP/1.1 " + status + "\r\nContent-Length: 9\r\n\r\n", "leftover!"},
                       {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", ""}});
        Request first;
        first.url = raw.url("/first");
        auto empty = api_agent().send(first);
        ASSERT_TRUE(empty) << empty.error().detail;
        // stoi stops at the first character that is not a digit, so "204 No Content" gives 204.
        EXPECT_EQ(empty->status(), std::stoi(status));
        EXPECT_EQ(empty->read_all(100).value_or("?"), "");
        Request second;
        second.url = raw.url("/second");
        auto next = api_agent().send(second);
        ASSERT_TRUE(next) << next.error().detail;
        // If the leftover bytes were read as part of this reply, its status line would not parse.
        EXPECT_EQ(next->status(), 200);
        EXPECT_EQ(next->read_all(100).value_or("?"), "ok");
    }
}
