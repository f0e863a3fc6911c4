/*
 * Delivers one song's interleaved samples to the output: whole frames come from the resampler,
 * pass the DSP stage and are handed out from a small frame buffer shared by single-sample and
 * block pulls. When the resampler runs out of its own input, it calls back into the song, which
 * feeds it frames of the successor waiting in the linked slot; at the end that successor gets the
 * output grid and filter state. Where both mutexes are needed, the link's is locked before the
 * slot's.
 */
#include "audio/source.h"

#include <fmt/format.h>

#include "base/perf.h"
#include "base/playback_log.h"

namespace vorna {

namespace {
// Without a kernel samples pass through unchanged, so the decoder's own layout applies. The floor
// of 1 avoids a frame of zero samples, which next_frame would take for the end.
uint16_t source_channels(DecodedCore& core) {
    Resampler& r = *core.resampler;
    if (r.has_kernel())
        return static_cast<uint16_t>(std::max<uint32_t>(1, r.channels()));
    return static_cast<uint16_t>(std::max<uint32_t>(1, r.decoder().channel_count()));
}
uint32_t source_rate(DecodedCore& core) {
    Resampler& r = *core.resampler;
    return r.has_kernel() ? r.out_rate() : std::max<uint32_t>(1, r.decoder().sample_rate());
}
} // namespace

// core_ must stay declared before dsp_: the rate and channel count are read from the member after
// the move, not from the emptied parameter.
SongSource::SongSource(DecodedCore core, std::shared_ptr<DspSettings> settings,
                       std::shared_ptr<GainRamp> ramp, float start_gain, bool skip_leading_silence)
    : core_(std::move(core)), dsp_(std::move(settings), std::move(ramp), source_rate(core_),
                                   source_channels(core_), start_gain, skip_leading_silence) {
    out_frame_.assign(dsp_.channels(), 0.0f);
    // The callback captures this, so the song must keep its address as long as the resampler can
    // call it.
    core_.resampler->set_tail_source([this](float* out) { return continue_into_next(out); });
}

// Runs inside the resampler's fill, and so on the thread pulling this song. Each refusal below
// also sets join_off_, so later calls return 0 without locking.
uint32_t SongSource::continue_into_next(float* out) {
    if (join_off_)
        return 0;
    std::lock_guard link_lock(link_->mutex);
    std::shared_ptr<SongSlot> slot = link_->next;
    if (!slot) {
        join_off_ = true;
        return 0;
    }
    std::lock_guard slot_lock(slot->mutex);
    SongSource* next = slot->source.get();
    // Adoption is tried on the first call only, while the successor is untouched. Once joined_ is
    // set it is skipped, since adopt_prefix refuses a resampler that has already started.
    if (!next || slot->taken ||
        (!joined_ && (!next->fresh_ || !next->resampler().adopt_prefix(*core_.resampler)))) {
        join_off_ = true;
        return 0;
    }
    joined_ = true;
    uint32_t n = next->resampler().pull_input_frame(out);
    if (n == 0)
        join_off_ = true;
    return n;
}

// Acts once per join because joined_ is cleared first. A successor that ran out of frames during
// the tail leaves joined_ set, so even a very short one is handed its grid.
void SongSource::hand_join_over() {
    if (!joined_)
        return;
    joined_ = false;
    join_off_ = true;
    std::lock_guard link_lock(link_->mutex);
    if (!link_->next)
        return;
    std::lock_guard slot_lock(link_->next->mutex);
    SongSource* next = link_->next->source.get();
    // A successor pulled or seeked in the meantime runs on its own grid, which must not be
    // overwritten.
    if (!next || !next->fresh_)
        return;
    next->resampler().continue_at(core_.resampler->position_past_end(), core_.resampler->phase());
    next->dsp_.adopt_filter_state(dsp_);
}

// A short count means the resampler has ended; only then are its position and phase final and fit
// to hand over.
size_t SongSource::take(float* out, size_t n) {
    size_t got = core_.resampler->fill(out, n);
    fresh_ = false;
    if (got < n)
        hand_join_over();
    core_.samples_out += got;
    if (got && core_.start_label) {
        // The exchange clears the label, so the line is logged once per song.
        const char* label = std::exchange(core_.start_label, nullptr);
        playback_debug_log(fmt::format("{}: first samples sent to the speakers", label));
    }
    return got;
}

// A frame cut by n stays buffered for the next call: with stereo and n = 5, the third frame gives
// one sample now and one later.
size_t SongSource::fill(float* out, size_t n) {
    size_t done = 0;
    for (;;) {
        while (done < n && out_index_ < out_len_)
            out[done++] = out_frame_[out_index_++];
        if (done == n)
            return done;
        if (!next_frame())
            return done;
    }
}

bool SongSource::next_frame() {
    const size_t channels = dsp_.channels();
    for (;;) {
        size_t got = take(out_frame_.data(), channels);
        if (got == 0) {
            out_len_ = out_index_ = 0;
            return false;
        }
        if (got < channels) {
            // The end in the middle of a frame: hand out what came, unprocessed.
            out_len_ = got;
            out_index_ = 0;
            return true;
        }
        // A frame the DSP stage rejects is dropped and the next one fetched, so callers don't
        // mistake it for the end.
        if (!dsp_.process(out_frame_.data()))
            continue;
        out_len_ = channels;
        out_index_ = 0;
        return true;
    }
}

std::optional<float> SongSource::next() {
    if (out_index_ < out_len_)
        return out_frame_[out_index_++];
    if (!next_frame())
        return std::nullopt;
    // next_frame returns true only with at least one sample buffered, so this index is valid.
    return out_frame_[out_index_++];
}

// A decoder duration of zero counts as unknown and gives way to the fallback.
std::optional<std::chrono::nanoseconds> SongSource::total_duration() const {
    auto known = core_.resampler->decoder().total_duration();
    if (known && known->count() > 0)
        return known;
    return core_.fallback_duration;
}

// Counts what left the resampler, including frames the DSP stage dropped. At 48000 Hz stereo,
// 144000 samples are 1 s with 48000 left over, which over 96000 gives 500000000 ns. Splitting off
// whole seconds first keeps the multiplication by a billion small.
Duration SongSource::own_position() const {
    Resampler& r = *core_.resampler;
    uint64_t rate = r.has_kernel() ? r.out_rate() : r.decoder().sample_rate();
    uint64_t channels = r.has_kernel() ? r.channels() : r.decoder().channel_count();
    uint64_t per_second = std::max<uint64_t>(1, rate * std::max<uint64_t>(channels, 1));
    uint64_t secs = core_.samples_out / per_second;
    uint64_t rest = core_.samples_out % per_second;
    return core_.base_position + std::chrono::seconds(secs) +
           Duration(static_cast<int64_t>(rest * 1000000000ull / per_second));
}

// Buffered samples belong to the old place and are discarded first. fresh_ is cleared too, so a
// preceding song can no longer join this one.
Result<void> SongSource::seek_step(Duration target) {
    out_len_ = out_index_ = 0;
    fresh_ = false;
    // Once the next song's first frames are part of this song's tail, a seek breaks that join for
    // good. Before that, the song still ends where the next one begins, so the join stays open.
    join_off_ = joined_;
    joined_ = false;
    dsp_.reset_for_seek(target);
    auto began = std::chrono::steady_clock::now();
    Result<void> outcome;
    bool reopen_failed = false;
    if (core_.reopen && target < own_position()) {
        Reopen& re = *core_.reopen;
        bool finished = re.stream->finished();
        re.stream->count_reader();
        auto decoder = open_decoder(re.stream, re.format, re.byte_len, finished);
        if (!decoder) {
            // On this path the old resampler and the position counters stay as they were.
            outcome = fail(decoder.error());
            reopen_failed = true;
        } else {
            core_.resampler = std::make_unique<Resampler>(std::move(*decoder), resample_target_rate());
            // The tail callback lives in the resampler, so the new one needs it set again.
            core_.resampler->set_tail_source([this](float* out) { return continue_into_next(out); });
            // Opened from a finished stream, the new decoder handles later backward seeks itself.
            // The flag was read once before opening, so this decision matches what the decoder was
            // told.
            if (finished)
                core_.reopen.reset();
        }
    }
    if (!reopen_failed) {
        outcome = core_.resampler->decoder().seek(target);
        if (outcome) {
            // Must follow the decoder's seek: it clears the histories, so samples from before the
            // jump don't bleed into the new place.
            core_.resampler->configure();
            core_.base_position = target;
            core_.samples_out = 0;
        }
    }
    auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    playback_debug_log(fmt::format("seek to {:.1f} s: {} in {} ms", seconds_f(target),
                                   outcome ? "done" : "failed", took.count()));
    return outcome;
}

std::unique_ptr<SongSource> Dsp::create(DecodedCore core, std::shared_ptr<DspSettings> settings,
                                        std::shared_ptr<GainRamp> ramp, float start_gain,
                                        bool skip_leading_silence) {
    return std::make_unique<SongSource>(std::move(core), std::move(settings), std::move(ramp), start_gain,
                                        skip_leading_silence);
}

size_t HandoffSource::fill(float* out, size_t n) {
    if (n == 0)
        return 0;
    if (!local_) {
        auto first = next(); // takes the song out of the slot
        if (!first)
            return 0;
        out[0] = *first;
        return n > 1 ? 1 + local_->fill(out + 1, n - 1) : 1;
    }
    return local_->fill(out, n);
}

// looked_ makes the first look final: a slot found empty then means the end for good. Setting
// taken tells the preceding song that it can no longer join. The lock covers only the move, not
// the decoding that follows.
std::optional<float> HandoffSource::next() {
    if (!local_) {
        if (looked_)
            return std::nullopt;
        std::lock_guard lock(slot_->mutex);
        local_ = std::move(slot_->source);
        slot_->taken = local_ != nullptr;
        looked_ = true;
        if (!local_)
            return std::nullopt;
    }
    return local_->next();
}

// Before the first pull the song is still in the slot and is sought there under its lock; an empty
// slot is no failure.
Result<void> HandoffSource::try_seek(std::chrono::nanoseconds target) {
    if (local_)
        return local_->seek_step(target);
    std::lock_guard lock(slot_->mutex);
    if (slot_->source)
        return slot_->source->seek_step(target);
    return {};
}

} // namespace vorna
