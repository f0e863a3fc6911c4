/*
 * Converts a decoder's interleaved samples to a fixed output rate with a windowed-sinc filter
 * bank, one row of coefficients per fractional position between two input frames. Kernels are
 * designed once for a rate pair and shared between resamplers through a cache under a mutex. Each
 * resampler keeps its recent input per channel, prefixed by half a kernel of lead-in, and steps a
 * position and phase through it. Blocks go through fill and the widest runner the CPU supports,
 * while compute_frame takes over for rate changes, the tail and part frames. When the rates are
 * equal there is no kernel and samples pass straight through.
 */
#include "audio/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numeric>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vorna {

namespace {

// A null kernel is a valid entry: it records that the pair was refused, so the refusal is not
// worked out again.
struct CacheEntry {
    uint32_t in_rate;
    uint32_t out_rate;
    std::shared_ptr<const SincKernel> kernel;
};

std::mutex cache_mutex; // guards kernel_cache
std::vector<CacheEntry> kernel_cache;

// Euclid's algorithm; when b is zero the result is a.
uint64_t gcd(uint64_t a, uint64_t b) {
    while (b) {
        uint64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

} // namespace

// Sums the power series of the modified Bessel function I0, each term being the last times (x /
// 2k)². For x = 2 the terms run 1, 1, 0.25, 0.0278 and so on towards 2.2796.
double bessel_i0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1;; ++k) {
        double f = x / (2.0 * k);
        term *= f * f;
        sum += term;
        // Written as a negation so that a NaN term also ends the loop.
        if (!(term > 1e-12 * sum))
            break;
    }
    return sum;
}

// Builds the filter table for one reduced rate pair. The result is null when the pair needs more
// than max_phases rows, and callers must handle that.
std::shared_ptr<const SincKernel> design_kernel(uint32_t in_rate, uint32_t out_rate) {
    // Reducing the ratio keeps the table small: 44100 to 48000 has g = 300, giving 160 phases and
    // a step of 147, so each output frame advances 147/160 of an input frame.
    uint64_t g = gcd(in_rate, out_rate);
    auto kernel = std::make_shared<SincKernel>();
    kernel->phases = out_rate / g;
    kernel->step = in_rate / g;
    // Checked before the tables are sized, since their size grows with phases × taps.
    if (kernel->phases > max_phases)
        return nullptr;
    const double pi = 3.14159265358979323846;
    // When the output rate is lower, r falls below 1, which lowers the cutoff to the output's band
    // and lengthens the filter in proportion. 48000 to 44100 gives r = 0.91875 and 106 taps; any
    // upward conversion gives r = 1 and 96 taps.
    double r = std::min(static_cast<double>(kernel->phases) / static_cast<double>(kernel->step), 1.0);
    double taps_d = std::ceil(96.0 / r) + 1.0;
    // Converting a double beyond the integer's range is undefined, so such a value is capped
    // first.
    uint64_t taps = taps_d >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(taps_d);
    // An even count makes taps / 2 exact, which the centre tap here and the lead-in in configure
    // both rely on.
    taps &= ~uint64_t{1};
    kernel->taps = taps;
    const double beta = 8.6;
    const double i0_beta = bessel_i0(beta);
    // The cutoff sits below r by a margin that shrinks as the taps grow; with r = 1 and 96 taps it
    // is about 0.943.
    const double cutoff = r - 78.78992740471868 / (14.36 * static_cast<double>(taps));
    const double half = static_cast<double>(taps / 2);
    kernel->coefficients.resize(kernel->phases * taps);
    std::vector<double> row(taps);
    for (uint64_t k = 0; k < kernel->phases; ++k) {
        double sum = 0.0;
        for (uint64_t l = 0; l < taps; ++l) {
            // Distance in input frames from tap l to the output point. Tap half - 1 is the input
            // frame at or just before that point (t = k / phases), so a row needs half - 1 frames
            // of history before it.
            double t = static_cast<double>(k) / static_cast<double>(kernel->phases) + (half - 1.0) -
                       static_cast<double>(l);
            double yt = cutoff * t;
            // sin(x) / x is 0/0 at the centre, so its limit is used there.
            double s = std::fabs(yt) < 1e-12 ? cutoff : std::sin(pi * yt) / (pi * yt) * cutoff;
            double u = t / half;
            // Kaiser window over the sinc. The max keeps rounding at the window's edge from giving
            // sqrt a negative argument.
            double w = bessel_i0(beta * std::sqrt(std::max(0.0, 1.0 - u * u))) / i0_beta;
            row[l] = s * w;
            sum += row[l];
        }
        // Dividing by the row's sum gives each phase a gain of 1 for a constant signal; otherwise
        // the level would ripple as the phase changes.
        for (uint64_t l = 0; l < taps; ++l)
            kernel->coefficients[k * taps + l] = static_cast<float>(row[l] / sum);
    }
    // Rows are padded with zeros to a multiple of 8 floats (106 taps take 112), so the 8-wide code
    // can load a whole last group. The 8 spare floats leave room to shift the start to a 32-byte
    // boundary.
    kernel->row_stride = (taps + 7) & ~uint64_t{7};
    kernel->rows.assign(kernel->phases * kernel->row_stride + 8, 0.0f);
    const auto address = reinterpret_cast<uintptr_t>(kernel->rows.data());
    // Floats to skip to reach the boundary: an address 16 bytes past one skips 4. As the stride is
    // a multiple of 32 bytes, each row is then aligned, which the aligned loads in frame_fma
    // require. The vector must not be reallocated afterwards.
    kernel->rows_offset = ((32 - address % 32) % 32) / sizeof(float);
    for (uint64_t k = 0; k < kernel->phases; ++k)
        std::copy_n(kernel->coefficients.data() + k * taps, taps,
                    kernel->rows.data() + kernel->rows_offset + k * kernel->row_stride);
    return kernel;
}

