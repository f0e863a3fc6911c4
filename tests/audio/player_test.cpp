/*
 * Drives the player step by step on a capture output and compares the captured samples with
 * computed ones. In most tests no player thread runs: the harness puts decoders on sink 0 or into
 * the ahead slot, lets the output play 40 ms and then calls player_tick, which decides on seeks,
 * openings and transitions. Songs come from functions of the frame number, so a crossfade or a
 * gapless join can be checked at a known frame. The last test leaves the timing to a real player
 * thread and an SDL device.
 */
#include "audio/player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <system_error>
#include <thread>

#include "audio_test_util.h"
#include "library/settings.h"
#include "library/track.h"

using namespace vorna;
using namespace vorna::test;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t rate = 48000;
// 48000 * 40 / 1000 = 1920 frames, so 25 ticks make one second; the tick counts in the tests below
// rest on this.
constexpr size_t tick_frames = rate * 40 / 1000;

// The second channel has half the level, so a comparison of both channels also notices when they
// are swapped.
float tone_a(uint64_t f, uint32_t c) {
    return 0.4f * float(std::sin(2 * M_PI * 440.0 * double(f) / rate)) * (c ? 0.5f : 1.0f);
}
float tone_b(uint64_t f, uint32_t c) {
    return 0.4f * float(std::sin(2 * M_PI * 660.0 * double(f) / rate)) * (c ? 0.5f : 1.0f);
}

// Stands in for the song loader, the opening of the next song and the player thread, so that a
// test decides when each of them acts. The callbacks capture this, so a harness must stay where it
// was built.
struct Harness {
    std::unique_ptr<AudioPlayer> player;
    OutputStream* out = nullptr;
    std::vector<NextOpening> openings;

    explicit Harness(bool with_device = true) {
        audio_test_dir();
        AudioPlayer::Options o;
        o.start_thread = false;
        o.open_output = [with_device]() -> Result<std::unique_ptr<OutputStream>> {
            if (!with_device)
                return fail("no sound card");
            return OutputStream::open_capture(rate, CaptureOptions{});
        };
        o.start_next = [this](NextOpening op) { openings.push_back(std::move(op)); };
        player = std::make_unique<AudioPlayer>(o);
        out = player->output();
    }

    // Hands out the state without locking. That works here because the harness starts no player
    // thread; a test with one has to hold the mutex.
    PlayerState& s() { return player->state->state; }

    // Stores a whole new record, so settings not named here, such as the equaliser, go back to
    // their defaults.
    void settings(float crossfade, bool gapless, bool automix) {
        DspRecord r;
        r.crossfade_secs = crossfade;
        r.gapless = gapless;
        r.automix = automix;
        player->dsp->store(r);
    }

    // What the song loader does once a song is opened: sink 0, current, ready.
    void start(const std::string& id, uint64_t frames, FakeDecoder::Fn fn, Duration duration = {}) {
        auto ramp = std::make_shared<GainRamp>();
        auto decoder = std::make_unique<FakeDecoder>(rate, 2, frames, std::move(fn));
        auto source = Dsp::create(core_of(std::move(decoder), rate, "song"), player->dsp, ramp, 1.0f, false);
        // The link has to be fetched before the source is moved into the sink, and CurrentSong
        // keeps it from there on.
        auto link = source->link();
        std::lock_guard lock(player->state->mutex);
        auto& sink = s().sinks[0];
        // A sink plays its sources one after the other, so without this the new song would queue
        // up behind whatever is left.
        sink->clear();
        sink->append(std::move(source));
        sink->play();
        s().current = CurrentSong{
            id, duration == Duration{} ? duration_from_secs(double(frames) / rate) : duration, ramp, 0, link};
        // A full share means that seeks do not wait for a download; tests of waiting put in a
        // smaller one.
        s().fraction = std::make_shared<DownloadFraction>(1.0f);
        std::lock_guard status(player->load_status_slot->mutex);
        // The status must carry the current generation, or load_status() would report Loading.
        player->load_status_slot->value = LoadStatus::ready(player->load_generation->load());
    }

    // What the opening of the next song leaves behind.
    void ahead(const std::string& id, uint64_t frames, FakeDecoder::Fn fn) {
        auto decoder = std::make_unique<FakeDecoder>(rate, 2, frames, std::move(fn));
        std::lock_guard lock(player->state->mutex);
        s().ahead =
            AheadSong{core_of(std::move(decoder), rate, "next"), id,
                      duration_from_secs(double(frames) / rate), std::make_shared<DownloadFraction>(1.0f)};
        // The same id as the ahead song, which a transition requires. The opener is null because
        // the song already counts as opened.
        s().next = NextSong{id, duration_from_secs(double(frames) / rate), nullptr};
    }

    void tick() {
        // The settings are copied before the state is locked and stay the same for the whole tick.
        DspRecord settings = player->dsp->load();
        std::lock_guard lock(player->state->mutex);
        player_tick(*player->state, player->state, settings, player->dsp, player->ahead_generation,
                    [this](NextOpening op) { openings.push_back(std::move(op)); });
    }

