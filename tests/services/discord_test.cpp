/*
 * Checks how a song becomes a Discord status, layer by layer: the command's JSON, the test for a
 * change worth sending, the tick that starts a thread and feeds it through a channel, and the loop
 * that owns the connection. Most loop tests call receive and then step by hand with a made-up
 * time, so waits of many seconds cost nothing. The last two run the real thread and poll for its
 * effects. Outcomes are read from the frames the fake peer got, from the process-wide
 * discord_state and from the recorded problem lines.
 */
#include "services/discord.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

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
using Clock = DiscordPresenceLoop::Clock;
using namespace std::chrono_literals;

const DiscordLinks links{"https://vorna.example/icon.png", "https://vorna.example"};

// A playing song of 180000 ms, three minutes. It is returned by value, so each test can change its
// own copy.
DiscordStatus song() {
    DiscordStatus s;
    s.playing = true;
    s.start = 1700000000000;
    s.end = 1700000180000;
    s.title = "Night Drive";
    s.artists = "Ana, Bo";
    s.album = "Roads";
    s.cover = "https://img.example/c.jpg";
    return s;
}

TEST(DiscordActivity, GoldenTexts) {
    // Whole strings can be compared because the JSON library sorts the keys. The nonce goes out as
    // a string, while the pid stays a number.
    EXPECT_EQ(
        discord_activity_command(song(), 1, 4242, links).dump(),
        R"({"args":{"activity":{"assets":{"large_image":"https://img.example/c.jpg","large_text":"Roads",)"
        R"("small_image":"https://vorna.example/icon.png","small_text":"Vorna"},"buttons":[{"label":"Get Vorna",)"
        R"("url":"https://vorna.example"}],"details":"Night Drive","state":"Ana, Bo","timestamps":{"end":1700000180000,)"
        R"("start":1700000000000},"type":2},"pid":4242},"cmd":"SET_ACTIVITY","nonce":"1"})");

    // Pausing drops the timestamps and changes the small text. Without an album the title takes
    // its place, and without a cover the icon does.
    DiscordStatus paused = song();
    paused.playing = false; // also a song of duration 0
    paused.album.reset();
    paused.cover.reset();
    EXPECT_EQ(
        discord_activity_command(paused, 7, 1, links).dump(),
        R"({"args":{"activity":{"assets":{"large_image":"https://vorna.example/icon.png","large_text":"Night Drive",)"
        R"("small_image":"https://vorna.example/icon.png","small_text":"Paused"},"buttons":[{"label":"Get Vorna",)"
        R"("url":"https://vorna.example"}],"details":"Night Drive","state":"Ana, Bo","type":2},"pid":1},)"
        R"("cmd":"SET_ACTIVITY","nonce":"7"})");

    // No status still makes a command: a null activity is what clears the profile.
    EXPECT_EQ(discord_activity_command(std::nullopt, 2, 9, links).dump(),
              R"({"args":{"activity":null,"pid":9},"cmd":"SET_ACTIVITY","nonce":"2"})");
}

TEST(DiscordActivity, FieldsAreCutAndPadded) {
    // Fields are filled up with spaces to at least two characters, so one letter gets one space
    // and an empty text gets two.
    EXPECT_EQ(discord_field("a"), "a ");
    EXPECT_EQ(discord_field(""), "  ");
    EXPECT_EQ(discord_field(std::string(200, 'x')), std::string(128, 'x'));
    std::string wide;
    for (int i = 0; i < 200; ++i)
        wide += "\xc3\xa9"; // é
    // The limit counts characters, not bytes: 128 characters of two bytes each make 256 bytes.
    EXPECT_EQ(discord_field(wide), wide.substr(0, 256));
    // The bad byte is replaced first and then counts as one character, so one space follows it.
    EXPECT_EQ(discord_field("\xff"), "\xef\xbf\xbd ");
    // A command with an ill-formed title still serialises.
    DiscordStatus s = song();
    // This is the first byte of a two-byte character with nothing after it. The library's dump
    // throws on such text by default, so it has to be repaired before it gets there.
    s.title = "bad\xc3";
    EXPECT_NO_THROW((void)discord_activity_command(s, 1, 1, links).dump());
}

// Compares what was last sent with what is wanted now; has_sender tells whether a channel to a
// thread is open.
struct TickCase {
    const char* name;
    std::optional<DiscordStatus> last;
    std::optional<DiscordStatus> wanted;
    bool has_sender;
    bool changed;
};