// Returns the shared kernel for the pair, or null if it was refused. Resamplers with the same
// cached pair hold the same pointer, which adopt_prefix compares.
std::shared_ptr<const SincKernel> lookup_kernel(uint32_t in_rate, uint32_t out_rate) {
    {
        std::lock_guard lock(cache_mutex);
        for (const auto& entry : kernel_cache)
            if (entry.in_rate == in_rate && entry.out_rate == out_rate)
                return entry.kernel;
    }
    // Designed with the lock released, so a slow design does not hold up lookups of other pairs.
    auto kernel = design_kernel(in_rate, out_rate);
    std::lock_guard lock(cache_mutex);
    kernel_cache.push_back({in_rate, out_rate, kernel});
    return kernel;
}

// A snapshot copied under the lock; the last field tells whether the pair has a kernel or was
// refused.
std::vector<KernelCacheEntry> kernel_cache_entries() {
    std::lock_guard lock(cache_mutex);
    std::vector<KernelCacheEntry> out;
    for (const auto& entry : kernel_cache)
        out.push_back({entry.in_rate, entry.out_rate, entry.kernel != nullptr});
    return out;
}

namespace {

typedef float v4 __attribute__((vector_size(16)));

inline float hsum4(v4 a) {
    return (a[0] + a[1]) + (a[2] + a[3]);
}

// One output frame: channel c's history at h + c × stride against the kernel row k (padded with
// zeros to a multiple of 8), n taps. Channels go in pairs, so each load of taps serves two.
using FrameDot = void (*)(const float* k, const float* h, size_t stride, uint32_t channels, size_t n,
                          float* out);

// Four wide; the base x86-64 instruction set has it.
void frame_sse(const float* k, const float* h, size_t stride, uint32_t channels, size_t n, float* out) {
    // n rounded down to a multiple of 4; the scalar loops take what remains, so exactly n floats
    // are read from both inputs.
    const size_t full = n & ~size_t{3};
    uint32_t c = 0;
    for (; c + 1 < channels; c += 2) {
        const float* a = h + c * stride;
        const float* b = a + stride;
        v4 a0 = {0, 0, 0, 0}, a1 = a0, b0 = a0, b1 = a0;
        size_t i = 0;
        for (; i + 8 <= full; i += 8) {
            // memcpy makes these unaligned loads, which is needed because the history starts at
            // any frame.
            v4 k0, k1, x0, x1, y0, y1;
            std::memcpy(&k0, k + i, 16);
            std::memcpy(&k1, k + i + 4, 16);
            std::memcpy(&x0, a + i, 16);
            std::memcpy(&x1, a + i + 4, 16);
            std::memcpy(&y0, b + i, 16);
            std::memcpy(&y1, b + i + 4, 16);
            a0 += k0 * x0;
            a1 += k1 * x1;
            b0 += k0 * y0;
            b1 += k1 * y1;
        }
        for (; i < full; i += 4) {
            v4 k0, x0, y0;
            std::memcpy(&k0, k + i, 16);
            std::memcpy(&x0, a + i, 16);
            std::memcpy(&y0, b + i, 16);
            a0 += k0 * x0;
            b0 += k0 * y0;
        }
        float sa = hsum4(a0 + a1), sb = hsum4(b0 + b1);
        for (; i < n; ++i) {
            sa += k[i] * a[i];
            sb += k[i] * b[i];
        }
        out[c] = sa;
        out[c + 1] = sb;
    }
    // The last channel of an odd count, or the only one.
    if (c < channels) {
        const float* a = h + c * stride;
        v4 a0 = {0, 0, 0, 0}, a1 = a0;
        size_t i = 0;
        for (; i + 8 <= full; i += 8) {
            v4 k0, k1, x0, x1;
            std::memcpy(&k0, k + i, 16);
            std::memcpy(&k1, k + i + 4, 16);
            std::memcpy(&x0, a + i, 16);
            std::memcpy(&x1, a + i + 4, 16);
            a0 += k0 * x0;
            a1 += k1 * x1;
        }
        for (; i < full; i += 4) {
            v4 k0, x0;
            std::memcpy(&k0, k + i, 16);
            std::memcpy(&x0, a + i, 16);
            a0 += k0 * x0;
        }
        float sa = hsum4(a0 + a1);
        for (; i < n; ++i)
            sa += k[i] * a[i];
        out[c] = sa;
    }
}

#if defined(__x86_64__) || defined(__i386__)

// Eight wide with fused multiply-adds, four chains per channel so the additions overlap; the last
// taps through masked loads of the history, which read nothing past them (the row's padding is zero).
__attribute__((target("avx2,fma"))) inline __m256 tail_mask(size_t rest) {
    // Sets the lanes below rest: rest = 2 enables lanes 0 and 1, and rest = 0 enables none.
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(rest)), lanes));
}

