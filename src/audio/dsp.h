#pragma once
// The last stage of every song source: leading-silence skip, mono fold-down, six-band peaking
// equaliser with pre-gain and clip, and the gain ramp the player drives for fades.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "audio/decoder.h"

namespace vorna {

inline constexpr std::array<float, 6> eq_bands = {60.0f, 150.0f, 400.0f, 1000.0f, 2400.0f, 15000.0f};
inline constexpr float silence_threshold = 0.003f;

struct DspRecord {
    std::optional<std::array<float, 6>> eq; // dB; absent while off or flat
    float crossfade_secs = 0.0f;
    bool mono = false;
    bool gapless = false;
    bool automix = false;

    bool operator==(const DspRecord& other) const;
};

class DspSettings {
public:
    // Replaces the record when it differs, then bumps the change counter.
    void store(const DspRecord& record);
    DspRecord load() const;
    uint64_t counter() const { return counter_.load(std::memory_order_acquire); }

private:
    mutable std::mutex mutex_; // guards record_
    DspRecord record_;
    std::atomic<uint64_t> counter_{0};
};

// What the app passes to DspSettings::store from the user's settings.
DspRecord dsp_record_from(bool eq_enabled, const std::array<float, 6>& eq_gains, float crossfade_secs,
                          bool mono, bool gapless, bool automix);

struct GainRamp {
    std::mutex mutex; // guards from, to, length
    float from = 0.0f;
    float to = 0.0f;
    std::optional<Duration> length;
    std::atomic<uint64_t> order{0};
    std::atomic<uint64_t> silence_ms{0};
    std::atomic<bool> finished{false};

    static void start(const std::shared_ptr<GainRamp>& ramp, float from, float to, Duration length);
};

struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
};

// The peaking section for one band at a rate, in 32-bit arithmetic (Q = 1).
Biquad peaking_section(float centre, float gain_db, uint32_t rate);

struct DecodedCore;
class SongSource;

// The per-source DSP state. Frames go in whole; fields are touched only by the pulling thread.
class Dsp {
public:
    // Wraps an opened song into a source; the current settings apply from the first frame.
    static std::unique_ptr<SongSource> create(DecodedCore core, std::shared_ptr<DspSettings> settings,
                                              std::shared_ptr<GainRamp> ramp, float start_gain,
                                              bool skip_leading_silence);

    Dsp(std::shared_ptr<DspSettings> settings, std::shared_ptr<GainRamp> ramp, uint32_t rate,
        uint16_t channels, float start_gain, bool skip_leading_silence);

    void refresh_eq();
    // Processes out_frame in place. False when the frame was dropped as leading silence.
    bool process(float* frame);
    // Takes over the filter states of the song this one follows gaplessly (same layout only).
    void adopt_filter_state(const Dsp& previous);
    // A seek: silent run 0, no more skipping, the frame clock at the target.
    void reset_for_seek(Duration target);

    uint32_t rate() const { return rate_; }
    uint16_t channels() const { return channels_; }
    float gain() const { return gain_; }
    float pre_gain() const { return pre_gain_; }
    const std::vector<std::array<Biquad, 6>>& filters() const { return eq_filters_; }
    const std::shared_ptr<GainRamp>& ramp() const { return ramp_; }
    uint64_t frame_clock() const { return frame_clock_; }

private:
    std::vector<std::array<Biquad, 6>> eq_filters_;
    std::shared_ptr<DspSettings> settings_;
    std::shared_ptr<GainRamp> ramp_;
    uint64_t applied_counter_ = UINT64_MAX;
    uint64_t ramp_seen_ = 0;
    uint64_t ramp_frames_left_ = 0;
    uint64_t frame_clock_ = 0;
    uint64_t silent_run_ = 0;
    DspRecord settings_copy_;
    uint32_t rate_;
    float pre_gain_ = 1.0f;
    float gain_;
    float ramp_step_ = 0.0f;
    float ramp_target_;
    uint16_t channels_;
    bool skip_leading_silence_;
};

} // namespace vorna
