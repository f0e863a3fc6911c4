/*
 * Feeds encoded songs from memory to open_decoder() and checks the samples, the reported layout
 * and the error texts. Good input is made with ffmpeg from sine tones of known length, so the
 * number of samples drained can be compared with the frames expected; bad input comes mostly from
 * cutting, overwriting or joining such files. open_file() and open_bytes() both wrap the bytes in
 * a StreamBuffer and call count_reader() on it before the decoder is opened.
 */
#include "audio/decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "audio_test_util.h"

extern "C" {
#include <libavutil/mem.h>
}

using namespace vorna;
using namespace vorna::test;

namespace {

struct Fixture {
    const char* name;
    SongFormat format;
    std::vector<std::string> options;
    uint32_t rate;
    uint32_t channels;
    int64_t tolerance; // frames the count may be off (FFmpeg's Vorbis decoder ends 128 short)
};

const std::string tone_44 = "sine=frequency=440:sample_rate=44100:duration=1";
const std::string tone_48 = "sine=frequency=440:sample_rate=48000:duration=1";

std::shared_ptr<StreamBuffer> buffer_of(const std::filesystem::path& path) {
    return StreamBuffer::from_bytes(read_bytes(path));
}

Result<std::unique_ptr<Decoder>> open_file(const std::filesystem::path& path, SongFormat format,
                                           bool seekable = true) {
    auto buffer = buffer_of(path);
    buffer->count_reader();
    return open_decoder(buffer, format, buffer->total_len(), seekable);
}

Result<std::unique_ptr<Decoder>> open_bytes(std::vector<uint8_t> bytes, SongFormat format) {
    auto buffer = StreamBuffer::from_bytes(std::move(bytes));
    buffer->count_reader();
    return open_decoder(buffer, format, buffer->total_len(), true);
}

} // namespace

TEST(Decoder, EachContainerDecodesWithItsLengthAndLayout) {
    const std::vector<Fixture> cases = {
        {"tone.mp3", SongFormat::Mp3, {"-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k"}, 44100, 2, 0},
        {"tone.m4a", SongFormat::Mp4, {"-ac", "2", "-c:a", "aac", "-movflags", "+faststart"}, 44100, 2, 0},
        {"tone-moov-at-end.m4a", SongFormat::Mp4, {"-ac", "1", "-c:a", "aac"}, 44100, 1, 0},
        {"tone-alac.m4a", SongFormat::Mp4, {"-ac", "2", "-c:a", "alac"}, 44100, 2, 0},
        {"tone.flac", SongFormat::Flac, {"-ac", "2", "-c:a", "flac"}, 44100, 2, 0},
        {"tone.ogg", SongFormat::Ogg, {"-ac", "2", "-c:a", "libvorbis"}, 44100, 2, 128},
        {"tone.wav", SongFormat::Wav, {"-ac", "1", "-c:a", "pcm_s16le"}, 44100, 1, 0},
    };
    for (const auto& c : cases) {
        auto path = make_fixture(c.name, tone_44, c.options);
        ASSERT_FALSE(path.empty()) << c.name;
        auto decoder = open_file(path, c.format);
        ASSERT_TRUE(decoder) << c.name << ": " << decoder.error();
        Decoder& d = **decoder;
        EXPECT_EQ(d.sample_rate(), c.rate) << c.name;
        EXPECT_EQ(d.channel_count(), c.channels) << c.name;
        ASSERT_TRUE(d.total_duration()) << c.name;
        EXPECT_NEAR(seconds_of(*d.total_duration()), 1.0, 0.06) << c.name;
        auto samples = drain(d);
        // drain() returns interleaved samples: 88200 of them in stereo are 44100 frames. Encoders
        // such as AAC and MP3 pad the ends, and a tolerance of 0 demands that this padding is
        // gone.
        int64_t frames = int64_t(samples.size() / c.channels);
        EXPECT_NEAR(double(frames), 44100.0, double(c.tolerance)) << c.name << " (gapless trimming)";
        // The right number of zeros would pass the count above, so the samples must also carry a
        // signal.
        float peak = 0;
        for (float s : samples)
            peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.05f) << c.name;
    }
    auto at48 = make_fixture("tone48.flac", tone_48, {"-c:a", "flac"});
    auto d48 = open_file(at48, SongFormat::Flac);
    ASSERT_TRUE(d48);
    EXPECT_EQ((*d48)->sample_rate(), 48000u);
    EXPECT_EQ((*d48)->channel_count(), 1u);
}

