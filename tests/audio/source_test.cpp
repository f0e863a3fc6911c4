/*
 * Tests the song source that turns a decoder into finished samples, the handoff wrapper that
 * fetches its song late, and the playback log. Songs are built from a decoder core, a settings
 * object and a gain ramp, then pulled sample by sample or in batches, some with seeks in between.
 * Where a fake decoder's value depends on the frame, a sample read after a seek tells the
 * position. The log, its clock and the output sample rate are shared state, so one test marks its
 * place in the log and another puts the rate back to 0 when done.
 */
#include "audio/source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "audio_test_util.h"
#include "base/perf.h"
#include "base/playback_log.h"

using namespace vorna;
using namespace vorna::test;
using namespace std::chrono_literals;

namespace {

size_t count_of(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

// A streamed M4A as the loader opens it: without seeking support, kept for reopening.
struct StreamedSong {
    std::shared_ptr<StreamBuffer> buffer;
    std::unique_ptr<SongSource> source;
};

StreamedSong streamed_m4a(const std::filesystem::path& path, bool complete) {
    auto bytes = read_bytes(path);
    StreamedSong song;
    song.buffer = StreamBuffer::make();
    song.buffer->set_total_len(bytes.size());
    song.buffer->append(bytes.data(), bytes.size());
    // All bytes are in the buffer either way; only this mark makes the download count as complete,
    // and reopening on a backward seek depends on it.
    if (complete)
        song.buffer->mark_finished();
    song.buffer->count_reader();
    auto decoder = open_decoder(song.buffer, SongFormat::Mp4, bytes.size(), false);
    EXPECT_TRUE(decoder) << decoder.error();
    DecodedCore core = core_of(std::move(*decoder), 44100);
    // With this record the source can open the song a second time once a backward seek needs it;
    // it is dropped when used.
    core.reopen = Reopen{bytes.size(), song.buffer, SongFormat::Mp4};
    song.source = Dsp::create(std::move(core), std::make_shared<DspSettings>(), std::make_shared<GainRamp>(),
                              1.0f, false);
    return song;
}

} // namespace

TEST(SongSource, FirstSamplesLineOnceAndTotalDurationFallback) {
    audio_test_dir();
    const std::string marker =
        "marker " + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    // The log is shared, so the marker, which differs from run to run through the clock's tick
    // count, shows where this test's lines begin.
    playback_debug_log(marker);
    auto decoder = std::make_unique<FakeDecoder>(48000, 2, 48000, [](uint64_t, uint32_t) { return 0.5f; });
    auto core = core_of(std::move(decoder), 48000, "next");
    core.fallback_duration = 7s;
    auto song = Dsp::create(std::move(core), std::make_shared<DspSettings>(), std::make_shared<GainRamp>(),
                            1.0f, false);
    // The fallback is what comes back, although the decoder holds just one second; without one the
    // duration stays empty, as the last song below shows.
    EXPECT_EQ(song->total_duration(), 7s);
    EXPECT_EQ(song->channels(), 2);
    EXPECT_EQ(song->sample_rate(), 48000u);
    for (int i = 0; i < 1000; ++i)
        song->next();
    ASSERT_TRUE(song->seek_step(500ms));
    for (int i = 0; i < 1000; ++i)
        song->next();
    auto log = wait_for_log("seek to 0.5 s: done in ", marker);
    // The pulls after the seek must not write the line again.
    EXPECT_EQ(count_of(log, "next: first samples sent to the speakers"), 1u);
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\[\d+\] \+ *\d+ ms  seek to 0\.5 s: done in \d+ ms)")));

    auto none = std::make_unique<FakeDecoder>(48000, 1, 10, [](uint64_t, uint32_t) { return 0.5f; });
    auto bare = Dsp::create(core_of(std::move(none), 48000), std::make_shared<DspSettings>(),
                            std::make_shared<GainRamp>(), 1.0f, false);
    EXPECT_FALSE(bare->total_duration());
}

TEST(SongSource, FailedSeekIsLoggedAndPlaybackGoesOn) {
    auto decoder =
        std::make_unique<FakeDecoder>(48000, 1, 48000, [](uint64_t f, uint32_t) { return float(f) / 48000; });
    decoder->seekable = false;
    auto song = Dsp::create(core_of(std::move(decoder), 48000), std::make_shared<DspSettings>(),
                            std::make_shared<GainRamp>(), 1.0f, false);
    for (int i = 0; i < 100; ++i)
        song->next();
    EXPECT_FALSE(song->seek_step(2s));
    // One hundred pulls of a mono song used up frames 0 to 99, so the next sample is frame 100:
    // the failed seek moved nothing.
    EXPECT_FLOAT_EQ(*song->next(), 100.0f / 48000);
    wait_for_log("seek to 2.0 s: failed in ");
}

TEST(SongSource, BackwardSeekOnAStreamedM4aReopens) {
    auto path = make_fixture("streamed.m4a", "sine=frequency=300:sample_rate=44100:duration=3",
                             {"-ac", "2", "-c:a", "aac", "-movflags", "+faststart"});
    output_sample_rate.store(44100);

    auto done = streamed_m4a(path, true);
    for (int i = 0; i < 2 * 44100 * 2; ++i) // 2 s
        done.source->next();
    ASSERT_TRUE(done.source->seek_step(2s)); // the same position: no reopen
    EXPECT_TRUE(done.source->has_reopen());
    ASSERT_TRUE(done.source->seek_step(500ms)); // backward, download complete: reopened seekable
    EXPECT_FALSE(done.source->has_reopen());
    // The reopened decoder takes the old one's place as reader rather than adding to the count.
    EXPECT_EQ(done.buffer->reader_count(), 1u);
    int64_t left = 0;
    while (done.source->next())
        ++left;
    // Two samples make a frame, and 2.5 s of the 3 s song remain, about 110250 frames. The
    // allowance is one AAC packet of 1024 frames.
    EXPECT_NEAR(double(left) / 2, 2.5 * 44100, 1024);

    auto partial = streamed_m4a(path, false);
    for (int i = 0; i < 44100 * 2; ++i)
        partial.source->next();
    ASSERT_TRUE(partial.source->seek_step(200ms)); // backward while downloading: kept for later
    EXPECT_TRUE(partial.source->has_reopen());
    ASSERT_TRUE(partial.source->seek_step(2500ms)); // forward: the decoder's own seek
    EXPECT_TRUE(partial.source->has_reopen());
    partial.buffer->mark_finished();
    output_sample_rate.store(0);
}

