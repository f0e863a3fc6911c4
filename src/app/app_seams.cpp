// Stand-ins for App methods whose own versions come with the queue branch; each does the least its
// callers here rely on. Removed when that branch lands.
#include <algorithm>

#include <fmt/format.h>

#include "app/app.h"
#include "base/problems.h"

namespace vorna {

// Moves a position through a queue and marks the song there as now playing, without loading any
// sound. play_list and play_next settle queue_pos first and then call play_current, which stops
// the player and resets what belonged to the former song. Songs from the autoplay pool join at the
// queue's end, and a like changes the id set, the saved list and its added time together.
void App::play_current(gui::Ctx&) {
    if (queue_pos >= queue.size())
        return;
    player->stop();
    playback_ended = false;
    seek_drag.reset();
    handed_next.reset();
    now_playing = queue[queue_pos];
}

void App::play_list(const std::vector<Track>& songs, size_t row, gui::Ctx& ctx) {
    if (row >= songs.size())
        return;
    // Choosing the playing song again toggles pause and keeps the existing queue.
    if (now_playing && now_playing->id == songs[row].id) {
        toggle_play_pause(ctx);
        return;
    }
    queue = songs;
    queue_pos = row;
    handed_next.reset();
    awaiting_radio = false;
    play_current(ctx);
}

void App::play_next(gui::Ctx& ctx) {
    // Adding 1 on the left avoids size() - 1, which would wrap round on an empty queue.
    if (queue_pos + 1 < queue.size())
        ++queue_pos;
    else if (saved.repeat == Repeat::All && !queue.empty())
        queue_pos = 0;
    else
        return;
    play_current(ctx);
}

void App::autoplay_fill(gui::Ctx&) {}

bool App::append_from_autoplay_pool() {
    bool added = false;
    // A duplicate uses up one of the eight turns: if three of eight pool songs are already queued,
    // five are added.
    for (int n = 0; n < 8 && !autoplay_pool.empty(); ++n) {
        Track song = std::move(autoplay_pool.front());
        autoplay_pool.pop_front();
        if (std::any_of(queue.begin(), queue.end(), [&](const Track& t) { return t.id == song.id; }))
            continue;
        autoplay_added.insert(song.id);
        queue.push_back(std::move(song));
        added = true;
    }
    return added;
}

void App::download_ahead(const std::vector<Track>&, bool) {}

std::unique_ptr<LinkOpener> App::make_load_job(const Track&) { return std::make_unique<LinkOpener>(); }

void App::record_played(const Track&) {}

void App::download_songs(const std::vector<Track>& songs, gui::Ctx& ctx) {
    for (const Track& s : songs)
        download_queue.push_back(s);
    toast(songs.size() == 1 ? std::string("Downloading 1 song") : fmt::format("Downloading {} songs", songs.size()),
          ctx);
}

void App::toggle_like(const Track& song, gui::Ctx&) {
    liked_snapshot.reset();
    if (liked_ids.contains(song.id)) {
        liked_ids.erase(song.id);
        std::erase_if(saved.liked, [&](const Track& t) { return t.id == song.id; });
        saved.liked_added.erase(song.id);
    } else {
        liked_ids.insert(song.id);
        saved.liked.insert(saved.liked.begin(), song);
        saved.liked_added[song.id] = unix_now();
    }
}

} // namespace vorna