    // Plays 40 ms, then runs one tick, like the player thread beside the output.
    void run(size_t ticks) {
        for (size_t i = 0; i < ticks; ++i) {
            // The output moves first, so the tick judges the position after these 40 ms. A
            // transition it starts is heard from the next advance on.
            out->advance(tick_frames);
            tick();
        }
    }

    const std::vector<float>& heard() { return out->captured(); }
};

// The gains of a linear ramp as the gain stage runs it: ordered while the source stood at frame
// `ordered`, taken over by the refresh in the next frame whose count is a multiple of 256, then one
// 32-bit step per frame, ending exactly on `to`.
std::vector<float> ramp_gains(uint64_t frames, uint64_t ordered, float from, float to, uint64_t length) {
    std::vector<float> g(frames, from);
    // The first index i from `ordered` on for which i + 1 is a multiple of 256. Ordered at 0 it
    // gives 255; ordered at 384000 it gives 1501 * 256 - 1 = 384255.
    uint64_t pickup = (ordered / 256 + 1) * 256 - 1;
    // Float on purpose: the step is added once per frame, and its rounding errors have to build up
    // just as in the gain stage for the sums to agree within 1e-6.
    float step = (to - from) / float(length), gain = from;
    // k starts at 1 because the pickup frame already takes the first step.
    for (uint64_t i = pickup, k = 1; i < frames; ++i, ++k) {
        gain = k >= length ? to : gain + step;
        g[i] = std::clamp(gain, 0.0f, 1.0f); // applied limited to 0 … 1
    }
    return g;
}

} // namespace

TEST(Player, CrossfadeSumsTheTwoRampedSongsSampleForSample) {
    Harness h;
    h.settings(2.0f, false, false);
    h.start("a", 10 * rate, tone_a);
    h.ahead("b", 10 * rate, tone_b);
    h.run(199);
    ASSERT_EQ(h.s().current->id, "a"); // 2.04 s left: not yet
    h.run(1);
    ASSERT_EQ(h.s().current->id, "b");
    EXPECT_EQ(h.s().current->sink, 1u);
    EXPECT_EQ(h.s().advanced_to, "b");
    EXPECT_EQ(h.s().fade_sink, 0u);
    const uint64_t start = 200 * tick_frames; // 8 s
    h.run(60);
    const auto& out = h.heard();
    // Frames 384000 to 384254 still have full gain. The ramp would reach zero at frame 480254, but
    // the song ends at 480000, so its last frames are cut off at a gain of about 0.003.
    auto gains_a = ramp_gains(10 * rate, start, 1, 0, 2 * rate);
    // The new song counts frames from its own start, so its ramp is picked up at its frame 255; up
    // to there it is silent.
    auto gains_b = ramp_gains(3 * rate, 0, 0, 1, 2 * rate);
    double worst = 0;
    // Goes 200 frames past the end of the old song, where the new one has to stand alone, still
    // rising.
    for (uint64_t n = start; n < start + 2 * rate + 200; ++n) {
        uint64_t b = n - start;
        double ga = n < 10 * rate ? gains_a[n] : 0;
        double gb = gains_b[b];
        for (uint32_t c = 0; c < 2; ++c) {
            double want = (n < 10 * rate ? tone_a(n, c) * ga : 0) + tone_b(b, c) * gb;
            worst = std::max(worst, std::fabs(out[n * 2 + c] - want));
        }
    }
    EXPECT_LT(worst, 1e-6);
    // Before the fade the first song plays untouched.
    EXPECT_EQ(out[(start - 1) * 2], tone_a(start - 1, 0));
    // The faded song's sink is cleared once it ran out.
    EXPECT_FALSE(h.s().fade_out);
    EXPECT_TRUE(h.s().sinks[0]->empty());
}

// The fade is as long as the crossfade setting or what is left of the song, whichever is shorter,
// but not below 0.3 s: with a setting of 8 s, 2 s left give 2 s and 0.1 s left give 0.3 s.
TEST(Player, CrossfadeLengthFollowsWhatIsLeft) {
    struct Case {
        float crossfade;
        double left;     // seconds of the current song left when the next one is ready
        double expected; // the fade's length
    };
    for (Case c : {Case{8, 2.0, 2.0}, Case{8, 0.1, 0.3}}) {
        Harness h;
        h.settings(c.crossfade, false, false);
        // The 12 ticks below use up 0.48 s without a next song in place, so exactly c.left remains
        // when the song is put there and one more tick runs.
        h.start("a", uint64_t((0.48 + c.left) * rate), tone_a);
        h.run(12);
        h.ahead("b", rate * 20, tone_b);
        // Fetched before the tick, because the transition replaces `current` with the new song.
        auto a_ramp = h.s().current->ramp;
        h.tick();
        ASSERT_EQ(h.s().current->id, "b") << c.crossfade;
        std::lock_guard lock(a_ramp->mutex);
        EXPECT_NEAR(seconds_of(*a_ramp->length), c.expected, 1e-6) << c.crossfade << " " << c.left;
    }
    // A 200 s song with a 5 s crossfade: the first tick with at most 5 s left starts it.
    Harness h;
    h.settings(5, false, false);
    h.start("a", 200 * rate, tone_a);
    h.ahead("b", rate * 20, tone_b);
    h.s().sinks[0]->try_seek(194s);
    h.run(24); // 194.96 s: 5.04 s left
    EXPECT_EQ(h.s().current->id, "a");
    h.run(1);
    ASSERT_EQ(h.s().current->id, "b");
    std::lock_guard lock(h.s().fade_out->mutex);
    EXPECT_NEAR(seconds_of(*h.s().fade_out->length), 5.0, 1e-6);
}

