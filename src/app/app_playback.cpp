// Following the player each frame: the song it started by itself, the next song handed to it, the
// end of a song and a song that failed; play/pause; and the frame tail that keeps progress, the
// window title and posted toasts in step.
#include <cmath>

#include <fmt/format.h>

#include "app/app.h"
#include "app/drain_steps.h"
#include "base/perf.h"
#include "base/problems.h"
#include "base/tr.h"
#include "online/resolver/resolver.h"

namespace vorna {

namespace {

constexpr size_t recent_limit = 50;
// song_failed adds to the count before comparing, so the first and second failure in a row move on
// to the next song and the third stops playback.
constexpr uint32_t fails_before_giving_up = 3;
// The longest resume position taken as a seek; anything else is dropped.
constexpr double longest_resume = 86400.0;

// Works out the index without moving queue_pos. In a queue of three at position 2, Repeat::One
// gives 2, Repeat::Off gives nothing and Repeat::All wraps to 0. An empty queue gives nothing in
// each mode.
std::optional<size_t> next_index(const App& app) {
    const size_t n = app.queue.size();
    switch (app.saved.repeat) {
    case Repeat::One:
        return app.queue_pos < n ? std::optional<size_t>(app.queue_pos) : std::nullopt;
    case Repeat::Off:
        return app.queue_pos + 1 < n ? std::optional<size_t>(app.queue_pos + 1) : std::nullopt;
    case Repeat::All:
        if (app.queue_pos + 1 < n)
            return app.queue_pos + 1;
        return n ? std::optional<size_t>(0) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

namespace drain {

// The player has already moved on by itself, so nothing is started here: the queue position, the
// recent list and now_playing only catch up with it. Taking advanced_to by exchange means each
// move is handled once.
void promoted_song(App& app, gui::Ctx& ctx) {
    std::optional<std::string> promoted;
    {
        std::lock_guard lock(app.player->state->mutex);
        promoted = std::exchange(app.player->state->state.advanced_to, std::nullopt);
    }
    if (!promoted)
        return;
    std::optional<size_t> target;
    // The expected next index is tried first because the search below only looks forward from
    // queue_pos: a Repeat::All wrap to index 0 would be missed, and a song queued twice could
    // match the wrong copy.
    if (auto next = next_index(app); next && app.queue[*next].id == *promoted)
        target = next;
    else
        for (size_t i = app.queue_pos; i < app.queue.size(); ++i)
            if (app.queue[i].id == *promoted) {
                target = i;
                break;
            }
    if (!target)
        return; // the queue changed meanwhile
    app.queue_pos = *target;
    // Forgetting the last handoff makes next_song_handoff work out the song after this one.
    app.handed_next.reset();
    app.playback_ended = false;
    app.seek_drag.reset();
    Track song = app.queue[*target];
    // Erasing the id before inserting keeps one entry per song, so a replayed song moves to the
    // front instead of appearing twice.
    std::erase_if(app.saved.recent, [&](const Track& t) { return t.id == song.id; });
    app.saved.recent.insert(app.saved.recent.begin(), song);
    if (app.saved.recent.size() > recent_limit)
        app.saved.recent.resize(recent_limit);
    app.record_played(song);
    app.now_playing = std::move(song);
    app.autoplay_fill(ctx);
}

void next_song_handoff(App& app) {
    if (app.playback_ended || !app.now_playing)
        return;
    std::optional<size_t> index = next_index(app);
    std::optional<std::string> id;
    if (index)
        id = app.queue[*index].id;
    // The load job below is built only when the next song's id differs from the one handed over
    // last.
    if (app.handed_next && *app.handed_next == id)
        return;
    app.handed_next = id;
    std::optional<NextSong> entry;
    if (index) {
        const Track& song = app.queue[*index];
        entry = NextSong{song.id, std::chrono::seconds(song.duration), app.make_load_job(song)};
    }
    // Declared outside the locked block, so the replaced entry and its load job are destroyed
    // after the player's mutex is released.
    std::optional<NextSong> dropped;
    {
        std::lock_guard lock(app.player->state->mutex);
        PlayerState& s = app.player->state->state;
        if (id) {
            // A song the player already holds in any of these three places is left as it is.
            if ((s.next && s.next->id == *id) || (s.pending && s.pending->id == *id) ||
                (s.ahead && s.ahead->id == *id))
                return;
        } else if (!s.next && !s.ahead) {
            return;
        }
        // This has to come before s.pending is reset, or there would be no pending entry left for
        // it to work on.
        promote_pending_locked(s, true);
        app.player->ahead_generation->fetch_add(1);
        s.pending.reset();
        dropped = std::move(s.next);
        s.next = std::move(entry);
    }
}

void song_ready(App& app, gui::Ctx& ctx) {
    if (app.player->load_status().kind != LoadStatus::Kind::Ready)
        return;
    // One song that becomes ready ends the run of failures, so only consecutive ones count towards
    // giving up.
    app.fails_in_a_row = 0;
    // The position is taken even when its id doesn't match, so a stale one can't be applied to a
    // later song.
    if (auto resume = std::exchange(app.resume_at, std::nullopt);
        resume && app.now_playing && app.now_playing->id == resume->first) {
        const double secs = resume->second;
        if (std::isfinite(secs) && secs >= 0.0 && secs <= longest_resume)
            app.player->seek(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(secs)));
    }
    if (app.player->song_finished()) {
        // Comes before the choice below, which reads the queue's size and radio_rx as this call
        // leaves them.
        app.autoplay_fill(ctx);
        if (app.saved.repeat == Repeat::One)
            app.play_current(ctx);
        else if (app.saved.repeat == Repeat::All || app.queue_pos + 1 < app.queue.size())
            app.play_next(ctx);
        else if (!app.saved.autoplay || !app.radio_rx) {
            // Reached when nothing follows in the queue and no radio answer can be waited for.
            app.player->stop();
            app.playback_ended = true;
        } else
            app.awaiting_radio = true;
        return;
    }
    std::vector<Track> upcoming;
    // At most the two songs after the current one, without wrapping: at position 4 of 6 only index
    // 5 is taken, and at the last song none, even with Repeat::All.
    for (size_t i = app.queue_pos + 1; i <= app.queue_pos + 2 && i < app.queue.size(); ++i)
        upcoming.push_back(app.queue[i]);
    std::unordered_set<std::string> keep(app.prepare_ids.begin(), app.prepare_ids.end());
    for (const Track& t : upcoming)
        keep.insert(t.id);
    {
        std::lock_guard lock(app.prepare_queue->mutex);
        // Songs waiting to be prepared stay only if they are in prepare_ids or among the upcoming
        // ones, so skipped songs don't hold up the queue.
        std::erase_if(app.prepare_queue->songs, [&](const Track& t) { return !keep.contains(t.id); });
    }
    app.download_ahead(upcoming, true);
    app.autoplay_fill(ctx);
}

void song_failed(App& app, gui::Ctx& ctx) {
    LoadStatus status = app.player->load_status();
    if (status.kind != LoadStatus::Kind::Failed || !app.now_playing || app.playback_ended)
        return;
    record_problem(fmt::format("Couldn't play: {}", status.text));
    ++app.fails_in_a_row;
    {
        std::lock_guard lock(app.ready_links->mutex);
        // The link stored for this song goes, so another try won't find the same one here.
        app.ready_links->links.erase(app.now_playing->id);
    }
    app.toast(fmt::format("Couldn't play “{}”: {}", app.now_playing->title, status.text), ctx);
    app.player->stop();
    // Unlike next_index this doesn't wrap: a failure on the last song ends playback even with
    // Repeat::All.
    if (app.fails_in_a_row < fails_before_giving_up && app.queue_pos + 1 < app.queue.size())
        app.play_next(ctx);
    else
        app.playback_ended = true; // nothing follows: the controls show the stopped state now
}

void posted_toasts(App& app, gui::Ctx& ctx) {
    std::optional<std::string> text;
    {
        std::lock_guard lock(app.player->toast_text->mutex);
        text = std::exchange(app.player->toast_text->value, std::nullopt);
    }
    if (text) {
        app.toast(std::move(*text), ctx);
        return;
    }
    // The resolver's note waits while the loader has one: at most one posted toast a frame.
    if (auto note = take_soundcloud_switch_note())
        app.toast(std::string(tr(*note)), ctx);
}

// Polls once without waiting. When song_ready has set awaiting_radio at the end of the queue, the
// answer arrives through here.
void radio_result(App& app, gui::Ctx& ctx) {
    if (!app.radio_rx)
        return;
    AutoplayRadioMessage m;
    if (app.radio_rx->try_recv(m) != RecvStatus::Value)
        return; // not there yet, or the job ended without a word: nothing to use
    app.take_radio_result(std::move(m), ctx);
}

void progress_repaint(App& app, gui::Ctx& ctx) {
    const bool active = app.now_playing && !app.playback_ended && !app.player->is_paused();
    if (!active) {
        // A song still loading also needs frames, even while paused or stopped.
        auto kind = app.player->load_status().kind;
        if (kind != LoadStatus::Kind::Stage && kind != LoadStatus::Kind::Loading)
            return;
    }
    double delay = 0.25;
    if (!ctx.info().focused || ctx.info().minimized || software_drawing.load() ||
        perf_paused(perf::live_progress))
        delay = 1.0;
    ctx.request_repaint_after(delay);
}

void window_title(App& app, gui::Ctx& ctx) {
    std::string title = "Vorna";
    if (app.now_playing && !app.playback_ended && !app.player->is_paused())
        title = fmt::format("{} · {} — Vorna", app.now_playing->title, app.now_playing->artist_names());
    // Comparing with the last title sent keeps an unchanged one from being sent again every frame.
    if (title == app.window_title)
        return;
    ctx.send(gui::ViewportCommand::title(title));
    app.window_title = std::move(title);
}

} // namespace drain

void App::toggle_play_pause(gui::Ctx& ctx) {
    if (!now_playing)
        return;
    if (!playback_ended) {
        auto kind = player->load_status().kind;
        // With nothing loaded or a failed load there is nothing to pause or resume, so the song is
        // started afresh below.
        if (kind != LoadStatus::Kind::None && kind != LoadStatus::Kind::Failed) {
            if (player->is_paused())
                player->resume();
            else
                player->pause();
            return;
        }
    }
    if (queue.empty()) {
        queue = {*now_playing};
        queue_pos = 0;
    }
    play_current(ctx);
}

void App::queue_youtube_lookups(const std::vector<Track>& songs) {
    if (perf_paused(perf::lookups))
        return;
    const uint64_t now = unix_now();
    // Skipped songs count towards the 60 too, so the 61st is not looked at even if all before it
    // were skipped.
    const size_t n = std::min<size_t>(songs.size(), 60);
    for (size_t i = 0; i < n; ++i) {
        const Track& song = songs[i];
        if (song.id.starts_with("local:") || youtube_lookups_pending.contains(song.id) ||
            youtube_lookups_empty.contains(song.id))
            continue;
        if (auto it = saved.views.find(song.id); it != saved.views.end()) {
            const uint64_t fetched = it->second.second;
            // A fetch time ahead of the clock counts as age 0 instead of wrapping round to a huge
            // unsigned number.
            const uint64_t age = now > fetched ? now - fetched : 0;
            // 604800 seconds are seven days: an entry six days old (518400) is skipped, one eight
            // days old (691200) is looked up again. When the clock gives 0, any saved entry is
            // kept.
            if (now == 0 || age < 604800)
                continue;
        }
        // Marked before the next turn of the loop, so a song listed twice is queued once.
        youtube_lookups_pending.insert(song.id);
        youtube_lookup_queue.push_back(song);
    }
}

void App::open_song_artist(const Track& song, gui::Ctx& ctx) {
    open_artist(song.artist, ctx);
}

} // namespace vorna
