/*
 * Opens upcoming songs from a fake server and checks when the result is kept, handed over or
 * dropped. opening_for notes the player's ahead generation, and open_next_song resolves the link,
 * starts the download and leaves the song in the shared state if the generation and the next
 * song's id still fit. From there it reaches song_loader as a prepared song, or player_tick as the
 * follower of the current one. A song has to be announced as the next one for its opening to be
 * kept. The player's state is shared with other threads, so the tests touch it under its mutex.
 */
#include "audio/next_song.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "audio/loader.h"
#include "audio_test_util.h"
#include "fakes/fake_server.h"

using namespace vorna;
using namespace vorna::fakes;
using namespace std::chrono_literals;

namespace {

const std::string host = "media.example.test";

using test::eventually;

// Members are destroyed in reverse order: the player goes first, then the network environment, the
// fake server and last the bytes its handlers read. Moving a member can leave a handler or a
// download with something already gone.
struct NextSongTest : ::testing::Test {
    std::string audio; // outlives the fake, whose handlers read it
    FakeServer fake{{host}};
    ScopedNetEnv env{fake};
    // Read while the fixture is constructed, which gtest does before SetUp, so these are the
    // limits from before the change and TearDown can put them back.
    AgentLimits saved_limits = download_agent().limits();
    std::unique_ptr<AudioPlayer> player;

    void SetUp() override {
        test::audio_test_dir();
        download_agent().set_limits({0ms, 2000ms, 2000ms});
        set_default_stream_timing(test::quick_stream_timing());
        player = test::capture_player();
        auto wav = test::make_fixture("next-12s.wav", "sine=frequency=330:sample_rate=44100:duration=12",
                                      {"-ac", "2", "-c:a", "pcm_s16le"});
        ASSERT_FALSE(wav.empty());
        auto bytes = test::read_bytes(wav);
        audio.assign(bytes.begin(), bytes.end());
        // Slow enough that a download is still running while the test looks at it.
        for (const char* path : {"/a", "/b"})
            fake.on(host, path, [this](const RecordedRequest& r) {
                Reply reply = ranged_reply(r, audio);
                // 12 s of 16-bit stereo at 44.1 kHz are about 2.1 MB; in pieces of 8192 bytes with
                // 10 ms between them the whole song takes some 2.6 s.
                reply.drip = 8192;
                reply.drip_gap = 10ms;
                return reply;
            });
    }
    void TearDown() override {
        player->stop();
        fake.release_stalls();
        download_agent().set_limits(saved_limits);
        set_default_stream_timing(StreamTiming{});
    }

    void announce_next(const std::string& id) {
        std::lock_guard lock(player->state->mutex);
        // The opener is null because these tests call open_next_song themselves, so a tick would
        // find nothing to start for this song.
        player->state->state.next = NextSong{id, 200s, nullptr};
    }
    NextOpening opening_for(const std::string& id, const std::string& path,
                            std::function<void()> while_resolving = {}) {
        NextOpening o;
        o.id = id;
        o.duration = 200s;
        o.opener = std::make_unique<ResolverOpener>([path, while_resolving](const StatusCallback&) {
            // Runs in the middle of the opening, after the generation below was noted. A hook may
            // call announce_next, which locks the player's state, so the resolver relies on being
            // called without that lock held.
            if (while_resolving)
                while_resolving();
            ResolvedStream s;
            s.url = "https://" + host + path;
            s.kind = AudioKind::Wav;
            return Result<ResolvedStream>(s);
        });
        o.ahead_generation = player->ahead_generation;
        // A copy of the present value beside the shared counter: once someone raises the counter
        // the two differ, and the opening knows that it is out of date.
        o.generation = player->ahead_generation->load();
        o.player = player->state;
        return o;
    }
    std::optional<std::string> ahead_id() {
        std::lock_guard lock(player->state->mutex);
        auto& a = player->state->state.ahead;
        return a ? std::optional<std::string>(a->id) : std::nullopt;
    }
    size_t requests(const std::string& path) { return fake.requests_to(path).size(); }
    std::shared_ptr<DownloadFraction> ahead_fraction() {
        // The shared pointer is copied out under the lock, so a test can go on watching a download
        // after its song was replaced in the state.
        std::lock_guard lock(player->state->mutex);
        auto& a = player->state->state.ahead;
        return a ? a->fraction : nullptr;
    }
    // The share held stops growing: the download has ended.
    static bool still(const DownloadFraction& f) {
        // At the fake's pace about 15 pieces arrive within 150 ms, so a running download shows a
        // change. A completed download also counts as still, which is why the caller checks the
        // share as well.
        float before = f.get();
        std::this_thread::sleep_for(150ms);
        return f.get() == before;
    }
};

} // namespace

