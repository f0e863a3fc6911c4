// Throughput and quality of the audio chain: our resampler beside libsoxr and libsamplerate on
// the same input, the equaliser, the whole decode → resample → EQ → mix chain, and the device
// callback's longest run while one sink's stream is stalled.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <samplerate.h>
#include <soxr.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "audio/dsp.h"
#include "audio/resample.h"
#include "audio/source.h"
#include "platform/audio_output.h"

// Handed to posix_spawnp so that ffmpeg inherits this process's environment; POSIX leaves the
// declaration to the program.
extern char** environ;

using namespace vorna;

namespace {

// A decoder over samples held in memory.
class VectorDecoder : public Decoder {
public:
    // Keeps only a pointer to the samples, so the vector must outlive the decoder.
    VectorDecoder(const std::vector<float>* samples, uint32_t rate, uint32_t channels)
        : samples_(samples), rate_(rate), channels_(channels), mask_(mask_for_channels(channels)) {}
    std::optional<float> next_sample() override {
        if (pos_ >= samples_->size())
            return std::nullopt;
        return (*samples_)[pos_++];
    }
    uint32_t read_frame(float* out, uint32_t keep) override {
        // An incomplete frame at the end counts as the end of the data.
        if (pos_ + channels_ > samples_->size())
            return 0;
        // Channels beyond keep are dropped from the output, yet the position still moves by a
        // whole frame, which keeps the channels aligned.
        for (uint32_t c = 0; c < channels_ && c < keep; ++c)
            out[c] = (*samples_)[pos_ + c];
        pos_ += channels_;
        return channels_;
    }
    size_t read_frames(float* out, size_t frames, uint32_t rate, uint32_t channels) override {
        // Samples are handed out in bulk only in their own format; any other rate or channel count
        // gets 0 frames and leaves the position alone.
        if (rate != rate_ || channels != channels_)
            return 0;
        // The inner min keeps the subtraction from wrapping below zero. The division keeps whole
        // frames only: 7 samples left in stereo are 3 frames.
        const size_t n = std::min(frames, (samples_->size() - std::min(pos_, samples_->size())) / channels_);
        std::copy_n(samples_->data() + pos_, n * channels_, out);
        pos_ += n * channels_;
        return n;
    }
    uint32_t sample_rate() override { return rate_; }
    uint32_t channel_mask() override { return mask_; }
    std::optional<Duration> total_duration() const override { return std::nullopt; }
    Result<void> seek(Duration) override { return {}; }

private:
    const std::vector<float>* samples_;
    size_t pos_ = 0;
    uint32_t rate_, channels_, mask_;
};

// One second of a stereo sine sweep from 20 Hz to 20 kHz.
std::vector<float> sweep(uint32_t rate) {
    std::vector<float> out(size_t(rate) * 2);
    double phase = 0;
    for (uint32_t n = 0; n < rate; ++n) {
        // The frequency grows by the same factor in equal times: 20 Hz at the start, about 632 Hz
        // halfway, and just under 20 kHz at the last frame.
        double f = 20.0 * std::pow(1000.0, double(n) / rate);
        // The phase is summed step by step because the frequency changes at each frame; computing
        // it from n and the current f would sweep at the wrong speed.
        phase += 2 * M_PI * f / rate;
        out[n * 2] = out[n * 2 + 1] = float(0.5 * std::sin(phase));
    }
    return out;
}

// Every channel carries the same 0.5-amplitude sine starting at phase 0. The length is cut to
// whole frames and the samples are interleaved.
std::vector<float> tone(uint32_t rate, double freq, double secs, uint32_t channels = 1) {
    size_t frames = size_t(rate * secs);
    std::vector<float> out(frames * channels);
    for (size_t n = 0; n < frames; ++n)
        for (uint32_t c = 0; c < channels; ++c)
            out[n * channels + c] = float(0.5 * std::sin(2 * M_PI * freq * double(n) / rate));
    return out;
}

enum class Engine { Ours, SoxrHq, SrcBest, SrcFastest };

// Runs the whole input through one engine and returns interleaved samples cut to the length really
// produced. Setting up the engine and allocating the output happen on each call, so BM_Resample
// times them too.
std::vector<float> resample(Engine engine, const std::vector<float>& in, uint32_t in_rate, uint32_t out_rate,
                            uint32_t channels) {
    size_t in_frames = in.size() / channels;
    // Room for the expected length plus 1,024 frames: 44,100 frames going to 48 kHz get 48,000 +
    // 1,024. The unit is frames, so each engine multiplies by the channel count.
    size_t out_cap = size_t(double(in_frames) * out_rate / in_rate) + 1024;
    std::vector<float> out;
    switch (engine) {
    case Engine::Ours: {
        // The resampler owns the decoder, which only points at in; both are used up before this
        // call returns.
        Resampler r(std::make_unique<VectorDecoder>(&in, in_rate, channels), out_rate);
        out.resize(out_cap * channels);
        size_t done = 0, got;
        // fill counts samples and not frames, so done needs no factor of channels here. The min
        // keeps each request inside the buffer, and 0 ends the loop.
        while ((got = r.fill(out.data() + done, std::min<size_t>(4096, out.size() - done))) > 0)
            done += got;
        out.resize(done);
        break;
    }
    case Engine::SoxrHq: {
        out.resize(out_cap * channels);
        size_t done = 0;
        soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
        // Lengths are in frames per channel, and done comes back in the same unit, hence the
        // multiplication below. The first nullptr declines the count of input consumed, the last
        // one takes soxr's default runtime settings.
        soxr_oneshot(in_rate, out_rate, channels, in.data(), in_frames, nullptr, out.data(), out_cap, &done,
                     &io, &q, nullptr);
        out.resize(done * channels);
        break;
    }
    case Engine::SrcBest:
    case Engine::SrcFastest: {
        out.resize(out_cap * channels);
        SRC_DATA data{};
        data.data_in = in.data();
        data.input_frames = long(in_frames);
        data.data_out = out.data();
        data.output_frames = long(out_cap);
        // libsamplerate defines the ratio as output over input, so 44.1 to 48 kHz is about 1.088.
        data.src_ratio = double(out_rate) / in_rate;
        src_simple(&data, engine == Engine::SrcBest ? SRC_SINC_BEST_QUALITY : SRC_SINC_FASTEST,
                   int(channels));
        // The number of frames really written, which can be below the capacity.
        out.resize(size_t(data.output_frames_gen) * channels);
        break;
    }
    }
    return out;
}

void BM_Resample(benchmark::State& state, Engine engine, uint32_t in_rate, uint32_t out_rate) {
    auto in = sweep(in_rate);
    for (auto _ : state) {
        auto out = resample(engine, in, in_rate, out_rate, 2);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(in_rate)); // input frames
    // One pass converts one second of sound, so passes per second is the speed as a multiple of
    // real time.
    state.counters["x_realtime"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Level in dB of a frequency in a signal (least squares against sine and cosine), relative to 0.5.
double level_db(const std::vector<float>& x, double freq, uint32_t rate, size_t skip) {
    double s = 0, c = 0;
    size_t n = 0;
    // Leaves out skip samples at both ends, where the resampler's filter sees the signal start and
    // stop. Half a second at 48 kHz is 24,000 samples; with a skip of 4,800, 14,400 are measured.
    // Writing the test as a sum avoids an unsigned underflow on short input.
    for (size_t i = skip; i + skip < x.size(); ++i, ++n) {
        s += x[i] * std::sin(2 * M_PI * freq * double(i) / rate);
        c += x[i] * std::cos(2 * M_PI * freq * double(i) / rate);
    }
    // Sine squared averages one half, hence the factor 2 to get the amplitude; combining both sums
    // makes the result independent of phase, so the resampler's delay does not matter.
    double amp = 2 * std::sqrt(s * s + c * c) / double(n);
    // An amplitude of 0.5 reads 0 dB and 0.25 about -6 dB. The floor keeps the logarithm finite
    // for silence.
    return 20 * std::log10(std::max(amp, 1e-12) / 0.5);
}

// Level of everything in the signal, whatever its frequency, so it also catches aliases whose
// place is not known beforehand.
double rms_db(const std::vector<float>& x, size_t skip) {
    double e = 0;
    size_t n = 0;
    for (size_t i = skip; i + skip < x.size(); ++i, ++n)
        e += double(x[i]) * x[i];
    // A sine of amplitude 0.5 has a mean power of 0.5² / 2 = 0.125 and so reads 0 dB. The floor
    // limits silence to about -231 dB.
    return 10 * std::log10(std::max(e / double(n), 1e-24) / 0.125); // against a 0.5 sine's power
}

// Pass-band ripple over a stepped sweep up to 20 kHz, and stop-band rejection: for downsampling the
// level of tones above the output's Nyquist frequency, for upsampling the level of everything but
// the tone itself (the images) for tones near the top of the pass band.
void BM_Quality(benchmark::State& state, Engine engine, uint32_t in_rate, uint32_t out_rate) {
    // Start values beyond any real level, so the first measurement replaces them.
    double lo = 1e9, hi = -1e9, stop = -1e9;
    for (auto _ : state) {
        // A tenth of a second of output, dropped at each end.
        const size_t skip = out_rate / 10;
        // Each tone is 1.35 times the one before: 100, 135, 182 Hz and so on, 18 in all. The last
        // lies near 16.4 kHz, as the next step would pass 20 kHz.
        for (double f = 100; f <= 20000; f *= 1.35) {
            auto out = resample(engine, tone(in_rate, f, 0.5), in_rate, out_rate, 1);
            // Against the same tone made at the output rate and measured the same way.
            auto ideal = tone(out_rate, f, double(out.size()) / out_rate);
            // The measured window rarely holds a whole number of periods, which bends both
            // readings alike; the difference leaves the resampler's own error.
            double db = level_db(out, f, out_rate, skip) - level_db(ideal, f, out_rate, skip);
            lo = std::min(lo, db);
            hi = std::max(hi, db);
        }
        double nyquist_out = out_rate / 2.0, nyquist_in = in_rate / 2.0;
        if (out_rate < in_rate) {
            // From 48 to 44.1 kHz the tones run from 22,711.5 Hz in steps of 243.75 Hz and stay
            // below 23,880 Hz, which makes five. None of them can exist at the output rate, so all
            // that comes out is leakage or aliasing, and the worst tone counts.
            for (double f = nyquist_out * 1.03; f < nyquist_in * 0.995; f += (nyquist_in - nyquist_out) / 8) {
                auto out = resample(engine, tone(in_rate, f, 0.5), in_rate, out_rate, 1);
                stop = std::max(stop, rms_db(out, skip));
            }
        } else {
            for (double f : {15000.0, 18000.0, 19500.0}) {
                auto out = resample(engine, tone(in_rate, f, 0.5), in_rate, out_rate, 1);
                // Subtract the fitted tone; what is left is images and error.
                double s = 0, c = 0;
                size_t n = 0;
                for (size_t i = skip; i + skip < out.size(); ++i, ++n) {
                    s += out[i] * std::sin(2 * M_PI * f * double(i) / out_rate);
                    c += out[i] * std::cos(2 * M_PI * f * double(i) / out_rate);
                }
                // Turns the sums into the amplitudes of the sine and cosine parts of the fitted
                // tone.
                s *= 2.0 / double(n);
                c *= 2.0 / double(n);
                std::vector<float> rest;
                // Uses the same index i as the fit, since counting from 0 would shift the phase
                // and leave the tone in the remainder.
                for (size_t i = skip; i + skip < out.size(); ++i)
                    rest.push_back(float(out[i] - s * std::sin(2 * M_PI * f * double(i) / out_rate) -
                                         c * std::cos(2 * M_PI * f * double(i) / out_rate)));
                // The ends are already cut off, so nothing more is skipped.
                stop = std::max(stop, rms_db(rest, 0));
            }
        }
    }
    // The spread between the loudest and quietest pass-band tone; a constant gain error does not
    // show in it.
    state.counters["passband_ripple_dB"] = hi - lo;
    state.counters["stopband_dB"] = stop;
}

void BM_Equaliser(benchmark::State& state) {
    auto settings = std::make_shared<DspSettings>();
    DspRecord r;
    // Both chain benchmarks use the same six values, so their equaliser load matches this one.
    r.eq = std::array<float, 6>{4, -2, 3, -5, 6, 2};
    settings->store(r);
    // Built once outside the loop, so its setup is not timed and its state runs on from pass to
    // pass.
    Dsp stage(settings, std::make_shared<GainRamp>(), 48000, 2, 1.0f, false);
    auto in = sweep(48000);
    for (auto _ : state) {
        float frame[2];
        for (size_t n = 0; n < 48000; ++n) {
            // process works on the frame in place, so each frame is loaded afresh from the input.
            frame[0] = in[n * 2];
            frame[1] = in[n * 2 + 1];
            stage.process(frame);
            benchmark::DoNotOptimize(frame);
        }
    }
    state.SetItemsProcessed(state.iterations() * 48000);
    state.counters["x_realtime"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

std::filesystem::path bench_mp3() {
    // The initialiser runs once per process, so both chain benchmarks share one file, and a
    // failure is remembered as an empty path. The process id keeps parallel runs from writing to
    // the same name.
    static std::filesystem::path path = [] {
        auto p =
            std::filesystem::temp_directory_path() / ("vorna-bench-" + std::to_string(getpid()) + ".mp3");
        std::vector<std::string> args = {
            "ffmpeg",     "-nostdin", "-loglevel",
            "error",      "-y",       "-f",
            "lavfi",      "-i",       "sine=frequency=440:sample_rate=44100:duration=30",
            "-ac",        "2",        "-c:a",
            "libmp3lame", "-b:a",     "192k",
            p.string()};
        // argv points into the strings of args, which must stay alive and unchanged until the
        // spawn; the list has to end with a null pointer.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid;
        // Starts as a failure, so that a spawn that never happened is not taken for success.
        // waitpid then writes the real status, which is 0 only for a normal exit with code 0.
        int status = 1;
        if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) == 0)
            waitpid(pid, &status, 0);
        return status == 0 ? p : std::filesystem::path();
    }();
    return path;
}

// Decode MP3 → resample to 48 kHz → equaliser → mixed by the capture output in lockstep with the
// sink's feeder thread (so this includes a thread hand-off every 5 ms of sound).
void BM_WholeChain(benchmark::State& state) {
    auto path = bench_mp3();
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the test file");
        return;
    }
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    auto settings = std::make_shared<DspSettings>();
    DspRecord r;
    r.eq = std::array<float, 6>{4, -2, 3, -5, 6, 2};
    settings->store(r);
    // Sums the sound produced over all passes; as a rate counter it becomes seconds of sound per
    // second of run time.
    double seconds = 0;
    for (auto _ : state) {
        // A new output, sink, decoder and resampler for each pass, so each pass plays the song
        // from the start and their setup is included.
        auto out = OutputStream::open_capture(48000);
        auto sink = out->new_sink();
        auto buffer = StreamBuffer::from_bytes(bytes);
        buffer->count_reader();
        auto decoder = open_decoder(buffer, SongFormat::Mp3, bytes.size(), true);
        DecodedCore core;
        core.resampler = std::make_unique<Resampler>(std::move(*decoder), 48000);
        sink->append(Dsp::create(std::move(core), settings, std::make_shared<GainRamp>(), 1.0f, false));
        sink->play();
        // The capture output moves only when advanced, so this loop drives playback until the sink
        // has used up the song.
        while (!sink->empty())
            out->advance(48000);
        // Captured samples are interleaved stereo, so halving gives frames and dividing by the
        // rate gives seconds.
        seconds += double(out->captured().size()) / 2 / 48000;
    }
    state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

// The same chain pulled on this thread alone: decode, resample, equalise, then mixed with a volume
// into an output buffer as the mixer does.
void BM_WholeChainOneCore(benchmark::State& state) {
    auto path = bench_mp3();
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the test file");
        return;
    }
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    auto settings = std::make_shared<DspSettings>();
    DspRecord r;
    r.eq = std::array<float, 6>{4, -2, 3, -5, 6, 2};
    settings->store(r);
    double seconds = 0;
    // 480 samples are 240 stereo frames, or 5 ms at 48 kHz. Both buffers have the same length, so
    // a chunk always fits in mix.
    std::vector<float> chunk(480), mix(480);
    for (auto _ : state) {
        auto buffer = StreamBuffer::from_bytes(bytes);
        buffer->count_reader();
        auto decoder = open_decoder(buffer, SongFormat::Mp3, bytes.size(), true);
        DecodedCore core;
        core.resampler = std::make_unique<Resampler>(std::move(*decoder), 48000);
        auto song = Dsp::create(std::move(core), settings, std::make_shared<GainRamp>(), 1.0f, false);
        size_t got, total = 0;
        while ((got = song->fill(chunk.data(), chunk.size())) > 0) {
            // Applies a volume of 0.8 and limits the result to the range from -1 to 1.
            for (size_t i = 0; i < got; ++i)
                mix[i] = std::clamp(chunk[i] * 0.8f, -1.0f, 1.0f);
            benchmark::DoNotOptimize(mix.data());
            total += got;
        }
        // Thirty seconds of song come to 2,880,000 samples, which this turns back into 30.
        seconds += double(total) / 2 / 48000;
    }
    state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

// A source that waits forever after a few samples, like a stalled connection.
struct StalledSource : AudioSource {
    // Shared pointers because the source is moved into a sink: the benchmark keeps its own copies
    // and can open the gate without touching the source.
    std::shared_ptr<std::pair<std::mutex, std::condition_variable>> gate =
        std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    std::shared_ptr<bool> open = std::make_shared<bool>(false);
    int given = 0;
    std::optional<float> next() override {
        // Lets 9,600 samples through, which is 4,800 stereo frames or 100 ms at 48 kHz; the next
        // call blocks.
        if (++given > 9600) {
            std::unique_lock lock(gate->first);
            // The predicate covers spurious wake-ups and a gate opened before the wait began. Once
            // released, the source reports its end.
            gate->second.wait(lock, [&] { return *open; });
            return std::nullopt;
        }
        return 0.1f;
    }
    uint16_t channels() const override { return 2; }
    uint32_t sample_rate() const override { return 48000; }
    std::optional<std::chrono::nanoseconds> total_duration() const override { return std::nullopt; }
    Result<void> try_seek(std::chrono::nanoseconds) override { return {}; }
};

struct ToneSource : AudioSource {
    uint64_t n = 0;
    // Integer halving gives both channels of a frame the same value: n = 0 and 1 are frame 0, 2
    // and 3 are frame 1. A step of 0.05 radians per frame is about 382 Hz at 48 kHz. The source
    // never ends.
    std::optional<float> next() override { return float(0.2 * std::sin(double(n++ / 2) * 0.05)); }
    uint16_t channels() const override { return 2; }
    uint32_t sample_rate() const override { return 48000; }
    std::optional<std::chrono::nanoseconds> total_duration() const override { return std::nullopt; }
    Result<void> try_seek(std::chrono::nanoseconds) override { return {}; }
};

void BM_CallbackUnderStall(benchmark::State& state) {
    // The final 0 leaves a driver already chosen in the environment in place.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    for (auto _ : state) {
        auto device = OutputStream::open_default();
        if (!device) {
            state.SkipWithError(device.error().c_str());
            return;
        }
        auto stalled = (*device)->new_sink();
        auto playing = (*device)->new_sink();
        auto source = std::make_unique<StalledSource>();
        // Copied before the source is moved away, as the pointer is null afterwards.
        auto gate = source->gate;
        auto open = source->open;
        stalled->append(std::move(source));
        playing->append(std::make_unique<ToneSource>());
        stalled->play();
        playing->play();
        // The stalled source holds only 100 ms of sound, so it is blocked for most of this wait
        // while the other sink goes on playing.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        // The counters are read before the gate opens, so they describe the device while the stall
        // still lasts.
        state.counters["longest_callback_us"] = double((*device)->longest_callback().count()) / 1000.0;
        state.counters["underrun_frames"] = double((*device)->underrun_frames());
        state.counters["other_sink_position_ms"] =
            double(std::chrono::duration_cast<std::chrono::milliseconds>(playing->position()).count());
        {
            // The flag changes under the mutex; otherwise the waiting thread could test it, miss
            // the notification and sleep on.
            std::lock_guard lock(gate->first);
            *open = true;
        }
        gate->second.notify_all();
        // Comes after the gate is opened, so that no thread is left waiting in the source while
        // the device is taken down.
        device->reset();
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_Resample, ours_44k1_to_48k, Engine::Ours, 44100, 48000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Resample, soxr_hq_44k1_to_48k, Engine::SoxrHq, 44100, 48000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Resample, src_best_44k1_to_48k, Engine::SrcBest, 44100, 48000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Resample, src_fastest_44k1_to_48k, Engine::SrcFastest, 44100, 48000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Resample, ours_48k_to_44k1, Engine::Ours, 48000, 44100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Resample, soxr_hq_48k_to_44k1, Engine::SoxrHq, 48000, 44100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Resample, src_best_48k_to_44k1, Engine::SrcBest, 48000, 44100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Resample, src_fastest_48k_to_44k1, Engine::SrcFastest, 48000, 44100)
    ->Unit(benchmark::kMillisecond);
// One pass is enough for the quality runs: the input is fixed, and the counters are the result
// rather than the time.
BENCHMARK_CAPTURE(BM_Quality, ours_44k1_to_48k, Engine::Ours, 44100, 48000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Quality, soxr_hq_44k1_to_48k, Engine::SoxrHq, 44100, 48000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Quality, src_best_44k1_to_48k, Engine::SrcBest, 44100, 48000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Quality, src_fastest_44k1_to_48k, Engine::SrcFastest, 44100, 48000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Quality, ours_48k_to_44k1, Engine::Ours, 48000, 44100)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Quality, soxr_hq_48k_to_44k1, Engine::SoxrHq, 48000, 44100)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Quality, src_best_48k_to_44k1, Engine::SrcBest, 48000, 44100)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Quality, src_fastest_48k_to_44k1, Engine::SrcFastest, 48000, 44100)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Equaliser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeChainOneCore)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// The work is shared with the sink's feeder thread, so CPU time of this thread alone would
// overstate the speed; the rate is taken against wall-clock time.
BENCHMARK(BM_WholeChain)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
// Each pass sleeps for a fixed time and overwrites the counters, so repeating it would add
// nothing.
BENCHMARK(BM_CallbackUnderStall)->Iterations(1)->Unit(benchmark::kMillisecond);
