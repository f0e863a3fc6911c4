/*
 * Shapes decoded audio one frame at a time while settings and fades may arrive from other threads.
 * DspSettings and GainRamp each pair mutex-guarded values with an atomic number, and refresh_eq
 * takes the lock only when that number differs from the one it last saw. process tests for
 * silence, folds to mono, filters and applies the gain in the caller's buffer, calling refresh_eq
 * as its frame clock passes multiples of 256. Progress goes back through the ramp's finished and
 * silence_ms.
 */
#include "audio/dsp.h"

#include <algorithm>
#include <cmath>

namespace vorna {

bool DspRecord::operator==(const DspRecord& other) const {
    if (mono != other.mono || crossfade_secs != other.crossfade_secs || gapless != other.gapless ||
        automix != other.automix || eq.has_value() != other.eq.has_value())
        return false;
    // Past the test above, either both sides hold gains or neither does, so the dereference of
    // other.eq is valid.
    return !eq || *eq == *other.eq;
}

void DspSettings::store(const DspRecord& record) {
    std::lock_guard lock(mutex_);
    // An equal record leaves the counter alone, so running sources don't recompute their filters
    // for nothing.
    if (record == record_)
        return;
    record_ = record;
    counter_.fetch_add(1, std::memory_order_acq_rel);
}

DspRecord DspSettings::load() const {
    std::lock_guard lock(mutex_);
    return record_;
}

DspRecord dsp_record_from(bool eq_enabled, const std::array<float, 6>& eq_gains, float crossfade_secs,
                          bool mono, bool gapless, bool automix) {
    DspRecord r;
    // Gains all within 0.01 dB of zero count as flat: eq stays empty and process skips the
    // filters, the pre-gain and the clip.
    if (eq_enabled &&
        std::any_of(eq_gains.begin(), eq_gains.end(), [](float g) { return std::fabs(g) > 0.01f; }))
        r.eq = eq_gains;
    // max first, then min, so a NaN ends up as 0 … 10 as well.
    float x = std::max(crossfade_secs, 0.0f);
    r.crossfade_secs = std::min(x, 10.0f);
    // std::max and std::min both return their first argument when a comparison with NaN fails, so
    // NaN gets this far. Left in, it would make the record unequal to itself and every store would
    // bump the counter.
    if (std::isnan(r.crossfade_secs))
        r.crossfade_secs = 0.0f;
    r.mono = mono;
    r.gapless = gapless;
    r.automix = automix;
    return r;
}

void GainRamp::start(const std::shared_ptr<GainRamp>& ramp, float from, float to, Duration length) {
    {
        std::lock_guard lock(ramp->mutex);
        ramp->from = from;
        ramp->to = to;
        ramp->length = length;
    }
    ramp->finished.store(false);
    // Raised last, so a refresh_eq that sees the new number also finds the new from, to and
    // length.
    ramp->order.fetch_add(1);
}

Biquad peaking_section(float centre, float gain_db, uint32_t rate) {
    const float pi = 3.14159265358979f;
    float fs = static_cast<float>(rate);
    // Keeps the centre below half the sample rate: at 22050 Hz the 15000 Hz band moves to 9922.5
    // Hz.
    float f0 = std::min(centre, 0.45f * fs);
    float w0 = 2.0f * pi * f0 / fs;
    float alpha = std::sin(w0) / 2.0f;
    // Square root of the linear gain, since the section's gain at its centre is a squared: 6 dB
    // gives a = 1.41 and a gain of about 2.
    float a = std::pow(10.0f, gain_db / 40.0f);
    float a0 = 1.0f + alpha / a;
    Biquad q;
    q.b0 = (1.0f + alpha * a) / a0;
    q.b1 = -2.0f * std::cos(w0) / a0;
    q.b2 = (1.0f - alpha * a) / a0;
    q.a1 = -2.0f * std::cos(w0) / a0;
    q.a2 = (1.0f - alpha / a) / a0;
    return q;
}

// Both pointers must be non-null, as refresh_eq uses them at once. Rate and channels are raised to
// at least 1 because later code divides by them.
Dsp::Dsp(std::shared_ptr<DspSettings> settings, std::shared_ptr<GainRamp> ramp, uint32_t rate,
         uint16_t channels, float start_gain, bool skip_leading_silence)
    : settings_(std::move(settings)), ramp_(std::move(ramp)), rate_(std::max<uint32_t>(rate, 1)),
      gain_(start_gain), ramp_target_(start_gain), channels_(std::max<uint16_t>(channels, 1)),
      skip_leading_silence_(skip_leading_silence) {
    refresh_eq();
}

void Dsp::refresh_eq() {
    // Read before load: a store landing in between leaves an old number here, so the next refresh
    // loads again instead of missing the change.
    uint64_t counter = settings_->counter();
    if (counter != applied_counter_) {
        applied_counter_ = counter;
        settings_copy_ = settings_->load();
        if (settings_copy_.eq) {
            const auto& gains = *settings_copy_.eq;
            std::array<Biquad, 6> set;
            for (size_t i = 0; i < 6; ++i)
                set[i] = peaking_section(eq_bands[i], gains[i], rate_);
            if (eq_filters_.size() == channels_) {
                for (auto& filters : eq_filters_)
                    for (size_t i = 0; i < 6; ++i) {
                        // New coefficients keep the old z1 and z2, so the sound carries on without
                        // a jump when a gain changes.
                        Biquad fresh = set[i];
                        fresh.z1 = filters[i].z1;
                        fresh.z2 = filters[i].z2;
                        filters[i] = fresh;
                    }
            } else {
                eq_filters_.assign(channels_, set);
            }
            float m = 0.0f;
            for (float g : gains)
                m = std::max(m, g);
            // Only the largest boost counts, and half of its dB is taken off: +6 dB gives a factor
            // of about 0.71, or -3 dB. Cuts alone leave 1.
            pre_gain_ = std::pow(10.0f, -m / 40.0f);
        } else {
            eq_filters_.clear();
            pre_gain_ = 1.0f;
        }
    }
    uint64_t order = ramp_->order.load();
    if (order != ramp_seen_) {
        ramp_seen_ = order;
        std::lock_guard lock(ramp_->mutex);
        if (ramp_->length) {
            // A ramp that replaces a running one starts at the gain reached so far, not at from,
            // so the level doesn't jump.
            float start = ramp_frames_left_ > 0 ? gain_ : ramp_->from;
            gain_ = start;
            ramp_target_ = ramp_->to;
            float frames = static_cast<float>(rate_) * seconds_f(*ramp_->length);
            uint64_t left;
            // Written negated so that NaN also lands here. At least one frame is needed for
            // process to reach the target and set finished.
            if (!(frames >= 1.0f))
                left = 1;
            else if (frames >= 1.8446744e19f)
                left = UINT64_MAX;
            else
                left = static_cast<uint64_t>(frames);
            ramp_frames_left_ = left;
            ramp_step_ = (ramp_target_ - start) / static_cast<float>(left);
        }
    }
    ramp_->silence_ms.store(silent_run_ * 1000 / rate_);
}

bool Dsp::process(float* frame) {
    float peak = 0.0f;
    for (uint16_t c = 0; c < channels_; ++c) {
        float m = std::fabs(frame[c]);
        if (m > peak) // a NaN never compares greater
            peak = m;
    }
    if (peak < silence_threshold) {
        ++silent_run_;
        // Skips at most the first 4 seconds, 176400 frames at 44100 Hz. Dropped frames don't
        // advance the ramp, so a fade-in begins with the first frame kept.
        if (skip_leading_silence_ && frame_clock_ < 4ull * rate_) {
            ++frame_clock_;
            return false;
        }
    } else {
        silent_run_ = 0;
        skip_leading_silence_ = false;
    }
    if (++frame_clock_ % 256 == 0)
        refresh_eq();
    if (channels_ >= 2 && settings_copy_.mono) {
        float sum = 0.0f;
        for (uint16_t c = 0; c < channels_; ++c)
            sum += frame[c];
        float mean = sum / static_cast<float>(channels_);
        for (uint16_t c = 0; c < channels_; ++c)
            frame[c] = mean;
    }
    if (!eq_filters_.empty()) {
        // Channels side by side through each section: the same arithmetic per channel, but the
        // independent chains overlap.
        size_t n = std::min<size_t>(eq_filters_.size(), channels_);
        if (n == 2) {
            float x0 = frame[0] * pre_gain_, x1 = frame[1] * pre_gain_;
            auto& f0 = eq_filters_[0];
            auto& f1 = eq_filters_[1];
            for (size_t i = 0; i < 6; ++i) {
                Biquad& p = f0[i];
                Biquad& q = f1[i];
                float y0 = p.b0 * x0 + p.z1;
                float y1 = q.b0 * x1 + q.z1;
                // z1 must be updated before z2, because it needs the z2 of the previous frame.
                p.z1 = p.b1 * x0 - p.a1 * y0 + p.z2;
                q.z1 = q.b1 * x1 - q.a1 * y1 + q.z2;
                p.z2 = p.b2 * x0 - p.a2 * y0;
                q.z2 = q.b2 * x1 - q.a2 * y1;
                x0 = y0;
                x1 = y1;
            }
            frame[0] = std::clamp(x0, -1.0f, 1.0f);
            frame[1] = std::clamp(x1, -1.0f, 1.0f);
        } else {
            for (size_t c = 0; c < n; ++c) {
                float x = frame[c] * pre_gain_;
                for (auto& q : eq_filters_[c]) {
                    float y = q.b0 * x + q.z1;
                    q.z1 = q.b1 * x - q.a1 * y + q.z2;
                    q.z2 = q.b2 * x - q.a2 * y;
                    x = y;
                }
                frame[c] = std::clamp(x, -1.0f, 1.0f);
            }
        }
    }
    if (ramp_frames_left_ > 0) {
        gain_ += ramp_step_;
        if (--ramp_frames_left_ == 0) {
            // Lands exactly on the target, whatever rounding the added steps have built up.
            gain_ = ramp_target_;
            ramp_->finished.store(true);
        }
    }
    if (gain_ != 1.0f) {
        float g = std::clamp(gain_, 0.0f, 1.0f);
        for (uint16_t c = 0; c < channels_; ++c)
            frame[c] *= g;
    }
    return true;
}

// Copies only the filter memory; the coefficients stay those computed for this source's own rate.
// Nothing happens if the equaliser is off here or the channel counts differ.
void Dsp::adopt_filter_state(const Dsp& previous) {
    if (eq_filters_.empty() || eq_filters_.size() != previous.eq_filters_.size())
        return;
    for (size_t c = 0; c < eq_filters_.size(); ++c)
        for (size_t i = 0; i < 6; ++i) {
            eq_filters_[c][i].z1 = previous.eq_filters_[c][i].z1;
            eq_filters_[c][i].z2 = previous.eq_filters_[c][i].z2;
        }
}

void Dsp::reset_for_seek(Duration target) {
    silent_run_ = 0;
    skip_leading_silence_ = false;
    double frames = static_cast<double>(rate_) * seconds_of(target);
    // Zero, negative and NaN give 0, and values too big for the integer saturate, as casting them
    // would be undefined. 10 seconds at 44100 Hz gives 441000.
    frame_clock_ = !(frames > 0)                     ? 0
                   : frames >= 1.8446744073709552e19 ? UINT64_MAX
                                                     : static_cast<uint64_t>(frames);
}

} // namespace vorna
