// The play queue: a list made the queue, the current song started through the song loader, the
// next song, seeking and shuffle. All of it runs on the UI thread; the loader reports back through
// the player's load status, which the drain pass reads.
#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "app/link_resolver.h"
#include "audio/local_files.h"
#include "base/playback_log.h"
#include "base/tr.h"
#include "base/unicode.h"
#include "library/changes.h"
#include "library/shuffle.h"
#include "net/replay_cache.h"
#include "online/ytdlp/ytdlp_warm.h"

namespace vorna {

namespace {

// Turns a list of songs and a start row into a queue with a position, and starts the song at that
// position. Starting goes through play_current, which empties the player's shared state under its
// lock and then gives the loader a bundle stamped with a new load generation. While shuffle is on,
// the plain order is kept beside the queue so that it can be restored. Links come from a resolver
// built out of a job that carries the app's link tables and the saved quality and download path.
constexpr size_t recent_limit = 50;

} // namespace

void App::play_list(const std::vector<Track>& songs, size_t start, gui::Ctx& ctx) {
    if (songs.empty())
        return;
    // A start past the end falls back to the last song: row 9 of a four-song list becomes 3.
    start = std::min(start, songs.size() - 1);

    bool restart = true;
    // The song already playing is not started over. Asked for again on the page it was started
    // from, the call only toggles pause and leaves the queue alone; from another page the queue is
    // replaced while the song plays on.
    if (now_playing && !playback_ended && songs[start].id == now_playing->id) {
        if (playing_page && *playing_page == page) {
            toggle_play_pause(ctx);
            return;
        }
        restart = false;
    }

    if (saved.shuffle) {
        queue = shuffle_tracks(songs, start, rng);
        unshuffled_queue = songs;
        // Position 0 relies on shuffle_tracks putting the chosen song first.
        queue_pos = 0;
    } else {
        queue = songs;
        unshuffled_queue.reset();
        queue_pos = start;
    }
    playing_page = page;
    // These belong to the queue just replaced. Dropping the receiver also keeps a radio answer
    // still on its way from reaching the new queue.
    autoplay_pool.clear();
    autoplay_pool_seed.reset();
    radio_rx.reset();
    radio_seed.reset();
    awaiting_radio = false;

    // When the song plays on, the next song handed over earlier is still forgotten, because the
    // new queue may continue differently.
    if (restart)
        play_current(ctx);
    else
        handed_next.reset();
}

void App::play_current(gui::Ctx& ctx) {
    if (queue_pos >= queue.size())
        return;
    const Track song = queue[queue_pos];
    LinkResolver resolver = make_link_resolver(song);

    // Without an output nothing is loaded, yet the song still becomes the current one and enters
    // the recent list.
    if (player->has_output()) {
        // fetch_add returns the old value, hence the + 1: a counter at 7 goes to 8 and this load
        // is number 8. An overtaken load carries a lower number.
        const uint64_t generation = player->load_generation->fetch_add(1) + 1;
        set_playback_clock(std::chrono::steady_clock::now());

        gui::RepaintHandle repaint = ctx.repaint();
        std::optional<AheadSong> prepared;
        std::optional<AheadSong> dropped_ahead; // destroyed outside the lock
        std::optional<NextSong> dropped_next;
        {
            std::lock_guard lock(player->state->mutex);
            PlayerState& s = player->state->state;
            for (auto& sink : s.sinks)
                sink->clear();
            s.current.reset();
            s.pending.reset();
            s.fade_out.reset();
            s.pending_seek.reset();
            s.paused = false;
            s.repaint = [repaint] { repaint.request_repaint(); };
            // A song prepared ahead is moved out for the loader; one prepared for another song
            // goes to dropped_ahead. The reset below is needed either way, since a moved-from
            // optional still holds a value.
            if (s.ahead && s.ahead->id == song.id)
                prepared = std::move(s.ahead);
            else
                dropped_ahead = std::move(s.ahead);
            s.ahead.reset();
            // Taken out only when it is the song being started, which would otherwise stay lined
            // up behind itself.
            if (s.next && s.next->id == song.id) {
                dropped_next = std::move(s.next);
                s.next.reset();
            }
        }
        {
            std::lock_guard lock(player->load_status_slot->mutex);
            player->load_status_slot->value = LoadStatus::stage(std::string(tr("Getting ready…")), generation);
        }
        {
            std::lock_guard lock(player->toast_text->mutex);
            player->toast_text->value.reset();
        }

        SongLoad load;
        load.prepared = std::move(prepared);
        load.id = song.id;
        load.duration = std::chrono::seconds(song.duration);
        load.load_status = player->load_status_slot;
        load.ui = [repaint] { repaint.request_repaint(); };
        load.load_generation = player->load_generation;
        load.resolver = std::move(resolver);
        load.toast_text = player->toast_text;
        load.start_timing = player->start_timing;
        load.dsp = player->dsp;
        load.player = player->state;
        load.generation = generation;
        start_song_loader(std::move(load));
    }

    player->set_volume(saved.volume);
    handed_next.reset();
    playback_ended = false;
    seek_drag.reset();

    // Erasing before inserting moves a repeated song to the front instead of listing it twice; the
    // resize then cuts the oldest.
    std::erase_if(saved.recent, [&](const Track& t) { return t.id == song.id; });
    saved.recent.insert(saved.recent.begin(), song);
    if (saved.recent.size() > recent_limit)
        saved.recent.resize(recent_limit);
    record_played(song);
    now_playing = song;
}

// Tries the next queue entry, then autoplay, then a radio answer still awaited, then repeat-all.
// If none applies, the current song is left as it is.
void App::play_next(gui::Ctx& ctx) {
    if (queue.empty())
        return;

    // A song autoplay added and skipped within its first 30 s takes its artist out of the pool.
    if (now_playing && !playback_ended && autoplay_added.contains(now_playing->id) &&
        player->load_status().kind == LoadStatus::Kind::Ready && !player->song_finished()) {
        const auto secs = std::chrono::duration_cast<std::chrono::seconds>(player->position()).count();
        // The cast drops fractions, so 29.9 s counts as 29 and 30.0 s is already too late.
        if (secs <= 29) {
            const std::string artist = lowercase_text(now_playing->artist.name);
            std::erase_if(autoplay_pool, [&](const Track& t) { return lowercase_text(t.artist.name) == artist; });
        }
    }

    if (queue_pos + 1 < queue.size()) {
        ++queue_pos;
        play_current(ctx);
        return;
    }
    if (saved.repeat == Repeat::Off && saved.autoplay) {
        autoplay_fill(ctx);
        if (queue_pos + 1 < queue.size()) {
            ++queue_pos;
            play_current(ctx);
            return;
        }
        if (radio_rx) {
            awaiting_radio = true;
            toast(std::string(tr("Finding songs like this one…")), ctx);
            return;
        }
    }
    if (saved.repeat == Repeat::All) {
        queue_pos = 0;
        play_current(ctx);
    }
}

void App::seek_fraction(float fraction) {
    // NaN is refused here because clamp would let it through to the integer casts, where it is
    // undefined.
    if (!now_playing || playback_ended || std::isnan(fraction))
        return;
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    const uint32_t length = player->duration(&*now_playing, playback_ended);
    const float target = fraction * static_cast<float>(length);
    // Whole seconds and the remainder are converted apart: 0.25 of 202 s is 50.5, sent as 50 s
    // plus 500,000,000 ns.
    const float whole = std::floor(target);
    player->seek(std::chrono::seconds(static_cast<int64_t>(whole)) +
                 std::chrono::nanoseconds(static_cast<int64_t>((target - whole) * 1e9f)));
}

void App::toggle_shuffle() {
    saved.shuffle = !saved.shuffle;
    if (saved.shuffle) {
        if (queue.empty())
            return;
        unshuffled_queue = queue;
        if (queue_pos < queue.size()) {
            queue = shuffle_tracks(queue, queue_pos, rng);
            queue_pos = 0;
        } else {
            // Nothing is current: the whole queue is shuffled and still nothing is.
            queue = shuffle_all_tracks(queue, rng);
            queue_pos = queue.size();
        }
        return;
    }
    if (!unshuffled_queue)
        return;
    // Remembered by id, since the index means nothing in the restored order. The first match wins,
    // and without one the position is 0.
    std::optional<std::string> current;
    if (queue_pos < queue.size())
        current = queue[queue_pos].id;
    queue = std::move(*unshuffled_queue);
    unshuffled_queue.reset();
    queue_pos = 0;
    if (current) {
        auto it = std::find_if(queue.begin(), queue.end(), [&](const Track& t) { return t.id == *current; });
        if (it != queue.end())
            queue_pos = static_cast<size_t>(it - queue.begin());
    }
}

std::unique_ptr<LinkOpener> App::make_load_job(const Track& song) {
    return std::make_unique<ResolverOpener>(make_link_resolver(song));
}

// Has a side effect besides filling the job: for a song outside the music folder it also prewarms
// yt-dlp at the saved quality.
LoadJob App::load_job_of(const Track& song) {
    LoadJob job;
    job.song = song;
    job.lookups_running = links_in_progress;
    job.links_ahead = ready_links;
    job.video_ids = found_video_ids;
    job.quality = saved.settings.stream_quality;
    if (auto it = saved.downloads.find(song.id); it != saved.downloads.end())
        job.download = it->second;
    // A song of the music folder never needs yt-dlp: no process is kept warm for it.
    if (!song.id.starts_with("local:")) {
        if (options_.ytdlp_prewarm)
            options_.ytdlp_prewarm(job.quality);
        else
            ytdlp_prewarm(job.quality);
    }
    return job;
}

LinkResolver App::make_link_resolver(const Track& song) {
    LoadJob job = load_job_of(song);
    // A resolver supplied through the options takes the whole job, and the stream resolver is not
    // built.
    if (options_.link_resolver)
        return options_.link_resolver(std::move(job));
    // The stream resolver: the song's file on this computer, a link found ahead, else online.
    LinkResolverJob resolve;
    resolve.song = std::move(job.song);
    resolve.downloaded_path = std::move(job.download);
    resolve.tables = link_tables(job.lookups_running, job.links_ahead, job.video_ids);
    resolve.quality = job.quality;
    return vorna::make_link_resolver(std::move(resolve));
}

void App::record_played(const Track& song) {
    // The qualifier selects the free function; the bare name would find this member.
    vorna::record_played(saved, song, unix_now());
}

} // namespace vorna
