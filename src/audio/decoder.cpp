/*
 * Turns a song's bytes into interleaved float samples with FFmpeg, which reads them through
 * callbacks on a StreamReader. open_decoder hands out a decoder only after open has probed the
 * content, opened the best audio stream and decoded a first buffer. The reading methods then share
 * that one buffer, and when it runs out refill decodes until take_frame has put new samples in it.
 * A seek empties the buffer and may leave a target before which take_frame drops samples. Rate,
 * channel count and mask describe the buffer held now and can change at a refill.
 */
#include "audio/decoder.h"

#include "base/tr.h"

#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <limits>
#include <string_view>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace vorna {

Duration duration_from_secs(double secs) {
    // Written as a negation so that NaN gives zero too, not only negative values.
    if (!(secs > 0))
        return Duration::zero();
    double ns = std::round(secs * 1e9);
    // Just below the largest int64_t, about 9.22e18: converting a larger double would be
    // undefined, so such lengths, infinity included, become the longest Duration.
    if (ns >= 9.2e18)
        return Duration::max();
    return Duration(static_cast<int64_t>(ns));
}

const char* extension_hint(SongFormat format) {
    switch (format) {
    case SongFormat::Mp3:
        return "mp3";
    case SongFormat::Mp4:
        return "m4a";
    case SongFormat::Flac:
        return "flac";
    case SongFormat::Wav:
        return "wav";
    case SongFormat::Ogg:
        return "ogg";
    }
    return "";
}

const char* mime_type(SongFormat format) {
    switch (format) {
    case SongFormat::Mp3:
        return "audio/mpeg";
    case SongFormat::Mp4:
        return "audio/mp4";
    case SongFormat::Flac:
        return "audio/flac";
    case SongFormat::Wav:
        return "audio/wav";
    case SongFormat::Ogg:
        return "audio/ogg";
    }
    return "";
}

uint32_t mask_for_channels(uint32_t channels) {
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, static_cast<int>(channels ? channels : 1));
    uint32_t mask = layout.order == AV_CHANNEL_ORDER_NATIVE ? static_cast<uint32_t>(layout.u.mask) : 0;
    av_channel_layout_uninit(&layout);
    // When FFmpeg has no default layout that fits the count, the lowest bits stand in, one per
    // channel. The test for 32 avoids a shift by the full width. For 0 channels this gives an
    // empty mask, which the return turns into 1.
    if (__builtin_popcount(mask) != static_cast<int>(channels))
        mask = channels >= 32 ? 0xffffffffu : (1u << channels) - 1;
    return mask ? mask : 1;
}

