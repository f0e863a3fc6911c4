/*
 * Checks the sample-rate converter against a filter kernel worked out again in double precision,
 * against plain summing loops, and against a second converter fed the same input. The tests that
 * play audio wrap a fake decoder, whose samples are a function of frame and channel, in a
 * resampler and drain it one sample at a time or in chunks. Expected positions come from one rule:
 * output frame j sits at j * step / phases in the input, and the remainder picks the kernel row.
 * The kernel cache is shared between resamplers, so cache checks compare sizes or look up their
 * own pair.
 */
#include "audio/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <optional>

#include "audio_test_util.h"

using namespace vorna;
using namespace vorna::test;

namespace {

// The kernel from its formulas, in double precision, with the standard library's Bessel function.
std::vector<double> reference_kernel(uint32_t in, uint32_t out, uint64_t& phases, uint64_t& step,
                                     uint64_t& taps) {
    // Dividing by the common divisor gives the smallest whole-number ratio. For 44100 to 48000 it
    // is 300, so 160 phases and a step of 147: every 160 output frames use up 147 input frames.
    uint64_t g = std::gcd(in, out);
    phases = out / g;
    step = in / g;
    // Lowering the rate makes r fall below 1, which lowers the cutoff and lengthens the kernel by
    // 1 / r.
    double r = std::min(double(phases) / double(step), 1.0);
    // Adding one and clearing the low bit rounds up to an even count. 48000 to 44100 has r =
    // 0.91875, 96 / r = 104.49, which becomes 105, then 106.
    taps = (uint64_t(std::ceil(96.0 / r) + 1.0)) & ~uint64_t{1};
    double half = double(taps / 2);
    double cutoff = r - 78.78992740471868 / (14.36 * double(taps));
    std::vector<double> k(phases * taps);
    for (uint64_t p = 0; p < phases; ++p) {
        double sum = 0;
        for (uint64_t l = 0; l < taps; ++l) {
            // The distance from tap l to the output position, in input frames. At phase 0 it is
            // zero for tap half - 1, so that tap sits on the current input frame and later taps
            // look ahead.
            double t = double(p) / double(phases) + (half - 1) - double(l);
            double x = M_PI * cutoff * t;
            // At the centre sin(x) / x would be 0 / 0, so its limit is used.
            double s = std::fabs(cutoff * t) < 1e-12 ? cutoff : std::sin(x) / x * cutoff;
            double u = t / half;
            // At phase 0 the last tap has u = -1, right on the window's edge; the clamp keeps
            // rounding from sending a negative number into the square root.
            double w = std::cyl_bessel_i(0.0, 8.6 * std::sqrt(std::max(0.0, 1 - u * u))) /
                       std::cyl_bessel_i(0.0, 8.6);
            k[p * taps + l] = s * w;
            sum += s * w;
        }
        // Each phase is scaled to sum to 1, so a constant input keeps its level whichever phase an
        // output frame uses.
        for (uint64_t l = 0; l < taps; ++l)
            k[p * taps + l] /= sum;
    }
    return k;
}

// Channel 0 rises from 0 towards 1 and the other channels are its negative, so swapped or mixed
// channels show up.
std::unique_ptr<FakeDecoder> ramp_decoder(uint32_t rate, uint32_t channels, uint64_t frames) {
    return std::make_unique<FakeDecoder>(rate, channels, frames, [frames](uint64_t f, uint32_t c) {
        return float(double(f) / double(frames)) * (c ? -1.0f : 1.0f);
    });
}

std::vector<float> pull_all(Resampler& r) {
    std::vector<float> out;
    while (auto s = r.next_sample())
        out.push_back(*s);
    return out;
}

} // namespace

