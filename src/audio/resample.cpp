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

struct CacheEntry {
    uint32_t in_rate;
    uint32_t out_rate;
    std::shared_ptr<const SincKernel> kernel;
};

std::mutex cache_mutex; // guards kernel_cache
std::vector<CacheEntry> kernel_cache;

uint64_t gcd(uint64_t a, uint64_t b) {
    while (b) {
        uint64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

} // namespace

double bessel_i0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1;; ++k) {
        double f = x / (2.0 * k);
        term *= f * f;
        sum += term;
        if (!(term > 1e-12 * sum))
            break;
    }
    return sum;
}

std::shared_ptr<const SincKernel> design_kernel(uint32_t in_rate, uint32_t out_rate) {
    uint64_t g = gcd(in_rate, out_rate);
    auto kernel = std::make_shared<SincKernel>();
    kernel->phases = out_rate / g;
    kernel->step = in_rate / g;
    if (kernel->phases > max_phases)
        return nullptr;
    const double pi = 3.14159265358979323846;
    double r = std::min(static_cast<double>(kernel->phases) / static_cast<double>(kernel->step), 1.0);
    double taps_d = std::ceil(96.0 / r) + 1.0;
    uint64_t taps = taps_d >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(taps_d);
    taps &= ~uint64_t{1};
    kernel->taps = taps;
    const double beta = 8.6;
    const double i0_beta = bessel_i0(beta);
    const double cutoff = r - 78.78992740471868 / (14.36 * static_cast<double>(taps));
    const double half = static_cast<double>(taps / 2);
    kernel->coefficients.resize(kernel->phases * taps);
    std::vector<double> row(taps);
    for (uint64_t k = 0; k < kernel->phases; ++k) {
        double sum = 0.0;
        for (uint64_t l = 0; l < taps; ++l) {
            double t = static_cast<double>(k) / static_cast<double>(kernel->phases) + (half - 1.0) -
                       static_cast<double>(l);
            double yt = cutoff * t;
            double s = std::fabs(yt) < 1e-12 ? cutoff : std::sin(pi * yt) / (pi * yt) * cutoff;
            double u = t / half;
            double w = bessel_i0(beta * std::sqrt(std::max(0.0, 1.0 - u * u))) / i0_beta;
            row[l] = s * w;
            sum += row[l];
        }
        for (uint64_t l = 0; l < taps; ++l)
            kernel->coefficients[k * taps + l] = static_cast<float>(row[l] / sum);
    }
    return kernel;
}

std::shared_ptr<const SincKernel> lookup_kernel(uint32_t in_rate, uint32_t out_rate) {
    {
        std::lock_guard lock(cache_mutex);
        for (const auto& entry : kernel_cache)
            if (entry.in_rate == in_rate && entry.out_rate == out_rate)
                return entry.kernel;
    }
    auto kernel = design_kernel(in_rate, out_rate);
    std::lock_guard lock(cache_mutex);
    kernel_cache.push_back({in_rate, out_rate, kernel});
    return kernel;
}

std::vector<KernelCacheEntry> kernel_cache_entries() {
    std::lock_guard lock(cache_mutex);
    std::vector<KernelCacheEntry> out;
    for (const auto& entry : kernel_cache)
        out.push_back({entry.in_rate, entry.out_rate, entry.kernel != nullptr});
    return out;
}

