// Stand-ins for App methods whose own versions come with the pages and queue branches; each does
// the least its callers here rely on. Removed when those branches land.
#include <algorithm>

#include <fmt/format.h>

#include "app/app.h"
#include "base/problems.h"

namespace vorna {

void App::navigate(Page to, gui::Ctx& ctx) {
    if (to.kind == Page::Kind::Artist)
        if (auto it = artist_redirects.find(to.text); it != artist_redirects.end())
            to.text = it->second;
    back.push_back(std::move(page));
    page = std::move(to);
    forward.clear();
    load_current_page(ctx);
}

void App::open_artist(const ArtistRef& artist, gui::Ctx& ctx) {
    if (!artist.id.empty() && all_ascii_digits(artist.id)) {
        navigate(Page::artist(artist.id), ctx);
        return;
    }
    if (auto it = saved.artist_ids.find(artist.name); it != saved.artist_ids.end()) {
        navigate(Page::artist(it->second), ctx);
        return;
    }
    auto [tx, rx] = make_channel<std::optional<std::string>>();
    artist_lookup_rx.emplace(artist.name, std::move(rx));
    gui::RepaintHandle repaint = ctx.repaint();
    if (!start_job("artist-lookup", [name = artist.name, tx = std::move(tx), repaint, calls = job_calls()] {
            artist_lookup_job(name, tx, [repaint](double d) { repaint.request_repaint_after(d); }, calls);
        }))
        artist_lookup_rx.reset();
}

void App::open_song_album(const Track& song, gui::Ctx& ctx) {
    if (song.album && all_ascii_digits(song.album->id))
        navigate(Page::album(song.album->id), ctx);
    else {
        song_page_tracks[song.id] = song;
        navigate(Page::song(song.id), ctx);
    }
    album_highlight = song.id;
    album_highlight_at = ctx.time();
}

void App::open_pasted_link(gui::Ctx&) {}

void App::load_current_page(gui::Ctx&) {
    if (auto key = page_cache_key(page, chart_genre))
        page_used_at[*key] = now();
}

void App::prefetch_page(Page, gui::Ctx&) {}

void App::trim_page_cache(size_t) {}

void App::store_page_data(PageDataMessage message) {
    PageEntry entry;
    if (message.result)
        entry.state = PageEntry::Ready{std::move(*message.result)};
    else {
        record_problem(fmt::format("Couldn't load {}: {}", message.key, message.result.error()));
        entry.state = PageEntry::Failed{message.result.error()};
    }
    page_cache[message.key] = std::move(entry);
}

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