TEST(HandoffSource, TakesItsSongAtTheFirstPullOrEndsAtOnce) {
    auto slot = std::make_shared<SongSlot>();
    slot->source = fake_song(48000, 1, 48000, [](uint64_t f, uint32_t) { return float(f) / 48000; });
    HandoffSource handoff(slot, 1s, 48000, 1);
    ASSERT_TRUE(handoff.try_seek(500ms)); // moves the song still in the slot
    EXPECT_FALSE(slot->taken);
    // 500 ms at 48 kHz is frame 24000, whose value is 0.5. This first pull takes the song out of
    // the slot.
    EXPECT_FLOAT_EQ(*handoff.next(), 0.5f);
    EXPECT_TRUE(slot->taken);
    EXPECT_FALSE(slot->source);

    auto empty = std::make_shared<SongSlot>();
    HandoffSource nothing(empty, std::nullopt, 48000, 2);
    // A seek with no song in the slot succeeds without effect and does not mark the slot as taken.
    EXPECT_TRUE(nothing.try_seek(1s));
    EXPECT_FALSE(nothing.next());
    EXPECT_FALSE(empty->taken);
    empty->source = fake_song(48000, 1, 10, [](uint64_t, uint32_t) { return 1.0f; });
    EXPECT_FALSE(nothing.next()); // once ended, it stays ended
}

TEST(PlaybackLog, LineFormatAndHosts) {
    audio_test_dir();
    // The time is padded to six characters, and a longer one is printed whole: 1520 gets two
    // spaces in front, 1234567 none.
    EXPECT_EQ(playback_log_line(1700000000123, 0, "x"), "[1700000000123] +     0 ms  x");
    EXPECT_EQ(playback_log_line(5, 1234567, "long"), "[5] +1234567 ms  long");
    EXPECT_EQ(playback_log_line(5, 1520, "t"), "[5] +  1520 ms  t");
    struct Case {
        const char* link;
        const char* host;
    };
    // A port stays with the host while path and query are dropped. Text without a scheme gives a
    // question mark, an empty host gives an empty string, and only the first scheme mark counts.
    for (Case c : {Case{"https://rr3.example.com:8443/videoplayback?sig=secret", "rr3.example.com:8443"},
                   Case{"https://host.example", "host.example"}, Case{"no link here", "?"},
                   Case{"https://", ""}, Case{"file:///home/me/a.mp3", ""},
                   Case{"http://a.example/x://b", "a.example"}, Case{"http://a.example://b/c", "a.example"}})
        EXPECT_EQ(song_host(c.link), c.host) << c.link;

    set_playback_clock(std::chrono::steady_clock::now() - 1520ms);
    playback_debug_log("clock check");
    auto log = wait_for_log("clock check");
    // At least the 1520 ms the clock was set back; a loaded machine may add some before the line is made.
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\[\d{13}\] \+ *(15[2-9]\d|1[6-9]\d\d|[2-9]\d{3}) ms  clock check)")))
        << log;
}

TEST(SongSource, BatchPullsGiveTheSameSamplesAsSinglePulls) {
    struct Case {
        const char* what;
        uint32_t in_rate;
        uint32_t channels;
        bool eq;
        uint64_t cut; // samples before the decoder ends (a partial last frame when odd)
    };
    for (Case c : {Case{"pass-through stereo", 48000, 2, false, 2 * 5000 + 1},
                   Case{"resampled with eq", 44100, 2, true, 2 * 7000},
                   Case{"mono resampled", 22050, 1, true, 3001}}) {
        // Each song gets its own settings and ramp, so draining one cannot move the other.
        auto make = [&] {
            auto settings = std::make_shared<DspSettings>();
            if (c.eq) {
                DspRecord r;
                r.eq = std::array<float, 6>{3, 0, -2, 0, 5, 1};
                settings->store(r);
            }
            auto ramp = std::make_shared<GainRamp>();
            auto decoder =
                std::make_unique<FakeDecoder>(c.in_rate, c.channels, 100000, [](uint64_t f, uint32_t ch) {
                    return 0.3f * float(std::sin(double(f) * 0.01 + ch));
                });
            decoder->cut_samples(c.cut);
            auto song = Dsp::create(core_of(std::move(decoder), 48000), settings, ramp, 1.0f, false);
            // 50 ms is 2400 frames at 48 kHz, shorter than each of the three songs, so the
            // comparison covers the changing gain, the end of the ramp and the level after it.
            GainRamp::start(ramp, 1.0f, 0.2f, 50ms);
            return song;
        };
        auto one = make(), many = make();
        std::vector<float> a, b;
        while (auto s = one->next())
            a.push_back(*s);
        // An odd length splits stereo frames across calls.
        std::vector<float> chunk(37);
        size_t got;
        while ((got = many->fill(chunk.data(), chunk.size())) > 0)
            b.insert(b.end(), chunk.begin(), chunk.begin() + long(got));
        EXPECT_EQ(a, b) << c.what;
        EXPECT_GT(a.size(), 1000u) << c.what;
    }
}
