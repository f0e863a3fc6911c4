// Lyrics requests on the headless App: one job per song, pruning, and how outcomes are filed.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app_harness.h"
#include "fakes/fake_server.h"
#include "online/lyrics/lyrics.h"

namespace vorna {
namespace {

using namespace vorna::fakes;

// The start_job hook parks each job body in jobs instead of running it, so a test decides when a
// look-up happens. Its outcome shows in lyrics_cache after the next drain_channels.
class AppLyricsTest : public test::AppHarness {
protected:
    std::vector<std::function<void()>> jobs;
    bool refuse = false;

    AppLyricsTest() {
        options.start_job = [this](std::string label, std::function<void()> body) {
            EXPECT_EQ(label, "lyrics");
            // Read at each call, so a test can refuse threads after the constructor has already
            // run start().
            if (refuse)
                return false;
            jobs.push_back(std::move(body));
            return true;
        };
        start();
    }
    gui::Ctx& ctx() { return runner->ctx(); }
    static Track song(const std::string& id) {
        Track t;
        t.id = id;
        t.title = "Title " + id;
        t.artist.name = "Band";
        t.duration = 100;
        return t;
    }
    // Puts an outcome on the channel as a finished job would, without going through start_job; it
    // is filed at the next drain.
    void send(const std::string& id, std::variant<std::shared_ptr<const Lyrics>, LyricsNotFound, LyricsFailed> outcome) {
        app->lyrics_tx.send(LyricsMessage{id, std::move(outcome)});
    }
    // Uses find because operator[] would add an entry; a missing entry and one in another state
    // both give false.
    template <class T> bool is(const std::string& id) {
        auto it = app->lyrics_cache.find(id);
        return it != app->lyrics_cache.end() && std::holds_alternative<T>(it->second.state);
    }
};

TEST_F(AppLyricsTest, TwoRequestsInAFrameStartOneJob) {
    EXPECT_TRUE(app->request_lyrics(song("dz:1"), ctx()).loading());
    EXPECT_TRUE(app->request_lyrics(song("dz:1"), ctx()).loading());
    EXPECT_EQ(jobs.size(), 1u);
}

TEST_F(AppLyricsTest, OutcomesAreFiled) {
    auto lyrics_of = [](auto fill) {
        Lyrics l;
        fill(l);
        return std::make_shared<const Lyrics>(std::move(l));
    };
    send("a", lyrics_of([](Lyrics& l) { l.synced = {{1.0f, "x"}}; }));
    // Plain text of nothing but white space counts as no lyrics, while "c" below is Ready with no
    // text at all because it is marked instrumental.
    send("b", lyrics_of([](Lyrics& l) { l.plain = "  \n "; }));
    send("c", lyrics_of([](Lyrics& l) { l.instrumental = true; }));
    send("d", LyricsNotFound{});
    send("e", LyricsFailed{"Couldn't connect. Check your internet connection."});
    app->drain_channels(ctx());
    EXPECT_TRUE(is<LyricsState::Ready>("a"));
    EXPECT_TRUE(is<LyricsState::NotFound>("b"));
    EXPECT_TRUE(is<LyricsState::Ready>("c"));
    EXPECT_TRUE(is<LyricsState::NotFound>("d"));
    ASSERT_TRUE(is<LyricsState::Failed>("e"));
    EXPECT_EQ(std::get<LyricsState::Failed>(app->lyrics_cache["e"].state).text,
              "Couldn't connect. Check your internet connection.");
    // A finished state is answered as it is, without a new job; "Try again" removes it first.
    app->request_lyrics(song("e"), ctx());
    // The outcomes above came through send(), so a job in this list could only be the work of the
    // request just made.
    EXPECT_TRUE(jobs.empty());
    app->lyrics_cache.erase("e");
    EXPECT_TRUE(app->request_lyrics(song("e"), ctx()).loading());
    EXPECT_EQ(jobs.size(), 1u);
}

TEST_F(AppLyricsTest, PruningKeepsLoadingEntries) {
    app->request_lyrics(song("busy"), ctx());
    // With "busy" this makes 102 entries. The next request drops the 101 finished ones and adds
    // its own, which leaves two.
    for (int i = 0; i < 101; ++i)
        app->lyrics_cache["done" + std::to_string(i)].state = LyricsState::NotFound{};
    app->request_lyrics(song("new"), ctx());
    EXPECT_EQ(app->lyrics_cache.size(), 2u);
    EXPECT_TRUE(app->lyrics_cache.at("busy").loading());
    EXPECT_TRUE(app->lyrics_cache.at("new").loading());
}

TEST_F(AppLyricsTest, RefusedThreadFailsTheSong) {
    refuse = true;
    // The failure is in the returned state at once; no job exists that could send one later.
    const LyricsState& s = app->request_lyrics(song("dz:9"), ctx());
    EXPECT_TRUE(std::holds_alternative<LyricsState::Failed>(s.state));
}

TEST_F(AppLyricsTest, JobAsksLrclibThenTheCacheAnswers) {
    FakeServer fake({"lrclib.net", "www.azlyrics.com"});
    ScopedNetEnv net(fake);
    fake.on("lrclib.net", "/api/get",
            Reply::json(R"({"syncedLyrics":"[00:01]one\n[00:02]two","plainLyrics":"one two","duration":100})"));
    app->request_lyrics(song("dz:1"), ctx());
    ASSERT_EQ(jobs.size(), 1u);
    jobs[0]();
    app->drain_channels(ctx());
    ASSERT_TRUE(is<LyricsState::Ready>("dz:1"));
    EXPECT_EQ(std::get<LyricsState::Ready>(app->lyrics_cache["dz:1"].state).lyrics->synced.size(), 2u);
    // Counts both hosts, so it also shows that the second site is not asked once the first has
    // answered.
    EXPECT_EQ(fake.requests().size(), 1u);

    // After the entry is gone (as after a restart), the file answers with no request.
    app->lyrics_cache.clear();
    fake.clear_requests();
    // A job is started even when the file has the answer. The first body was run but not removed,
    // so this one is at index 1.
    app->request_lyrics(song("dz:1"), ctx());
    jobs[1]();
    app->drain_channels(ctx());
    EXPECT_TRUE(is<LyricsState::Ready>("dz:1"));
    EXPECT_TRUE(fake.requests().empty());
}

} // namespace
} // namespace vorna