namespace {

typedef float v4 __attribute__((vector_size(16)));
typedef float v8 __attribute__((vector_size(32)));

inline float hsum4(v4 a) {
    return (a[0] + a[1]) + (a[2] + a[3]);
}

// Two channels against one set of taps, four-wide: the taps are loaded once for both.
void dot2_sse(const float* k, const float* a, const float* b, size_t n, float* out) {
    v4 acc_a = {0, 0, 0, 0}, acc_b = {0, 0, 0, 0};
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        v4 kv, av, bv;
        std::memcpy(&kv, k + i, 16);
        std::memcpy(&av, a + i, 16);
        std::memcpy(&bv, b + i, 16);
        acc_a += kv * av;
        acc_b += kv * bv;
    }
    float sa = hsum4(acc_a), sb = hsum4(acc_b);
    for (; i < n; ++i) {
        sa += k[i] * a[i];
        sb += k[i] * b[i];
    }
    out[0] = sa;
    out[1] = sb;
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void dot2_avx2(const float* k, const float* a, const float* b, size_t n,
                                               float* out) {
    v8 acc_a = {0, 0, 0, 0, 0, 0, 0, 0}, acc_b = {0, 0, 0, 0, 0, 0, 0, 0};
    v8 acc_c = acc_a, acc_d = acc_a; // two chains per channel, so the additions overlap
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        v8 k0, k1, a0, a1, b0, b1;
        std::memcpy(&k0, k + i, 32);
        std::memcpy(&k1, k + i + 8, 32);
        std::memcpy(&a0, a + i, 32);
        std::memcpy(&a1, a + i + 8, 32);
        std::memcpy(&b0, b + i, 32);
        std::memcpy(&b1, b + i + 8, 32);
        acc_a += k0 * a0;
        acc_c += k1 * a1;
        acc_b += k0 * b0;
        acc_d += k1 * b1;
    }
    acc_a += acc_c;
    acc_b += acc_d;
    for (; i + 8 <= n; i += 8) {
        v8 kv, av, bv;
        std::memcpy(&kv, k + i, 32);
        std::memcpy(&av, a + i, 32);
        std::memcpy(&bv, b + i, 32);
        acc_a += kv * av;
        acc_b += kv * bv;
    }
    float sa =
        ((acc_a[0] + acc_a[4]) + (acc_a[1] + acc_a[5])) + ((acc_a[2] + acc_a[6]) + (acc_a[3] + acc_a[7]));
    float sb =
        ((acc_b[0] + acc_b[4]) + (acc_b[1] + acc_b[5])) + ((acc_b[2] + acc_b[6]) + (acc_b[3] + acc_b[7]));
    for (; i < n; ++i) {
        sa += k[i] * a[i];
        sb += k[i] * b[i];
    }
    out[0] = sa;
    out[1] = sb;
}

// With fused multiply-adds, eight wide, two chains per channel; the last few taps through masked
// loads, which read nothing past the end.
__attribute__((target("avx2,fma"))) void dot2_fma(const float* k, const float* a, const float* b, size_t n,
                                                  float* out) {
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), b0 = _mm256_setzero_ps(),
           b1 = _mm256_setzero_ps();
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m256 k0 = _mm256_loadu_ps(k + i), k1 = _mm256_loadu_ps(k + i + 8);
        a0 = _mm256_fmadd_ps(k0, _mm256_loadu_ps(a + i), a0);
        a1 = _mm256_fmadd_ps(k1, _mm256_loadu_ps(a + i + 8), a1);
        b0 = _mm256_fmadd_ps(k0, _mm256_loadu_ps(b + i), b0);
        b1 = _mm256_fmadd_ps(k1, _mm256_loadu_ps(b + i + 8), b1);
    }
    for (; i + 8 <= n; i += 8) {
        __m256 k0 = _mm256_loadu_ps(k + i);
        a0 = _mm256_fmadd_ps(k0, _mm256_loadu_ps(a + i), a0);
        b0 = _mm256_fmadd_ps(k0, _mm256_loadu_ps(b + i), b0);
    }
    if (i < n) {
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(n - i)), lanes);
        __m256 k0 = _mm256_maskload_ps(k + i, mask);
        a1 = _mm256_fmadd_ps(k0, _mm256_maskload_ps(a + i, mask), a1);
        b1 = _mm256_fmadd_ps(k0, _mm256_maskload_ps(b + i, mask), b1);
    }
    __m256 sa8 = _mm256_add_ps(a0, a1), sb8 = _mm256_add_ps(b0, b1);
    __m128 sa4 = _mm_add_ps(_mm256_castps256_ps128(sa8), _mm256_extractf128_ps(sa8, 1));
    __m128 sb4 = _mm_add_ps(_mm256_castps256_ps128(sb8), _mm256_extractf128_ps(sb8, 1));
    __m128 both = _mm_hadd_ps(sa4, sb4); // a01 a23 b01 b23
    both = _mm_hadd_ps(both, both);      // a b a b
    _mm_storel_pi(reinterpret_cast<__m64*>(out), both);
}