TEST(Resampler, KernelShapesForKnownPairs) {
    struct Case {
        uint32_t in, out;
        uint64_t phases, step, taps;
        double cutoff;
    };
    for (const Case& c :
         {Case{44100, 48000, 160, 147, 96, 0.94285}, Case{48000, 44100, 147, 160, 106, 0.86699},
          Case{96000, 48000, 1, 2, 192, 0.47142}, Case{192000, 44100, 147, 640, 418, 0}}) {
        auto k = design_kernel(c.in, c.out);
        ASSERT_TRUE(k) << c.in;
        EXPECT_EQ(k->phases, c.phases);
        EXPECT_EQ(k->step, c.step);
        EXPECT_EQ(k->taps, c.taps);
        for (uint64_t p = 0; p < k->phases; p += 7) {
            double sum = 0;
            for (uint64_t l = 0; l < k->taps; ++l)
                sum += k->coefficients[p * k->taps + l];
            EXPECT_NEAR(sum, 1.0, 1e-5);
        }
    }
    // The two rates share only a factor of 8, and 48000 / 8 = 6000 phases is more than the design
    // accepts, so no kernel comes back.
    EXPECT_FALSE(design_kernel(44056, 48000)); // 6000 phases
}

TEST(Resampler, KernelValuesMatchTheFormulas) {
    for (auto [in, out] : {std::pair{44100u, 48000u}, std::pair{48000u, 44100u}, std::pair{22050u, 48000u}}) {
        uint64_t phases, step, taps;
        auto ref = reference_kernel(in, out, phases, step, taps);
        auto k = design_kernel(in, out);
        ASSERT_EQ(k->coefficients.size(), ref.size());
        for (size_t i = 0; i < ref.size(); ++i)
            ASSERT_NEAR(k->coefficients[i], ref[i], 1e-7 + 1e-6 * std::fabs(ref[i]))
                << in << "->" << out << " at " << i;
    }
    EXPECT_NEAR(bessel_i0(0.0), 1.0, 1e-15);
    EXPECT_NEAR(bessel_i0(8.6), std::cyl_bessel_i(0.0, 8.6), 1e-9 * std::cyl_bessel_i(0.0, 8.6));
}

TEST(Resampler, EqualRatesPassThroughWithoutTheCache) {
    auto before = kernel_cache_entries().size();
    Resampler r(ramp_decoder(48000, 2, 1000), 48000);
    EXPECT_FALSE(r.has_kernel());
    auto out = pull_all(r);
    ASSERT_EQ(out.size(), 2000u);
    for (uint64_t f = 0; f < 1000; ++f)
        ASSERT_EQ(out[f * 2], float(double(f) / 1000.0));
    EXPECT_EQ(kernel_cache_entries().size(), before);
}

// A refused pair is remembered too: both resamplers share one entry that says there is no kernel,
// and the song then plays unconverted, 100 samples in and 100 out.
TEST(Resampler, PairsBeyondTheLimitAreCachedAsPassThrough) {
    Resampler first(ramp_decoder(44056, 1, 100), 48000);
    Resampler second(ramp_decoder(44056, 1, 100), 48000);
    EXPECT_FALSE(second.has_kernel());
    int entries = 0;
    for (auto& e : kernel_cache_entries())
        if (e.in_rate == 44056 && e.out_rate == 48000) {
            ++entries;
            EXPECT_FALSE(e.has_kernel);
        }
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(pull_all(second).size(), 100u);
}

TEST(Resampler, OutputMatchesDoubleReferenceAndFlushesTheTail) {
    for (auto [in, out] : {std::pair{44100u, 48000u}, std::pair{48000u, 44100u}}) {
        const uint64_t frames = in; // one second
        Resampler r(ramp_decoder(in, 2, frames), out);
        auto got = pull_all(r);
        uint64_t expected_frames = (frames * out + in - 1) / in; // ceiling
        ASSERT_EQ(got.size(), expected_frames * 2) << in;
        uint64_t phases, step, taps;
        auto ref = reference_kernel(in, out, phases, step, taps);
        // The number of taps before the centre one: 47 of 96. Subtracting it lines tap 47 up with
        // input frame pos.
        int64_t lead = int64_t(taps / 2) - 1;
        // Frames before the start and after the end count as silence, which the resampler's empty
        // history and its final flush have to match.
        auto input = [&](int64_t f) {
            return f < 0 || uint64_t(f) >= frames ? 0.0 : double(f) / double(frames);
        };
        double worst = 0;
        // Thirteen shares no factor with 160 or 147, so the sampled frames still reach every
        // phase.
        for (uint64_t j = 0; j < expected_frames; j += 13) {
            // For 44100 to 48000 and j = 13, 13 * 147 = 1911, which gives input frame 11 and phase
            // 151.
            uint64_t pos = j * step / phases, phase = j * step % phases;
            double y = 0;
            for (uint64_t l = 0; l < taps; ++l)
                y += ref[phase * taps + l] * input(int64_t(pos + l) - lead);
            worst = std::max(worst, std::fabs(got[j * 2] - y));
            ASSERT_NEAR(got[j * 2 + 1], -got[j * 2], 1e-6);
        }
        EXPECT_LT(worst, 2e-6) << in << "->" << out;
    }
}

