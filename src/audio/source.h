#pragma once
// The source of one song's samples: decoder → resampler → DSP stage, plus seeking (reopening the
// song for a backward seek when its decoder cannot seek back), and the slot through which a song
// built on one thread reaches the output later.
#include <memory>
#include <mutex>
#include <optional>

#include "audio/decoder.h"
#include "audio/dsp.h"
#include "audio/resample.h"
#include "platform/audio_output.h"

namespace vorna {

struct Reopen {
    std::optional<uint64_t> byte_len;
    std::shared_ptr<StreamBuffer> stream;
    SongFormat format = SongFormat::Mp3;
};

// An opened song before the DSP stage.
struct DecodedCore {
    std::optional<Reopen> reopen;
    std::unique_ptr<Resampler> resampler;
    Duration base_position{};
    std::optional<Duration> fallback_duration;
    uint64_t samples_out = 0;
    const char* start_label = nullptr; // "song" or "next"
};

struct SongSlot;

// Where a song queued gaplessly behind a source waits; the player thread sets it.
struct GaplessLink {
    std::mutex mutex; // guards next; taken before the slot's
    std::shared_ptr<SongSlot> next;
};

class SongSource final : public AudioSource {
public:
    SongSource(DecodedCore core, std::shared_ptr<DspSettings> settings, std::shared_ptr<GainRamp> ramp,
               float start_gain, bool skip_leading_silence);

    std::optional<float> next() override;
    size_t fill(float* out, size_t n) override;
    uint16_t channels() const override { return dsp_.channels(); }
    uint32_t sample_rate() const override { return dsp_.rate(); }
    std::optional<std::chrono::nanoseconds> total_duration() const override;
    Result<void> try_seek(std::chrono::nanoseconds target) override { return seek_step(target); }

    Result<void> seek_step(Duration target);
    // base_position + samples_out over the rate and channels (used to tell backward seeks).
    Duration own_position() const;
    bool has_reopen() const { return core_.reopen.has_value(); }
    // The link through which a gapless successor joins this song without a seam.
    const std::shared_ptr<GaplessLink>& link() const { return link_; }
    const Dsp& dsp() const { return dsp_; }
    Resampler& resampler() { return *core_.resampler; }

private:
    // Takes samples from the resampler, counting them and writing the first-samples line.
    size_t take(float* out, size_t n);
    // Assembles and processes the next frame into out_frame_; false at the end.
    bool next_frame();
    // The resampler's input behind this song's end: the successor's first frames.
    uint32_t continue_into_next(float* out);
    // At this song's end: the successor takes over the output grid and the filter states.
    void hand_join_over();

    DecodedCore core_;
    Dsp dsp_;
    std::vector<float> out_frame_;
    size_t out_len_ = 0;
    size_t out_index_ = 0;
    std::shared_ptr<GaplessLink> link_ = std::make_shared<GaplessLink>();
    bool fresh_ = true;     // not pulled from the resampler or seeked yet
    bool joined_ = false;   // the successor's frames feed this song's tail
    bool join_off_ = false; // no (more) joining for this song
};

struct SongSlot {
    std::mutex mutex; // guards source, taken
    std::unique_ptr<SongSource> source;
    bool taken = false;
};

// Queued behind a song on a sink; takes its song out of the slot at its first pull.
class HandoffSource final : public AudioSource {
public:
    HandoffSource(std::shared_ptr<SongSlot> slot, std::optional<Duration> total_duration, uint32_t rate,
                  uint16_t channels)
        : total_duration_(total_duration), slot_(std::move(slot)), rate_(rate), channels_(channels) {}

    std::optional<float> next() override;
    size_t fill(float* out, size_t n) override;
    uint16_t channels() const override { return channels_; }
    uint32_t sample_rate() const override { return rate_; }
    std::optional<std::chrono::nanoseconds> total_duration() const override { return total_duration_; }
    Result<void> try_seek(std::chrono::nanoseconds target) override;

private:
    std::unique_ptr<SongSource> local_;
    std::optional<Duration> total_duration_;
    std::shared_ptr<SongSlot> slot_;
    uint32_t rate_;
    uint16_t channels_;
    bool looked_ = false;
};

} // namespace vorna