__attribute__((target("avx2,fma"))) inline float hsum8(__m256 v) {
    __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_movehdup_ps(s));
    return _mm_cvtss_f32(s);
}

// k must be 32-byte aligned and padded to a multiple of 8, as the rows from design_kernel are; h
// may have any alignment.
__attribute__((target("avx2,fma"))) void frame_fma(const float* k, const float* h, size_t stride,
                                                   uint32_t channels, size_t n, float* out) {
    const size_t full = n & ~size_t{7};
    const size_t rest = n - full;
    const __m256i mask = _mm256_castps_si256(tail_mask(rest));
    uint32_t c = 0;
    for (; c + 1 < channels; c += 2) {
        const float* a = h + c * stride;
        const float* b = a + stride;
        __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
        size_t i = 0;
        for (; i + 32 <= full; i += 32) {
            const __m256 k0 = _mm256_load_ps(k + i), k1 = _mm256_load_ps(k + i + 8),
                         k2 = _mm256_load_ps(k + i + 16), k3 = _mm256_load_ps(k + i + 24);
            a0 = _mm256_fmadd_ps(k0, _mm256_loadu_ps(a + i), a0);
            b0 = _mm256_fmadd_ps(k0, _mm256_loadu_ps(b + i), b0);
            a1 = _mm256_fmadd_ps(k1, _mm256_loadu_ps(a + i + 8), a1);
            b1 = _mm256_fmadd_ps(k1, _mm256_loadu_ps(b + i + 8), b1);
            a2 = _mm256_fmadd_ps(k2, _mm256_loadu_ps(a + i + 16), a2);
            b2 = _mm256_fmadd_ps(k2, _mm256_loadu_ps(b + i + 16), b2);
            a3 = _mm256_fmadd_ps(k3, _mm256_loadu_ps(a + i + 24), a3);
            b3 = _mm256_fmadd_ps(k3, _mm256_loadu_ps(b + i + 24), b3);
        }
        for (; i < full; i += 8) {
            const __m256 k0 = _mm256_load_ps(k + i);
            a2 = _mm256_fmadd_ps(k0, _mm256_loadu_ps(a + i), a2);
            b2 = _mm256_fmadd_ps(k0, _mm256_loadu_ps(b + i), b2);
        }
        if (rest) {
            // Loads 8 coefficients although only rest of them are real; the row's padding makes
            // that valid. The history has no such padding, hence the masked loads.
            const __m256 k0 = _mm256_load_ps(k + i);
            a3 = _mm256_fmadd_ps(k0, _mm256_maskload_ps(a + i, mask), a3);
            b3 = _mm256_fmadd_ps(k0, _mm256_maskload_ps(b + i, mask), b3);
        }
        const __m256 sa = _mm256_add_ps(_mm256_add_ps(a0, a1), _mm256_add_ps(a2, a3));
        const __m256 sb = _mm256_add_ps(_mm256_add_ps(b0, b1), _mm256_add_ps(b2, b3));
        __m128 ha = _mm_add_ps(_mm256_castps256_ps128(sa), _mm256_extractf128_ps(sa, 1));
        __m128 hb = _mm_add_ps(_mm256_castps256_ps128(sb), _mm256_extractf128_ps(sb, 1));
        __m128 both = _mm_hadd_ps(ha, hb); // a01 a23 b01 b23
        both = _mm_hadd_ps(both, both);    // a b a b
        // Stores just the two low floats, so nothing is written beyond out[c + 1].
        _mm_storel_pi(reinterpret_cast<__m64*>(out + c), both);
    }
    if (c < channels) {
        const float* a = h + c * stride;
        __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
        size_t i = 0;
        for (; i + 32 <= full; i += 32) {
            a0 = _mm256_fmadd_ps(_mm256_load_ps(k + i), _mm256_loadu_ps(a + i), a0);
            a1 = _mm256_fmadd_ps(_mm256_load_ps(k + i + 8), _mm256_loadu_ps(a + i + 8), a1);
            a2 = _mm256_fmadd_ps(_mm256_load_ps(k + i + 16), _mm256_loadu_ps(a + i + 16), a2);
            a3 = _mm256_fmadd_ps(_mm256_load_ps(k + i + 24), _mm256_loadu_ps(a + i + 24), a3);
        }
        for (; i < full; i += 8)
            a2 = _mm256_fmadd_ps(_mm256_load_ps(k + i), _mm256_loadu_ps(a + i), a2);
        if (rest)
            a3 = _mm256_fmadd_ps(_mm256_load_ps(k + i), _mm256_maskload_ps(a + i, mask), a3);
        out[c] = hsum8(_mm256_add_ps(_mm256_add_ps(a0, a1), _mm256_add_ps(a2, a3)));
    }
}