TEST(Resampler, ConstantStaysConstantAwayFromTheEdges) {
    auto decoder = std::make_unique<FakeDecoder>(44100, 1, 44100, [](uint64_t, uint32_t) { return 0.5f; });
    Resampler r(std::move(decoder), 48000);
    auto got = pull_all(r);
    ASSERT_EQ(got.size(), 48000u);
    // The kernel reaches at most 48 input frames to either side, about 52 output frames, so
    // skipping 100 at each end leaves out the blend with silence.
    for (size_t j = 100; j < got.size() - 100; ++j)
        ASSERT_NEAR(got[j], 0.5f, 1e-5) << j;
}

TEST(Resampler, PartialLastFrameIsDroppedAndTheTailStillFlushed) {
    auto decoder = ramp_decoder(44100, 2, 1000);
    decoder->cut_samples(2 * 999 + 1); // the last frame has one sample of two
    Resampler r(std::move(decoder), 48000);
    auto got = pull_all(r);
    // Of 1999 samples only 999 whole stereo frames count, which makes 1088 output frames, or 2176
    // samples.
    EXPECT_EQ(got.size(), 2 * ((999ull * 48000 + 44099) / 44100));
}

TEST(Resampler, FewerChannelsRepeatTheLastAndRateChangesReconfigure) {
    // Stereo at first, then mono: the mono sample feeds both histories.
    auto decoder =
        std::make_unique<FakeDecoder>(48000, 2, 2000, [](uint64_t, uint32_t c) { return c ? 0.2f : 0.4f; });
    decoder->change_at(1000, 48000, 1);
    Resampler pass(std::move(decoder), 48000);
    EXPECT_EQ(pull_all(pass).size(), 2000u + 1000u); // pass-through hands out what the decoder gives

    auto mixed = std::make_unique<FakeDecoder>(
        44100, 2, 44100, [](uint64_t f, uint32_t c) { return f < 22050 ? (c ? 0.2f : 0.4f) : 0.3f; });
    mixed->change_at(22050, 44100, 1);
    Resampler r(std::move(mixed), 48000);
    auto got = pull_all(r);
    ASSERT_EQ(got.size(), 2u * 48000);
    // Output frame 40000 falls on input frame 36750, well past the change at 22050, so no stereo
    // frame is left under the kernel.
    EXPECT_NEAR(got[2 * 40000], 0.3f, 1e-5);
    EXPECT_NEAR(got[2 * 40000 + 1], 0.3f, 1e-5);

    // 44.1 kHz then 22.05 kHz: after the change the resampler starts afresh for the new pair.
    auto changing =
        std::make_unique<FakeDecoder>(44100, 1, 44100 + 22050, [](uint64_t, uint32_t) { return 0.5f; });
    changing->change_at(44100, 22050, 1);
    Resampler follow(std::move(changing), 48000);
    auto both = pull_all(follow);
    EXPECT_EQ(follow.in_rate(), 22050u);
    EXPECT_NEAR(double(both.size()), 48000.0 * 2, 300.0); // one second of each, minus the dropped history
}

