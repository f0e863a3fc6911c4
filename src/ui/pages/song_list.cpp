/*
 * Builds what pages with songs have in common: subtitle texts, the song table with its context,
 * and the play and shuffle buttons. App::song_list queues the look-ups, fills the context from the
 * App, draws the table and then runs the chosen menu action. The context reads id sets cached in
 * the App across frames. The buttons ask list_is_playing whether a click should pause or start the
 * list, and both playing and shuffling end in play_list.
 */
#include "ui/pages/song_list.h"

#include <random>

#include <fmt/format.h>

#include "app/app.h"
#include "library/changes.h"
#include "online/accounts/fixes.h"
#include "ui/pages/seams.h"
#include "widgets/buttons.h"
#include "widgets/focus.h"

namespace vorna::pages {

std::string total_duration_text(const std::vector<Track>& songs) {
    uint32_t total = 0;
    // Only songs of 30 s or less can have a fixed length: the others skip that look-up, which
    // matters on a subtitle drawn every frame over a long playlist.
    for (const Track& t : songs)
        total += t.duration > 30 ? t.duration : effective_duration(t);
    // 3725 seconds give "1 hr 2 min" and 3599 give "59 min".
    const uint32_t hours = total / 3600, minutes = (total % 3600) / 60;
    if (total >= 3600)
        return fmt::format("{} hr {} min", hours, minutes);
    return fmt::format("{} min", minutes);
}

std::string song_count_text(size_t count) {
    return count == 1 ? std::string("1 song") : fmt::format("{} songs", count);
}

// The result refers to titles, the App's cache and its selected rows, so it is meant for the
// current frame and must not outlive them.
SongTableContext table_context(App& app, std::vector<std::string>& titles) {
    PageFrameCache& cache = app.page_frame_cache;
    // The table reads hash sets; the App keeps a sorted id list, so a copy is kept until the liked
    // list changes.
    const std::string front = app.saved.liked.empty() ? std::string() : app.saved.liked.front().id.str();
    if (cache.liked_count != app.saved.liked.size() || cache.liked_front != front) {
        cache.liked.clear();
        for (const Track& t : app.saved.liked)
            cache.liked.insert(t.id);
        cache.liked_count = app.saved.liked.size();
        cache.liked_front = front;
    }
    if (cache.downloads_count != app.saved.downloads.size()) {
        cache.downloaded.clear();
        for (const auto& [id, path] : app.saved.downloads)
            cache.downloaded.insert(id);
        cache.downloads_count = app.saved.downloads.size();
    }
    titles = playlist_names(app.saved.playlists);

    SongTableContext cx;
    if (app.now_playing)
        cx.playing_id = app.now_playing->id;
    // A song that has ended or is paused still counts as the playing id above, but not as playing.
    cx.is_playing = app.now_playing && !app.playback_ended && app.player && !app.player->is_paused();
    cx.playlist_titles = titles;
    if (app.album_highlight) {
        cx.highlight_id = *app.album_highlight;
        cx.highlight_since = app.album_highlight_at;
    }
    cx.selection_owner = app.selection_list;
    cx.selected_rows = &app.selected_rows;
    cx.liked_ids = &cache.liked;
    cx.downloaded_ids = &cache.downloaded;
    return cx;
}

} // namespace vorna::pages

namespace vorna {

// The song must have been started from the page now open: the same song in a list on another page
// leaves that page's button on play. The songs are searched only after the cheap checks have
// passed.
bool App::list_is_playing(const std::vector<Track>& songs) const {
    if (!now_playing || playback_ended || !player || player->is_paused())
        return false;
    if (!playing_page || !(*playing_page == page))
        return false;
    for (const Track& t : songs)
        if (t.id == now_playing->id)
            return true;
    return false;
}

void App::song_list(gui::Ui& ui, std::string_view id, const std::vector<Track>& songs, bool hide_header,
                    uint64_t number_offset) {
    queue_youtube_lookups(songs);
    queue_track_lookups(songs);
    // Declared here so that the names live until the table has been drawn.
    std::vector<std::string> titles;
    SongTableContext cx = pages::table_context(*this, titles);
    cx.number_offset = number_offset;
    cx.compact = hide_header;
    SongActions actions;
    song_table(ui, id, songs, cx, actions);
    // Runs after the table is done, so an action can't change the lists the context points into
    // while rows are still being drawn.
    song_menu_action(std::move(actions), songs, ui.ctx());
}

void App::list_play_buttons(gui::Ui& ui, const std::vector<Track>& songs) {
    prepare_ahead_list(songs);
    const bool playing = list_is_playing(songs);
    // The clicks are noted inside the row and acted on after it, once the layout is complete.
    bool play = false, shuffle = false;
    ui.row(52, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        play = round_play_button(row, 52, playing).clicked;
        row.add_space(6);
        shuffle = pill_button(row, icon(0xE422), "Shuffle").clicked;
    });
    ui.add_space(10);
    if (play) {
        if (playing)
            toggle_play_pause(ui.ctx());
        else
            play_list(songs, 0, ui.ctx());
    }
    // The empty check belongs here, because shuffle_play_list switches shuffle on before it looks
    // at the list.
    if (shuffle && !songs.empty())
        shuffle_play_list(songs, ui.ctx());
}

void App::shuffle_play_list(const std::vector<Track>& songs, gui::Ctx& ctx) {
    saved.shuffle = true;
    // Stays 0 for an empty list. A pick that falls on the playing song moves on by one and wraps
    // round: index 2 of 3 becomes 0. A list of one song has no other to move to.
    size_t start = 0;
    if (!songs.empty()) {
        // When set, this function replaces the random generator; the remainder keeps whatever it
        // returns inside the list.
        if (page_frame_cache.random_index) {
            start = page_frame_cache.random_index(songs.size()) % songs.size();
        } else {
            // Both bounds are inclusive, hence size - 1, which the check for an empty list keeps
            // from wrapping round.
            start = std::uniform_int_distribution<size_t>(0, songs.size() - 1)(rng);
        }
        // Starting on the song already playing would only restart it.
        if (songs.size() >= 2 && now_playing && songs[start].id == now_playing->id)
            start = (start + 1) % songs.size();
    }
    play_list(songs, start, ctx);
}

// Meant for a page whose songs have just become available: it starts them from the first if a play
// marker was waiting.
void App::play_if_pending(gui::Ctx& ctx, const std::vector<Track>& songs) {
    if (take_play_marker(ctx))
        play_list(songs, 0, ctx);
}

} // namespace vorna
