#pragma once
// The decoder behind a small interface: FFmpeg for real songs, simple generators in tests.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "audio/stream_buffer.h"
#include "base/result.h"

namespace vorna {

// Song time: whole seconds plus nanoseconds, kept as nanoseconds.
using Duration = std::chrono::nanoseconds;

inline double seconds_of(Duration d) {
    return std::chrono::duration<double>(d).count();
}
inline float seconds_f(Duration d) {
    // Whole seconds plus nanoseconds / 1e9, as the player's 32-bit tests compute it.
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(d);
    return static_cast<float>(secs.count()) + static_cast<float>((d - secs).count()) / 1e9f;
}
// Seconds to a duration, rounded to the nearest nanosecond; negative and NaN give zero.
Duration duration_from_secs(double secs);

enum class SongFormat : uint8_t { Mp3 = 0, Mp4 = 1, Flac = 2, Wav = 3, Ogg = 4 };

const char* extension_hint(SongFormat format);
const char* mime_type(SongFormat format);

class Decoder {
public:
    virtual ~Decoder() = default;
    // The next interleaved sample, none at the end.
    virtual std::optional<float> next_sample() = 0;
    // The rate and channel mask of the sample next_sample gives next. Never 0.
    virtual uint32_t sample_rate() = 0;
    virtual uint32_t channel_mask() = 0;
    // The whole length when known.
    virtual std::optional<Duration> total_duration() const = 0;
    // Moves to the target (the decoder's own accuracy); the error is a text.
    virtual Result<void> seek(Duration target) = 0;

    // One whole frame: keeps up to `keep` of its samples in out and returns its channel count;
    // 0 at the end, a partial last frame being dropped.
    virtual uint32_t read_frame(float* out, uint32_t keep) {
        uint32_t n = channel_count();
        for (uint32_t i = 0; i < n; ++i) {
            auto s = next_sample();
            if (!s)
                return 0;
            if (i < keep)
                out[i] = *s;
        }
        return n;
    }

    // Up to `frames` whole frames of `channels` interleaved samples, while the rate stays `rate` and
    // the frames hold that many samples; fewer (even none) before a change, at the end, or where
    // the decoder's own buffer runs out. The frame-by-frame calls then say which it was.
    virtual size_t read_frames(float* out, size_t frames, uint32_t rate, uint32_t channels) {
        size_t done = 0;
        for (; done < frames; ++done) {
            if (sample_rate() != rate || channel_count() != channels)
                break;
            if (read_frame(out + done * channels, channels) != channels)
                return done; // at the end: the frame-by-frame read finds it again
        }
        return done;
    }

    uint32_t channel_count() {
        uint32_t n = static_cast<uint32_t>(__builtin_popcount(channel_mask()));
        return n ? n : 1;
    }
};

// The usual speaker mask for a channel count.
uint32_t mask_for_channels(uint32_t channels);

// The largest single allocation the decoding framework may make, for the whole process: no real song
// needs a block this large, while a damaged header can ask for gigabytes.
inline constexpr size_t framework_allocation_cap = 64u << 20;

// Opens a decoder over the buffer. The caller has already counted one more reader on it; that
// count belongs to the reader made here (and is released again when opening fails).
// Failure: "Couldn't decode this song ({})".
Result<std::unique_ptr<Decoder>> open_decoder(std::shared_ptr<StreamBuffer> stream, SongFormat format,
                                              std::optional<uint64_t> byte_len, bool seekable);

// The failure texts of the decoding framework, worded for the user.
namespace decode_error {
inline constexpr const char* unrecognized = "The format of the data has not been recognized.";
inline constexpr const char* io = "An IO error occurred while reading, writing, or seeking the stream.";
inline constexpr const char* malformed =
    "The stream contained malformed data and could not be decoded or demuxed: {}";
inline constexpr const char* limit =
    "A default or user-defined limit was reached while decoding or demuxing the stream: {}";
inline constexpr const char* reset = "The demuxer or decoder needs to be reset before continuing.";
inline constexpr const char* no_streams = "No streams were found by the decoder.";
// Not the framework's: a song that opens but holds not a single sample.
inline constexpr const char* no_audio = "The song holds no audio.";
} // namespace decode_error

} // namespace vorna
