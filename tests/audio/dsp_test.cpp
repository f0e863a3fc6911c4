/*
 * Checks the audio stage that equalises, folds to mono, ramps the gain and drops leading silence,
 * by feeding it one frame at a time and looking at the changed samples. Expected filter curves are
 * computed separately in double precision and compared with gains measured from sines. Settings
 * and ramp orders reach a stage through shared objects that it looks at again every 256 frames, so
 * many tests count frames exactly to land before or on such a refresh.
 */
#include "audio/dsp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "audio_test_util.h"

using namespace vorna;
using namespace vorna::test;

namespace {

// The returned pointer is shared with the stage, so a test that keeps it can store a new record
// while the stage is running.
std::shared_ptr<DspSettings> settings_with(const DspRecord& r) {
    auto s = std::make_shared<DspSettings>();
    s->store(r);
    return s;
}

DspRecord eq_record(std::array<float, 6> gains) {
    DspRecord r;
    r.eq = gains;
    return r;
}

// The response of the cookbook filters, in double precision from the formulas, in dB.
double cookbook_db(const std::array<float, 6>& gains, double freq, double rate) {
    std::complex<double> h = 1.0;
    // This is the one-sample delay on the unit circle, exp(-jw), so its powers multiply the
    // delayed coefficients directly.
    std::complex<double> z = std::polar(1.0, -2 * M_PI * freq / rate);
    for (size_t i = 0; i < 6; ++i) {
        // The centre is capped at 0.45 of the sample rate, as the stage does: 9922.5 Hz at a rate
        // of 22050.
        double f0 = std::min<double>(eq_bands[i], 0.45 * rate);
        // The peak gain of a section is a squared, hence 40 and not 20: for 6 dB, a is 1.413 and a
        // squared 1.995. A gain of 0 gives a = 1, and numerator and denominator cancel out.
        double w0 = 2 * M_PI * f0 / rate, alpha = std::sin(w0) / 2, a = std::pow(10.0, gains[i] / 40.0);
        double a0 = 1 + alpha / a;
        std::complex<double> num =
            (1 + alpha * a) / a0 + (-2 * std::cos(w0) / a0) * z + ((1 - alpha * a) / a0) * z * z;
        std::complex<double> den = 1.0 + (-2 * std::cos(w0) / a0) * z + ((1 - alpha / a) / a0) * z * z;
        // The sections run in series, so their responses multiply.
        h *= num / den;
    }
    return 20 * std::log10(std::abs(h));
}

// Runs a sine through a stage and measures its gain in dB (pre-gain included) after settling.
double measured_db(Dsp& stage, double freq, uint32_t rate, float amplitude) {
    // One second to let the filters settle and one to measure. A whole-number frequency then
    // completes whole cycles, so the sums below carry no remainder of a broken cycle.
    const int settle = int(rate), measure = int(rate);
    double si = 0, co = 0;
    for (int n = 0; n < settle + measure; ++n) {
        float x = amplitude * float(std::sin(2 * M_PI * freq * n / rate));
        float frame[1] = {x};
        stage.process(frame);
        if (n >= settle) {
            si += frame[0] * std::sin(2 * M_PI * freq * n / rate);
            co += frame[0] * std::cos(2 * M_PI * freq * n / rate);
        }
    }
    // Correlating with sine and cosine makes the result independent of the phase shift. An
    // unchanged sine of 0.2 sums to 0.1 times measure in si and about 0 in co, which gives 0.2
    // again and so 0 dB.
    double amp = 2 * std::sqrt(si * si + co * co) / measure;
    return 20 * std::log10(amp / amplitude);
}

} // namespace