TEST(DiscordTick, ChangeTable) {
    // The start may drift by less than 2000 ms without a new command, so 1999 is the last value
    // that is ignored.
    DiscordStatus drift1999 = song();
    drift1999.start += 1999;
    drift1999.end += 1999;
    DiscordStatus drift2000 = song();
    // Moving backwards checks that the size of the drift counts and not its direction; exactly
    // 2000 is already a change.
    drift2000.start -= 2000;
    DiscordStatus album = song();
    // Another album or end time by itself isn't worth a command; a new title, cover or playing
    // flag is.
    album.album = "Other";
    DiscordStatus end = song();
    end.end += 5000;
    DiscordStatus paused = song();
    paused.playing = false;
    DiscordStatus paused_later = paused;
    // A paused status carries no timestamps, so even a minute's shift of the start would change
    // nothing on the profile.
    paused_later.start += 60000;
    DiscordStatus cover = song();
    cover.cover.reset();
    DiscordStatus title = song();
    title.title = "Other";
    // Only the second row depends on has_sender: with nothing playing and no thread yet, the tick
    // must still act, so that an old status gets cleared.
    const TickCase cases[] = {
        {"both none with a sender", std::nullopt, std::nullopt, true, false},
        {"both none without a sender", std::nullopt, std::nullopt, false, true},
        {"none to a song", std::nullopt, song(), true, true},
        {"a song to none", song(), std::nullopt, true, true},
        {"start drift 1999", song(), drift1999, true, false},
        {"start drift 2000", song(), drift2000, true, true},
        {"album alone", song(), album, true, false},
        {"end alone", song(), end, true, false},
        {"paused start not compared", paused, paused_later, true, false},
        {"pause", song(), paused, true, true},
        {"cover", song(), cover, true, true},
        {"title", song(), title, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(discord_status_changed(c.last, c.wanted, c.has_sender), c.changed);
    }
}

TEST(DiscordTick, StartsOnceSendsChangesAndStopsWithTheSetting) {
    ::setenv("VORNA_DEBUG_DISCORD_ID", "12345", 1);
    // Takes the place of the thread. As long as a receiver is kept here, its channel stays open
    // and its messages wait to be read.
    std::vector<Receiver<DiscordMessage>> started;
    DiscordDriver d;
    d.start_thread = [&](Receiver<DiscordMessage> rx) { started.push_back(std::move(rx)); };

    // The first tick starts the thread even with nothing playing, and sends that empty status as
    // its first message.
    discord_presence_tick(d, true, std::nullopt);
    ASSERT_EQ(started.size(), 1u);
    discord_presence_tick(d, true, std::nullopt);
    discord_presence_tick(d, true, song());
    discord_presence_tick(d, true, song());
    std::vector<DiscordMessage> got;
    while (auto m = started[0].try_recv())
        got.push_back(*m);
    // Four ticks, two messages: the repeated empty status and the repeated song are held back.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got[0]);
    EXPECT_EQ(got[1], song());

    // Switching off drops the sender, which the receiving side sees as a closed channel.
    // Forgetting the last status as well makes the next start send afresh.
    discord_presence_tick(d, false, song());
    EXPECT_FALSE(d.sender);
    EXPECT_FALSE(d.last);
    DiscordMessage m;
    EXPECT_EQ(started[0].try_recv(m), RecvStatus::Disconnected);

    // An empty application id counts as off.
    ::setenv("VORNA_DEBUG_DISCORD_ID", "", 1);
    discord_presence_tick(d, true, song());
    EXPECT_EQ(started.size(), 1u);
    EXPECT_FALSE(d.sender);

    // A thread that went away is replaced at the next change.
    ::setenv("VORNA_DEBUG_DISCORD_ID", "12345", 1);
    discord_presence_tick(d, true, song());
    ASSERT_EQ(started.size(), 2u);
    started.pop_back(); // the receiver is gone
    // The tick notices the loss only when it sends. It then drops the sender without starting
    // anything; the replacement comes with the tick after it.
    discord_presence_tick(d, true, std::nullopt);
    EXPECT_FALSE(d.sender);
    discord_presence_tick(d, true, song());
    // Two again, because one receiver was removed above and one was added by the new start.
    EXPECT_EQ(started.size(), 2u);
    EXPECT_TRUE(d.sender);
    ::unsetenv("VORNA_DEBUG_DISCORD_ID");
}

// The loop against the fake peer on a virtual clock.
struct DiscordLoopTest : ::testing::Test {
    void SetUp() override {
        ::setenv("VORNA_DEBUG_DISCORD_ID", "12345", 1);
        seen = recent_problems().size();
    }
    void TearDown() override { ::unsetenv("VORNA_DEBUG_DISCORD_ID"); }
    // Builds a loop that knows one socket name and a fixed pid, with its clock starting at t;
    // steps must use times counted from there.
    DiscordPresenceLoop make() {
        DiscordPresenceLoop::Env env;
        env.names = {dir.path() + "/discord-ipc-0"};
        env.pid = 4242;
        env.links = links;
        return DiscordPresenceLoop(std::move(env), t);
    }
    std::vector<std::string> problems() const {
        auto all = recent_problems();
        return {all.begin() + static_cast<long>(std::min(seen, all.size())), all.end()};
    }
    // Gathers the commands of all connections. The handshake has opcode 0 and is left out.
    std::vector<nlohmann::json> commands(const FakeDiscord& fake) const {
        std::vector<nlohmann::json> out;
        for (const auto& f : fake.all_frames())
            if (f.opcode == 1)
                out.push_back(nlohmann::json::parse(f.bytes));
        return out;
    }
    TempRuntimeDir dir;
    // An arbitrary start; only the offsets that the tests add to it matter.
    Clock::time_point t = Clock::time_point{} + 1000h;
    size_t seen = 0;
};

TEST_F(DiscordLoopTest, NothingPlayingClearsTheProfile) {
    FakeDiscord fake(dir.path() + "/discord-ipc-0");
    auto loop = make();
    loop.step(t);
    EXPECT_EQ(fake.connections(), 0); // nothing pending yet
    loop.receive(std::nullopt);
    // One step does it all: it connects, shakes hands, sends the command and takes the reply.
    loop.step(t);
    const auto cmds = commands(fake);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].dump(), R"({"args":{"activity":null,"pid":4242},"cmd":"SET_ACTIVITY","nonce":"1"})");
    // The flag after the kind tells whether a status is showing, so it is false after a clear and
    // true once the song is accepted.
    EXPECT_EQ(discord_state(), (DiscordState{Kind::Connected, false, {}}));
    loop.receive(song());
    // Commands are kept 4 s apart, and this is the first moment at which the second may go out.
    loop.step(t + 4s);
    EXPECT_EQ(discord_state(), (DiscordState{Kind::Connected, true, {}}));
}