// A run of output frames over held input: each frame as frame_fma gives it, stepping position and
// phase, until `frames` are done or the next one needs input beyond `held_end`.
struct FrameRun {
    const SincKernel* kernel;
    const float* history; // frame `base` of channel 0
    size_t stride;
    uint32_t channels;
    // base and held_end number history frames including the lead-in, while pushed counts only the
    // song's own frames. With 96 taps the lead-in is 47, so 100 pushed frames give a held_end of
    // 147.
    uint64_t base, held_end, pushed;
    bool ended;
    uint64_t step_frames, step_phases;
};

// Returns the frames written and leaves position and phase at the next one, so a later call or
// compute_frame continues from there.
__attribute__((target("avx2,fma"))) size_t run_fma(const FrameRun& r, uint64_t& position, uint64_t& phase,
                                                   size_t frames, float* out) {
    const uint64_t taps = r.kernel->taps, phases = r.kernel->phases;
    size_t k = 0;
    for (; k < frames; ++k) {
        // Stops at the song's end, or when the row would reach past the held input. With held_end
        // 147 and 96 taps, position 51 is the last that can run.
        if ((r.ended && position >= r.pushed) || r.held_end < position + taps)
            break;
        frame_fma(r.kernel->row(phase), r.history + (position - r.base), r.stride, r.channels, taps,
                  out + k * r.channels);
        // step_phases is below phases, so one wrap is enough. With 160 phases and a step of 147,
        // phase goes 0, 147, then 294 - 160 = 134 with position moved on by one.
        phase += r.step_phases;
        position += r.step_frames;
        if (phase >= phases) {
            phase -= phases;
            ++position;
        }
    }
    return k;
}

