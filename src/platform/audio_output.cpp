#include "platform/audio_output.h"

#include <SDL.h>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "base/problems.h"

namespace vorna {

using Nanos = std::chrono::nanoseconds;

namespace {

// 5 ms of frames at a rate, at least 1: how often controls and seeks are applied.
size_t control_frames(uint32_t rate) {
    return std::max<size_t>(1, rate / 200);
}

// A run of converted stereo frames at the output rate, with the song time of its first frame.
struct Block {
    std::vector<float> samples;
    Nanos start{};
    size_t frames() const { return samples.size() / 2; }
};

// Reads a source as stereo frames at the output rate: mono is doubled, channels past the second
// are dropped, and a source at another rate is converted linearly.
class FrameReader {
public:
    FrameReader(AudioSource& source, uint32_t out_rate)
        : channels_(std::max<uint16_t>(1, source.channels())),
          in_rate_(std::max<uint32_t>(1, source.sample_rate())), out_rate_(out_rate) {}

    void reset() {
        primed_ = false;
        t_ = 0.0;
    }

    // Up to `frames` stereo frames into out; sets ended when the source ran out.
    size_t read_block(AudioSource& source, float* out, size_t frames, bool& ended) {
        if (in_rate_ == out_rate_ && channels_ <= 2) {
            size_t want = frames * channels_;
            scratch_.resize(want);
            float* dst = channels_ == 2 ? out : scratch_.data();
            size_t got = source.fill(dst, want);
            if (got < want)
                ended = true;
            size_t whole = got / channels_; // a partial last frame is dropped
            if (channels_ == 1)
                for (size_t i = 0; i < whole; ++i)
                    out[i * 2] = out[i * 2 + 1] = scratch_[i];
            return whole;
        }
        size_t got = 0;
        while (got < frames) {
            if (!next(source, out + got * 2)) {
                ended = true;
                break;
            }
            ++got;
        }
        return got;
    }

    bool next(AudioSource& source, float* out) {
        if (in_rate_ == out_rate_)
            return read(source, out);
        if (!primed_) {
            if (!read(source, a_))
                return false;
            if (!read(source, b_))
                std::memcpy(b_, a_, sizeof a_);
            primed_ = true;
            t_ = 0.0;
        }
        while (t_ >= 1.0) {
            std::memcpy(a_, b_, sizeof a_);
            if (!read(source, b_))
                return false;
            t_ -= 1.0;
        }
        float t = static_cast<float>(t_);
        out[0] = a_[0] + (b_[0] - a_[0]) * t;
        out[1] = a_[1] + (b_[1] - a_[1]) * t;
        t_ += static_cast<double>(in_rate_) / out_rate_;
        return true;
    }

private:
    bool read(AudioSource& source, float* out) {
        float first = 0.0f, second = 0.0f;
        for (uint16_t c = 0; c < channels_; ++c) {
            auto s = source.next();
            if (!s)
                return false; // a partial frame at the end is dropped
            if (c == 0)
                first = *s;
            else if (c == 1)
                second = *s;
        }
        out[0] = first;
        out[1] = channels_ == 1 ? first : second;
        return true;
    }

    uint16_t channels_;
    uint32_t in_rate_;
    uint32_t out_rate_;
    bool primed_ = false;
    double t_ = 0.0;
    std::vector<float> scratch_;
    float a_[2] = {};
    float b_[2] = {};
};

} // namespace

struct SinkCore {
    SinkCore(uint32_t rate, bool lockstep)
        : rate(rate), step_frames(control_frames(rate)), lockstep(lockstep),
          allowed_frames(lockstep ? 0 : std::max<size_t>(rate / 5, step_frames)),
          refill_frames(lockstep ? 0 : std::max<size_t>(rate / 10, step_frames)),
          pull_frames(lockstep ? step_frames : std::max<size_t>(rate / 20, step_frames)) {}

    const uint32_t rate;
    const size_t step_frames;
    const bool lockstep;