TEST_F(DiscordLoopTest, AtMostOneCommandEvery4sCarryingTheNewest) {
    FakeDiscord fake(dir.path() + "/discord-ipc-0");
    auto loop = make();
    // 60 s of changes every 500 ms, a wake at each.
    for (int i = 0; i < 120; ++i) {
        DiscordStatus s = song();
        s.title = "Song " + std::to_string(i);
        loop.receive(s);
        loop.step(t + i * 500ms);
        // While a status is pending, a newer one replaces it. Once nothing is pending, the last
        // command must therefore carry the title just received.
        if (!loop.pending()) {
            EXPECT_EQ(commands(fake).back()["args"]["activity"]["details"], s.title);
        }
    }
    loop.step(t + 60s);
    const auto cmds = commands(fake);
    // Sends at 0, 4, 8 and so on up to 60 s make 16. The last change comes at 59.5 s, so the step
    // at 60 s is the one that delivers it.
    EXPECT_LE(cmds.size(), 16u);
    EXPECT_EQ(cmds.back()["args"]["activity"]["details"], "Song 119");
    EXPECT_EQ(fake.connections(), 1);
}

TEST_F(DiscordLoopTest, RefusedStatusIsRecordedOnceAndNotResent) {
    FakeDiscord fake(dir.path() + "/discord-ipc-0");
    // Replies are used in order: the first answers the handshake, the second the command.
    fake.script({FakeReply{K::Ready}, FakeReply{K::Error, "bad activity"}});
    auto loop = make();
    loop.receive(song());
    loop.step(t);
    EXPECT_EQ(discord_state(), (DiscordState{Kind::Failed, false, "bad activity"}));
    // 29 s is longer than the 4 s spacing and the 5 s and 20 s retry waits, so a second try for
    // the refused status would show up here.
    for (int i = 1; i < 30; ++i)
        loop.step(t + i * 1s);
    EXPECT_EQ(commands(fake).size(), 1u);
    const auto lines = problems();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Discord didn't take the status: bad activity"), std::string::npos);
}

TEST_F(DiscordLoopTest, ClosedByThePeerReconnectsAfter5sWithTheNewest) {
    FakeDiscord fake(dir.path() + "/discord-ipc-0");
    fake.script({FakeReply{K::Ready}, FakeReply{K::Close}});
    auto loop = make();
    loop.receive(song());
    loop.step(t);
    EXPECT_EQ(discord_state(), (DiscordState{Kind::Looking, false, {}}));
    DiscordStatus newer = song();
    newer.title = "Newer";
    loop.receive(newer);
    // The 4 s spacing is over by now, but the 5 s wait after a lost connection is not.
    loop.step(t + 4s);
    EXPECT_EQ(fake.connections(), 1);
    loop.step(t + 5s);
    ASSERT_EQ(fake.connections(), 2);
    const auto second = fake.frames(1);
    ASSERT_EQ(second.size(), 2u);
    const auto cmd = nlohmann::json::parse(second[1].bytes);
    // The nonce starts again with each connection.
    EXPECT_EQ(cmd["nonce"], "1");
    EXPECT_EQ(cmd["args"]["activity"]["details"], "Newer");
    // A close after the handshake is an ordinary loss and isn't recorded, unlike one that answers
    // the handshake.
    EXPECT_TRUE(problems().empty());
}