namespace {

constexpr int avio_buffer_size = 65536;

std::string av_text(int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    return text;
}

// The framework's error, in the texts the user sees.
std::string error_text(int err) {
    // Meeting the end of the data while opening is reported like a failed read, not as a malformed
    // file.
    if (err == AVERROR(EIO) || err == AVERROR_EOF)
        return decode_error::io;
    if (err == AVERROR_DECODER_NOT_FOUND || err == AVERROR_DEMUXER_NOT_FOUND || err == AVERROR_PATCHWELCOME ||
        err == AVERROR(ENOSYS))
        return decode_error::unrecognized;
    if (err == AVERROR_STREAM_NOT_FOUND)
        return decode_error::no_streams;
    if (err == AVERROR(ENOMEM))
        return fmt::format(fmt::runtime(decode_error::limit), av_text(err));
    return fmt::format(fmt::runtime(decode_error::malformed), av_text(err));
}

std::string couldnt_decode(const std::string& text) {
    return tr_fill("Couldn't decode this song ({})", text);
}

// Declared without a body, so a sample type that lacks a specialization below fails the build.
// Integers are scaled to -1 up to just under 1; unsigned bytes have silence at 128, so 0 gives -1
// and 255 about 0.992.
template <typename T> float to_float(T v);
template <> float to_float<uint8_t>(uint8_t v) {
    return (static_cast<float>(v) - 128.0f) / 128.0f;
}
template <> float to_float<int16_t>(int16_t v) {
    return static_cast<float>(v) / 32768.0f;
}
template <> float to_float<int32_t>(int32_t v) {
    return static_cast<float>(static_cast<double>(v) / 2147483648.0);
}
template <> float to_float<int64_t>(int64_t v) {
    return static_cast<float>(static_cast<double>(v) / 9.223372036854775808e18);
}
template <> float to_float<float>(float v) {
    // Float input is passed on as it is, so values beyond -1 and 1 are not clamped here.
    return v;
}
template <> float to_float<double>(double v) {
    return static_cast<float>(v);
}

// Appends the frames from first up to but not including n, which is an end index and not a count.
// Planar audio has one plane per channel, packed audio a single plane with the channels in turn:
// sample 5 of channel 1 in stereo is entry 5 of plane 1, or entry 11 of plane 0. The output is
// interleaved either way.
template <typename T>
void append_samples(const AVFrame* frame, int channels, int first, int n, bool planar,
                    std::vector<float>& out) {
    out.reserve(out.size() + static_cast<size_t>((n - first) * channels));
    for (int i = first; i < n; ++i)
        for (int c = 0; c < channels; ++c) {
            const T* src = planar ? reinterpret_cast<const T*>(frame->extended_data[c]) + i
                                  : reinterpret_cast<const T*>(frame->extended_data[0]) + i * channels + c;
            out.push_back(to_float<T>(*src));
        }
}

// FFmpeg's callbacks hold this object's address from open onwards, so it must stay where it was
// built.
class FfmpegDecoder final : public Decoder {
public:
    FfmpegDecoder(std::unique_ptr<StreamReader> reader, bool coarse)
        : reader_(std::move(reader)), coarse_(coarse) {}
    // Also runs after an open that failed halfway, as the FFmpeg calls accept null pointers. The
    // container is closed before the I/O context it reads through. The I/O buffer is freed through
    // avio_ because FFmpeg may have replaced the one allocated in open.
    ~FfmpegDecoder() override {
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&codec_);
        avformat_close_input(&format_);
        if (avio_) {
            av_freep(&avio_->buffer);
            avio_context_free(&avio_);
        }
    }

