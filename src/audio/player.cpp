/*
 * Runs playback over two output sinks: a detached thread calls player_tick at short intervals,
 * while the AudioPlayer methods act on the same PlayerState under its mutex. Near the end of a
 * song the tick has the next one opened, and it comes back as `ahead`. A crossfade then makes it
 * current at once on the other sink, while a gapless change leaves it in `pending` on the same
 * sink until the output has taken it. Raising the generation counters makes loads and openings
 * still under way drop their results.
 */
#include "audio/player.h"

#include <cmath>
#include <fmt/format.h>
#include <system_error>
#include <thread>

#include "audio/next_song.h"
#include "base/perf.h"
#include "base/problems.h"
#include "base/tr.h"
#include "library/settings.h"
#include "library/track.h"

namespace vorna {

using namespace player_timing;

namespace {

// Cuts off the fraction: 29.9 s counts as 29, so a test for fewer than 30 whole seconds already
// passes just below 30 s.
int64_t whole_seconds(Duration d) {
    return std::chrono::duration_cast<std::chrono::seconds>(d).count();
}

void request_repaint(const PlayerState& s) {
    if (s.repaint)
        s.repaint();
}

// Null when there is no output device, since the sink list is then empty; callers must test for
// it.
Sink* sink_at(PlayerState& s, size_t index) {
    return index < s.sinks.size() ? s.sinks[index].get() : nullptr;
}

// Moves to the opened next song over the other sink, fading the current one out.
void crossfade_step(PlayerState& s, Duration remaining, double length0,
                    const std::shared_ptr<DspSettings>& dsp, bool automix) {
    // The fade lasts as long as the song still does, but not less than shortest_crossfade, and
    // length0 is the upper limit over both. With 4.2 s left and a length0 of 6, it lasts 4.2 s,
    // provided shortest_crossfade is not longer.
    double l = std::min(std::max(seconds_of(remaining), shortest_crossfade), length0);
    Duration length = duration_from_secs(l);
    // The caller has checked that ahead, next and current are set. Clearing ahead and next keeps
    // the following ticks from starting the same transition again.
    AheadSong ahead = std::move(*s.ahead);
    s.ahead.reset();
    s.next.reset();
    auto ramp = std::make_shared<GainRamp>();
    auto source = Dsp::create(std::move(ahead.core), dsp, ramp, 0.0f, automix);
    auto new_link = source->link();
    // The source was created at gain 0 and its ramp starts before it is queued, so the song is not
    // heard at full volume first.
    GainRamp::start(ramp, 0.0f, 1.0f, length);
    // There are two sinks, 0 and 1, so this gives the one that is not playing the current song.
    size_t other = 1 - s.current->sink;
    if (Sink* sink = sink_at(s, other)) {
        sink->clear();
        sink->set_volume(s.volume);
        sink->append(std::move(source));
        sink->play();
    }
    GainRamp::start(s.current->ramp, 1.0f, 0.0f, length);
    // Saved before current is overwritten below; the tick needs both to notice the end of the fade
    // and to empty the old sink.
    s.fade_out = s.current->ramp;
    s.fade_sink = s.current->sink;
    s.fraction = ahead.fraction;
    s.advanced_to = ahead.id;
    s.current = CurrentSong{ahead.id, ahead.duration, ramp, other, new_link};
    request_repaint(s);
}

// Queues the opened next song behind the current one on the same sink.
void gapless_step(PlayerState& s, const std::shared_ptr<DspSettings>& dsp) {
    AheadSong ahead = std::move(*s.ahead);
    s.ahead.reset();
    s.next.reset();
    auto ramp = std::make_shared<GainRamp>();
    auto source = Dsp::create(std::move(ahead.core), dsp, ramp, 1.0f, false);
    // Read now because the source moves into the slot below, and the HandoffSource has to be told
    // the format and length up front.
    auto total = source->total_duration();
    uint32_t rate = source->sample_rate();
    uint16_t channels = source->channels();
    auto link = source->link();
    // One slot is shared by three holders: the current song's link, the HandoffSource queued in
    // the sink, and the pending record. Its taken flag is how promote_pending_locked learns that
    // the output has reached the song.
    auto slot = std::make_shared<SongSlot>();
    slot->source = std::move(source);
    if (s.current->link) {
        std::lock_guard lock(s.current->link->mutex);
        s.current->link->next = slot;
    }
    if (Sink* sink = sink_at(s, s.current->sink))
        sink->append(std::make_unique<HandoffSource>(slot, total, rate, channels));
    // The current song stays as it is for now; position, duration and seeks still refer to it
    // until the promotion.
    s.pending = PendingSong{ahead.id, ahead.duration, ramp, s.current->sink, slot, ahead.fraction, link};
}

} // namespace

DspRecord dsp_record_from(const Settings& settings) {
    return dsp_record_from(settings.eq_enabled, settings.eq_gains, settings.crossfade_secs, settings.mono,
                           settings.gapless, settings.automix);
}

bool seek_is_due(Duration target, Duration duration, float fraction) {
    // A zero duration is let through here, which also keeps it out of the division below.
    if (fraction >= 1.0f || duration == Duration::zero())
        return true;
    float t = seconds_f(target), d = seconds_f(duration);
    // The download must reach the target's share of the song plus seek_margin. For 60 s of 200 s
    // that is 0.3 plus the margin, so a fraction of 0.25 has to wait. The cap at 1 lets a seek
    // near the end become due once all of the song is here.
    float needed = std::min(std::min(t / d, 1.0f) + seek_margin, 1.0f);
    return fraction >= needed;
}

// The caller holds the player's mutex. Without force, a song not yet taken stays pending; with
// force it is withdrawn. A song the output has already taken becomes current in both cases.
void promote_pending_locked(PlayerState& s, bool force) {
    if (!s.pending)
        return;
    PendingSong pending = std::move(*s.pending);
    s.pending.reset();
    bool taken;
    // Declared outside the block so that a withdrawn source is destroyed after the slot's mutex is
    // released.
    std::unique_ptr<SongSource> dropped;
    {
        std::lock_guard lock(pending.slot->mutex);
        // Testing taken and removing the source under one lock leaves no gap in which the output
        // could take the song in between.
        if (force && !pending.slot->taken)
            dropped = std::move(pending.slot->source);
        taken = pending.slot->taken;
    }
    if (taken) {
        s.advanced_to = pending.id;
        s.current = CurrentSong{pending.id, pending.duration, pending.ramp, pending.sink, pending.link};
        s.fraction = pending.fraction;
        request_repaint(s);
    } else if (!force) {
        s.pending = std::move(pending);
    }
}

void player_tick(SharedPlayerState& shared, const std::shared_ptr<SharedPlayerState>& shared_ptr,
                 const DspRecord& settings, const std::shared_ptr<DspSettings>& dsp,
                 const std::shared_ptr<std::atomic<uint64_t>>& ahead_generation,
                 const NextOpeningStarter& start_next) {
    // The caller holds the mutex of `shared`; `shared_ptr` is the same state, handed on to
    // openings that outlive the tick. The order of the steps matters, as a later step relies on
    // what an earlier one has freed or promoted.
    PlayerState& s = shared.state;
    // 1. A fade-out that ended, or whose song ran out, frees its sink.
    if (s.fade_out) {
        Sink* sink = sink_at(s, s.fade_sink);
        // A missing sink counts as ended too; otherwise fade_out would stay set and block each
        // later transition.
        if (s.fade_out->finished.load() || !sink || sink->empty()) {
            if (sink)
                sink->clear();
            s.fade_out.reset();
        }
    }
    // 2. Promotion of a gapless song the output has started.
    promote_pending_locked(s, false);
    // 3.
    if (!s.current) {
        // A waiting seek belongs to the song that is gone and must not be applied to the next one.
        s.pending_seek.reset();
        return;
    }
    // Looked up after the promotion, which may have replaced the current song.
    Sink* current_sink = sink_at(s, s.current->sink);
    // 4. A seek that waits for the download.
    if (s.pending_seek) {
        // While a seek waits, the tick ends here, so no song is opened ahead and no transition
        // starts from a position about to change.
        if (!seek_is_due(*s.pending_seek, s.current->duration, s.fraction->get()))
            return;
        Duration target = *s.pending_seek;
        s.pending_seek.reset();
        if (current_sink) {
            current_sink->try_seek(target);
            // AudioPlayer::seek paused the sink when it put the seek off, so it is started again
            // here unless the user has paused meanwhile.
            if (!s.paused)
                current_sink->play();
        }
        request_repaint(s);
    }
    // 5.
    Duration position = current_sink ? current_sink->position() : Duration::zero();
    // Does not go below zero when the song plays past its stated length.
    Duration remaining = position < s.current->duration ? s.current->duration - position : Duration::zero();
    // 6. Open the next song ahead.
    if (whole_seconds(remaining) < opening_horizon.count() && s.next && s.next->opener) {
        NextOpening opening;
        opening.id = s.next->id;
        opening.duration = s.next->duration;
        // Moving the opener out makes the condition above false from the next tick on, so each
        // next song is opened at most once, even if the opening fails.
        opening.opener = std::move(s.next->opener);
        opening.ahead_generation = ahead_generation;
        // Remembers the counter as it is now; when stop raises it, an opening still under way is
        // no longer wanted.
        opening.generation = ahead_generation->load();
        opening.player = shared_ptr;
        // A thread the system refuses leaves the song to play to its end; the tick goes on.
        try {
            // The starter must return without opening the song itself: the player's mutex is held
            // here, and open_next_song locks it to store its result.
            if (start_next)
                start_next(std::move(opening));
        } catch (const std::system_error&) {
        }
    }
    // 7. The transition.
    if (s.pending || s.fade_out || !s.ahead || !s.next || s.ahead->id != s.next->id || s.paused)
        return;
    double x = settings.crossfade_secs;
    if (settings.automix) {
        // Automix goes before the plain crossfade, and gapless is considered only when both are
        // off. A crossfade setting shorter than automix_min_fade is raised to it.
        double k = std::max(x, automix_min_fade);
        // A song that has gone quiet near its end is left early. It must have played longer than
        // early_played, have fewer than early_left_secs whole seconds left and have been silent
        // for more than early_silence_ms.
        bool early = position > early_played && whole_seconds(remaining) < early_left_secs &&
                     s.current->ramp->silence_ms.load() > early_silence_ms;
        // An early fade is limited to early_start_length, because the time left may still be much
        // longer than a fade should last.
        if (remaining <= duration_from_secs(k) || early)
            crossfade_step(s, remaining, double(float(early ? std::min(k, early_start_length) : k)), dsp,
                           true);
    } else if (x > 0) {
        if (remaining <= duration_from_secs(x))
            crossfade_step(s, remaining, x, dsp, false);
    } else if (settings.gapless) {
        if (remaining <= gapless_lead)
            gapless_step(s, dsp);
    }
}

void player_thread(std::shared_ptr<std::atomic<bool>> running, std::shared_ptr<DspSettings> dsp,
                   std::shared_ptr<SharedPlayerState> state,
                   std::shared_ptr<std::atomic<uint64_t>> ahead_generation, NextOpeningStarter start_next,
                   std::function<void()> sleep) {
    set_thread_label("player");
    // The thread is not joined and owns its shared pointers, so the state outlives the AudioPlayer
    // if needed. The flag is read before the sleep, so one more tick can follow after it is
    // cleared.
    while (running->load()) {
        if (sleep)
            sleep();
        else
            std::this_thread::sleep_for(tick);
        DspRecord settings = dsp->load();
        std::lock_guard lock(state->mutex);
        player_tick(*state, state, settings, dsp, ahead_generation, start_next);
    }
}

AudioPlayer::AudioPlayer() : AudioPlayer(Options{}) {}

AudioPlayer::AudioPlayer(Options options)
    : state(std::make_shared<SharedPlayerState>()), options_(std::move(options)) {
    // Without an opener the player thread would take every next song's opener and drop it, so
    // nothing would ever be opened ahead: no crossfade, no gapless change.
    if (!options_.start_next)
        options_.start_next = start_open_next_song;
    auto opened = options_.open_output ? options_.open_output() : OutputStream::open_default();
    if (opened) {
        // Two sinks, so that two songs can sound at once in a crossfade; song_loader uses the
        // first. No lock is needed, as no other thread knows the state yet.
        output_ = std::move(*opened);
        state->state.sinks.push_back(output_->new_sink());
        state->state.sinks.push_back(output_->new_sink());
        output_sample_rate.store(output_->sample_rate());
    } else {
        // The sink list stays empty, which is what has_output and is_paused go by.
        output_error_ = tr_fill("No audio output device found ({})", opened.error());
    }
    // Without the thread songs still play and the app moves on at each end, only without
    // crossfades and gapless changes.
    if (has_output() && options_.start_thread) {
        try {
            std::thread(player_thread, running, dsp, state, ahead_generation, options_.start_next,
                        std::function<void()>{})
                .detach();
        } catch (const std::system_error&) {
        }
    }
}

AudioPlayer::~AudioPlayer() {
    running->store(false);
    output_.reset();
}

bool AudioPlayer::has_output() const {
    std::lock_guard lock(state->mutex);
    return !state->state.sinks.empty();
}

LoadStatus AudioPlayer::load_status() const {
    std::lock_guard lock(load_status_slot->mutex);
    const LoadStatus& v = load_status_slot->value;
    uint64_t now = load_generation->load();
    // A status left over from an earlier generation reads as loading, so after a new pick the old
    // song's Ready or error is not shown before its loader has written anything.
    if (v.generation == now)
        return v;
    return LoadStatus::loading(now);
}

void AudioPlayer::set_volume(float slider) {
    std::lock_guard lock(state->mutex);
    PlayerState& s = state->state;
    // Squaring gives finer control at the quiet end: a slider at 0.5 gives a gain of 0.25. The
    // value is kept because crossfade_step sets it again on the sink it starts.
    s.volume = slider * slider;
    for (auto& sink : s.sinks)
        sink->set_volume(s.volume);
}

void AudioPlayer::seek(Duration target) {
    std::lock_guard lock(state->mutex);
    PlayerState& s = state->state;
    if (!s.current)
        return;
    Sink* sink = sink_at(s, s.current->sink);
    // Reads the fraction without a null test, so whoever sets current must set the fraction with
    // it.
    if (seek_is_due(target, s.current->duration, s.fraction->get())) {
        s.pending_seek.reset();
        if (sink) {
            sink->try_seek(target);
            if (!s.paused)
                sink->play();
        }
    } else {
        // Replaces a seek that was already waiting. The sink is silent until player_tick finds
        // enough of the song downloaded, and position reports the target meanwhile.
        s.pending_seek = target;
        if (sink)
            sink->pause();
    }
}

void AudioPlayer::pause() {
    std::lock_guard lock(state->mutex);
    PlayerState& s = state->state;
    // The flag does more than the pausing below: it holds back transitions in player_tick and
    // makes a newly loaded song start paused.
    s.paused = true;
    for (auto& sink : s.sinks)
        sink->pause();
}

void AudioPlayer::resume() {
    std::lock_guard lock(state->mutex);
    PlayerState& s = state->state;
    s.paused = false;
    // The sinks stay silent while a seek waits; with paused now false, player_tick starts the sink
    // once the seek is done.
    if (s.pending_seek)
        return;
    for (auto& sink : s.sinks)
        sink->play();
}

void AudioPlayer::stop() {
    // Both counters rise before the lock is taken, so a load or opening that gets the mutex after
    // this call finds itself outdated.
    load_generation->fetch_add(1);
    ahead_generation->fetch_add(1);
    // Declared outside the locked block, so the songs moved into them are destroyed after the
    // mutex is free.
    std::optional<AheadSong> dropped_ahead;
    std::optional<NextSong> dropped_next;
    {
        std::lock_guard lock(state->mutex);
        PlayerState& s = state->state;
        for (auto& sink : s.sinks)
            sink->clear();
        s.current.reset();
        s.pending.reset();
        s.fade_out.reset();
        dropped_ahead = std::move(s.ahead);
        s.ahead.reset();
        dropped_next = std::move(s.next);
        s.next.reset();
        s.pending_seek.reset();
        // Taken inside the player's mutex, so no code may lock the player while it holds the
        // status. The new status carries the raised generation, which makes set_load_status ignore
        // late loads.
        std::lock_guard status_lock(load_status_slot->mutex);
        load_status_slot->value = LoadStatus::none(load_generation->load());
    }
}

bool AudioPlayer::song_finished() const {
    if (load_status().kind != LoadStatus::Kind::Ready)
        return false;
    std::lock_guard lock(state->mutex);
    PlayerState& s = state->state;
    // A pending gapless song means that playback goes on, so the end of the current one is not the
    // end yet.
    if (s.pending || !s.current)
        return false;
    Sink* sink = sink_at(s, s.current->sink);
    // Without a sink nothing can play, so the song counts as finished and the app can move on.
    return !sink || sink->empty();
}

Duration AudioPlayer::position() const {
    std::lock_guard lock(state->mutex);
    PlayerState& s = state->state;
    if (s.pending_seek)
        return *s.pending_seek;
    if (!s.current)
        return Duration::zero();
    Sink* sink = sink_at(s, s.current->sink);
    return sink ? sink->position() : Duration::zero();
}

bool AudioPlayer::is_paused() const {
    std::lock_guard lock(state->mutex);
    return state->state.sinks.empty() || state->state.paused;
}

uint32_t AudioPlayer::duration(const Track* current_track, bool queue_ended) const {
    if (!current_track)
        return 0;
    return duration_of(current_track->id, current_track->duration, queue_ended);
}

uint32_t AudioPlayer::duration_of(const std::string& id, uint32_t stored_secs, bool queue_ended) const {
    uint32_t r = stored_secs;
    // For a "dz:" id with at most 30 s stored, the stored length is not used; the fixed one stands
    // in for it, or 0 when there is none.
    bool preview = id.size() > 2 && id.rfind("dz:", 0) == 0 && stored_secs <= 30;
    if (preview) {
        auto fixed = options_.fixed_duration ? options_.fixed_duration(id) : std::nullopt;
        r = fixed.value_or(0);
    }
    // Copied out under the lock, so remember_measured_duration below is called with the mutex
    // free.
    std::optional<Duration> measured;
    {
        std::lock_guard lock(state->mutex);
        if (state->state.current)
            measured = state->state.current->duration;
    }
    if (!measured || whole_seconds(*measured) >= unknown_length.count() || *measured == Duration::zero() ||
        queue_ended)
        return r;
    // The measured length is used only for those same "dz:" songs, and from 60 s up. If 215.6 s
    // are measured and no fixed length is known, 215 is returned and remembered; once
    // fixed_duration gives 215 as well, it is not stored again. A measured 30 s is ignored.
    int64_t w = whole_seconds(*measured);
    if (id.rfind("dz:", 0) == 0 && stored_secs <= 30 && w >= 60 && w < unknown_length.count()) {
        if (uint32_t(w) != r && options_.remember_measured_duration)
            options_.remember_measured_duration(id, uint32_t(w));
        return uint32_t(w);
    }
    return r;
}

void AudioPlayer::promote_pending(bool force) {
    std::lock_guard lock(state->mutex);
    promote_pending_locked(state->state, force);
}

} // namespace vorna