#endif

// The same stepping over frame_sse. The advance here, in run_fma and in compute_frame must stay
// identical, since a song moves between the block and single-frame paths.
size_t run_plain(const FrameRun& r, uint64_t& position, uint64_t& phase, size_t frames, float* out) {
    const uint64_t taps = r.kernel->taps, phases = r.kernel->phases;
    size_t k = 0;
    for (; k < frames; ++k) {
        if ((r.ended && position >= r.pushed) || r.held_end < position + taps)
            break;
        frame_sse(r.kernel->row(phase), r.history + (position - r.base), r.stride, r.channels, taps,
                  out + k * r.channels);
        phase += r.step_phases;
        position += r.step_frames;
        if (phase >= phases) {
            phase -= phases;
            ++position;
        }
    }
    return k;
}

using FrameRunner = size_t (*)(const FrameRun& r, uint64_t& position, uint64_t& phase, size_t frames,
                               float* out);

FrameRunner pick_frame_run() {
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return run_fma;
#endif
    return run_plain;
}

const FrameRunner frame_run = pick_frame_run();

// Uses the same CPU test as pick_frame_run, so single frames and runs are computed by the same
// routine and a switch between them does not change the rounding.
FrameDot pick_frame_dot() {
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return frame_fma;
#endif
    return frame_sse;
}

const FrameDot frame_dot = pick_frame_dot();

// Frames held beyond the kernel's own length before the history is moved back to its start.
constexpr size_t history_slack = 8192;

} // namespace

// One channel, so the stride is never used. Neither array needs alignment or padding, and n = 0
// gives 0.
float dot_product(const float* a, const float* b, size_t n) {
    float out = 0;
    frame_sse(a, b, 0, 1, n, &out);
    return out;
}

Resampler::Resampler(std::unique_ptr<Decoder> decoder, uint32_t out_rate)
    : decoder_(std::move(decoder)), out_rate_(out_rate ? out_rate : 48000) {
    // The channel count must be set before configure, which sizes the buffers by it. It stays the
    // same through later rate changes.
    channels_ = std::max<uint32_t>(1, static_cast<uint32_t>(__builtin_popcount(decoder_->channel_mask())));
    configure();
}

// Starts over at the decoder's present rate: held input is dropped and the counters return to
// zero. Runs at construction and again when compute_frame meets a rate change; kernel_ may be null
// afterwards.
void Resampler::configure() {
    in_rate_ = std::max<uint32_t>(1, decoder_->sample_rate());
    kernel_ = in_rate_ == out_rate_ ? nullptr : lookup_kernel(in_rate_, out_rate_);
    // The step split into whole frames and leftover phases: 147/160 gives 0 and 147, 160/147 gives
    // 1 and 13.
    step_frames_ = kernel_ ? kernel_->step / kernel_->phases : 0;
    step_phases_ = kernel_ ? kernel_->step % kernel_->phases : 0;
    size_t lead = kernel_ ? static_cast<size_t>(kernel_->taps / 2 - 1) : 0;
    history_cap_ = kernel_ ? static_cast<size_t>(kernel_->row_stride) + history_slack : 0;
    history_.assign(channels_ * history_cap_, 0.0f);
    // The history opens with taps / 2 - 1 zero frames, so that position 0 puts the centre tap on
    // the song's first frame.
    history_len_ = lead;
    base_ = pushed_ = position_ = phase_ = 0;
    input_ended_ = false;
    tail_done_ = false;
    frame_.assign(channels_, 0.0f);
    // An index equal to the channel count means no part of frame_ is waiting to be handed out.
    frame_index_ = channels_;
}