#endif

using Dot2 = void (*)(const float*, const float*, const float*, size_t, float*);

Dot2 pick_dot2() {
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return dot2_fma;
    if (__builtin_cpu_supports("avx2"))
        return dot2_avx2;
#endif
    return dot2_sse;
}

const Dot2 dot2 = pick_dot2();

} // namespace

float dot_product(const float* a, const float* b, size_t n) {
    float out[2];
    dot2(a, b, b, n, out);
    return out[0];
}

Resampler::Resampler(std::unique_ptr<Decoder> decoder, uint32_t out_rate)
    : decoder_(std::move(decoder)), out_rate_(out_rate ? out_rate : 48000) {
    channels_ = std::max<uint32_t>(1, static_cast<uint32_t>(__builtin_popcount(decoder_->channel_mask())));
    configure();
}

void Resampler::configure() {
    in_rate_ = std::max<uint32_t>(1, decoder_->sample_rate());
    kernel_ = in_rate_ == out_rate_ ? nullptr : lookup_kernel(in_rate_, out_rate_);
    step_frames_ = kernel_ ? kernel_->step / kernel_->phases : 0;
    step_phases_ = kernel_ ? kernel_->step % kernel_->phases : 0;
    size_t lead = kernel_ ? static_cast<size_t>(kernel_->taps / 2 - 1) : 0;
    histories_.assign(channels_, std::vector<float>(lead, 0.0f));
    base_ = pushed_ = position_ = phase_ = 0;
    input_ended_ = false;
    tail_done_ = false;
    frame_.assign(channels_, 0.0f);
    frame_index_ = channels_;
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
    if (!compute_frame(frame_.data()))
        return kernel_ || !lost_kernel_ || in_rate_ != out_rate_ ? std::nullopt : decoder_->next_sample();
    frame_index_ = 1;
    return frame_[0];
}

bool Resampler::adopt_prefix(const Resampler& previous) {
    if (!kernel_ || kernel_ != previous.kernel_ || channels_ != previous.channels_ || pushed_ != 0 ||
        base_ != 0 || position_ != 0 || phase_ != 0)
        return false;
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
            if (index >= previous.histories_[c].size())
                return false;
            histories_[c][k] = previous.histories_[c][index];
        }
    return true;
}

uint32_t Resampler::pull_input_frame(float* out) {
    if (!kernel_ || input_ended_ || decoder_->sample_rate() != in_rate_)
        return 0;
    uint32_t n = decoder_->read_frame(scratch_, 8);
    if (n == 0) {
        input_ended_ = true;
        return 0;
    }
    uint32_t kept = std::min<uint32_t>(n, 8);
    for (uint32_t c = 0; c < channels_; ++c)
        histories_[c].push_back(scratch_[std::min(c, kept - 1)]);
    ++pushed_;
    std::memcpy(out, scratch_, kept * sizeof(float));
    return n;
}