TEST_F(NextSongTest, TheNextSongIsUsedWhileItIsStillTheNextOne) {
    announce_next("dz:2");
    open_next_song(opening_for("dz:2", "/a"));
    ASSERT_EQ(ahead_id(), "dz:2");
    std::shared_ptr<DownloadFraction> fraction;
    {
        std::lock_guard lock(player->state->mutex);
        auto& ahead = *player->state->state.ahead;
        EXPECT_NEAR(seconds_of(ahead.duration), 12.0, 0.05) << "the decoder's length wins over the queue's";
        fraction = ahead.fraction;
    }
    EXPECT_NE(test::wait_for_log("next: HTTP request to media.example.test (Wav)"), "");

    // Once stored, the song downloads on even when the upcoming song changes afterwards.
    player->ahead_generation->fetch_add(1);
    EXPECT_TRUE(eventually([&] { return fraction->get() == 1.0f; }));

    // The user starts that very song: it is handed over without a second look-up.
    const size_t asked = requests("/a");
    std::optional<AheadSong> taken;
    // fetch_add returns the old value, hence the + 1. The status below and the load must both
    // carry this number, because a status of another generation reads as Loading.
    const uint64_t g = player->load_generation->fetch_add(1) + 1;
    {
        std::lock_guard lock(player->state->mutex);
        taken = std::move(player->state->state.ahead);
        // Moving from an optional leaves it filled with a moved-from song, so it has to be emptied
        // by hand before the state is used again.
        player->state->state.ahead.reset();
    }
    {
        std::lock_guard lock(player->load_status_slot->mutex);
        player->load_status_slot->value = LoadStatus::stage("Getting ready\u2026", g);
    }
    SongLoad load;
    // No resolver is set in this load, so the prepared song is its one source of audio. Ready
    // together with an unchanged request count shows that the open stream was used.
    load.prepared = std::move(taken);
    load.id = "dz:2";
    load.load_status = player->load_status_slot;
    load.load_generation = player->load_generation;
    load.toast_text = player->toast_text;
    load.start_timing = player->start_timing;
    load.dsp = player->dsp;
    load.player = player->state;
    load.generation = g;
    song_loader(std::move(load));
    EXPECT_EQ(player->load_status().kind, LoadStatus::Kind::Ready);
    EXPECT_EQ(requests("/a"), asked);
}

TEST_F(NextSongTest, ASongNoLongerNextIsDroppedAndItsDownloadStops) {
    // The baseline for the check further down: the count has to come back to it once the dropped
    // song's download has ended.
    const size_t threads = streaming_threads_alive();

    // The queue changed while the link was being resolved: not a single request goes out.
    announce_next("dz:2");
    open_next_song(opening_for("dz:2", "/a", [&] { player->ahead_generation->fetch_add(1); }));
    EXPECT_EQ(ahead_id(), std::nullopt);
    EXPECT_EQ(requests("/a"), 0u);

    // The next song became another one by the time the song was open: it is dropped, and so is
    // its download.
    open_next_song(opening_for("dz:2", "/a", [&] { announce_next("dz:9"); }));
    EXPECT_EQ(ahead_id(), std::nullopt);
    // Here the generation still fits, so the download does start; it is the changed id, dz:9 in
    // place of dz:2, that gets the opened song dropped.
    EXPECT_GT(requests("/a"), 0u);
    EXPECT_TRUE(eventually([&] { return streaming_threads_alive() == threads; }));

    // A failed look-up leaves things as they were.
    NextOpening failing = opening_for("dz:9", "/a");
    failing.opener = std::make_unique<ResolverOpener>(
        [](const StatusCallback&) { return Result<ResolvedStream>(fail("No match found for this song.")); });
    open_next_song(std::move(failing));
    EXPECT_EQ(ahead_id(), std::nullopt);
}

TEST_F(NextSongTest, ANewerNextSongReplacesTheOlderOneAndStopsItsDownload) {
    announce_next("dz:2");
    open_next_song(opening_for("dz:2", "/a"));
    ASSERT_EQ(ahead_id(), "dz:2");
    auto first = ahead_fraction();
    ASSERT_TRUE(first);
    EXPECT_FALSE(still(*first)) << "the first song is still downloading";

    // The queue moved on, the way the App announces it.
    player->ahead_generation->fetch_add(1);
    announce_next("dz:3");
    open_next_song(opening_for("dz:3", "/b"));
    ASSERT_EQ(ahead_id(), "dz:3");
    EXPECT_TRUE(eventually([&] { return still(*first); }));
    // Below 1, the download was cut short and did not simply reach its end while the test waited.
    EXPECT_LT(first->get(), 1.0f);
}