// Discards frames before position_, which no later output needs, and leaves free space at the end
// of each channel. With a capacity of 8288, keeping 95 frames moves them back, while keeping 4145
// doubles the buffer.
void Resampler::make_room() {
    const size_t drop =
        position_ > base_ ? static_cast<size_t>(std::min<uint64_t>(position_ - base_, history_len_)) : 0;
    const size_t keep = history_len_ - drop;
    // Grows only when at least half would still be held; otherwise the held frames move back.
    const size_t cap = keep * 2 > history_cap_ ? history_cap_ * 2 : history_cap_;
    if (cap != history_cap_) {
        std::vector<float> grown(channels_ * cap, 0.0f);
        for (uint32_t c = 0; c < channels_; ++c)
            std::copy_n(history(c) + drop, keep, grown.data() + c * cap);
        history_ = std::move(grown);
        history_cap_ = cap;
    } else {
        // The old and new ranges can overlap, so memmove is required.
        for (uint32_t c = 0; c < channels_; ++c)
            std::memmove(history(c), history(c) + drop, keep * sizeof(float));
    }
    // Length and base change by the same amount, so history_len_ + base_, the end of the held
    // input, is unchanged.
    history_len_ = keep;
    base_ += drop;
}

// kept must be at least 1. Missing channels repeat the last sample given, so mono fills both sides
// of a stereo history, and surplus channels are dropped. pushed_ is left to the caller, because
// tail frames do not count as the song's input.
inline void Resampler::push_frame(const float* samples, uint32_t kept) {
    if (history_len_ == history_cap_)
        make_room();
    // Taken after make_room, which may have moved the buffer and changed the capacity that
    // separates the channels.
    float* at = history_.data() + history_len_;
    for (uint32_t c = 0; c < channels_; ++c)
        at[c * history_cap_] = samples[std::min(c, kept - 1)];
    ++history_len_;
}

void Resampler::read_block(size_t frames) {
    // Whole blocks from the decoder in one call each; what it cannot give at once (a rate or
    // layout change, the end) is left to the frame-by-frame reads.
    constexpr size_t block = 256;
    // The local buffer has room for 8 channels; wider layouts use the single-frame reads.
    if (channels_ > 8)
        return;
    float in[block * 8];
    while (frames > 0) {
        if (history_len_ == history_cap_)
            make_room();
        const size_t want = std::min({frames, block, history_cap_ - history_len_});
        const size_t got = decoder_->read_frames(in, want, in_rate_, channels_);
        if (got == 0)
            return;
        // Splits the interleaved block into the history's separate channel runs.
        for (uint32_t c = 0; c < channels_; ++c) {
            float* to = history(c) + history_len_;
            for (size_t i = 0; i < got; ++i)
                to[i] = in[i * channels_ + c];
        }
        history_len_ += got;
        pushed_ += got;
        frames -= got;
    }
}

std::optional<float> Resampler::next_sample() {
    if (!kernel_) {
        // After a mid-song change to a pair without a kernel, only the output rate itself can be
        // passed through at the rate the source reports; any other rate ends the song.
        if (lost_kernel_ && in_rate_ != out_rate_)
            return std::nullopt;
        return decoder_->next_sample();
    }
    if (frame_index_ < channels_)
        return frame_[frame_index_++];
    // A failed frame ends the song, unless the kernel was just lost because the source now runs at
    // the output rate; then samples come directly from the decoder.
    if (!compute_frame(frame_.data()))
        return kernel_ || !lost_kernel_ || in_rate_ != out_rate_ ? std::nullopt : decoder_->next_sample();
    frame_index_ = 1;
    return frame_[0];
}