    std::mutex mutex;                // guards everything below except the atomics
    std::condition_variable feed_cv; // wakes the feeder
    std::condition_variable fill_cv; // wakes a lockstep mixer
    std::deque<std::unique_ptr<AudioSource>> queue;
    std::deque<Block> ring;
    size_t ring_frames = 0;
    size_t front_used = 0; // frames of ring.front() already mixed
    size_t allowed_frames; // the feeder fills the ring up to this (200 ms with a device)
    // With a device: the feeder is woken once this much room (100 ms) is free and fills the ring
    // up, so it wakes about 10 times a second: every wake costs far more than the samples it pulls
    // once the thread has slept (caches gone cold, the core woken).
    const size_t refill_frames;
    // The most one pull asks of a source (50 ms with a device): what a stream that waits for its
    // bytes holds back from the ring.
    const size_t pull_frames;
    uint64_t epoch = 0; // bumped by clear: older sources and blocks are stale
    uint64_t feeder_id = 0;
    bool feeder_busy = false;
    bool active_present = false;
    bool stalled = false;
    bool stop = false;
    std::optional<Nanos> seek_request;
    std::optional<Nanos> seek_target; // reported as the position until carried out
    Nanos position{};

    std::atomic<bool> paused{true};
    std::atomic<float> volume{1.0f};

    bool dry() const { return queue.empty() && !active_present && !feeder_busy; }
};

namespace {

void feeder_loop(std::shared_ptr<SinkCore> core, uint64_t my_id) {
    set_thread_label("audio feeder");
    SinkCore& k = *core;
    std::unique_ptr<AudioSource> active;
    std::optional<FrameReader> reader;
    uint64_t active_epoch = 0;
    Nanos source_base{};
    uint64_t source_frames = 0;
    std::unique_lock lock(k.mutex);
    for (;;) {
        if (k.stop || my_id != k.feeder_id)
            break;
        if (active && active_epoch != k.epoch) {
            auto dead = std::move(active);
            reader.reset();
            lock.unlock();
            dead.reset();
            lock.lock();
            continue;
        }
        bool has_work = active || !k.queue.empty();
        bool want_fill = k.ring_frames < k.allowed_frames;
        if (!has_work || (!want_fill && !k.seek_request)) {
            k.active_present = active != nullptr;
            k.fill_cv.notify_all();
            k.feed_cv.wait(lock);
            continue;
        }
        if (!active) {
            active = std::move(k.queue.front());
            k.queue.pop_front();
            active_epoch = k.epoch;
            reader.emplace(*active, k.rate);
            source_base = Nanos::zero();
            source_frames = 0;
            k.active_present = true;
        }
        std::optional<Nanos> seek = std::exchange(k.seek_request, std::nullopt);
        size_t want = want_fill ? std::min(k.pull_frames, k.allowed_frames - k.ring_frames) : 0;
        uint64_t my_epoch = k.epoch;
        k.feeder_busy = true;
        lock.unlock();

        // Pull without any lock: a source may wait for its bytes here.
        bool seek_done = false;
        if (seek && active->try_seek(*seek)) {
            seek_done = true;
            source_base = *seek;
            source_frames = 0;
            reader->reset();
        }
        Block block;
        block.start = source_base + Nanos(static_cast<int64_t>(source_frames * 1000000000ull / k.rate));
        block.samples.resize(want * 2);
        bool ended = false;
        size_t got = want ? reader->read_block(*active, block.samples.data(), want, ended) : 0;
        block.samples.resize(got * 2);
        source_frames += got;

        lock.lock();
        if (my_id != k.feeder_id || k.stop) {
            // Retired by a clear while this pull waited: a new feeder serves the sink, and the
            // busy flag is its own.
            lock.unlock();
            active.reset();
            return;
        }
        k.feeder_busy = false;
        if (k.epoch != my_epoch)
            continue; // cleared meanwhile: the block and the source are stale
        if (seek) {
            if (seek_done) {
                k.ring.clear();
                k.ring_frames = 0;
                k.front_used = 0;
                k.position = *seek;
            }
            if (!k.seek_request)
                k.seek_target.reset();
        }
        if (got) {
            k.ring_frames += got;
            k.ring.push_back(std::move(block));
            k.stalled = false;
        }
        if (ended) {
            auto dead = std::move(active);
            reader.reset();
            k.active_present = !k.queue.empty();
            lock.unlock();
            dead.reset();
            lock.lock();
        }
        k.fill_cv.notify_all();
    }
}

void start_feeder(const std::shared_ptr<SinkCore>& core) {
    std::thread(feeder_loop, core, core->feeder_id).detach();
}

} // namespace

class Mixer {
public:
    Mixer(uint32_t rate, bool lockstep, Nanos stall_limit)
        : rate_(rate), lockstep_(lockstep), stall_limit_(stall_limit) {}

    std::shared_ptr<SinkCore> add_sink() {
        auto core = std::make_shared<SinkCore>(rate_, lockstep_);
        start_feeder(core);
        std::lock_guard lock(mutex_);
        sinks_.push_back(core);
        return core;
    }