TEST(Decoder, BadInputGivesClearTexts) {
    auto wav = make_fixture("short.wav", tone_44, {"-c:a", "pcm_s16le"});
    auto video = make_fixture("video-only.mkv", "testsrc=size=32x32:rate=5:duration=0.4", {"-c:v", "mjpeg"});
    auto flac = make_fixture("cut.flac", tone_44, {"-c:a", "flac"});
    auto mp3 = make_fixture("liar.mp3", tone_44, {"-c:a", "libmp3lame"});
    std::vector<uint8_t> garbage(5000);
    // A fixed formula (13, 151, 38, ...) rather than random bytes, so the probe sees the same
    // input in every run.
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t((i * 7919 + 13) % 251);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        SongFormat format;
        const char* text; // nullptr: opens
    };
    auto cut_flac = read_bytes(flac);
    // The marker, block header and STREAMINFO of a FLAC file take 4 + 4 + 34 = 42 bytes, so a cut
    // at 30 falls inside STREAMINFO.
    cut_flac.resize(30);
    auto odd_codec = read_bytes(wav);
    // Bytes 20 and 21 follow the 12-byte RIFF header and the 8-byte chunk header; low byte first,
    // they now read 0x1234.
    odd_codec[20] = 0x34; // a format tag no decoder knows
    odd_codec[21] = 0x12;
    auto empty_wav =
        read_bytes(make_fixture("zero.wav", "anullsrc=sample_rate=44100", {"-t", "0", "-c:a", "pcm_s16le"}));
    // A tag in front of the audio larger than the format probe looks at, as a big cover picture
    // makes it: ID3v2.4 with 1.5 MB of padding.
    auto big_tag = read_bytes(mp3);
    {
        const uint32_t size = 1500000;
        std::vector<uint8_t> tag = {'I', 'D', '3', 4, 0, 0};
        // 1500000 becomes 0, 91, 70, 96, since 91 * 16384 + 70 * 128 + 96 = 1500000. The top bit
        // of each byte stays clear.
        for (int shift : {21, 14, 7, 0})
            tag.push_back(uint8_t((size >> shift) & 0x7f)); // the size, seven bits a byte
        tag.resize(10 + size, 0);
        big_tag.insert(big_tag.begin(), tag.begin(), tag.end());
    }
    const std::vector<Case> cases = {
        {"empty",
         {},
         SongFormat::Mp3,
         "Couldn't decode this song (The format of the data has not been recognized.)"},
        {"garbage", garbage, SongFormat::Mp3,
         "Couldn't decode this song (The format of the data has not been recognized.)"},
        {"no audio", read_bytes(video), SongFormat::Mp4,
         "Couldn't decode this song (No streams were found by the decoder.)"},
        {"truncated header", cut_flac, SongFormat::Flac, "Couldn't decode this song ("},
        {"lying extension", read_bytes(mp3), SongFormat::Flac, nullptr},
        {"unsupported codec", odd_codec, SongFormat::Wav,
         "Couldn't decode this song (The format of the data has not been recognized.)"},
        {"wav", read_bytes(wav), SongFormat::Wav, nullptr},
        {"a large tag before the audio", big_tag, SongFormat::Mp3, nullptr},
    };
    for (const auto& c : cases) {
        auto d = open_bytes(c.bytes, c.format);
        // The stated format need not match for a song to open: the "lying extension" entry passes
        // MP3 bytes as Flac and must still play. One second of mono is 44100 samples, so 40000
        // means nearly all of it was decoded.
        if (!c.text) {
            ASSERT_TRUE(d) << c.what << ": " << d.error();
            EXPECT_GT(drain(**d).size(), 40000u) << c.what;
        } else {
            ASSERT_FALSE(d) << c.what;
            // rfind() at position 0 tests the beginning alone, so an entry may leave the reason
            // open, as the truncated header does.
            EXPECT_EQ(d.error().rfind(c.text, 0), 0u) << c.what << ": " << d.error();
        }
    }
    // A song of no length says so instead of ending before it began.
    auto zero = open_bytes(empty_wav, SongFormat::Wav);
    ASSERT_FALSE(zero);
    EXPECT_EQ(zero.error(), "Couldn't decode this song (The song holds no audio.)");
    // A file cut in the middle plays what it holds, then ends.
    auto half = read_bytes(mp3);
    half.resize(half.size() / 2);
    auto d = open_bytes(half, SongFormat::Mp3);
    ASSERT_TRUE(d);
    auto n = drain(**d).size();
    // Half the bytes hold roughly 22000 of the 44100 samples. The bounds show that decoding got
    // well into the file and stopped well before the full length.
    EXPECT_GT(n, 10000u);
    EXPECT_LT(n, 40000u);
}