// Replaces the zero lead-in with the last frames of the previous song, so the filter's first
// outputs here cover real sound across the join. It works only before this resampler has read or
// stepped, and with the same kernel and channel count.
bool Resampler::adopt_prefix(const Resampler& previous) {
    if (!kernel_ || kernel_ != previous.kernel_ || channels_ != previous.channels_ || pushed_ != 0 ||
        base_ != 0 || position_ != 0 || phase_ != 0)
        return false;
    // With 96 taps the lead-in is 47 frames: after a previous song of 1000 frames, k = 0 takes its
    // frame 953, found at index 1000 - base_ of its history.
    const uint64_t lead = kernel_->taps / 2 - 1;
    const uint64_t lead_prev = previous.kernel_->taps / 2 - 1;
    for (uint32_t c = 0; c < channels_; ++c)
        for (uint64_t k = 0; k < lead; ++k) {
            // Own frame number pushed - lead + k of the previous song, zero before its start.
            if (previous.pushed_ + k < lead)
                continue;
            uint64_t frame = previous.pushed_ + k - lead;
            if (frame + lead_prev < previous.base_)
                return false; // already dropped (cannot happen at a song's end)
            uint64_t index = frame + lead_prev - previous.base_;
            if (index >= previous.history_len_)
                return false;
            history(c)[k] = previous.history(c)[index];
        }
    return true;
}

// Hands out one input frame ahead of its use and also keeps it in the history, so it is still
// filtered as part of this song. Returns 0 without a kernel, at the end, or at a rate change,
// which is left for compute_frame. out needs room for 8 samples.
uint32_t Resampler::pull_input_frame(float* out) {
    if (!kernel_ || input_ended_ || decoder_->sample_rate() != in_rate_)
        return 0;
    uint32_t n = decoder_->read_frame(scratch_, 8);
    if (n == 0) {
        input_ended_ = true;
        return 0;
    }
    uint32_t kept = std::min<uint32_t>(n, 8);
    push_frame(scratch_, kept);
    ++pushed_;
    std::memcpy(out, scratch_, kept * sizeof(float));
    return n;
}

// Takes over a position and phase counted in this kernel's terms. A phase outside the table is
// ignored, since it would select a row that does not exist.
void Resampler::continue_at(uint64_t position, uint64_t phase) {
    if (kernel_ && phase < kernel_->phases) {
        position_ = position;
        phase_ = phase;
    }
}

