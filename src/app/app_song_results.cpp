// Results that change songs wherever they are stored: catalogue matches and covers of imported
// songs, featured artists and YouTube videos; and the starts of the next look-ups. The copies are
// changed in one walk after the last of these steps.
#include <algorithm>

#include <fmt/format.h>

#include "app/app.h"
#include "app/drain_steps.h"
#include "app/song_copies.h"

namespace vorna::drain {

namespace {

constexpr size_t youtube_lookups_at_once = 3;

template <typename Map> void move_key(Map& map, const std::string& from, const std::string& to) {
    auto it = map.find(from);
    if (it == map.end() || from == to)
        return;
    auto value = std::move(it->second);
    map.erase(it);
    map.insert_or_assign(to, std::move(value));
}

} // namespace

void song_list_results(App& app, SongChanges& changes) {
    if (!app.song_list_rx)
        return;
    std::vector<SongListMessage> messages;
    for (;;) {
        SongListMessage m;
        RecvStatus status = app.song_list_rx->try_recv(m);
        if (status == RecvStatus::Value) {
            messages.push_back(std::move(m));
            continue;
        }
        if (status == RecvStatus::Disconnected)
            app.song_list_rx.reset();
        break;
    }
    for (SongListMessage& m : messages) {
        if (!m.matched) {
            app.liked_snapshot.reset();
            const bool spotify = m.id.starts_with("imp:spotify:");
            if (m.cover)
                changes.set_covers(m.id, std::move(m.cover));
            else if (spotify)
                changes.set_covers(m.id, std::nullopt);
            continue;
        }
        const std::string& new_id = m.matched->id;
        app.liked_snapshot.reset();
        if (new_id == m.id) {
            changes.replace(m.id, std::move(*m.matched));
            continue;
        }
        {
            std::lock_guard lock(app.found_video_ids->mutex);
            auto& ids = app.found_video_ids->ids;
            if (auto it = ids.find(m.id); it != ids.end() && m.id != new_id)
                ids.insert_or_assign(new_id, std::string(it->second));
        }
        for (LocalPlaylist& p : app.saved.playlists)
            move_key(p.added, m.id, new_id);
        // The liked time and the downloaded file follow the song to its catalogue id.
        move_key(app.saved.liked_added, m.id, new_id);
        move_key(app.saved.downloads, m.id, new_id);
        app.liked_snapshot.reset();
        if (app.liked_ids.erase(m.id))
            app.liked_ids.insert(new_id);
        changes.replace(m.id, std::move(*m.matched));
    }
}

void details_results(App& app, SongChanges& changes, gui::Ctx& ctx) {
    while (auto m = app.details_rx.try_recv()) {
        app.details_busy = false;
        if (m->unreachable) {
            // No network: the song is no failure of its own. It is asked again first, after a
            // pause, and the songs behind it wait with it.
            const auto number = catalog_number(m->id);
            if (number && std::find(app.details_queue.begin(), app.details_queue.end(), *number) ==
                              app.details_queue.end())
                app.details_queue.push_front(*number);
            app.details_wait.connection_failed(ctx.time());
            continue;
        }
        app.details_wait.answered();
        if (!m->featured) {
            app.details_failed.insert(m->id);
            continue;
        }
        app.saved.featured_checked.insert(m->id);
        if (m->featured->empty())
            continue;
        app.liked_snapshot.reset();
        changes.set_featured(m->id, std::move(*m->featured));
    }
}

void start_details_job(App& app, gui::Ctx& ctx) {
    if (!app.details_busy && !app.details_queue.empty() && !app.details_wait.ready(ctx.time())) {
        ctx.request_repaint_after(app.details_wait.left(ctx.time()));
        return;
    }
    // Each song starts in a frame after the last one's answer: whatever frame comes, or the one the
    // job asked for (joined, so a walk leaves at most one request behind).
    gui::RepaintHandle handle = ctx.repaint();
    const JobRepaint repaint = [handle](double delay) { handle.request_repaint_joined(delay); };
    while (!app.details_busy && !app.details_queue.empty()) {
        const uint64_t number = app.details_queue.front();
        app.details_queue.pop_front();
        // The list queues its songs each frame, so the song whose answer was still on its way can
        // stand in the queue a second time.
        const std::string id = fmt::format("dz:{}", number);
        if (app.saved.featured_checked.contains(id) || app.details_failed.contains(id))
            continue;
        app.details_busy = true;
        bool started = app.start_job("track-details", [number, tx = app.details_tx, repaint,
                                                       sleep = app.job_sleeper(), calls = app.job_calls()] {
            track_details_job(number, tx, repaint, sleep, calls);
        });
        if (!started) {
            // No thread: the same as a failed look-up, so the song is not asked about again this run.
            app.details_busy = false;
            app.details_failed.insert(fmt::format("dz:{}", number));
        }
    }
}

void youtube_results(App& app, SongChanges& changes) {
    while (auto m = app.youtube_lookup_rx.try_recv()) {
        // A result for a song still waiting in the queue (a stray or repeated answer) takes it out
        // too, so the pending set always covers the queue and the running count stays true.
        if (app.youtube_lookups_pending.erase(m->song_id))
            std::erase_if(app.youtube_lookup_queue, [&](const Track& t) { return t.id == m->song_id; });
        // Only a well-formed id may go into a link or to the tools.
        if (m->video_id && !valid_youtube_id(*m->video_id))
            m->video_id.reset();
        if (!m->video_id) {
            const auto& ready = app.job_calls().youtube_tools_ready;
            if (ready && ready())
                app.youtube_lookups_empty.insert(m->song_id);
            continue;
        }
        app.saved.views[m->song_id] = {m->view_count, app.unix_now()};
        app.liked_snapshot.reset();
        changes.set_thumbnail(m->song_id,
                              fmt::format("https://i.ytimg.com/vi/{}/mqdefault.jpg", *m->video_id));
        std::lock_guard lock(app.found_video_ids->mutex);
        app.found_video_ids->ids.try_emplace(m->song_id, *m->video_id);
    }
}

void start_youtube_lookups(App& app, gui::Ctx& ctx) {
    auto running = [&app]() -> size_t {
        size_t pending = app.youtube_lookups_pending.size();
        size_t queued = app.youtube_lookup_queue.size();
        return pending >= queued ? pending - queued : youtube_lookups_at_once;
    };
    if (running() >= youtube_lookups_at_once || app.youtube_lookup_queue.empty())
        return;
    const JobCalls& calls = app.job_calls();
    if (!calls.youtube_lookup || !calls.youtube_tools_ready || !calls.youtube_tools_ready())
        return;
    while (running() < youtube_lookups_at_once && !app.youtube_lookup_queue.empty()) {
        Track song = std::move(app.youtube_lookup_queue.front());
        app.youtube_lookup_queue.pop_front();
        std::string id = song.id;
        gui::RepaintHandle repaint = ctx.repaint();
        bool started = app.start_job("youtube-lookup", [tx = app.youtube_lookup_tx, song = std::move(song),
                                                        repaint, lookup = calls.youtube_lookup] {
            lookup(tx, song, [repaint] { repaint.request_repaint(); });
        });
        if (!started)
            app.youtube_lookups_pending.erase(id);
    }
}

// The worker reports the songs whose look-up failed: they are not tried again in this run.
void ahead_results(App& app) {
    while (auto id = app.ahead_rx.try_recv())
        app.ahead_failed.insert(std::move(*id));
}

void album_highlight(App& app, gui::Ctx& ctx) {
    if (!app.album_highlight)
        return;
    const double elapsed = ctx.time() - app.album_highlight_at;
    if (elapsed > 4.0)
        app.album_highlight.reset();
    else
        ctx.request_repaint_after(4.05 - elapsed);
}

} // namespace vorna::drain
