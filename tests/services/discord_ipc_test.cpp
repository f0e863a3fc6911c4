/*
 * Drives the client side of Discord's local socket protocol against a fake peer in a temporary
 * runtime folder, from the list of socket names through the handshake to single frames. Most tests
 * script the peer's replies, call discord_connect and then compare two results: the returned
 * variant, which holds a connection or a state, and the problem lines recorded meanwhile. Failures
 * that a real socket won't produce on demand come from replacing members of the fixture's socket
 * operations. The application id is read from an environment variable, so it has to be set before
 * a connect.
 */
#include "services/discord_ipc.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "base/problems.h"
#include "fakes/fake_discord.h"

namespace vorna {
namespace {

using testing::FakeDiscord;
using testing::FakeReply;
using testing::TempRuntimeDir;
using K = FakeReply::Kind;
using Kind = DiscordState::Kind;

struct DiscordIpcTest : ::testing::Test {
    void SetUp() override {
        ::setenv("VORNA_DEBUG_DISCORD_ID", "12345", 1);
        // Lines left by earlier tests in the same process stay in the list, so counting starts
        // from its current size.
        mark();
    }
    // Problem lines since the last mark (the list keeps 30, more than any test here adds).
    void mark() { seen = recent_problems().size(); }
    // Copies the lines after the mark. The min keeps the start iterator within the list should it
    // be shorter than the mark, and the result is then empty.
    std::vector<std::string> problems() const {
        auto all = recent_problems();
        return {all.begin() + static_cast<long>(std::min(seen, all.size())), all.end()};
    }
    size_t seen = 0;
    void TearDown() override { ::unsetenv("VORNA_DEBUG_DISCORD_ID"); }
    std::string sock(int n) const { return dir.path() + "/discord-ipc-" + std::to_string(n); }
    // Only the ten names in the temporary folder, so a real socket elsewhere can't interfere.
    std::vector<std::string> names() const {
        std::vector<std::string> v;
        for (int i = 0; i < 10; ++i)
            v.push_back(sock(i));
        return v;
    }
    TempRuntimeDir dir;
    // Each test has its own set, so a replaced function or a shorter io_limit ends with that test.
    DiscordSocketOps ops = system_socket_ops();
};

// A connection where a state was expected fails the test but doesn't stop it: the caller gets a
// default state, because std::get on the wrong alternative would throw.
DiscordState state_of(std::variant<DiscordConnection, DiscordState>&& r) {
    EXPECT_TRUE(std::holds_alternative<DiscordState>(r));
    return std::holds_alternative<DiscordState>(r) ? std::get<DiscordState>(r) : DiscordState{};
}

TEST_F(DiscordIpcTest, NamesWalkTheFoldersOnceEachAbsoluteOnly) {
    ::setenv("TMPDIR", "relative/dir", 1);
    ::setenv("TMP", "/var/tmp/", 1);
    ::setenv("TEMP", "/tmp", 1);
    const auto n = discord_pipe_names();
    // Five folders of ten names: the runtime folder at 0, TMP at 10, TEMP at 20 and the two
    // sandbox folders at 30 and 40. The relative TMPDIR adds nothing, and the slash at the end of
    // TMP isn't doubled.
    ASSERT_EQ(n.size(), 50u);
    EXPECT_EQ(n[0], dir.path() + "/discord-ipc-0");
    EXPECT_EQ(n[9], dir.path() + "/discord-ipc-9");
    EXPECT_EQ(n[10], "/var/tmp/discord-ipc-0");
    EXPECT_EQ(n[20], "/tmp/discord-ipc-0");
    EXPECT_EQ(n[30], dir.path() + "/app/com.discordapp.Discord/discord-ipc-0");
    EXPECT_EQ(n[40], dir.path() + "/snap.discord/discord-ipc-0");
    ::unsetenv("XDG_RUNTIME_DIR");
    const auto none = discord_pipe_names();
    ASSERT_EQ(none.size(), 20u); // /var/tmp, /tmp; no sandbox folders without a runtime folder
    EXPECT_EQ(none[0], "/var/tmp/discord-ipc-0");
}

TEST_F(DiscordIpcTest, TheWalkReachesASandboxedBuildsSocket) {
    std::filesystem::create_directories(dir.path() + "/snap.discord");
    std::filesystem::create_directories(dir.path() + "/other");
    ::setenv("TMPDIR", (dir.path() + "/other").c_str(), 1);
    FakeDiscord fake(dir.path() + "/snap.discord/discord-ipc-3");
    // No name list is passed here, so the connect does its own walk through the folders.
    auto r = discord_connect(ops);
    EXPECT_TRUE(std::holds_alternative<DiscordConnection>(r));
    EXPECT_EQ(fake.connections(), 1);
}

TEST_F(DiscordIpcTest, HandshakeBytesAndReadyWithoutData) {
    FakeDiscord fake(sock(0));
    fake.script({FakeReply{K::Raw, R"({"evt":"READY"})"}});
    auto r = discord_connect(ops, names());
    ASSERT_TRUE(std::holds_alternative<DiscordConnection>(r));
    // No command has used the connection yet; the first one sent on it carries nonce 1.
    EXPECT_EQ(std::get<DiscordConnection>(r).nonce, 0u);
    const auto frames = fake.frames(0);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].opcode, 0u);
    // The length counts payload bytes only, without the header. It depends on the five-character
    // id from SetUp and on the JSON having no spaces.
    EXPECT_EQ(frames[0].length, 27u);
    EXPECT_EQ(frames[0].bytes, R"({"client_id":"12345","v":1})");
    EXPECT_TRUE(problems().empty());
}