TEST(Player, GaplessJoinsWithoutAGapOrAClick) {
    Harness h;
    h.settings(0, true, false);
    // The 123 extra frames put the join inside a 1920-frame step, so the change must happen within
    // one request of the output and not on its edge.
    const uint64_t na = 6 * rate + 123, nb = 3 * rate;
    h.start("a", na, tone_a);
    // The second song carries on the first one's wave at frame na, so the joined output must equal
    // one unbroken tone; a lost, doubled or changed frame shows as a difference.
    h.ahead("b", nb, [&](uint64_t f, uint32_t c) { return tone_a(f + na, c); });
    h.run(50); // 2 s played, 4.0… s left
    EXPECT_FALSE(h.s().pending);
    h.run(1);
    // After 50 ticks 4.003 s were left and nothing was queued, after 51 it is 3.963 s and the song
    // waits behind the first. It becomes current when it is reached, not when it is queued.
    ASSERT_TRUE(h.s().pending);
    EXPECT_EQ(h.s().current->id, "a");
    h.run(110);
    EXPECT_EQ(h.s().current->id, "b");
    EXPECT_EQ(h.s().advanced_to, "b");
    EXPECT_FALSE(h.s().pending);
    const auto& out = h.heard();
    for (uint64_t n = na - 2000; n < na + 2000; ++n)
        ASSERT_EQ(out[n * 2], tone_a(n, 0)) << n;
}

TEST(Player, GaplessJoinOfResampledSongsIsTheContinuousSong) {
    // Two halves of one 44.1 kHz tone on a 48 kHz output, with the equaliser on: the joined output
    // equals that of the whole tone played as one song.
    auto tone = [](uint64_t f, uint32_t c) {
        // Adding c shifts the phase of the second channel, so the two channels differ in value at
        // nearly every frame.
        return 0.4f * float(std::cos(2 * M_PI * 441.0 * double(f) / 44100 + c));
    };
    const uint64_t na = 44100 * 5 + 77, nb = 44100 * 2;
    DspRecord r;
    r.gapless = true;
    r.eq = std::array<float, 6>{3, 0, -2, 0, 4, 1};
    // Also after the user moved within the first song: the join does not depend on an unbroken play.
    for (uint64_t seek_frames : {uint64_t(0), uint64_t(44100)}) {
        SCOPED_TRACE(seek_frames ? "after a seek" : "played through");
        const Duration seek_to = duration_from_secs(double(seek_frames) / 44100);
        auto whole_settings = std::make_shared<DspSettings>();
        whole_settings->store(r);
        // The reference runs through one resampler and one equaliser from start to end. A join
        // that started either of them afresh would differ from it around the seam.
        auto whole = Dsp::create(core_of(std::make_unique<FakeDecoder>(44100, 2, na + nb, tone), rate),
                                 whole_settings, std::make_shared<GainRamp>(), 1.0f, false);
        if (seek_frames) {
            ASSERT_TRUE(whole->seek_step(seek_to));
        }
        std::vector<float> expected;
        while (auto v = whole->next())
            expected.push_back(*v);

        Harness h;
        h.player->dsp->store(r);
        {
            // Built by hand because start() makes decoders at the output rate, which would leave
            // the resampler with nothing to do.
            auto ramp = std::make_shared<GainRamp>();
            auto source = Dsp::create(core_of(std::make_unique<FakeDecoder>(44100, 2, na, tone), rate),
                                      h.player->dsp, ramp, 1.0f, false);
            if (seek_frames) {
                // Both the reference and the first song seek to the same place before they are
                // read, so the samples can be compared by index from zero.
                ASSERT_TRUE(source->seek_step(seek_to));
            }
            auto link = source->link();
            std::lock_guard lock(h.player->state->mutex);
            h.s().sinks[0]->append(std::move(source));
            h.s().sinks[0]->play();
            h.s().current = CurrentSong{"a", duration_from_secs(double(na) / 44100), ramp, 0, link};
            auto second = std::make_unique<FakeDecoder>(
                44100, 2, nb, [&](uint64_t f, uint32_t c) { return tone(f + na, c); });
            h.s().ahead = AheadSong{core_of(std::move(second), rate), "b", 2s,
                                    std::make_shared<DownloadFraction>(1.0f)};
            h.s().next = NextSong{"b", 2s, nullptr};
        }
        h.run(200);
        EXPECT_EQ(h.s().current->id, "b");
        const auto& out = h.heard();
        // The first output frame that belongs to the second song, rounded up: 220577 * 48000 /
        // 44100 = 240083.8, so 240084 when played through. The seek shortens what is played first
        // and moves the join forward by 48000 frames.
        const size_t join = size_t(((na - seek_frames) * 48000 + 44099) / 44100);
        ASSERT_GE(out.size(), (join + 3000) * 2);
        ASSERT_GE(expected.size(), (join + 3000) * 2);
        double worst = 0;
        for (size_t i = (join - 3000) * 2; i < (join + 3000) * 2; ++i)
            worst = std::max(worst, double(std::fabs(out[i] - expected[i])));
        EXPECT_LT(worst, 1e-5);
    }
}