TEST(Decoder, RateChangeInTheMiddleIsReported) {
    auto a = make_fixture("a44.mp3", "sine=frequency=300:sample_rate=44100:duration=0.5",
                          {"-c:a", "libmp3lame", "-ac", "1"});
    auto b = make_fixture("b32.mp3", "sine=frequency=300:sample_rate=32000:duration=0.5",
                          {"-c:a", "libmp3lame", "-ac", "1"});
    auto bytes = read_bytes(a);
    auto more = read_bytes(b);
    // Each MP3 frame carries its own sample rate, so two files put end to end make one stream that
    // goes from 44100 to 32000 Hz.
    bytes.insert(bytes.end(), more.begin(), more.end());
    auto d = open_bytes(bytes, SongFormat::Mp3);
    ASSERT_TRUE(d) << d.error();
    std::set<uint32_t> rates;
    while ((*d)->next_sample())
        rates.insert((*d)->sample_rate());
    EXPECT_TRUE(rates.count(32000)) << "rates seen: " << rates.size();
}

TEST(Decoder, SeekLandsWithinOneFrameOfTheTarget) {
    struct Case {
        const char* name;
        SongFormat format;
        std::vector<std::string> options;
        int64_t frame; // the codec's frame length
    };
    const std::vector<Case> cases = {
        {"seek.mp3", SongFormat::Mp3, {"-c:a", "libmp3lame"}, 1152},
        {"seek.m4a", SongFormat::Mp4, {"-c:a", "aac"}, 1024},
        {"seek.flac", SongFormat::Flac, {"-c:a", "flac"}, 4608},
        {"seek.ogg", SongFormat::Ogg, {"-c:a", "libvorbis"}, 2048},
        {"seek.wav", SongFormat::Wav, {"-c:a", "pcm_s16le"}, 1},
    };
    const std::string lavfi = "sine=frequency=500:sample_rate=44100:duration=3";
    for (const auto& c : cases) {
        auto path = make_fixture(c.name, lavfi, c.options);
        for (double target : {2.0, 0.5, 1.25}) {
            auto d = open_file(path, c.format);
            ASSERT_TRUE(d) << c.name;
            ASSERT_TRUE((*d)->seek(duration_from_secs(target))) << c.name;
            // Where the seek landed follows from what is left: for 2.0 s, 44100 of the 132300
            // samples should remain, which puts it at frame 88200. This works because the files
            // are mono, with one sample a frame.
            int64_t left = int64_t(drain(**d).size());
            int64_t landed = 3 * 44100 - left;
            EXPECT_NEAR(double(landed), target * 44100, double(c.frame)) << c.name << " to " << target;
        }
    }
}