    // Mixes `frames` frames into out, stereo interleaved, one control period at a time. Returns the
    // frames in which no playing sink had anything ready although one still had sound to come.
    size_t mix(float* out, size_t frames) {
        std::fill(out, out + frames * 2, 0.0f);
        size_t starved = 0;
        std::lock_guard lock(mutex_); // sinks are only ever added, and only at their creation
        for (size_t done = 0; done < frames;) {
            const size_t n = std::min(frames - done, control_frames(rate_));
            float* part = out + done * 2;
            size_t heard = 0;
            bool waiting = false;
            for (auto& core : sinks_)
                mix_sink(*core, part, n, heard, waiting);
            if (waiting && heard < n)
                starved += n - heard;
            done += n;
        }
        for (size_t i = 0; i < frames * 2; ++i)
            out[i] = std::clamp(out[i], -1.0f, 1.0f);
        return starved;
    }

    uint32_t rate() const { return rate_; }

private:
    // heard: the most frames any sink gave so far; waiting: a sink had sound to come.
    void mix_sink(SinkCore& k, float* out, size_t frames, size_t& heard, bool& waiting) {
        if (k.paused.load())
            return;
        float volume = k.volume.load();
        std::unique_lock lock(k.mutex);
        if (lockstep_) {
            k.allowed_frames = frames;
            k.feed_cv.notify_all();
            auto ready = [&] { return k.ring_frames >= frames || k.dry() || k.stop; };
            if (!k.stalled && !k.fill_cv.wait_for(lock, stall_limit_, ready))
                k.stalled = true;
        }
        size_t done = 0;
        while (done < frames && !k.ring.empty()) {
            Block& block = k.ring.front();
            size_t take = std::min(frames - done, block.frames() - k.front_used);
            const float* src = block.samples.data() + k.front_used * 2;
            float* dst = out + done * 2;
            for (size_t i = 0; i < take * 2; ++i)
                dst[i] += src[i] * volume;
            k.front_used += take;
            done += take;
            k.ring_frames -= take;
            k.position = block.start + Nanos(static_cast<int64_t>(k.front_used * 1000000000ull / rate_));
            if (k.front_used == block.frames()) {
                k.ring.pop_front();
                k.front_used = 0;
            }
        }
        heard = std::max(heard, done);
        if (done < frames && !k.dry())
            waiting = true;
        if (lockstep_)
            k.allowed_frames = 0;
        else if (k.ring_frames + k.refill_frames <= k.allowed_frames &&
                 (k.active_present || !k.queue.empty()))
            k.feed_cv.notify_all(); // a feeder without a source has nothing to pull: append wakes it
    }

    const uint32_t rate_;
    const bool lockstep_;
    const Nanos stall_limit_;
    std::mutex mutex_; // guards sinks_
    std::vector<std::shared_ptr<SinkCore>> sinks_;
};

Sink::Sink(std::shared_ptr<SinkCore> core) : core_(std::move(core)) {}

Sink::~Sink() {
    {
        std::lock_guard lock(core_->mutex);
        core_->stop = true;
    }
    core_->feed_cv.notify_all();
    core_->fill_cv.notify_all();
}

void Sink::clear() {
    std::deque<std::unique_ptr<AudioSource>> dropped;
    bool respawn = false;
    {
        std::lock_guard lock(core_->mutex);
        dropped.swap(core_->queue);
        core_->ring.clear();
        core_->ring_frames = 0;
        core_->front_used = 0;
        core_->seek_request.reset();
        core_->seek_target.reset();
        core_->position = Nanos::zero();
        ++core_->epoch;
        core_->paused.store(true);
        core_->active_present = false;
        core_->stalled = false;
        if (core_->feeder_busy) {
            // The feeder may be waiting on a stalled source: leave it behind and start afresh.
            ++core_->feeder_id;
            core_->feeder_busy = false;
            respawn = true;
        }
    }
    core_->feed_cv.notify_all();
    if (respawn)
        start_feeder(core_);
}

void Sink::append(std::unique_ptr<AudioSource> source) {
    {
        std::lock_guard lock(core_->mutex);
        core_->queue.push_back(std::move(source));
    }
    core_->feed_cv.notify_all();
}

void Sink::play() {
    core_->paused.store(false);
}
void Sink::pause() {
    core_->paused.store(true);
}
bool Sink::is_paused() const {
    return core_->paused.load();
}
void Sink::set_volume(float volume) {
    core_->volume.store(volume);
}
float Sink::volume() const {
    return core_->volume.load();
}

bool Sink::empty() const {
    std::lock_guard lock(core_->mutex);
    return core_->dry() && core_->ring_frames == 0;
}

Nanos Sink::position() const {
    std::lock_guard lock(core_->mutex);
    return core_->seek_target ? *core_->seek_target : core_->position;
}

void Sink::try_seek(Nanos target) {
    {
        std::lock_guard lock(core_->mutex);
        if (core_->dry())
            return; // nothing to seek in
        core_->seek_request = target;
        core_->seek_target = target;
    }
    core_->feed_cv.notify_all();
}

// The SDL device: the callback mixes straight from the sinks' rings, which their feeders keep
// filled; it takes each sink's lock only while it copies.
struct OutputStream::Device {
    SDL_AudioDeviceID id = 0;
    std::shared_ptr<Mixer> mixer;
    std::atomic<int64_t> longest_ns{0};
    std::atomic<uint64_t> underrun{0};