// MP3 encoders put extra samples at the start and end of a file. Unless the decoder cuts them, the
// join has a gap, which FLAC files by themselves would not bring out.
TEST(Player, GaplessFilesFromOneToneJoinCleanly) {
    struct Case {
        const char* codec;
        const char* ext;
        SongFormat format;
        uint32_t file_rate;
    };
    for (Case c :
         {Case{"flac", "flac", SongFormat::Flac, 48000}, Case{"libmp3lame", "mp3", SongFormat::Mp3, 48000},
          Case{"flac", "flac", SongFormat::Flac, 44100}}) {
        std::string tone = "sine=frequency=441:sample_rate=" + std::to_string(c.file_rate) + ":duration=4";
        // The first file ends just before this sample and the second begins with it, so the pair
        // holds the tone once, without overlap.
        std::string cut = std::to_string(2 * c.file_rate);
        std::string stem = std::string("gap-") + std::to_string(c.file_rate) + "-";
        auto a = make_fixture(stem + "a." + c.ext, tone, {"-af", "atrim=end_sample=" + cut, "-c:a", c.codec});
        auto b =
            make_fixture(stem + "b." + c.ext, tone, {"-af", "atrim=start_sample=" + cut, "-c:a", c.codec});
        ASSERT_FALSE(a.empty() || b.empty());
        Harness h;
        h.settings(0, true, false);
        auto open = [&](const std::filesystem::path& p) {
            auto buffer = StreamBuffer::from_bytes(read_bytes(p));
            buffer->count_reader();
            auto d = open_decoder(buffer, c.format, buffer->total_len(), true);
            // An ASSERT returns from the enclosing function without a value, which this lambda
            // cannot do, as it has to return a source.
            EXPECT_TRUE(d);
            return core_of(std::move(*d), rate);
        };
        {
            auto ramp = std::make_shared<GainRamp>();
            auto source = Dsp::create(open(a), h.player->dsp, ramp, 1.0f, false);
            auto link = source->link();
            std::lock_guard lock(h.player->state->mutex);
            h.s().sinks[0]->append(std::move(source));
            h.s().sinks[0]->play();
            h.s().current = CurrentSong{"a", 2s, ramp, 0, link};
            h.s().ahead = AheadSong{open(b), "b", 2s, std::make_shared<DownloadFraction>(1.0f)};
            h.s().next = NextSong{"b", 2s, nullptr};
        }
        // The first song lasts just 2 s, inside the time in which a gapless follower is queued, so
        // the very first tick does it.
        h.tick();
        ASSERT_TRUE(h.s().pending);
        h.run(100);
        const auto& out = h.heard();
        // The tone's own largest step between two samples, with room for the codec's error.
        double slope = 0.125 * 2 * M_PI * 441.0 / rate;
        // The slope is about 0.0072. FLAC may exceed it by 1 % and two 16-bit steps, giving
        // 0.0073; MP3 is lossy and gets 0.0208. A cut to silence near the peak of the tone would
        // be about 0.1.
        double allowed = std::string(c.ext) == "flac" ? slope * 1.01 + 2.0 / 32768 : slope * 1.5 + 0.01;
        // Two seconds are frame 96000 at the output for the 44.1 kHz files too, since the join is
        // measured after resampling.
        for (uint64_t n = 96000 - 4000; n < 96000 + 4000; ++n)
            ASSERT_LE(std::fabs(out[(n + 1) * 2] - out[n * 2]), allowed)
                << c.ext << " " << c.file_rate << " at " << n;
        EXPECT_EQ(h.s().current->id, "b");
    }
}

// Each case takes away one condition of a transition: a setting that asks for one, a playing song,
// or an ahead song that is still the next one in the queue.
TEST(Player, NoTransitionWithoutItsConditions) {
    struct Case {
        const char* what;
        bool gapless;
        bool paused;
        const char* next_id;
    };
    for (Case c : {Case{"gapless off, no crossfade", false, false, "b"}, Case{"paused", true, true, "b"},
                   Case{"ahead is not next", true, false, "c"}}) {
        Harness h;
        h.settings(0, c.gapless, false);
        h.start("a", 5 * rate, tone_a);
        h.ahead("b", rate, tone_b);
        // ahead() gave both the same id; changing one of them imitates a queue that was altered
        // after the opening.
        h.s().next->id = c.next_id;
        if (c.paused) {
            h.s().paused = true;
            h.s().sinks[0]->pause();
        }
        // 140 ticks are 5.6 s, enough for the 5 s song to run out. The paused song keeps its
        // samples and so does not count as finished.
        h.run(140);
        EXPECT_FALSE(h.s().pending) << c.what;
        EXPECT_EQ(h.s().current->id, "a") << c.what;
        if (!c.paused)
            EXPECT_TRUE(h.player->song_finished()) << c.what;
        else
            EXPECT_FALSE(h.player->song_finished()) << c.what;
    }
}