    // Probes, opens the stream and decodes the first frame. Returns an error text on failure.
    std::optional<std::string> open(SongFormat song_format) {
        auto* buffer = static_cast<uint8_t*>(av_malloc(avio_buffer_size));
        if (!buffer)
            return fmt::format(fmt::runtime(decode_error::limit), "out of memory");
        avio_ = avio_alloc_context(buffer, avio_buffer_size, 0, this, &read_packet, nullptr, &seek_packet);
        if (!avio_) {
            // The buffer belongs to the I/O context only once that exists, so here it must be
            // freed by hand.
            av_free(buffer);
            return fmt::format(fmt::runtime(decode_error::limit), "out of memory");
        }
        avio_->seekable = reader_->is_seekable() ? AVIO_SEEKABLE_NORMAL : 0;
        std::string name = std::string("stream.") + extension_hint(song_format);
        const AVInputFormat* input = nullptr;
        // The content decides: with the name's extension an empty or garbage file would pass as
        // the hinted format, and a file whose extension lies should still play.
        int err = av_probe_input_buffer2(avio_, &input, nullptr, nullptr, 0, 0);
        if (err < 0 || !input)
            return err == AVERROR(EIO) ? decode_error::io : decode_error::unrecognized;
        format_ = avformat_alloc_context();
        format_->pb = avio_;
        // Keeps FFmpeg from closing avio_ with the container; the destructor frees it.
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;
        if ((err = avformat_open_input(&format_, name.c_str(), input, nullptr)) < 0)
            return error_text(err); // the context is freed on failure
        if ((err = avformat_find_stream_info(format_, nullptr)) < 0)
            return error_text(err);
        const AVCodec* codec = nullptr;
        // Returns the stream's index and its decoder together; a negative value is the error, such
        // as no audio stream or no decoder for it.
        stream_index_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream_index_ < 0)
            return error_text(stream_index_);
        stream_ = format_->streams[stream_index_];
        // MP4 states the exact length; the encoder's padding after it is cut off.
        if (std::string_view(format_->iformat->name).find("mp4") != std::string_view::npos &&
            stream_->duration != AV_NOPTS_VALUE && stream_->duration > 0)
            end_ts_ = (stream_->start_time != AV_NOPTS_VALUE ? stream_->start_time : 0) + stream_->duration;
        codec_ = avcodec_alloc_context3(codec);
        if (!codec_ || avcodec_parameters_to_context(codec_, stream_->codecpar) < 0)
            return fmt::format(fmt::runtime(decode_error::limit), "out of memory");
        codec_->pkt_timebase = stream_->time_base;
        if ((err = avcodec_open2(codec_, codec, nullptr)) < 0)
            return error_text(err);
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        // The header's word for now; take_frame replaces rate and mask with those of each frame it
        // keeps.
        rate_ = codec_->sample_rate > 0 ? static_cast<uint32_t>(codec_->sample_rate) : 0;
        mask_ = layout_mask(codec_->ch_layout);
        // Decoding starts here so that a song that yields nothing fails at opening. An error that
        // was skipped on the way counts only if no samples came at all. The rate is checked last,
        // as a decoded frame may supply one the header lacked.
        refill();
        if (samples_.empty() && first_error_ != 0)
            return error_text(first_error_);
        // Playing it would end at once and move on without a word.
        if (samples_.empty())
            return decode_error::no_audio;
        if (rate_ == 0)
            return fmt::format(fmt::runtime(decode_error::malformed), "no sample rate");
        return std::nullopt;
    }

    std::optional<float> next_sample() override {
        // Gives one channel's value at a time, so a stereo frame takes two calls.
        if (pos_ >= samples_.size() && !refill())
            return std::nullopt;
        return samples_[pos_++];
    }

    uint32_t read_frame(float* out, uint32_t keep) override {
        if (pos_ >= samples_.size() && !refill())
            return 0;
        // Read after the refill, which may have changed the channel count.
        uint32_t n = channels_;
        if (pos_ + n > samples_.size()) { // never: buffers hold whole frames
            pos_ = samples_.size();
            return 0;
        }
        // Copies at most keep channels but moves past the whole frame and returns its true channel
        // count. With 6 channels and keep 2, out gets 2 values, the position moves by 6 and the
        // answer is 6.
        std::memcpy(out, samples_.data() + pos_, sizeof(float) * std::min(n, keep));
        pos_ += n;
        return n;
    }

    size_t read_frames(float* out, size_t frames, uint32_t rate, uint32_t channels) override {
        if (pos_ >= samples_.size() && !refill())
            return 0;
        // Compared after the refill, when a new format first shows. This 0 does not mean the end:
        // the samples stay buffered, and the caller can ask for the new rate and mask and go on.
        if (rate_ != rate || channels_ != channels)
            return 0;
        // Never goes past the current buffer, so a short count is normal. With 2304 stereo samples
        // held and the position at 2000, 152 frames are left.
        const size_t n = std::min(frames, (samples_.size() - pos_) / channels_);
        std::memcpy(out, samples_.data() + pos_, sizeof(float) * n * channels_);
        pos_ += n * channels_;
        return n;
    }

    uint32_t sample_rate() override {
        // Refilled first when the buffer is used up, so that the answer fits the next sample to be
        // read and not the last one. After the end the last rate stays.
        if (pos_ >= samples_.size())
            refill();
        return rate_;
    }

    uint32_t channel_mask() override {
        if (pos_ >= samples_.size())
            refill();
        return mask_;
    }

    std::optional<Duration> total_duration() const override {
        // The container's length comes first, in FFmpeg's microseconds: 180000000 gives 180 s. The
        // stream's own length in its time base is the fallback, and neither known gives no value.
        if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
            return Duration(av_rescale(format_->duration, 1000000000, AV_TIME_BASE));
        if (stream_->duration != AV_NOPTS_VALUE && stream_->duration > 0)
            return Duration(av_rescale_q(stream_->duration, stream_->time_base, AVRational{1, 1000000000}));
        return std::nullopt;
    }

    Result<void> seek(Duration target) override {
        int64_t ts = av_rescale_q(target.count(), AVRational{1, 1000000000}, stream_->time_base);
        // The target counts from the song's start, while stream times may begin elsewhere. With a
        // time base of 1/44100 and a start time of 1105, 2 s becomes 88200 + 1105 = 89305.
        if (stream_->start_time != AV_NOPTS_VALUE)
            ts += stream_->start_time;
        // Lands at or before the target, so that the samples in between can be decoded and
        // dropped. If that fails, the second call accepts any point up to the target.
        int err = av_seek_frame(format_, stream_index_, ts, AVSEEK_FLAG_BACKWARD);
        if (err < 0)
            err = avformat_seek_file(format_, stream_index_, std::numeric_limits<int64_t>::min(), ts, ts, 0);
        // Returns before the buffer and flags are touched, so the samples already decoded can
        // still be read.
        if (err < 0)
            return fail(error_text(err));
        // Drops frames from the old position and lets the decoder take packets again after
        // draining. Together with the two flags cleared below, this makes a seek work after the
        // song has ended.
        avcodec_flush_buffers(codec_);
        samples_.clear();
        pos_ = 0;
        ended_ = false;
        draining_ = false;
        // A coarse decoder plays from wherever the seek landed; otherwise take_frame cuts up to
        // the exact target.
        discard_before_ = coarse_ ? std::nullopt : std::optional<Duration>(target);
        return {};
    }