TEST(DspSettings, RecordFromSettings) {
    // Gains within 0.01 dB of zero count as flat and yield no equaliser at all, while 0.02 in a
    // single band switches it on.
    std::array<float, 6> flat = {0.01f, -0.01f, 0, 0, 0, 0.005f};
    EXPECT_FALSE(dsp_record_from(true, flat, 0, false, false, false).eq);
    std::array<float, 6> some = {0, 0.02f, 0, 0, 0, 0};
    EXPECT_TRUE(dsp_record_from(true, some, 0, false, false, false).eq);
    // The switch wins over the gains.
    EXPECT_FALSE(dsp_record_from(false, some, 0, false, false, false).eq);
    // The crossfade is held between 0 and 10 seconds, and NaN becomes 0 instead of slipping
    // through the comparisons.
    EXPECT_EQ(dsp_record_from(false, flat, -3, false, false, false).crossfade_secs, 0.0f);
    EXPECT_EQ(dsp_record_from(false, flat, 12, false, false, false).crossfade_secs, 10.0f);
    EXPECT_EQ(dsp_record_from(false, flat, NAN, false, false, false).crossfade_secs, 0.0f);

    DspSettings s;
    DspRecord r;
    s.store(r);
    // The counter moves only when the stored record differs.
    EXPECT_EQ(s.counter(), 0u); // equal: nothing changes
    r.mono = true;
    s.store(r);
    EXPECT_EQ(s.counter(), 1u);
    EXPECT_TRUE(s.load().mono);
}

TEST(Equaliser, FlatOrOffMeansNoFiltersAndUnitPreGain) {
    Dsp off(std::make_shared<DspSettings>(), std::make_shared<GainRamp>(), 48000, 2, 1.0f, false);
    EXPECT_TRUE(off.filters().empty());
    EXPECT_EQ(off.pre_gain(), 1.0f);
    float loud[2] = {1.5f, -2.0f};
    off.process(loud);
    EXPECT_EQ(loud[0], 1.5f); // no clip without the equaliser
    EXPECT_EQ(loud[1], -2.0f);

    Dsp on(settings_with(eq_record({6, 0, 0, 0, 0, -3})), std::make_shared<GainRamp>(), 48000, 2, 1.0f,
           false);
    // One set of filters per channel, each with all six bands.
    EXPECT_EQ(on.filters().size(), 2u);
    // The pre-gain takes back half of the largest boost in dB: 6 dB gives -3 dB, a factor of
    // 0.708. Cuts do not count, so the stage with cuts only keeps 1.
    EXPECT_NEAR(on.pre_gain(), std::pow(10.0, -6.0 / 40.0), 1e-6);
    Dsp cuts(settings_with(eq_record({-6, 0, 0, 0, 0, -3})), std::make_shared<GainRamp>(), 48000, 1, 1.0f,
             false);
    EXPECT_EQ(cuts.pre_gain(), 1.0f);
}

TEST(Equaliser, TopBandMovesBelowNyquist) {
    Dsp low(settings_with(eq_record({0, 0, 0, 0, 0, 4})), std::make_shared<GainRamp>(), 22050, 1, 1.0f,
            false);
    // 9922.5 is 0.45 * 22050. The coefficients can be compared exactly because the same function
    // gets the same input.
    Biquad expected = peaking_section(9922.5f, 4, 22050);
    EXPECT_EQ(low.filters()[0][5].b0, expected.b0);
    EXPECT_EQ(low.filters()[0][5].a2, expected.a2);
}

TEST(Equaliser, BandResponseMatchesTheCookbookWithin0p1dB) {
    const uint32_t rate = 48000;
    for (size_t band = 0; band < 6; ++band)
        for (float gain : {6.0f, -9.0f}) {
            std::array<float, 6> gains = {0, 0, 0, 0, 0, 0};
            gains[band] = gain;
            Dsp stage(settings_with(eq_record(gains)), std::make_shared<GainRamp>(), rate, 1, 1.0f, false);
            // The measured level includes the pre-gain, so it is subtracted to leave the band's
            // own gain.
            double pre_db = 20 * std::log10(stage.pre_gain());
            // An amplitude of 0.2 stays well below the clip even when boosted; clipping would
            // falsify the measurement.
            double got = measured_db(stage, eq_bands[band], rate, 0.2f) - pre_db;
            EXPECT_NEAR(got, gain, 0.1) << "band " << band;
            EXPECT_NEAR(got, cookbook_db(gains, eq_bands[band], rate), 0.1) << "band " << band;
        }
    // All bands at once, a few points between the centres.
    std::array<float, 6> curve = {4, -2, 3, -5, 6, 2};
    for (double f : {100.0, 700.0, 5000.0}) {
        Dsp stage(settings_with(eq_record(curve)), std::make_shared<GainRamp>(), rate, 1, 1.0f, false);
        double got = measured_db(stage, f, rate, 0.1f) - 20 * std::log10(stage.pre_gain());
        EXPECT_NEAR(got, cookbook_db(curve, f, rate), 0.1) << f;
    }
}