TEST(Player, AutomixStartsEarlyOnASilentTail) {
    Harness h;
    h.settings(2.0f, false, true);
    auto quiet_tail = [](uint64_t f, uint32_t c) { return f < 38 * rate ? tone_a(f, c) : 0.0f; };
    h.start("a", 60 * rate, quiet_tail);
    h.ahead("b", 10 * rate, tone_b);
    // Moves the sink itself and skips the player's own seek with its look at the download. The
    // tone stops at 38 s, so silence begins right here.
    h.s().sinks[0]->try_seek(38s);
    h.run(40); // 1.6 s of silence, 40 s played, 20 s left
    ASSERT_EQ(h.s().current->id, "b");
    auto& fading = h.s().fade_out;
    ASSERT_TRUE(fading);
    std::lock_guard lock(fading->mutex);
    // The fade lasts 3 s although the crossfade setting is 2 s, so automix picks its own length on
    // a silent tail.
    EXPECT_NEAR(seconds_of(*fading->length), 3.0, 1e-6);

    Harness early;
    early.settings(2.0f, false, true);
    early.start("a", 50 * rate, [](uint64_t f, uint32_t c) { return f < 27 * rate ? tone_a(f, c) : 0.0f; });
    early.ahead("b", 10 * rate, tone_b);
    early.s().sinks[0]->try_seek(27s);
    // There are 2 s of silence here, more than in the first case, and still no change: silence
    // alone is not enough while too little of the song was played.
    early.run(50); // 29 s played: too early
    EXPECT_EQ(early.s().current->id, "a");
}

TEST(Player, OnlyAutomixDropsTheNextSongsLeadingSilence) {
    // The current song is silent, so what is heard after the change is the new song alone.
    auto late_tone = [](uint64_t f, uint32_t c) { return f < rate ? 0.0f : tone_b(f, c); };
    for (bool automix : {true, false}) {
        Harness h;
        // With automix the crossfade setting is 0, so the change must come from automix alone;
        // without it the 6 s crossfade makes the change at the same tick.
        h.settings(automix ? 0.0f : 6.0f, false, automix);
        h.start("a", 8 * rate, [](uint64_t, uint32_t) { return 0.0f; });
        h.ahead("b", 10 * rate, late_tone);
        h.run(50); // 2 s played, 6 s left: the 6 s fade starts
        ASSERT_EQ(h.s().current->id, "b") << automix;
        h.run(20);
        const auto& out = h.heard();
        const uint64_t start = 50 * tick_frames;
        float loudest = 0;
        // A window of 0.75 s lies within the new song's first silent second. Sound in it means
        // that the silence was skipped, and exact zeros mean that it was played.
        for (uint64_t n = start; n < start + rate * 3 / 4; ++n)
            loudest = std::max(loudest, std::fabs(out[n * 2]));
        if (automix)
            EXPECT_GT(loudest, 0.01f);
        else
            EXPECT_EQ(loudest, 0.0f);
    }
}

TEST(Player, AWaitingSeekHoldsTheOpeningAheadAndTheTransition) {
    Harness h;
    h.settings(0, true, false);
    h.start("a", 40 * rate, tone_a);
    h.s().fraction = std::make_shared<DownloadFraction>(0.5f);
    h.ahead("b", rate, tone_b);
    // Gives the tick something to hand out, so an empty list of openings shows that the waiting
    // seek held it back.
    h.s().next->opener = std::make_unique<LinkOpener>();
    // 38 s of 40 s is a share of 0.95, while half of the song has arrived.
    h.player->seek(38s); // needs the whole song
    ASSERT_TRUE(h.s().pending_seek);
    h.tick();
    EXPECT_TRUE(h.openings.empty());
    EXPECT_FALSE(h.s().pending);
    h.s().fraction->set(1.0f);
    // One tick does all of it, so the waiting seek has to be settled first; the opening and the
    // gapless queueing then work with the new position.
    h.tick();
    EXPECT_FALSE(h.s().pending_seek);
    EXPECT_EQ(h.openings.size(), 1u);
    EXPECT_TRUE(h.s().pending); // 2 s left: queued gaplessly
}

TEST(Player, OpensTheNextSongOnceWhenLessThan45sRemain) {
    Harness h;
    h.start("a", 40 * rate, tone_a);
    h.s().next = NextSong{"b", 100s, std::make_unique<LinkOpener>()};
    h.tick();
    h.tick();
    ASSERT_EQ(h.openings.size(), 1u);
    EXPECT_EQ(h.openings[0].id, "b");
    EXPECT_EQ(h.openings[0].generation, h.player->ahead_generation->load());
    // The tick moves the opener out of the next song, which is why the second tick starts no
    // further opening.
    EXPECT_FALSE(h.s().next->opener);

    Harness later;
    later.start("a", 100 * rate, tone_a, 100s);
    later.s().next = NextSong{"b", 100s, std::make_unique<LinkOpener>()};
    later.tick();
    EXPECT_TRUE(later.openings.empty());
}