void Resampler::continue_at(uint64_t position, uint64_t phase) {
    if (kernel_ && phase < kernel_->phases) {
        position_ = position;
        phase_ = phase;
    }
}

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
        while (histories_[0].size() + base_ < last + taps) {
            if (decoder_->sample_rate() != in_rate_)
                break;
            const uint32_t got = decoder_->read_frame(scratch_, 8);
            if (got == 0) {
                input_ended_ = true;
                break;
            }
            const uint32_t kept = std::min<uint32_t>(got, 8);
            for (uint32_t c = 0; c < channels_; ++c)
                histories_[c].push_back(scratch_[std::min(c, kept - 1)]);
            ++pushed_;
        }
        size_t k = 0;
        for (; k < frames; ++k) {
            if ((input_ended_ && position_ >= pushed_) || histories_[0].size() + base_ < position_ + taps)
                break;
            const uint64_t p = position_ - base_;
            const float* coeffs = kernel_->coefficients.data() + phase_ * taps;
            float* frame = dest + k * channels_;
            uint32_t c = 0;
            for (; c + 1 < channels_; c += 2)
                dot2(coeffs, histories_[c].data() + p, histories_[c + 1].data() + p, taps, frame + c);
            if (c < channels_)
                frame[c] = dot_product(coeffs, histories_[c].data() + p, taps);
            phase_ += step_phases_;
            position_ += step_frames_;
            if (phase_ >= phases) {
                phase_ -= phases;
                ++position_;
            }
            if (p > 4096) {
                for (auto& h : histories_)
                    h.erase(h.begin(), h.begin() + static_cast<ptrdiff_t>(p));
                base_ += p;
            }
        }
        return k;
    };
    // What is left of a frame handed out in part.
    for (; frame_index_ < channels_ && done < n; ++done)
        out[done] = frame_[frame_index_++];
    while (done < n) {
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
            if (!kernel_) // lost the kernel mid-song
                return done + fill(out + done, n - done);
            break;
        }
        if (whole) {
            done += channels_;
            continue;
        }
        for (frame_index_ = 0; done < n; ++done)
            out[done] = frame_[frame_index_++];
    }
    return done;
}

bool Resampler::compute_frame(float* out) {
    for (;;) {
        if (input_ended_ && position_ >= pushed_)
            return false;
        bool reconfigured = false;
        while (histories_[0].size() + base_ < position_ + kernel_->taps) {
            if (input_ended_) {
                // Behind the song's end: the next song's first frames when it follows gaplessly,
                // else zeros.
                uint32_t n = tail_source_ && !tail_done_ ? tail_source_(scratch_) : 0;
                if (n == 0) {
                    tail_done_ = true;
                    for (auto& h : histories_)
                        h.push_back(0.0f);
                } else {
                    uint32_t kept = std::min<uint32_t>(n, 8);
                    for (uint32_t c = 0; c < channels_; ++c)
                        histories_[c].push_back(scratch_[std::min(c, kept - 1)]);
                }
                continue;
            }
            if (decoder_->sample_rate() != in_rate_) {
                configure();
                reconfigured = true;
                break;
            }
            uint32_t n = decoder_->read_frame(scratch_, 8);
            uint32_t kept = std::min<uint32_t>(n, 8);
            if (n == 0) {
                input_ended_ = true;
                if (position_ >= pushed_)
                    return false;
                continue;
            }
            for (uint32_t c = 0; c < channels_; ++c)
                histories_[c].push_back(scratch_[std::min(c, kept - 1)]);
            ++pushed_;
        }
        if (reconfigured) {
            if (!kernel_) {
                lost_kernel_ = true;
                return false;
            }
            continue;
        }
        break;
    }
    uint64_t taps = kernel_->taps;
    uint64_t p = position_ - base_;
    const float* coeffs = kernel_->coefficients.data() + phase_ * taps;
    uint32_t c = 0;
    for (; c + 1 < channels_; c += 2)
        dot2(coeffs, histories_[c].data() + p, histories_[c + 1].data() + p, taps, out + c);
    if (c < channels_)
        out[c] = dot_product(coeffs, histories_[c].data() + p, taps);
    // The step in whole input frames and phases, without a division per frame.
    phase_ += step_phases_;
    position_ += step_frames_;
    if (phase_ >= kernel_->phases) {
        phase_ -= kernel_->phases;
        ++position_;
    }
    if (p > 4096)
        for (auto& h : histories_) {
            h.erase(h.begin(), h.begin() + static_cast<ptrdiff_t>(p));
        }
    if (p > 4096)
        base_ += p;
    return true;
}

} // namespace vorna