TEST_F(DiscordLoopTest, BrokenRepliesCountAsALostConnection) {
    // The braced list lives until the loop ends, so the reference into it stays valid.
    for (const FakeReply& r :
         {FakeReply{K::Sized, "", 65537}, FakeReply{K::CloseMidHeader}, FakeReply{K::CloseMidPayload}}) {
        FakeDiscord fake(dir.path() + "/discord-ipc-0");
        fake.script({FakeReply{K::Ready}, r});
        auto loop = make();
        loop.receive(song());
        loop.step(t);
        EXPECT_FALSE(loop.connected());
        // The status went out but was never confirmed, so it stays pending for the next
        // connection.
        EXPECT_TRUE(loop.pending());
        EXPECT_EQ(discord_state(), (DiscordState{Kind::Looking, false, {}}));
    }
}

TEST_F(DiscordLoopTest, NoPeerIsNotRunningWithinOneAttemptAndRetriesEvery20s) {
    auto loop = make();
    loop.receive(song());
    loop.step(t);
    EXPECT_EQ(discord_state(), (DiscordState{Kind::NotRunning, false, {}}));
    EXPECT_TRUE(problems().empty());
    // The peer appears only after the failed attempt; the loop finds it at the next retry, not
    // earlier.
    FakeDiscord fake(dir.path() + "/discord-ipc-0");
    for (int i = 1; i < 20; ++i)
        loop.step(t + i * 1s);
    EXPECT_EQ(fake.connections(), 0);
    // The song was received once, before the first attempt, and is still pending, so this step
    // both connects and sends it.
    loop.step(t + 20s);
    EXPECT_EQ(fake.connections(), 1);
    EXPECT_EQ(commands(fake).size(), 1u);
}

// Counts this process's threads named "discord" through Linux's /proc. A thread that ends between
// the listing and the open leaves the name empty and isn't counted; if the folder can't be opened,
// the result is 0.
int discord_threads() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            n += name == "discord";
        }
        ::closedir(d);
    }
    return n;
}

TEST_F(DiscordLoopTest, SettingOffEndsTheThreadAndClosesTheSocket) {
    FakeDiscord fake(dir.path() + "/discord-ipc-0");
    // Later counts are compared with this one, so threads that were already there don't matter.
    const int before = discord_threads();
    // start_thread is left at its default, so the tick starts a real thread, which finds the fake
    // through the temporary runtime folder.
    DiscordDriver d;
    discord_presence_tick(d, true, std::nullopt);
    // Wait on the fake, not on a clock: the thread connects and clears the profile.
    for (int i = 0; i < 500 && commands(fake).empty(); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(commands(fake).size(), 1u);
    EXPECT_EQ(discord_threads(), before + 1);
    discord_presence_tick(d, false, std::nullopt);
    // The tick returns without waiting for the thread to end. The loop gives up after 500 waits of
    // 10 ms, about 5 s, so the conditions are checked again below.
    for (int i = 0; i < 500 && (!fake.closed(0) || discord_threads() != before); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(fake.closed(0));
    EXPECT_EQ(discord_threads(), before);
    EXPECT_EQ(discord_state(), (DiscordState{Kind::Stopped, false, {}}));
}

} // namespace
} // namespace vorna

namespace vorna {
namespace {

TEST_F(DiscordLoopTest, AnOldThreadEndingDoesNotHideTheNewOnesState) {
    FakeDiscord fake(dir.path() + "/discord-ipc-0");
    const int before = discord_threads();
    DiscordDriver d;
    // On, off and on again with no wait between, so the first thread may still be at work when the
    // second starts.
    discord_presence_tick(d, true, std::nullopt);
    discord_presence_tick(d, false, std::nullopt);
    discord_presence_tick(d, true, std::nullopt);
    // Both threads have run: the second one's command arrived and the first one is gone.
    for (int i = 0; i < 1000 && (commands(fake).size() < 2 || discord_threads() != before + 1); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(discord_threads(), before + 1);
    // The first thread is gone by now, and its ending must not have replaced the second one's
    // state with Stopped.
    EXPECT_EQ(discord_state(), (DiscordState{Kind::Connected, false, {}}));
    discord_presence_tick(d, false, std::nullopt);
    for (int i = 0; i < 500 && discord_threads() != before; ++i)
        std::this_thread::sleep_for(10ms);
    // With no newer thread to protect, the ending one does report Stopped.
    EXPECT_EQ(discord_state(), (DiscordState{Kind::Stopped, false, {}}));
}

} // namespace
} // namespace vorna