// std::thread throws std::system_error when the system has no thread to give. Let out of a tick on
// the player thread, it would end the whole program.
TEST(Player, ARefusedOpeningThreadLeavesTheSongPlaying) {
    Harness h;
    h.start("a", 40 * rate, tone_a);
    h.s().next = NextSong{"b", 100s, std::make_unique<LinkOpener>()};
    DspRecord settings = h.player->dsp->load();
    std::lock_guard lock(h.player->state->mutex);
    EXPECT_NO_THROW(player_tick(*h.player->state, h.player->state, settings, h.player->dsp,
                                h.player->ahead_generation, [](NextOpening) {
                                    throw std::system_error(
                                        std::make_error_code(std::errc::resource_unavailable_try_again));
                                }));
    // The opener is gone after the refusal, so later ticks do not try again; the song then has to
    // be opened when it is its turn.
    EXPECT_FALSE(h.s().next->opener);
    EXPECT_EQ(h.s().current->id, "a");
}

TEST(Player, SeekWaitsForTheDownloadThenPlays) {
    Harness h;
    h.start("a", 200 * rate, tone_a, 200s);
    h.s().fraction = std::make_shared<DownloadFraction>(0.30f);
    // 50 s of 200 s is a share of 0.25, and with a margin of 0.04 that makes 0.29, below the 0.30
    // that has arrived. The seek to 60 s needs 0.30 + 0.04 = 0.34 and has to wait.
    h.player->seek(50s); // needs 0.29
    EXPECT_FALSE(h.s().pending_seek);
    // 240 frames are 5 ms, so the position shows both the place of the seek and that playing went
    // on from there.
    h.out->advance(240);
    EXPECT_EQ(h.player->position(), 50s + 5ms);
    h.player->seek(60s); // needs 0.34
    EXPECT_EQ(h.s().pending_seek, 60s);
    EXPECT_TRUE(h.s().sinks[0]->is_paused());
    // While the seek waits, the position already reports its target and not the place where the
    // sink stands.
    EXPECT_EQ(h.player->position(), 60s);
    h.tick();
    EXPECT_EQ(h.s().pending_seek, 60s);
    h.s().fraction->set(0.35f);
    h.tick();
    EXPECT_FALSE(h.s().pending_seek);
    EXPECT_FALSE(h.s().sinks[0]->is_paused());
    h.out->advance(240);
    EXPECT_EQ(h.player->position(), 60s + 5ms);

    // Beyond the end needs the whole song; a zero duration never waits.
    h.player->seek(300s);
    EXPECT_TRUE(h.s().pending_seek);
    h.s().current->duration = Duration::zero();
    h.player->seek(300s);
    EXPECT_FALSE(h.s().pending_seek);
}

TEST(Player, StopClearsEverythingAndStatusReadsNone) {
    Harness h;
    h.settings(2.0f, false, false);
    h.start("a", 3 * rate, tone_a);
    h.ahead("b", 10 * rate, tone_b);
    // The 2 s crossfade of a 3 s song starts after 1 s, at tick 25, so at tick 30 both sinks are
    // in use when stop() comes.
    h.run(30); // the crossfade runs
    ASSERT_TRUE(h.s().fade_out);
    h.player->stop();
    EXPECT_FALSE(h.s().current);
    EXPECT_FALSE(h.s().fade_out);
    EXPECT_TRUE(h.s().sinks[0]->empty());
    EXPECT_TRUE(h.s().sinks[1]->empty());
    EXPECT_EQ(h.player->load_status().kind, LoadStatus::Kind::None);
    EXPECT_FALSE(h.player->song_finished());
    EXPECT_EQ(h.player->position(), 0ns);
    // A status of another generation reads as Loading.
    h.player->load_generation->fetch_add(1);
    EXPECT_EQ(h.player->load_status().kind, LoadStatus::Kind::Loading);
}

TEST(Player, ForcedPromotionDropsAnUntakenSong) {
    Harness h;
    h.settings(0, true, false);
    h.start("a", 3 * rate, tone_a);
    h.ahead("b", 3 * rate, tone_b);
    h.tick();
    ASSERT_TRUE(h.s().pending);
    // Keeps the slot alive after `pending` is gone, so the test can see that its source was taken
    // out and can no longer be reached by the sink.
    auto slot = h.s().pending->slot;
    EXPECT_FALSE(h.player->song_finished()); // a gapless song waits behind
    h.player->promote_pending(true);
    EXPECT_FALSE(h.s().pending);
    EXPECT_FALSE(slot->source);
    // 80 ticks are 3.2 s, so the first song runs out and 0.2 s follow in which the dropped song
    // would be heard.
    h.run(80);
    EXPECT_EQ(h.s().current->id, "a");
    const auto& out = h.heard();
    for (size_t n = 3 * rate; n < out.size() / 2; ++n)
        ASSERT_EQ(out[n * 2], 0.0f); // nothing of b is heard
    EXPECT_TRUE(h.player->song_finished());
}