TEST_F(DiscordIpcTest, NothingListeningIsNotRunningAndRecordsNothing) {
    // A stale socket file (nobody listens) and a folder in a socket's place count as absent.
    { FakeDiscord gone(sock(0)); }
    {
        // bind creates the socket file, no listen follows, and close leaves the file in place, so
        // a connect finds a path that nobody serves.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, sock(1).c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ::close(fd);
    }
    std::filesystem::create_directory(sock(2));
    EXPECT_EQ(state_of(discord_connect(ops, names())).kind, Kind::NotRunning);
    EXPECT_TRUE(problems().empty());
}

TEST_F(DiscordIpcTest, RefusalOnOneSocketThenReadyOnTheNext) {
    FakeDiscord first(sock(0));
    FakeDiscord second(sock(1));
    // An error reply ends the attempt on this socket only. Its reason is still recorded, although
    // the walk goes on and succeeds on the next name.
    first.script({FakeReply{K::Error, "Invalid client ID"}});
    auto r = discord_connect(ops, names());
    ASSERT_TRUE(std::holds_alternative<DiscordConnection>(r));
    EXPECT_EQ(second.connections(), 1);
    const auto lines = problems();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Discord: Invalid client ID"), std::string::npos);
}

// One scripted reply to the handshake, the exact state text it must lead to, and whether it also
// leaves a problem line.
struct BadHandshake {
    const char* name;
    FakeReply reply;
    const char* text;
    bool recorded;
};