TEST(Resampler, ConfigureStartsFromFreshHistories) {
    auto make = [] {
        return std::make_unique<FakeDecoder>(44100, 1, 44100,
                                             [](uint64_t f, uint32_t) { return float(f % 100) / 100.0f; });
    };
    auto first_decoder = make();
    FakeDecoder* raw = first_decoder.get();
    Resampler r(std::move(first_decoder), 48000);
    // These pulls leave a filled history and a position between input frames; if configure kept
    // either, the comparison with a fresh resampler would fail.
    for (int i = 0; i < 500; ++i)
        r.next_sample();
    ASSERT_TRUE(raw->seek(std::chrono::seconds(0)));
    r.configure();
    Resampler fresh(make(), 48000);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(r.next_sample(), fresh.next_sample()) << i;
    // The first output frame is the filter centred on input frame 0.
    auto k = design_kernel(44100, 48000);
    Resampler again(make(), 48000);
    double y = 0;
    // Only taps from the centre on meet real input; the 47 before it fall on silence ahead of
    // frame 0.
    for (uint64_t l = k->taps / 2 - 1; l < k->taps; ++l)
        y += k->coefficients[l] * (float((l - (k->taps / 2 - 1)) % 100) / 100.0f);
    EXPECT_NEAR(*again.next_sample(), y, 1e-6);
}

// Pulled in chunks of any size, the output is the one sample at a time gives, through rate changes,
// a lost kernel and the song's end.
TEST(Resampler, ChunkedFillGivesTheSameSamples) {
    struct Case {
        const char* what;
        uint32_t rate, channels;
        uint64_t frames;
        std::optional<std::pair<uint32_t, uint32_t>> change; // new rate and channels at the middle
        uint32_t out_rate;
    } cases[] = {
        {"48 to 44.1 kHz stereo", 48000, 2, 30000, std::nullopt, 44100},
        {"44.1 to 48 kHz mono", 44100, 1, 20000, std::nullopt, 48000},
        {"a new rate midway", 48000, 2, 30000, std::pair{32000u, 2u}, 44100},
        {"the output rate midway", 48000, 2, 30000, std::pair{44100u, 2u}, 44100},
        {"stereo then mono", 44100, 2, 20000, std::pair{44100u, 1u}, 48000},
    };
    auto make = [](const Case& c) {
        auto d = std::make_unique<FakeDecoder>(c.rate, c.channels, c.frames, [](uint64_t f, uint32_t ch) {
            return float(std::sin(double(f) * 0.01 + ch)) * 0.5f;
        });
        if (c.change)
            d->change_at(c.frames / 2, c.change->first, c.change->second);
        return d;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Resampler one(make(c), c.out_rate);
        const auto want = pull_all(one);
        // Guards against two empty outputs passing as equal.
        ASSERT_GT(want.size(), c.frames / 2);
        // A chunk of 1, 3 or 4097 ends in the middle of a stereo frame, so fill has to remember
        // which channel comes next.
        for (size_t chunk : {size_t{1}, size_t{3}, size_t{128}, size_t{4097}}) {
            Resampler r(make(c), c.out_rate);
            // The 64 spare samples let an output that is too long show up as a wrong size instead
            // of being cut off.
            std::vector<float> got(want.size() + 64);
            size_t done = 0, n;
            while ((n = r.fill(got.data() + done, std::min(chunk, got.size() - done))) > 0)
                done += n;
            got.resize(done);
            ASSERT_EQ(got.size(), want.size()) << "chunks of " << chunk;
            for (size_t i = 0; i < want.size(); ++i)
                ASSERT_EQ(got[i], want[i]) << "chunks of " << chunk << " at " << i;
        }
    }
}