TEST(Player, VolumeAndDurationRules) {
    Harness h;
    h.player->set_volume(0.5f);
    // The sinks get the square of the slider's value: 0.5 gives 0.25. Both get it, so a transition
    // to the other sink does not change the loudness.
    EXPECT_EQ(h.s().sinks[0]->volume(), 0.25f);
    EXPECT_EQ(h.s().sinks[1]->volume(), 0.25f);
    h.player->set_volume(0.0f);
    EXPECT_EQ(h.s().sinks[1]->volume(), 0.0f);

    std::vector<std::pair<std::string, uint32_t>> learned;
    AudioPlayer::Options o;
    o.start_thread = false;
    o.open_output = [] { return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(rate)); };
    o.fixed_duration = [](const std::string&) { return std::optional<uint32_t>(); };
    // Collects the lengths the player reports as measured, so the test can tell a length that was
    // learned from one that was merely shown.
    o.remember_measured_duration = [&](const std::string& id, uint32_t s) { learned.emplace_back(id, s); };
    AudioPlayer p(o);
    auto set_current = [&](std::optional<Duration> d) {
        std::lock_guard lock(p.state->mutex);
        if (d)
            p.state->state.current = CurrentSong{"dz:1", *d, std::make_shared<GainRamp>(), 0};
        else
            p.state->state.current.reset();
    };
    set_current(std::nullopt);
    // A "dz:" song listed with 30 s is not taken at its word: the result is 0 until the current
    // song has a long enough measured length. 59 s is still turned down, while 61 s is returned
    // and remembered.
    EXPECT_EQ(p.duration_of("dz:1", 30, false), 0u);
    set_current(59s);
    EXPECT_EQ(p.duration_of("dz:1", 30, false), 0u);
    EXPECT_TRUE(learned.empty());
    set_current(61s);
    EXPECT_EQ(p.duration_of("dz:1", 30, false), 61u);
    ASSERT_EQ(learned.size(), 1u);
    EXPECT_EQ(learned[0].second, 61u);
    EXPECT_EQ(p.duration_of("dz:1", 30, true), 0u); // the queue ended
    // From 31 s on the listed length counts, and a "local:" song keeps even a short one.
    EXPECT_EQ(p.duration_of("dz:1", 31, false), 31u);
    EXPECT_EQ(p.duration_of("local:x", 20, false), 20u);
    set_current(86400s);
    EXPECT_EQ(p.duration_of("yt:x", 200, false), 200u);
    Track track;
    track.id = "yt:x";
    track.duration = 200;
    EXPECT_EQ(p.duration(&track, false), 200u);
    EXPECT_EQ(p.duration(nullptr, false), 0u);

    Settings settings;
    settings.eq_enabled = true;
    settings.eq_gains = {0, 0, 0.5f, 0, 0, 0};
    settings.crossfade_secs = 14;
    settings.automix = true;
    DspRecord r = dsp_record_from(settings);
    ASSERT_TRUE(r.eq);
    EXPECT_EQ((*r.eq)[2], 0.5f);
    // The 14 s from the settings are limited to 10 s on the way into the record.
    EXPECT_EQ(r.crossfade_secs, 10.0f);
    EXPECT_TRUE(r.automix);
}

// A player without an output still has to take every call made here: it reads as paused at
// position zero and does not report a finished song, which could otherwise move the queue on.
TEST(Player, WithoutADeviceTheHandleKeepsWorking) {
    Harness h(false);
    EXPECT_FALSE(h.player->has_output());
    EXPECT_EQ(h.player->output_error(), "No audio output device found (no sound card)");
    EXPECT_TRUE(h.player->is_paused());
    h.player->seek(10s);
    h.player->set_volume(0.3f);
    h.player->stop();
    EXPECT_EQ(h.player->position(), 0ns);
    EXPECT_FALSE(h.player->song_finished());

    // The driver name must be set before the player is built, since that is when the device is
    // opened. It goes back to "dummy" straight after, so later code in this process finds a
    // working driver.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    AudioPlayer real;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_FALSE(real.has_output());
    ASSERT_TRUE(real.output_error());
    // rfind with position 0 tests for a prefix; the text after the bracket comes from the audio
    // library and can vary.
    EXPECT_EQ(real.output_error()->rfind("No audio output device found (", 0), 0u);
}