TEST_F(DiscordIpcTest, BadHandshakesFailWithTheirReason) {
    // After the kind, a reply takes text, size, opcode and delay. The two sizes sit on either side
    // of the limit: 65536 bytes are still read and then turned down as an answer, which is
    // recorded, while 65537 give a different text and no line.
    const BadHandshake cases[] = {
        {"top-level message", {K::ErrorTop, "nope"}, "nope", true},
        {"ready on op 2", {K::Ready, "", 0, 2}, "it didn't accept the connection", true},
        {"not json", {K::Raw, "hello"}, "it didn't accept the connection", true},
        {"empty payload", {K::Raw, ""}, "it didn't accept the connection", true},
        {"65536 bytes", {K::Sized, "", 65536}, "it didn't accept the connection", true},
        {"65537 bytes", {K::Sized, "", 65537}, "Discord sent too much", false},
        {"closed mid-header", {K::CloseMidHeader}, "Discord closed the connection", false},
        {"closed mid-payload", {K::CloseMidPayload}, "Discord closed the connection", false},
        {"closed by op 2", {K::Close}, "bye", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a new mark in each pass, the lines of earlier cases would be counted again.
        mark();
        FakeDiscord fake(sock(0));
        fake.script({c.reply});
        const DiscordState s = state_of(discord_connect(ops, names()));
        EXPECT_EQ(s.kind, Kind::ConnectFailed);
        EXPECT_EQ(s.text, c.text);
        EXPECT_EQ(problems().size(), c.recorded ? 1u : 0u);
    }
}

TEST_F(DiscordIpcTest, SilentPeerEndsWithinTheLimit) {
    FakeDiscord fake(sock(0));
    fake.script({FakeReply{K::Silent}});
    // Shortened so that the test doesn't have to sit through the normal limit.
    ops.io_limit = std::chrono::milliseconds(200);
    const DiscordState s = state_of(discord_connect(ops, names()));
    EXPECT_EQ(s.kind, Kind::ConnectFailed);
    EXPECT_EQ(s.text, "Discord didn't answer");
}

TEST_F(DiscordIpcTest, ALateAnswerWithinTheLimitIsTaken) {
    FakeDiscord fake(sock(0));
    fake.script({FakeReply{K::Ready, "", 0, 1, std::chrono::milliseconds(100)}});
    EXPECT_TRUE(std::holds_alternative<DiscordConnection>(discord_connect(ops, names())));
}

TEST_F(DiscordIpcTest, SeamErrorsMapToStates) {
    FakeDiscord real(sock(5));
    int calls0 = 0;
    std::vector<std::chrono::milliseconds> slept;
    ops.sleep = [&](std::chrono::milliseconds d) { slept.push_back(d); };
    // Copied before the replacement, so the lambdas can pass other names on to the real connect
    // without calling themselves.
    const auto base_connect = ops.connect;

    // Denied on 0, busy on 3.
    ops.connect = [&](const std::string& p, std::chrono::milliseconds l) {
        // A failed connect is reported as a negative errno value, not through errno itself.
        if (p == sock(0))
            return -EACCES;
        if (p == sock(3)) {
            ++calls0;
            return -EAGAIN;
        }
        // Hides the real listener on 5, which would otherwise accept and turn the result into a
        // connection.
        if (p == sock(5))
            return -ENOENT;
        return base_connect(p, l);
    };
    DiscordState s = state_of(discord_connect(ops, names()));
    // The busy socket after 10 waits is an unexpected error: recorded, but the earlier NoAccess stays.
    EXPECT_EQ(s.kind, Kind::NoAccess);
    // One first try and ten repeats, with a sleep before each repeat: 11 calls and 10 sleeps. The
    // sleeps are only noted down, so no time passes.
    EXPECT_EQ(calls0, 11);
    EXPECT_EQ(slept.size(), 10u);
    EXPECT_EQ(problems().size(), 1u);

    // Denied then absent: NoAccess, nothing recorded.
    mark();
    ops.connect = [&](const std::string& p, std::chrono::milliseconds l) {
        return p == sock(0) ? -EACCES : (p == sock(5) ? -ENOENT : base_connect(p, l));
    };
    EXPECT_EQ(state_of(discord_connect(ops, names())).kind, Kind::NoAccess);
    EXPECT_TRUE(problems().empty());

    // Another user's socket gets nothing at all.
    ops.connect = base_connect;
    // One more than our own user id can't match it. The listener on 5 is reachable again, but it
    // must not get even the handshake, and the result is the same as with no socket.
    ops.peer_uid = [](int) { return static_cast<long>(::geteuid()) + 1; };
    EXPECT_EQ(state_of(discord_connect(ops, names())).kind, Kind::NotRunning);
    EXPECT_TRUE(real.all_frames().empty());
}

TEST_F(DiscordIpcTest, UnexpectedOpenErrorIsRecordedWithTheSystemText) {
    ops.connect = [](const std::string&, std::chrono::milliseconds) { return -EIO; };
    const DiscordState s = state_of(discord_connect(ops, names()));
    EXPECT_EQ(s.kind, Kind::ConnectFailed);
    // rfind from position 0 tests for a prefix; the rest is the system's wording, which isn't
    // compared.
    EXPECT_EQ(s.text.rfind("The system said: ", 0), 0u);
    // Each of the ten names fails with its own line, so one bad socket doesn't end the walk.
    EXPECT_EQ(problems().size(), 10u);
    EXPECT_NE(problems()[0].find("Discord: couldn't open " + sock(0) + ": "), std::string::npos);
}

TEST_F(DiscordIpcTest, ApplicationIdFromTheEnvironment) {
    EXPECT_EQ(discord_application_id(), "12345");
    ::setenv("VORNA_DEBUG_DISCORD_ID", "", 1);
    // A variable that is set but empty gives an empty id, not the built-in one; the presence tick
    // takes that as switched off. Ill-formed UTF-8 falls back as if the variable were unset.
    EXPECT_EQ(discord_application_id(), "");
    ::setenv("VORNA_DEBUG_DISCORD_ID", "\xff", 1);
    EXPECT_EQ(discord_application_id().size(), 19u);
    ::unsetenv("VORNA_DEBUG_DISCORD_ID");
    EXPECT_EQ(discord_application_id().size(), 19u);
}

TEST_F(DiscordIpcTest, FramesRoundTripAndInvalidUtf8IsReplaced) {
    int sv[2];
    // Both ends are in this thread, which works because a small frame fits in the socket buffer
    // before anyone reads it.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    ASSERT_TRUE(write_discord_frame(sv[0], 1, nlohmann::json{{"b", "x\xff"}, {"a", 1}}));
    auto r = read_discord_frame(sv[1]);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->first, 1u);
    // Keys come out sorted, whatever order they were given in, and the stray byte becomes U+FFFD,
    // three bytes in UTF-8.
    EXPECT_EQ(r->second.dump(), "{\"a\":1,\"b\":\"x\xef\xbf\xbd\"}");
    ::close(sv[1]);
    // The peer is gone: an error, not SIGPIPE.
    EXPECT_FALSE(write_discord_frame(sv[0], 1, nlohmann::json::object()));
    ::close(sv[0]);
}

} // namespace
} // namespace vorna