TEST(Equaliser, PreGainAndClipKeepFullScaleInRange) {
    // A full-scale sine away from the boosted band comes out lower by the pre-gain.
    std::array<float, 6> bass = {9, 0, 0, 0, 0, 0};
    Dsp stage(settings_with(eq_record(bass)), std::make_shared<GainRamp>(), 48000, 1, 1.0f, false);
    float peak = 0;
    for (int n = 0; n < 48000; ++n) {
        float frame[1] = {float(std::sin(2 * M_PI * 3000.0 * n / 48000))};
        stage.process(frame);
        // The first tenth of a second is left out, as the filter still swings in there.
        if (n > 4800)
            peak = std::max(peak, std::fabs(frame[0]));
    }
    EXPECT_LT(peak, 1.0f);
    // 10^(-9/40) is about 0.596: at 3000 Hz the bass boost hardly acts, and what remains is the
    // pre-gain.
    EXPECT_NEAR(peak, std::pow(10.0f, -9.0f / 40.0f), 0.02);
    // At the boosted band itself the clip holds the output within ±1.
    Dsp boosted(settings_with(eq_record({0, 0, 0, 12, 0, 0})), std::make_shared<GainRamp>(), 48000, 1, 1.0f,
                false);
    // The boost of 12 dB less the pre-gain of 6 dB would lift this sine to about 2, so the clip
    // really has work to do.
    for (int n = 0; n < 48000; ++n) {
        float frame[1] = {float(std::sin(2 * M_PI * 1000.0 * n / 48000))};
        boosted.process(frame);
        ASSERT_LE(std::fabs(frame[0]), 1.0f);
    }
}

TEST(Equaliser, GainChangeKeepsFilterState) {
    auto settings = settings_with(eq_record({0, 0, 0, 5, 0, 0}));
    Dsp stage(settings, std::make_shared<GainRamp>(), 48000, 1, 1.0f, false);
    // 300 frames end between two refreshes, so the new record stored below has to wait for the
    // next one.
    for (int n = 0; n < 300; ++n) {
        float f[1] = {float(std::sin(n * 0.1))};
        stage.process(f);
    }
    float z1 = stage.filters()[0][3].z1;
    ASSERT_NE(z1, 0.0f);
    settings->store(eq_record({0, 0, 0, 6, 0, 0}));
    for (int n = 300; n < 512; ++n) { // the refresh at frame 512 picks the change up
        float f[1] = {float(std::sin(n * 0.1))};
        stage.process(f);
    }
    Biquad expected = peaking_section(1000, 6, 48000);
    // Equal to a freshly computed section, so the new gain applies in full after a single refresh.
    EXPECT_EQ(stage.filters()[0][3].b0, expected.b0);
    EXPECT_NE(stage.filters()[0][3].z1, 0.0f);
}

TEST(Dsp, MonoFoldsStereoAndLeavesMonoAlone) {
    DspRecord r;
    r.mono = true;
    Dsp stereo(settings_with(r), std::make_shared<GainRamp>(), 48000, 2, 1.0f, false);
    float f[2] = {0.8f, 0.2f};
    stereo.process(f);
    // The average of 0.8 and 0.2, not their sum, goes to both channels.
    EXPECT_FLOAT_EQ(f[0], 0.5f);
    EXPECT_FLOAT_EQ(f[1], 0.5f);
    Dsp mono(settings_with(r), std::make_shared<GainRamp>(), 48000, 1, 1.0f, false);
    float g[1] = {0.8f};
    mono.process(g);
    EXPECT_EQ(g[0], 0.8f);
}