TEST(Player, AStalledStreamNeverStallsTheOtherSink) {
    auto wav = read_bytes(make_fixture("stall.wav", "sine=frequency=300:sample_rate=48000:duration=3",
                                       {"-ac", "2", "-c:a", "pcm_s16le"}));
    ASSERT_GT(wav.size(), 500000u);
    AudioPlayer::Options o;
    o.start_thread = false;
    o.open_output = [] {
        return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(rate, {500ms}));
    };
    audio_test_dir();
    AudioPlayer player(o);
    DspRecord r;
    r.crossfade_secs = 2;
    player.dsp->store(r);
    // The first 1.5 s have arrived; the connection then stalls.
    auto buffer = StreamBuffer::make();
    buffer->set_total_len(wav.size());
    // 44 bytes for a plain WAV header and 1.5 s of 48000 frames of 4 bytes each, 288044 in all,
    // about half of the file.
    const size_t first = 44 + 48000 * 4 * 3 / 2;
    buffer->append(wav.data(), first);
    buffer->count_reader();
    auto decoder = open_decoder(buffer, SongFormat::Wav, wav.size(), true);
    ASSERT_TRUE(decoder) << decoder.error();
    auto ramp = std::make_shared<GainRamp>();
    auto& s = player.state->state;
    {
        std::lock_guard lock(player.state->mutex);
        s.sinks[0]->append(Dsp::create(core_of(std::move(*decoder), rate), player.dsp, ramp, 1.0f, false));
        s.sinks[0]->play();
        // Given as 3.4 s although the file has 3 s, which puts the start of the 2 s crossfade at
        // 1.4 s, close to where the bytes run out.
        s.current = CurrentSong{"a", 3400ms, ramp, 0};
        s.fraction = std::make_shared<DownloadFraction>(0.2f);
        s.ahead = AheadSong{core_of(std::make_unique<FakeDecoder>(rate, 2, 5 * rate, tone_b), rate), "b", 5s,
                            std::make_shared<DownloadFraction>(1.0f)};
        s.next = NextSong{"b", 5s, nullptr};
    }
    auto* out = player.output();
    auto tick = [&] {
        DspRecord settings = player.dsp->load();
        std::lock_guard lock(player.state->mutex);
        // The starter can be empty because the next song has no opener to hand over.
        player_tick(*player.state, player.state, settings, player.dsp, player.ahead_generation, {});
    };
    for (int i = 0; i < 50; ++i) { // 2 s: the song stalls after 1.5 s
        out->advance(tick_frames);
        tick();
    }
    ASSERT_EQ(s.current->id, "b"); // 1.9 s left when it stalled: the crossfade started
    // The stalled song's sink stands where its bytes ran out (the demuxer reads whole packets).
    EXPECT_GT(s.sinks[0]->position(), 1300ms);
    EXPECT_LE(s.sinks[0]->position(), 1500ms);
    for (int i = 0; i < 25; ++i) {
        out->advance(tick_frames);
        tick();
    }
    // The new song is heard, rising, while the old one still waits for its bytes.
    const auto& heard = out->captured();
    float loudest = 0;
    // Looks at the last 4800 frames, or 100 ms, where the stalled song adds nothing, so the level
    // comes from the new song.
    for (size_t n = heard.size() / 2 - 4800; n < heard.size() / 2; ++n)
        loudest = std::max(loudest, std::fabs(heard[n * 2]));
    EXPECT_GT(loudest, 0.1f);
    // The old song's fade moves on with the frames it plays, so it is still open after a second of
    // waiting.
    EXPECT_TRUE(s.fade_out);
    // The bytes arrive: the old song fades out and its sink is freed.
    buffer->append(wav.data() + first, wav.size() - first);
    // Marked after the last bytes are in. The decoder then reaches the end of the song where it
    // would otherwise wait for more, and the sink can run empty.
    buffer->mark_finished();
    for (int i = 0; i < 80; ++i) {
        out->advance(tick_frames);
        tick();
    }
    EXPECT_FALSE(s.fade_out);
    EXPECT_TRUE(s.sinks[0]->empty());
}

TEST(Player, LocalFilesPlayThroughTheDeviceWithThePlayerThread) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto a =
        make_fixture("device-a.flac", "sine=frequency=500:sample_rate=44100:duration=0.5", {"-c:a", "flac"});
    auto b =
        make_fixture("device-b.flac", "sine=frequency=700:sample_rate=44100:duration=0.5", {"-c:a", "flac"});
    AudioPlayer player;
    ASSERT_TRUE(player.has_output()) << player.output_error().value_or("");
    // The device chooses its own rate, so the songs are converted to this one and not to the 48000
    // used with the capture output.
    uint32_t device_rate = player.output()->sample_rate();
    EXPECT_EQ(output_sample_rate.load(), device_rate);
    DspRecord r;
    r.gapless = true;
    player.dsp->store(r);
    auto open = [&](const std::filesystem::path& p) {
        auto buffer = StreamBuffer::from_bytes(read_bytes(p));
        buffer->count_reader();
        auto d = open_decoder(buffer, SongFormat::Flac, buffer->total_len(), true);
        EXPECT_TRUE(d);
        return core_of(std::move(*d), device_rate, "song");
    };
    {
        auto ramp = std::make_shared<GainRamp>();
        // The player thread is already running. Filling in the song, its follower and the status
        // under one lock keeps a tick from seeing just some of them.
        std::lock_guard lock(player.state->mutex);
        auto& s = player.state->state;
        s.sinks[0]->append(Dsp::create(open(a), player.dsp, ramp, 1.0f, false));
        s.sinks[0]->play();
        s.current = CurrentSong{"a", 500ms, ramp, 0};
        s.fraction = std::make_shared<DownloadFraction>(1.0f);
        s.ahead = AheadSong{open(b), "b", 500ms, std::make_shared<DownloadFraction>(1.0f)};
        s.next = NextSong{"b", 500ms, nullptr};
        std::lock_guard status(player.load_status_slot->mutex);
        player.load_status_slot->value = LoadStatus::ready(player.load_generation->load());
    }
    auto wait_for = [](auto done) {
        // Polls for up to 4 s, while the two songs last one second together. The condition is
        // checked once more at the end, so a change during the last sleep still counts.
        for (int i = 0; i < 400 && !done(); ++i)
            std::this_thread::sleep_for(10ms);
        return done();
    };
    EXPECT_TRUE(wait_for([&] { return player.position() > 100ms; }));
    EXPECT_TRUE(wait_for([&] {
        std::lock_guard lock(player.state->mutex);
        return player.state->state.advanced_to == "b";
    }));
    EXPECT_TRUE(wait_for([&] { return player.song_finished(); }));
    EXPECT_GE(player.output()->longest_callback(), 0ns);
}