    static void callback(void* user, Uint8* stream, int len) {
        auto* d = static_cast<Device*>(user);
        auto began = std::chrono::steady_clock::now();
        auto* out = reinterpret_cast<float*>(stream);
        size_t frames = static_cast<size_t>(len) / (sizeof(float) * 2);
        if (size_t starved = d->mixer->mix(out, frames))
            d->underrun.fetch_add(starved, std::memory_order_relaxed);
        int64_t took = std::chrono::duration_cast<Nanos>(std::chrono::steady_clock::now() - began).count();
        if (took > d->longest_ns.load(std::memory_order_relaxed))
            d->longest_ns.store(took, std::memory_order_relaxed);
    }
};

OutputStream::OutputStream(uint32_t rate, bool capture, CaptureOptions options)
    : rate_(rate), capture_(capture), options_(options),
      mixer_(std::make_shared<Mixer>(rate, capture, options.stall_limit)) {}

OutputStream::~OutputStream() {
    if (device_) {
        SDL_CloseAudioDevice(device_->id); // waits for a running callback
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

Result<std::unique_ptr<OutputStream>> OutputStream::open_default() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return fail(SDL_GetError());
    auto device = std::make_unique<Device>();
    SDL_AudioSpec want{};
    // The default device's own rate, so that no second conversion happens behind us; 48000
    // where the driver does not tell it.
    SDL_AudioSpec preferred{};
    want.freq =
        SDL_GetDefaultAudioInfo(nullptr, &preferred, 0) == 0 && preferred.freq > 0 ? preferred.freq : 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // About 85 ms a callback at 48 kHz: the feeders keep 100-200 ms ready behind it, and the
    // device thread wakes some 12 times a second (every wake costs more than the mix itself).
    want.samples = 4096;
    want.callback = &Device::callback;
    want.userdata = device.get();
    SDL_AudioSpec have{};
    device->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device->id == 0) {
        std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail(error.empty() ? "no device" : error);
    }
    uint32_t rate = have.freq > 0 ? static_cast<uint32_t>(have.freq) : 48000;
    std::unique_ptr<OutputStream> stream(new OutputStream(rate, false, {}));
    device->mixer = stream->mixer_;
    const SDL_AudioDeviceID id = device->id;
    stream->device_ = std::move(device);
    SDL_PauseAudioDevice(id, 0);
    return stream;
}

std::unique_ptr<OutputStream> OutputStream::open_capture(uint32_t rate, CaptureOptions options) {
    return std::unique_ptr<OutputStream>(new OutputStream(rate ? rate : 48000, true, options));
}

std::shared_ptr<Sink> OutputStream::new_sink() {
    return std::make_shared<Sink>(mixer_->add_sink());
}

void OutputStream::advance(size_t frames) {
    if (!capture_)
        return;
    size_t chunk = control_frames(rate_);
    std::vector<float> buffer(chunk * 2);
    while (frames > 0) {
        size_t n = std::min(chunk, frames);
        mixer_->mix(buffer.data(), n);
        captured_.insert(captured_.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(n * 2));
        frames -= n;
    }
}

Nanos OutputStream::longest_callback() const {
    return device_ ? Nanos(device_->longest_ns.load()) : Nanos::zero();
}
uint64_t OutputStream::underrun_frames() const {
    return device_ ? device_->underrun.load() : 0;
}

} // namespace vorna