private:
    static int read_packet(void* opaque, uint8_t* buf, int size) {
        auto* self = static_cast<FfmpegDecoder*>(opaque);
        size_t n = self->reader_->read(buf, static_cast<size_t>(size));
        // FFmpeg expects the end as an error code, not as a count of 0.
        return n ? static_cast<int>(n) : AVERROR_EOF;
    }

    static int64_t seek_packet(void* opaque, int64_t offset, int whence) {
        auto* self = static_cast<FfmpegDecoder*>(opaque);
        // With this flag FFmpeg asks for the total size and nothing moves. The reader's length is
        // tried first, then the buffer's stated total, then the bytes held, which are the total
        // only once the buffer has finished.
        if (whence & AVSEEK_SIZE) {
            // Never waits: an unknown length while bytes still arrive is simply unknown.
            if (auto len = self->reader_->byte_len())
                return static_cast<int64_t>(*len);
            const auto& buffer = self->reader_->buffer();
            if (auto total = buffer->total_len())
                return static_cast<int64_t>(*total);
            if (buffer->finished())
                return static_cast<int64_t>(buffer->held());
            return AVERROR(ENOSYS);
        }
        // The flag can come combined with the direction, and the comparisons below would then miss
        // and fall to Start.
        whence &= ~AVSEEK_FORCE;
        SeekFrom from = whence == SEEK_CUR   ? SeekFrom::Current
                        : whence == SEEK_END ? SeekFrom::End
                                             : SeekFrom::Start;
        auto pos = self->reader_->seek(from, offset);
        return pos ? static_cast<int64_t>(*pos) : AVERROR(EINVAL);
    }

    static uint32_t layout_mask(const AVChannelLayout& layout) {
        // FFmpeg's mask has 64 bits and ours 32, so it is used only if it fits and has one bit per
        // channel; anything else gets the default mask for the channel count.
        if (layout.order == AV_CHANNEL_ORDER_NATIVE && layout.u.mask &&
            __builtin_popcountll(layout.u.mask) == layout.nb_channels && layout.u.mask <= 0xffffffffu)
            return static_cast<uint32_t>(layout.u.mask);
        return mask_for_channels(layout.nb_channels > 0 ? static_cast<uint32_t>(layout.nb_channels) : 1);
    }

    // Decodes until samples are buffered or the stream ends. Broken packets are skipped.
    bool refill() {
        samples_.clear();
        pos_ = 0;
        // Counted per refill: 64 decoding errors are passed over and the 65th ends the stream, so
        // a broken file cannot keep the loop busy to its last packet.
        int failures = 0;
        while (!ended_) {
            int err = avcodec_receive_frame(codec_, frame_);
            if (err == 0) {
                take_frame();
                av_frame_unref(frame_);
                if (!samples_.empty())
                    return true;
                // The frame was dropped whole, as happens just after a seek, so the next one is
                // tried.
                continue;
            }
            if (err == AVERROR_EOF) {
                ended_ = true;
                break;
            }
            if (err != AVERROR(EAGAIN)) {
                note_error(err);
                if (++failures > 64)
                    ended_ = true;
                continue;
            }
            // The decoder wants input, but the last packet has already gone in, so nothing more
            // can come.
            if (draining_) {
                ended_ = true;
                break;
            }
            err = av_read_frame(format_, packet_);
            if (err < 0) {
                if (err != AVERROR_EOF)
                    note_error(err);
                // Any read error ends the reading, not only the end of the file. The null packet
                // tells the decoder to hand out the frames it still holds, which the loop goes on
                // to collect.
                draining_ = true;
                avcodec_send_packet(codec_, nullptr);
                continue;
            }
            // Packets of other streams, such as a cover picture, are released unread.
            if (packet_->stream_index == stream_index_) {
                err = avcodec_send_packet(codec_, packet_);
                if (err < 0 && err != AVERROR(EAGAIN)) {
                    note_error(err);
                    if (++failures > 64)
                        ended_ = true;
                }
            }
            av_packet_unref(packet_);
        }
        return false;
    }

    void note_error(int err) {
        // Only the first error is kept, for open to report; later ones often just follow from it.
        if (first_error_ == 0)
            first_error_ = err;
    }

    void take_frame() {
        int channels = frame_->ch_layout.nb_channels;
        if (channels <= 0 || frame_->nb_samples <= 0 || frame_->sample_rate <= 0)
            return;
        int first = 0;
        if (discard_before_) {
            int64_t pts = frame_->best_effort_timestamp;
            if (pts != AV_NOPTS_VALUE) {
                if (stream_->start_time != AV_NOPTS_VALUE)
                    pts -= stream_->start_time;
                int64_t start_ns = av_rescale_q(pts, stream_->time_base, AVRational{1, 1000000000});
                // Counts the samples of this frame that lie before the target. At 44100 Hz with a
                // target of 2 s, a frame that starts at 1.99 s loses its first 441 samples, and
                // one of 1024 samples that starts at 1.97 s is dropped whole, as 1323 lie before
                // it. A frame starting after the target gives a negative count, taken as 0.
                int64_t skip =
                    av_rescale(discard_before_->count() - start_ns, frame_->sample_rate, 1000000000);
                if (skip >= frame_->nb_samples)
                    return; // wholly before the target
                first = static_cast<int>(std::max<int64_t>(skip, 0));
            }
            // The first frame not wholly before the target ends the cutting, and so does one
            // without a timestamp, which cannot be placed.
            discard_before_.reset();
        }
        int last = frame_->nb_samples;
        if (end_ts_ && frame_->best_effort_timestamp != AV_NOPTS_VALUE) {
            // Samples from this frame's start to the stated end. end_ts_ includes the stream's
            // start time, so the raw timestamp is compared. With a time base of 1/44100, an end at
            // 100000 and a frame at 99500, 500 samples are kept.
            int64_t keep = av_rescale_q(*end_ts_ - frame_->best_effort_timestamp, stream_->time_base,
                                        AVRational{1, frame_->sample_rate});
            if (keep <= first)
                return;
            last = static_cast<int>(std::min<int64_t>(keep, last));
        }
        // Set only once the frame is sure not to be cut whole. refill stops at the first frame
        // that gives samples, so a buffer never mixes two formats.
        rate_ = static_cast<uint32_t>(frame_->sample_rate);
        mask_ = layout_mask(frame_->ch_layout);
        channels_ = static_cast<uint32_t>(channels);
        auto format = static_cast<AVSampleFormat>(frame_->format);
        bool planar = av_sample_fmt_is_planar(format);
        // The packed form leaves one case per sample type, and planar alone decides how the
        // samples are addressed.
        switch (av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_U8:
            append_samples<uint8_t>(frame_, channels, first, last, planar, samples_);
            break;
        case AV_SAMPLE_FMT_S16:
            append_samples<int16_t>(frame_, channels, first, last, planar, samples_);
            break;
        case AV_SAMPLE_FMT_S32:
            append_samples<int32_t>(frame_, channels, first, last, planar, samples_);
            break;
        case AV_SAMPLE_FMT_S64:
            append_samples<int64_t>(frame_, channels, first, last, planar, samples_);
            break;
        case AV_SAMPLE_FMT_FLT:
            append_samples<float>(frame_, channels, first, last, planar, samples_);
            break;
        case AV_SAMPLE_FMT_DBL:
            append_samples<double>(frame_, channels, first, last, planar, samples_);
            break;
        // An unknown sample type adds nothing, and refill moves on to the next frame.
        default:
            break;
        }
    }

    std::unique_ptr<StreamReader> reader_;
    bool coarse_;
    AVIOContext* avio_ = nullptr;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    // Points into format_ and is freed with it.
    AVStream* stream_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int stream_index_ = -1;
    std::vector<float> samples_;
    // Counts single samples, not frames.
    size_t pos_ = 0;
    uint32_t rate_ = 0;
    uint32_t mask_ = 1;
    uint32_t channels_ = 1;
    bool ended_ = false;
    // The decoder has been told that no more packets come, but may still hold frames; ended_ is
    // set once those are out.
    bool draining_ = false;
    int first_error_ = 0;
    std::optional<Duration> discard_before_;
    // In the stream's time base; unset unless the container is of the MP4 family and states a
    // length.
    std::optional<int64_t> end_ts_;
};

} // namespace

Result<std::unique_ptr<Decoder>> open_decoder(std::shared_ptr<StreamBuffer> stream, SongFormat format,
                                              std::optional<uint64_t> byte_len, bool seekable) {
    // Sizes in headers and tags come from outside: a 65-byte file can declare a 600 MB tag.
    static const bool capped = [] {
        // The cap holds for all FFmpeg allocations in the process, so it is set once, by the first
        // call to get here.
        av_max_alloc(framework_allocation_cap);
        return true;
    }();
    (void)capped;
    av_log_set_level(AV_LOG_QUIET);
    auto reader = std::make_unique<StreamReader>(std::move(stream), byte_len, seekable);
    // MP3 of a known length trades the exact seek position for a start wherever the container seek
    // lands.
    bool coarse = byte_len.has_value() && format == SongFormat::Mp3;
    auto decoder = std::make_unique<FfmpegDecoder>(std::move(reader), coarse);
    // On failure the half-opened decoder is freed on return, and the caller gets the translated
    // text with the cause filled in.
    if (auto error = decoder->open(format))
        return fail(couldnt_decode(*error));
    return std::unique_ptr<Decoder>(std::move(decoder));
}

} // namespace vorna
