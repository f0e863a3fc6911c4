/*
 * Plays generated sources through sinks and checks what comes out of the mix. Most tests open a
 * capture stream, where advance(n) renders n more frames and captured() holds all output so far as
 * interleaved stereo, so a sample's index tells when it was heard; at 48 kHz, 240 frames are 5 ms.
 * The last two tests open a device through SDL's dummy driver instead and check times and errors,
 * not samples. Sources are appended to a paused sink, which then has to be played.
 */
#include "platform/audio_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "audio_test_util.h"

using namespace vorna;
using namespace vorna::test;
using namespace std::chrono_literals;

namespace {

// A source of constant or generated stereo frames.
class ToneSource : public AudioSource {
public:
    ToneSource(uint32_t rate, uint16_t channels, uint64_t frames,
               std::function<float(uint64_t, uint16_t)> value)
        : rate_(rate), channels_(channels), frames_(frames), value_(std::move(value)) {}
    std::optional<float> next() override {
        // Checked at the start of a frame, so a frame is held back whole. Without stall_at() the
        // gate is null and nothing blocks; once the gate is released, pass() returns at once.
        if (gate_ && frame_ == stall_at_ && sub_ == 0)
            gate_->pass();
        if (frame_ >= frames_)
            return std::nullopt;
        float v = value_(frame_, sub_);
        if (++sub_ == channels_) {
            sub_ = 0;
            ++frame_;
        }
        return v;
    }
    uint16_t channels() const override { return channels_; }
    uint32_t sample_rate() const override { return rate_; }
    std::optional<std::chrono::nanoseconds> total_duration() const override { return std::nullopt; }
    Result<void> try_seek(std::chrono::nanoseconds target) override {
        // 5 s at 48 kHz becomes frame 240000. sub_ goes back to 0 so that the next sample is a
        // left one, even after a seek in mid-frame.
        frame_ = uint64_t(seconds_of(target) * rate_);
        sub_ = 0;
        return {};
    }
    // To be called before the source is handed to a sink: these fields have no lock of their own.
    void stall_at(uint64_t frame, std::shared_ptr<Gate> gate) {
        stall_at_ = frame;
        gate_ = std::move(gate);
    }

private:
    uint32_t rate_;
    uint16_t channels_;
    uint64_t frames_;
    std::function<float(uint64_t, uint16_t)> value_;
    uint64_t frame_ = 0;
    uint16_t sub_ = 0;
    uint64_t stall_at_ = UINT64_MAX;
    std::shared_ptr<Gate> gate_;
};

std::unique_ptr<ToneSource> constant(float v, uint64_t frames, uint32_t rate = 48000, uint16_t channels = 2) {
    return std::make_unique<ToneSource>(rate, channels, frames, [v](uint64_t, uint16_t) { return v; });
}

float left(const std::vector<float>& out, size_t frame) {
    // at() throws when too few frames were rendered, so a short capture fails the test instead of
    // reading past the end.
    return out.at(frame * 2);
}

} // namespace