// The vectorised inner product gives what a plain loop over the kernel's taps gives, to within float
// rounding, for every output sample of each pair, channel count and tap count (96, 106, padded
// rows with a masked tail, 2305 taps for a large ratio), pulled the way the player pulls.
TEST(Resampler, OutputEqualsAPlainLoopOverTheTaps) {
    struct Case {
        uint32_t in, out, channels;
    } cases[] = {{44100, 48000, 2}, {48000, 44100, 2}, {44100, 48000, 1}, {48000, 44100, 3},
                 {96000, 44100, 2}, {22050, 48000, 6}, {192000, 8000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.in << " -> " << c.out << ", " << c.channels << " channels");
        const uint64_t frames = c.in / 2 + 17;
        auto value = [](uint64_t f, uint32_t ch) {
            uint32_t x = uint32_t(f * 2654435761u) ^ (ch * 40503u);
            x ^= x >> 13;
            x *= 0x5bd1e995u;
            x ^= x >> 15;
            return float(x % 20001) / 10000.0f - 1.0f;
        };
        Resampler r(std::make_unique<FakeDecoder>(c.in, c.channels, frames, value), c.out);
        std::vector<float> got(size_t(double(frames) * c.out / c.in + 8) * c.channels);
        size_t done = 0, n;
        while ((n = r.fill(got.data() + done, std::min<size_t>(4096, got.size() - done))) > 0)
            done += n;
        got.resize(done);
        // The reference uses the resampler's own coefficients, so this test judges the summing
        // alone; the coefficients are checked against the formulas above.
        auto k = design_kernel(c.in, c.out);
        ASSERT_TRUE(k);
        const int64_t lead = int64_t(k->taps / 2) - 1;
        const uint64_t expected_frames = (frames * c.out + c.in - 1) / c.in;
        ASSERT_EQ(got.size(), expected_frames * c.channels);
        for (uint64_t j = 0; j < expected_frames; ++j) {
            const uint64_t pos = j * k->step / k->phases, phase = j * k->step % k->phases;
            for (uint32_t ch = 0; ch < c.channels; ++ch) {
                float y = 0, scale = 0;
                for (uint64_t l = 0; l < k->taps; ++l) {
                    const int64_t f = int64_t(pos + l) - lead;
                    const float x = f < 0 || uint64_t(f) >= frames ? 0.0f : value(uint64_t(f), ch);
                    y += k->coefficients[phase * k->taps + l] * x;
                    // Positive and negative products cancel, so y may be tiny while its rounding
                    // error is not. The tolerance follows the sum of magnitudes instead.
                    scale += std::fabs(k->coefficients[phase * k->taps + l] * x);
                }
                ASSERT_NEAR(got[j * c.channels + ch], y, 1e-6f * scale + 1e-12f) << "frame " << j;
            }
        }
    }
}

// A decoder that hands out its frames in short, uneven blocks (as one whose packets are small does)
// gives the same samples as frame by frame, across a rate change and the end.
TEST(Resampler, BlockReadsGiveTheSameSamplesAsFrameReads) {
    struct ShortBlocks : FakeDecoder {
        using FakeDecoder::FakeDecoder;
        size_t calls = 0;
        // Successive calls are cut to 1, 2 and so on up to 7 frames, then 1 again. The cut itself
        // never makes a request empty, so the reader sees short blocks but no false end.
        size_t read_frames(float* out, size_t frames, uint32_t rate, uint32_t channels) override {
            return FakeDecoder::read_frames(out, std::min<size_t>(frames, 1 + calls++ % 7), rate, channels);
        }
    };
    auto value = [](uint64_t f, uint32_t ch) { return float(std::sin(double(f) * 0.013 + ch * 0.7)) * 0.5f; };
    for (uint32_t channels : {1u, 2u, 5u}) {
        SCOPED_TRACE(channels);
        auto plain = std::make_unique<FakeDecoder>(48000, channels, 40000, value);
        // The new rate equals the output rate, so the change also switches from filtering to
        // pass-through.
        plain->change_at(25000, 44100, channels);
        Resampler one(std::move(plain), 44100);
        const auto want = pull_all(one);
        auto blocks = std::make_unique<ShortBlocks>(48000, channels, 40000, value);
        blocks->change_at(25000, 44100, channels);
        Resampler r(std::move(blocks), 44100);
        std::vector<float> got(want.size() + 64);
        size_t done = 0, n;
        while ((n = r.fill(got.data() + done, std::min<size_t>(1000, got.size() - done))) > 0)
            done += n;
        got.resize(done);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(got[i], want[i]) << "at " << i;
    }
}