// Writes up to n interleaved samples and returns how many; fewer than n means the song has ended.
// n need not be a multiple of the channel count.
size_t Resampler::fill(float* out, size_t n) {
    size_t done = 0;
    if (!kernel_) {
        for (; done < n; ++done) {
            auto s = next_sample();
            if (!s)
                break;
            out[done] = *s;
        }
        return done;
    }
    // Runs of whole frames while the input keeps coming at this rate, read as compute_frame reads
    // it; the frame-by-frame path takes rate changes, the song's end and the last part frame.
    auto run_frames = [this](float* dest, size_t frames) -> size_t {
        if (input_ended_)
            return 0;
        const uint64_t taps = kernel_->taps, phases = kernel_->phases;
        // The input the last of these frames needs, read as compute_frame would read it, stopping
        // before a rate change or at the end.
        const uint64_t last = position_ + (phase_ + (frames - 1) * kernel_->step) / phases;
        // For 64 frames from phase 0 at 147/160, the last one lies 63 × 147 / 160 = 57 input
        // frames ahead, so input up to position_ + 57 + taps is needed.
        if (history_len_ + base_ < last + taps)
            read_block(static_cast<size_t>(last + taps - history_len_ - base_));
        while (history_len_ + base_ < last + taps) {
            // The frames already held can still be played at the old rate; compute_frame
            // reconfigures once they run out.
            if (decoder_->sample_rate() != in_rate_)
                break;
            const uint32_t got = decoder_->read_frame(scratch_, 8);
            if (got == 0) {
                input_ended_ = true;
                break;
            }
            push_frame(scratch_, std::min<uint32_t>(got, 8));
            ++pushed_;
        }
        // Built only after the reading, because push_frame and read_block can move the history and
        // change its capacity, base and length.
        const FrameRun run{kernel_.get(),        history(0), history_cap_, channels_,    base_,
                           history_len_ + base_, pushed_,    input_ended_, step_frames_, step_phases_};
        return frame_run(run, position_, phase_, frames, dest);
    };
    // What is left of a frame handed out in part.
    for (; frame_index_ < channels_ && done < n; ++done)
        out[done] = frame_[frame_index_++];
    while (done < n) {
        // At most 64 frames a run, which bounds how far the input is read ahead. A run that yields
        // nothing falls through to compute_frame, so the loop still advances or ends.
        if (const size_t run = (n - done) / channels_; run >= 2 && !input_ended_) {
            const size_t k = run_frames(out + done, std::min<size_t>(run, 64));
            if (k > 0) {
                done += k * channels_;
                continue;
            }
        }
        // Whole frames go straight into the output; a last part frame through frame_.
        const bool whole = n - done >= channels_;
        float* target = whole ? out + done : frame_.data();
        if (!compute_frame(target)) {
            // The nested call takes the branch without a kernel, where next_sample decides whether
            // the new rate can pass through.
            if (!kernel_) // lost the kernel mid-song
                return done + fill(out + done, n - done);
            break;
        }
        if (whole) {
            done += channels_;
            continue;
        }
        // The index stays where the copy stopped, so the next fill or next_sample begins with the
        // rest of this frame.
        for (frame_index_ = 0; done < n; ++done)
            out[done] = frame_[frame_index_++];
    }
    return done;
}

// Produces one frame and steps on, reading input as needed. False means the song has ended or the
// kernel was lost; the callers tell these apart by kernel_.
bool Resampler::compute_frame(float* out) {
    for (;;) {
        // Output stops when the centre tap reaches the end of the song's own input. Tail frames
        // are not added to pushed_, so they shape the last outputs without lengthening the song.
        if (input_ended_ && position_ >= pushed_)
            return false;
        bool reconfigured = false;
        while (history_len_ + base_ < position_ + kernel_->taps) {
            if (input_ended_) {
                // Behind the song's end: the next song's first frames when it follows gaplessly,
                // else zeros.
                uint32_t n = tail_source_ && !tail_done_ ? tail_source_(scratch_) : 0;
                if (n == 0) {
                    // Once the tail source gives nothing it is not asked again, and zeros fill the
                    // rest.
                    tail_done_ = true;
                    const float zero = 0.0f;
                    push_frame(&zero, 1);
                } else {
                    push_frame(scratch_, std::min<uint32_t>(n, 8));
                }
                continue;
            }
            // Checked before each read, so frames of two rates never share one history.
            if (decoder_->sample_rate() != in_rate_) {
                configure();
                reconfigured = true;
                // Leaves the loop at once because its condition reads kernel_, which configure may
                // have set to null.
                break;
            }
            uint32_t n = decoder_->read_frame(scratch_, 8);
            if (n == 0) {
                input_ended_ = true;
                // Nothing is left to output; otherwise the loop goes on and pads behind the end.
                if (position_ >= pushed_)
                    return false;
                continue;
            }
            push_frame(scratch_, std::min<uint32_t>(n, 8));
            ++pushed_;
        }
        if (reconfigured) {
            if (!kernel_) {
                lost_kernel_ = true;
                return false;
            }
            // Starts again with the new kernel, the counters being back at zero.
            continue;
        }
        break;
    }
    frame_dot(kernel_->row(phase_), history(0) + (position_ - base_), history_cap_, channels_, kernel_->taps,
              out);
    // The step in whole input frames and phases, without a division per frame.
    phase_ += step_phases_;
    position_ += step_frames_;
    if (phase_ >= kernel_->phases) {
        phase_ -= kernel_->phases;
        ++position_;
    }
    return true;
}

} // namespace vorna