TEST(AudioOutput, VolumeAndPauseTakeEffectWithin5ms) {
    auto out = OutputStream::open_capture(48000);
    auto sink = out->new_sink();
    sink->append(constant(0.5f, 48000));
    EXPECT_TRUE(sink->is_paused()); // a new sink waits to be let play
    sink->play();
    out->advance(480);
    sink->set_volume(0.5f);
    out->advance(240); // 5 ms
    sink->pause();
    out->advance(240);
    sink->play();
    out->advance(240);
    // 1200 frames were rendered in four parts: 0-479 at full volume, 480-719 at half, 720-959
    // paused, 960-1199 playing again. The checks look at both sides of each border.
    const auto& got = out->captured();
    EXPECT_EQ(left(got, 479), 0.5f);
    EXPECT_EQ(left(got, 480), 0.25f);
    EXPECT_EQ(left(got, 719), 0.25f);
    EXPECT_EQ(left(got, 720), 0.0f);
    EXPECT_EQ(left(got, 959), 0.0f);
    EXPECT_EQ(left(got, 960), 0.25f); // nothing was lost while paused
    // Position counts played frames: 480 + 240 + 240 = 960, or 20 ms, without the 240 silent ones.
    EXPECT_EQ(sink->position(), std::chrono::nanoseconds(960 * 1'000'000'000ll / 48000));
}

TEST(AudioOutput, QueuedSourcesJoinWithoutAGapAndEmptyTurnsTrue) {
    auto out = OutputStream::open_capture(48000);
    auto sink = out->new_sink();
    sink->append(constant(0.1f, 1000));
    sink->append(constant(0.2f, 1000, 48000, 1)); // mono is doubled
    sink->play();
    EXPECT_FALSE(sink->empty());
    out->advance(2100);
    const auto& got = out->captured();
    EXPECT_EQ(left(got, 999), 0.1f);
    EXPECT_EQ(left(got, 1000), 0.2f);
    EXPECT_EQ(got[1000 * 2 + 1], 0.2f);
    EXPECT_EQ(left(got, 1999), 0.2f);
    EXPECT_EQ(left(got, 2000), 0.0f);
    EXPECT_TRUE(sink->empty());
}

TEST(AudioOutput, ClearDropsEverythingAndLeavesThePausedSinkReady) {
    auto out = OutputStream::open_capture(48000);
    auto sink = out->new_sink();
    sink->append(constant(0.3f, 48000));
    // A second source, so that clear() has both a playing and a waiting one to drop.
    sink->append(constant(0.3f, 48000));
    sink->play();
    out->advance(240);
    sink->clear();
    EXPECT_TRUE(sink->is_paused());
    EXPECT_TRUE(sink->empty());
    EXPECT_EQ(sink->position(), 0ns);
    sink->append(constant(0.7f, 480));
    sink->play();
    out->advance(480);
    // The capture keeps the 240 frames from before clear(), so the new song starts at frame 240.
    EXPECT_EQ(left(out->captured(), 240), 0.7f);
}

TEST(AudioOutput, SeekMovesThePositionAndTheSamples) {
    auto out = OutputStream::open_capture(48000);
    auto sink = out->new_sink();
    // Each sample encodes its own frame number, so the output shows where the source really is: 5
    // s is frame 240000, which reads 240000 / 480000 = 0.5.
    sink->append(std::make_unique<ToneSource>(48000, 2, 480000,
                                              [](uint64_t f, uint16_t) { return float(f) / 480000; }));
    sink->play();
    out->advance(480);
    sink->try_seek(5s);
    EXPECT_EQ(sink->position(), 5s); // the target until it is carried out
    out->advance(240);
    EXPECT_FLOAT_EQ(left(out->captured(), 480), 0.5f);
    EXPECT_EQ(sink->position(), 5s + std::chrono::nanoseconds(240 * 1'000'000'000ll / 48000));
}

TEST(AudioOutput, OtherRatesAreConvertedToTheOutputRate) {
    auto out = OutputStream::open_capture(48000);
    auto sink = out->new_sink();
    sink->append(constant(0.4f, 24000, 24000, 1)); // one second at 24 kHz
    sink->play();
    out->advance(50000);
    const auto& got = out->captured();
    EXPECT_EQ(left(got, 47000), 0.4f);
    // Both channels are counted, hence the halving. 24000 input frames must become about 48000,
    // with 4 frames of slack.
    EXPECT_NEAR(double(std::count(got.begin(), got.end(), 0.4f)) / 2, 48000.0, 4.0);
}

TEST(AudioOutput, AStalledSourceNeverStallsTheOtherSink) {
    auto out = OutputStream::open_capture(48000, CaptureOptions{300ms});
    auto stalled_sink = out->new_sink();
    auto other = out->new_sink();
    auto gate = std::make_shared<Gate>();
    auto stalling = constant(0.25f, 48000);
    stalling->stall_at(480, gate);
    stalled_sink->append(std::move(stalling));
    other->append(constant(0.5f, 48000));
    stalled_sink->play();
    other->play();
    out->advance(4800); // 100 ms: the first 10 ms of both, then the other sink alone
    const auto& got = out->captured();
    // Sinks are summed: 0.25 + 0.5 while both deliver, then 0.5 from the other one alone.
    EXPECT_EQ(left(got, 100), 0.75f);
    EXPECT_EQ(left(got, 4799), 0.5f);
    // Controls never wait on the stalled pull either; a cleared sink starts a new song at once.
    stalled_sink->set_volume(0.5f);
    EXPECT_FALSE(stalled_sink->empty());
    stalled_sink->clear();
    stalled_sink->append(constant(0.125f, 4800));
    stalled_sink->play();
    out->advance(240);
    // The volume set before clear() still holds for the new song: 0.5 * 0.125 = 0.0625 on top of
    // the other sink's 0.5.
    EXPECT_EQ(left(out->captured(), 4800), 0.5f + 0.0625f);
    gate->release(); // the left-behind pull ends and its source is dropped unheard
    out->advance(240);
    EXPECT_EQ(left(out->captured(), 5040), 0.5f + 0.0625f);
}

// The device callback mixes straight from the sinks' rings: a source that stalls in its feeder
// must hold up neither the callback nor the other sink.
TEST(AudioOutput, OnTheDeviceAStalledSinkHoldsUpNeitherTheCallbackNorTheOtherSink) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto device = OutputStream::open_default();
    ASSERT_TRUE(device) << device.error();
    const uint32_t r = (*device)->sample_rate();
    auto gate = std::make_shared<Gate>();
    // 60 s of sound, so neither source can run out during the wait of about 5 s below.
    auto stalling = constant(0.25f, 60 * r, r);
    stalling->stall_at(r / 100, gate);
    auto stalled = (*device)->new_sink();
    auto playing = (*device)->new_sink();
    stalled->append(std::move(stalling));
    playing->append(constant(0.25f, 60 * r, r));
    stalled->play();
    playing->play();
    for (int i = 0; i < 500 && playing->position() < 300ms; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_GE(playing->position(), 300ms);
    EXPECT_LT(stalled->position(), 100ms);
    EXPECT_LT((*device)->longest_callback(), 1s);
    // Opened before the stream goes, so that a pull still waiting in pass() can return.
    gate->release();
    device->reset();
}

TEST(AudioOutput, DeviceOpensThroughSdlOrSaysWhy) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto device = OutputStream::open_default();
    ASSERT_TRUE(device) << device.error();
    EXPECT_GT((*device)->sample_rate(), 0u);
    auto sink = (*device)->new_sink();
    sink->append(constant(0.1f, 100));
    sink->play();
    device->reset();

    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto none = OutputStream::open_default();
    ASSERT_FALSE(none);
    EXPECT_FALSE(none.error().empty());
    // The environment belongs to the whole process, so later tests get the working driver back.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}