// The first song is a 48 kHz file from disk and the second a 44.1 kHz stream, so the join is
// tested across a change of sample rate and of source.
TEST_F(NextSongTest, AStreamedNextSongFollowsWithoutAGap) {
    auto first = test::make_fixture("next-a-2s.wav", "sine=frequency=440:sample_rate=48000:duration=2",
                                    {"-ac", "2", "-c:a", "pcm_s16le"});
    ASSERT_FALSE(first.empty());
    fake.on(host, "/c", [this](const RecordedRequest& r) { return ranged_reply(r, audio); });
    DspRecord settings;
    settings.gapless = true;
    player->dsp->store(settings);

    // The current song, from disk, on sink 0.
    const uint64_t g = player->load_generation->fetch_add(1) + 1;
    {
        std::lock_guard lock(player->load_status_slot->mutex);
        player->load_status_slot->value = LoadStatus::stage("Getting ready\u2026", g);
    }
    SongLoad load;
    load.id = "dz:a";
    load.load_status = player->load_status_slot;
    load.load_generation = player->load_generation;
    load.resolver = [first](const StatusCallback&) {
        ResolvedStream s;
        s.url = "file://" + first.string();
        s.kind = AudioKind::Wav;
        return Result<ResolvedStream>(s);
    };
    load.toast_text = player->toast_text;
    load.start_timing = player->start_timing;
    load.dsp = player->dsp;
    load.player = player->state;
    load.generation = g;
    song_loader(std::move(load));
    ASSERT_EQ(player->load_status().kind, LoadStatus::Kind::Ready);

    // The queue's next song, online.
    {
        std::lock_guard lock(player->state->mutex);
        // Unlike in announce_next, the opener is filled, and the tick hands it to the starter. The
        // opening then runs beside the test, which has to poll for its result.
        player->state->state.next =
            NextSong{"dz:b", 12s, std::make_unique<ResolverOpener>([](const StatusCallback&) {
                         ResolvedStream s;
                         s.url = "https://" + host + "/c";
                         s.kind = AudioKind::Wav;
                         return Result<ResolvedStream>(s);
                     })};
    }
    auto tick = [&] {
        std::lock_guard lock(player->state->mutex);
        player_tick(*player->state, player->state, player->dsp->load(), player->dsp, player->ahead_generation,
                    player->next_opening_starter());
    };
    tick(); // less than 45 s remain: the handle's own opener starts the opening
    ASSERT_TRUE(eventually([&] { return ahead_id() == "dz:b"; }));

    OutputStream& out = *player->output();
    std::vector<float> heard;
    // At most 4 s. The break waits for i > 60, when at least 62 steps or 2.48 s were played, so
    // the capture goes past the 2 s song and the 2.25 s asked for below.
    for (int i = 0; i < 100; ++i) {
        tick();
        out.advance(1920); // 40 ms
        auto part = out.take_captured();
        heard.insert(heard.end(), part.begin(), part.end());
        // Taken after tick() has released the same mutex and given back at the end of the round,
        // before the next tick() needs it.
        std::lock_guard lock(player->state->mutex);
        if (player->state->state.current && player->state->state.current->id == "dz:b" && i > 60)
            break;
    }
    {
        std::lock_guard lock(player->state->mutex);
        ASSERT_TRUE(player->state->state.current);
        EXPECT_EQ(player->state->state.current->id, "dz:b");
        EXPECT_EQ(player->state->state.advanced_to, "dz:b");
    }
    // From the first song's start to well into the second, no stretch of silence longer than a
    // sine's own zero crossing.
    size_t longest = 0, run = 0;
    // Samples are interleaved stereo, so i goes up by two and run counts frames. A frame is quiet
    // when both channels are, and one louder frame starts the count again.
    for (size_t i = 0; i + 1 < heard.size(); i += 2) {
        bool quiet = std::fabs(heard[i]) < 1e-3f && std::fabs(heard[i + 1]) < 1e-3f;
        run = quiet ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_GT(heard.size(), size_t(2 * 48000 * 2 + 48000 * 2 / 4)) << "both songs were heard";
    EXPECT_LE(longest, 4u) << "frames of silence between the songs";
}
