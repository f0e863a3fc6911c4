#pragma once
// The audio output layer: an output stream (the SDL device, or a capture backend that runs at
// virtual speed and keeps the samples) with sinks, each a queue of sources with its own controls.
//
// No thread ever waits on a source where it could stall sound: each sink has a feeder thread that
// pulls its sources into a short ring of its own, and the device callback mixes only what the
// rings hold.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace vorna {

// What a sink plays: interleaved 32-bit float samples, pulled one at a time.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual std::optional<float> next() = 0;
    // Up to n samples at once, exactly as next() would give them; fewer only at the end.
    virtual size_t fill(float* out, size_t n) {
        size_t done = 0;
        for (; done < n; ++done) {
            auto s = next();
            if (!s)
                break;
            out[done] = *s;
        }
        return done;
    }
    virtual uint16_t channels() const = 0;
    virtual uint32_t sample_rate() const = 0;
    virtual std::optional<std::chrono::nanoseconds> total_duration() const = 0;
    virtual Result<void> try_seek(std::chrono::nanoseconds target) = 0;
};

struct SinkCore;
class Mixer;

class Sink {
public:
    explicit Sink(std::shared_ptr<SinkCore> core);
    ~Sink();
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    // Drops every queued source and leaves the sink paused. Never waits for a source.
    void clear();
    // The source plays after the ones already queued.
    void append(std::unique_ptr<AudioSource> source);
    void play();
    void pause();
    bool is_paused() const;
    void set_volume(float volume);
    float volume() const;
    // No source left and nothing left to hear.
    bool empty() const;
    // The position of the playing source in what has been heard; a requested seek's target
    // until it is carried out.
    std::chrono::nanoseconds position() const;
    // Asks for a seek within the playing source; carried out between two samples on the feeder
    // thread. The result is not reported: the position follows when it succeeded.
    void try_seek(std::chrono::nanoseconds target);

private:
    std::shared_ptr<SinkCore> core_;
};

struct CaptureOptions {
    // How long the capture mixer waits, in real time, for a sink's feeder before it plays
    // silence for that sink (a stalled source).
    std::chrono::milliseconds stall_limit{5000};
};

class OutputStream {
public:
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // The default device through SDL: float32 stereo at the device's rate. The error is SDL's text.
    static Result<std::unique_ptr<OutputStream>> open_default();
    // A backend of ours without a device: advance() mixes at virtual speed and keeps the samples.
    static std::unique_ptr<OutputStream> open_capture(uint32_t rate, CaptureOptions options = {});

    uint32_t sample_rate() const { return rate_; }
    static constexpr uint16_t channels = 2;
    std::shared_ptr<Sink> new_sink();

    // Capture backend: mixes the next `frames` frames (controls applied every 5 ms of them).
    void advance(size_t frames);
    const std::vector<float>& captured() const { return captured_; }
    std::vector<float> take_captured() { return std::move(captured_); }

    // Device backend: the longest single run of the device callback so far.
    std::chrono::nanoseconds longest_callback() const;
    // Frames the device asked for while no playing sink had anything ready, though one had sound
    // still to come.
    uint64_t underrun_frames() const;

private:
    OutputStream(uint32_t rate, bool capture, CaptureOptions options);
    struct Device;

    uint32_t rate_;
    bool capture_;
    CaptureOptions options_;
    std::shared_ptr<Mixer> mixer_;
    std::unique_ptr<Device> device_;
    std::vector<float> captured_;
};

} // namespace vorna
