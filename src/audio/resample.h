#pragma once
// Polyphase Kaiser-windowed sinc resampler for rational rate ratios. Kernels are designed once
// per pair of rates and shared through a process-wide cache.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "audio/decoder.h"

namespace vorna {

struct SincKernel {
    std::vector<float> coefficients; // phases × taps; phase p at p × taps
    uint64_t phases = 0;
    uint64_t step = 0;
    uint64_t taps = 0;
    // The same rows for the inner product: each padded with zeros to row_stride (a multiple of 8),
    // starting at rows.data() + rows_offset, which is 32-byte aligned, so no load splits a row.
    std::vector<float> rows;
    size_t rows_offset = 0;
    uint64_t row_stride = 0;
    const float* row(uint64_t phase) const { return rows.data() + rows_offset + phase * row_stride; }
};

inline constexpr uint64_t max_phases = 2048;

// The modified Bessel function of order 0, from its power series.
double bessel_i0(double x);
// The kernel for a pair of different rates, or none when it needs more than 2048 phases.
std::shared_ptr<const SincKernel> design_kernel(uint32_t in_rate, uint32_t out_rate);
// Cached kernel lookup; none for a pair passed through.
std::shared_ptr<const SincKernel> lookup_kernel(uint32_t in_rate, uint32_t out_rate);
// Entries of the cache for a pair (for tests): how often it was recorded, and whether with a kernel.
struct KernelCacheEntry {
    uint32_t in_rate;
    uint32_t out_rate;
    bool has_kernel;
};
std::vector<KernelCacheEntry> kernel_cache_entries();

class Resampler {
public:
    Resampler(std::unique_ptr<Decoder> decoder, uint32_t out_rate);

    // Restarts for the decoder's current rate: fresh zero histories, counters cleared.
    void configure();
    // The next interleaved output sample, none at the end.
    std::optional<float> next_sample();
    // Up to n samples at once, as next_sample would give them; fewer only at the end.
    size_t fill(float* out, size_t n);

    // Gapless joins of two resampled songs: after its own end this resampler filters the next
    // song's first frames (from `tail`) instead of zeros, and the next song's resampler starts with
    // this one's last frames and its output grid, so the join is the same as one continuous song.
    void set_tail_source(std::function<uint32_t(float* out)> tail) { tail_source_ = std::move(tail); }
    // Takes the previous song's last frames as its leading history; false when the two differ
    // (kernel, channels) or this one has already started.
    bool adopt_prefix(const Resampler& previous);
    // Reads one frame of its decoder into its own history and hands the samples (at most 8) out.
    uint32_t pull_input_frame(float* out);
    // The position of the next output frame, from the previous song's end.
    void continue_at(uint64_t position, uint64_t phase);
    uint64_t position_past_end() const { return position_ >= pushed_ ? position_ - pushed_ : 0; }
    uint64_t phase() const { return phase_; }

    bool has_kernel() const { return kernel_ != nullptr; }
    uint32_t out_rate() const { return out_rate_; }
    uint32_t in_rate() const { return in_rate_; }
    uint32_t channels() const { return channels_; }
    const std::shared_ptr<const SincKernel>& kernel() const { return kernel_; }
    Decoder& decoder() { return *decoder_; }

private:
    // One output frame (all channels) into out; false at the end.
    bool compute_frame(float* out);
    // Appends one input frame (the decoder's samples, the last repeated for missing channels).
    void push_frame(const float* samples, uint32_t kept);
    // Up to `frames` input frames read in blocks while the rate and layout hold.
    void read_block(size_t frames);
    // Space for one more frame: drops what lies before the present position, else grows.
    void make_room();
    // Channel c's held frames, frame base_ first.
    float* history(uint32_t c) { return history_.data() + c * history_cap_; }
    const float* history(uint32_t c) const { return history_.data() + c * history_cap_; }

    // Planar input history: channel c's frames at c × history_cap_, history_len_ frames held.
    std::vector<float> history_;
    size_t history_cap_ = 0;
    size_t history_len_ = 0;
    std::vector<float> frame_;
    std::unique_ptr<Decoder> decoder_;
    std::shared_ptr<const SincKernel> kernel_;
    uint32_t channels_;
    uint64_t base_ = 0;
    uint64_t pushed_ = 0;
    uint64_t position_ = 0;
    uint64_t phase_ = 0;
    uint64_t step_frames_ = 0, step_phases_ = 0; // the kernel's step as whole frames and phases
    uint32_t frame_index_ = 0;
    uint32_t out_rate_;
    uint32_t in_rate_ = 0;
    bool input_ended_ = false;
    bool lost_kernel_ = false;
    bool tail_done_ = false;
    std::function<uint32_t(float*)> tail_source_;
    float scratch_[8] = {};
};

// Dot product of n floats, four-wide.
float dot_product(const float* a, const float* b, size_t n);

} // namespace vorna