// Random bytes, and real files with random damage, never crash the decoder path; a failure is a
// text, and a file that opens plays to an end.
TEST(Decoder, RandomAndDamagedBytesFailCleanly) {
    auto flac = read_bytes(make_fixture("fuzz.flac", tone_44, {"-c:a", "flac", "-t", "0.3"}));
    auto mp3 = read_bytes(make_fixture("fuzz.mp3", tone_44, {"-c:a", "libmp3lame", "-t", "0.3"}));
    auto m4a = read_bytes(make_fixture("fuzz.m4a", tone_44, {"-c:a", "aac", "-t", "0.3"}));
    // An xorshift generator with a fixed seed: the sequence repeats in every run, so a failing
    // round can be played again. The seed must not be 0, from which the generator would give
    // nothing but zeros.
    uint64_t seed = 0x9e3779b97f4a7c15ull;
    auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    const std::vector<const std::vector<uint8_t>*> files = {&flac, &mp3, &m4a};
    for (int round = 0; round < 60; ++round) {
        std::vector<uint8_t> bytes;
        // Of the 60 rounds, 15 use pure noise, possibly of length 0; the other 45 damage a real
        // file, 15 rounds for each of the three.
        if (round % 4 == 0) {
            bytes.resize(next() % 3000);
            for (auto& b : bytes)
                b = uint8_t(next());
        } else {
            bytes = *files[round % 3];
            // The bound is drawn anew on each pass, so between 1 and 20 writes happen, and small
            // numbers are the likely ones.
            for (int k = 0; k < 1 + int(next() % 20); ++k)
                bytes[next() % bytes.size()] = uint8_t(next());
            if (next() % 3 == 0)
                bytes.resize(next() % bytes.size());
        }
        auto d = open_bytes(bytes, SongFormat(next() % 5));
        if (!d) {
            EXPECT_EQ(d.error().rfind("Couldn't decode this song (", 0), 0u) << round;
            continue;
        }
        size_t n = 0;
        // The cap turns a decoder that never ends into a failed check instead of a hang; 0.3 s of
        // tone is only about 13000 samples.
        while ((*d)->next_sample() && n < 10'000'000)
            ++n;
        EXPECT_LT(n, 10'000'000u) << round;
        EXPECT_GT((*d)->sample_rate(), 0u);
    }
}

// A tiny WAV whose LIST/INFO tag declares 640 MB: the framework's allocations are capped for the
// process, so opening it fails or plays without the 640 MB block.
TEST(Decoder, HeaderClaimingHugeTagIsBounded) {
    const auto path = std::filesystem::path(VORNA_TEST_DIR) / "fixtures" / "decoder" / "wav-huge-info-tag";
    std::vector<uint8_t> bytes = read_bytes(path);
    // Also guards the erase() below, which needs a non-empty vector: read_bytes() gives an empty
    // one for a file it can't open.
    ASSERT_EQ(bytes.size(), 65u);
    bytes.erase(bytes.begin()); // the fuzz target's control byte
    for (SongFormat format : {SongFormat::Wav, SongFormat::Flac}) {
        auto d = open_bytes(bytes, format);
        if (d)
            for (int i = 0; i < 100000 && (*d)->next_sample(); ++i) {
            }
    }
    // The loop above accepts either outcome, so the cap is tested here directly: one byte over it
    // must be refused, while 1 MiB must still be granted. av_free() accepts null.
    void* big = av_malloc(framework_allocation_cap + 1);
    EXPECT_EQ(big, nullptr);
    av_free(big);
    void* fine = av_malloc(1 << 20);
    EXPECT_NE(fine, nullptr);
    av_free(fine);
}
