#pragma once
// Shared doubles for the audio tests: generated decoders, fixtures made with the ffmpeg program,
// and a private data folder so the playback log never lands in the user's.
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "audio/decoder.h"
#include "audio/http_stream.h"
#include "audio/player.h"
#include "audio/source.h"

namespace vorna::test {

// A folder of its own for this test process, set as VORNA_DATA_DIR; made on first use.
std::filesystem::path audio_test_dir();

// Polls until the test holds or the limit passes; the last answer counts.
bool eventually(const std::function<bool()>& test,
                std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

// Stream timing with millisecond retries and polls, so that streaming tests run in moments.
StreamTiming quick_stream_timing();

// A player on the capture output at 48 kHz, with no thread of its own (tests tick it).
std::unique_ptr<AudioPlayer> capture_player();

// Blocks a decoder at a chosen frame until opened.
struct Gate {
    std::mutex mutex; // guards open
    std::condition_variable cv;
    bool open = false;
    std::atomic<bool> waiting{false};
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        cv.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex);
        waiting = true;
        cv.wait(lock, [&] { return open; });
        waiting = false;
    }
};

// A decoder of generated samples: value(frame, channel) for `frames` frames.
class FakeDecoder : public Decoder {
public:
    using Fn = std::function<float(uint64_t frame, uint32_t channel)>;
    FakeDecoder(uint32_t rate, uint32_t channels, uint64_t frames, Fn value)
        : rate_(rate), channels_(channels), frames_(frames), value_(std::move(value)) {}

    // From this frame on, the decoder reports another rate and channel count.
    void change_at(uint64_t frame, uint32_t rate, uint32_t channels) {
        change_frame_ = frame;
        rate2_ = rate;
        channels2_ = channels;
    }
    // The decoder stops before this frame until the gate opens.
    void stall_at(uint64_t frame, std::shared_ptr<Gate> gate) {
        stall_frame_ = frame;
        gate_ = std::move(gate);
    }
    // Ends after this many samples (for a partial last frame).
    void cut_samples(uint64_t total) { cut_ = total; }

    std::optional<float> next_sample() override {
        if (cut_ && emitted_ >= *cut_)
            return std::nullopt;
        if (frame_ >= frames_)
            return std::nullopt;
        if (gate_ && frame_ == stall_frame_ && sub_ == 0)
            gate_->pass();
        uint32_t ch = current_channels();
        float v = value_(frame_, sub_);
        ++emitted_;
        if (++sub_ >= ch) {
            sub_ = 0;
            ++frame_;
        }
        return v;
    }
    uint32_t sample_rate() override { return frame_ >= change_frame_ ? rate2_ : rate_; }
    uint32_t channel_mask() override { return mask_for_channels(current_channels()); }
    std::optional<Duration> total_duration() const override { return total_; }
    Result<void> seek(Duration target) override {
        ++seeks;
        if (!seekable)
            return fail("not seekable");
        frame_ = static_cast<uint64_t>(seconds_of(target) * rate_ + 0.5);
        sub_ = 0;
        return {};
    }

    std::optional<Duration> total_;
    bool seekable = true;
    int seeks = 0;

private:
    uint32_t current_channels() const { return frame_ >= change_frame_ ? channels2_ : channels_; }
    uint32_t rate_, channels_;
    uint64_t frames_;
    Fn value_;
    uint64_t frame_ = 0;
    uint32_t sub_ = 0;
    uint64_t change_frame_ = UINT64_MAX;
    uint32_t rate2_ = 0, channels2_ = 0;
    uint64_t stall_frame_ = UINT64_MAX;
    std::shared_ptr<Gate> gate_;
    std::optional<uint64_t> cut_;
    uint64_t emitted_ = 0;
};

DecodedCore core_of(std::unique_ptr<Decoder> decoder, uint32_t out_rate, const char* label = nullptr);

// A song source over a generated decoder at the output rate, with its own ramp.
std::unique_ptr<SongSource> fake_song(uint32_t rate, uint32_t channels, uint64_t frames,
                                      FakeDecoder::Fn value, std::shared_ptr<DspSettings> settings = nullptr,
                                      std::shared_ptr<GainRamp> ramp = nullptr, float start_gain = 1.0f);

// Runs the ffmpeg program (never a shell); true when it succeeded.
bool run_ffmpeg(const std::vector<std::string>& args);
// Makes a file with ffmpeg from a lavfi source and output options; the path, empty on failure.
std::filesystem::path make_fixture(const std::string& name, const std::string& lavfi,
                                   const std::vector<std::string>& output_options);
std::vector<uint8_t> read_bytes(const std::filesystem::path& path);

// Decodes every sample of a decoder.
std::vector<float> drain(Decoder& decoder);

// Reads the playback log, waiting (up to 2 s) until it holds a line containing `needle`; with
// `after`, only the part behind that text counts, and that part is returned.
std::string wait_for_log(const std::string& needle, const std::string& after = {});

} // namespace vorna::test