TEST(GainRampStage, RampsPickedUpAtRefreshAndEndExactly) {
    struct Case {
        float seconds;
        uint64_t frames;
    };
    // Two seconds at 48000 Hz are 96000 frames. The second case is shorter than half a frame and
    // still takes one.
    for (Case c : {Case{2.0f, 96000}, Case{0.00001f, 1}}) {
        auto ramp = std::make_shared<GainRamp>();
        Dsp stage(std::make_shared<DspSettings>(), ramp, 48000, 1, 1.0f, false);
        for (int n = 0; n < 100; ++n) {
            float f[1] = {0.5f};
            stage.process(f);
        }
        // Ordered after 100 frames, between two refreshes, so the output must stay at 0.5 for a
        // while.
        GainRamp::start(ramp, 1.0f, 0.0f, duration_from_secs(c.seconds));
        uint64_t n = 100, first_change = 0;
        while (!ramp->finished.load()) {
            float f[1] = {0.5f};
            stage.process(f);
            ++n;
            if (!first_change && f[0] != 0.5f)
                first_change = n;
            ASSERT_LT(n, 200000u);
        }
        EXPECT_EQ(first_change, 256u); // the refresh in frame 256 takes the order over
        // Frame 256 is the first of the ramp, so 255 frames come before it: the short ramp ends at
        // n = 256 and counts 1.
        EXPECT_EQ(n - 255, c.frames);
        EXPECT_EQ(stage.gain(), 0.0f);
    }
}

TEST(GainRampStage, NewOrderContinuesWithoutAJump) {
    auto ramp = std::make_shared<GainRamp>();
    Dsp stage(std::make_shared<DspSettings>(), ramp, 48000, 1, 0.0f, false);
    GainRamp::start(ramp, 0.0f, 1.0f, std::chrono::seconds(1));
    // 256 frames for the order to be noticed and 24000 for half of the one-second ramp, which puts
    // the gain near 0.5.
    for (int n = 0; n < 256 + 24000; ++n) {
        float f[1] = {1};
        stage.process(f);
    }
    float mid = stage.gain();
    EXPECT_NEAR(mid, 0.5f, 0.01f);
    GainRamp::start(ramp, 1.0f, 0.0f, std::chrono::seconds(1)); // "from" is ignored while one runs
    float last = mid;
    for (int n = 0; n < 300; ++n) {
        float f[1] = {1};
        stage.process(f);
        // Allows twice the step of a full one-second ramp plus rounding. Starting over from 1.0
        // would jump by about 0.5 and fail.
        ASSERT_LE(std::fabs(f[0] - last), 1.0f / 48000 * 2 + 1e-6);
        last = f[0];
    }
}

TEST(Dsp, LeadingSilenceSkipAndSilentRun) {
    auto run = [](double silent_secs, bool skip) {
        auto ramp = std::make_shared<GainRamp>();
        // At a rate of 1000 one frame is one millisecond, which makes the counts easy to read.
        Dsp stage(std::make_shared<DspSettings>(), ramp, 1000, 1, 1.0f, skip);
        std::vector<float> out;
        for (int n = 0; n < 6000; ++n) {
            float f[1] = {n < silent_secs * 1000 ? 0.001f : 0.5f};
            // process returns false for a frame it drops, so out holds just what would be heard.
            if (stage.process(f))
                out.push_back(f[0]);
        }
        return out;
    };
    auto skipped = run(1.5, true);
    EXPECT_EQ(skipped.size(), 6000u - 1500);
    EXPECT_EQ(skipped[0], 0.5f);
    auto long_silence = run(5.0, true);
    // The skip stops after 4 seconds: of 5000 quiet frames 4000 are dropped, and the next one is
    // still quiet.
    EXPECT_EQ(long_silence.size(), 6000u - 4000);
    EXPECT_EQ(long_silence[0], 0.001f);
    EXPECT_EQ(run(1.5, false).size(), 6000u);

    auto ramp = std::make_shared<GainRamp>();
    Dsp stage(std::make_shared<DspSettings>(), ramp, 48000, 1, 1.0f, false);
    for (int n = 0; n < 48000 * 3; ++n) {
        float f[1] = {n < 48000 ? 0.5f : 0.0f};
        stage.process(f);
    }
    // Two seconds of silence follow one of sound. The count advances at refreshes, and 256 frames
    // last 5.33 ms, hence the tolerance of 6.
    EXPECT_NEAR(double(ramp->silence_ms.load()), 2000.0, 6.0);
    for (int n = 0; n < 512; ++n) {
        float f[1] = {0.5f};
        stage.process(f);
    }
    EXPECT_EQ(ramp->silence_ms.load(), 0u);
}
