#include "ui/pages/collection.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <system_error>

#include "app/app.h"
#include "app/jobs/jobs.h"
#include "base/paths.h"
#include "base/tr.h"
#include "gui/popup.h"
#include "library/changes.h"
#include "net/account.h"
#include "online/accounts/accounts.h"
#include "ui/pages/collection_header.h"
#include "ui/pages/hero.h"
#include "ui/pages/public_panel.h"
#include "ui/pages/seams.h"
#include "ui/pages/song_list.h"
#include "widgets/artwork.h"
#include "widgets/buttons.h"
#include "widgets/focus.h"
#include "widgets/menu.h"
#include "widgets/scaffold.h"

namespace vorna::pages {

std::optional<std::string> own_playlist_image(const LocalPlaylist& playlist) {
    if (playlist.cover)
        return file_uri(*playlist.cover);
    for (const Track& t : playlist.tracks)
        if (auto pic = t.big_cover())
            return pic;
    return std::nullopt;
}

std::vector<std::string>
genre_chips(const std::vector<Track>& songs,
            const std::unordered_map<std::string, std::vector<std::string>>& album_genres) {
    std::map<std::string, size_t> counts;
    if (!album_genres.empty())
        for (const Track& t : songs) {
            if (!t.album)
                continue;
            auto it = album_genres.find(t.album->id);
            if (it == album_genres.end())
                continue;
            for (const std::string& g : it->second)
                ++counts[g];
        }
    std::vector<std::pair<std::string, size_t>> order(counts.begin(), counts.end()); // by name already
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> out;
    for (size_t i = 0; i < order.size() && i < 15; ++i)
        out.push_back(order[i].first);
    return out;
}

bool remove_cover_file(const std::filesystem::path& cover, const std::filesystem::path& data_folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The file itself, not what a link would lead to.
    const fs::file_status st = fs::symlink_status(cover, ec);
    if (ec || !fs::is_regular_file(st))
        return false;
    if (!cover.filename().string().starts_with("playlist-"))
        return false;
    const fs::path folder = fs::canonical(data_folder / "covers", ec);
    if (ec)
        return false;
    const fs::path parent = fs::canonical(fs::absolute(cover, ec).parent_path(), ec);
    if (ec || parent != folder)
        return false;
    return fs::remove(cover, ec) && !ec;
}

void album_genres_step(App& app, const std::vector<Track>& songs, gui::Ctx& ctx) {
    if (app.album_genres_rx) {
        AlbumGenresMessage m;
        for (;;) {
            const RecvStatus status = app.album_genres_rx->try_recv(m);
            if (status == RecvStatus::Value) {
                app.album_genres_pending.erase(m.album_id);
                if (m.unreachable) {
                    // No network: the job has ended, and neither this album nor the ones it left
                    // count as failed; the walk goes on after a pause.
                    app.album_genres_pending.clear();
                    app.album_genres_wait.connection_failed(ctx.time());
                    continue;
                }
                app.album_genres_wait.answered();
                if (m.genres)
                    app.saved.album_genres[m.album_id] = std::move(*m.genres);
                else
                    app.album_genres_failed.insert(m.album_id);
                continue;
            }
            if (status == RecvStatus::Disconnected) {
                // A job that ended early: its unanswered albums are not asked again in this run,
                // and the next batch may start.
                app.album_genres_failed.insert(app.album_genres_pending.begin(),
                                               app.album_genres_pending.end());
                app.album_genres_pending.clear();
                app.album_genres_rx.reset();
            }
            break;
        }
    }
    if (!app.album_genres_pending.empty())
        return;
    if (!app.album_genres_wait.ready(ctx.time())) {
        ctx.request_repaint_after(app.album_genres_wait.left(ctx.time()));
        return;
    }
    // A long list is walked only when it, or what is known about its albums, changed.
    const PageFrameCache::ListKey key{songs.data(), songs.size(), app.saved.album_genres.size(),
                                      app.album_genres_failed.size()};
    if (app.page_frame_cache.genres_done == key)
        return;
    std::vector<std::string> ids;
    std::unordered_set<std::string_view> seen;
    for (const Track& t : songs) {
        if (ids.size() >= album_genres_batch)
            break;
        if (!t.album || !all_ascii_digits(t.album->id) || app.saved.album_genres.count(t.album->id) ||
            app.album_genres_failed.count(t.album->id) || !seen.insert(t.album->id).second)
            continue;
        ids.push_back(t.album->id);
    }
    if (ids.empty()) {
        app.page_frame_cache.genres_done = key;
        return;
    }
    app.album_genres_pending.insert(ids.begin(), ids.end());
    auto [tx, rx] = make_channel<AlbumGenresMessage>();
    app.album_genres_rx = std::move(rx);
    gui::RepaintHandle handle = ctx.repaint();
    // The job asks for a frame a few seconds after every album it found and after its last; a
    // frame it asked for that is still to come within that time shows this album too.
    JobRepaint repaint = [handle](double delay) { handle.request_repaint_joined(delay); };
    // Without a thread the sender goes with the body, and the next frame finds the channel closed.
    app.start_job("album-genres", [tx = std::move(tx), ids = std::move(ids), repaint,
                                   sleep = app.job_sleeper(), calls = app.job_calls()]() mutable {
        album_genres_job(std::move(tx), std::move(ids), repaint, sleep, calls);
    });
}

std::vector<Track> imported_songs_to_match(const std::vector<Track>& songs,
                                           const std::unordered_set<std::string>& tried, size_t at_most) {
    std::vector<Track> out;
    std::unordered_set<std::string_view> taken; // a song standing twice is searched once
    for (const Track& t : songs) {
        if (out.size() >= at_most)
            break;
        if (t.id.starts_with("imp:") && !tried.count(t.id) && taken.insert(t.id).second)
            out.push_back(t);
    }
    return out;
}

namespace {
// Imported songs handed to one track search at most; the rest wait for the next one.
constexpr size_t imported_match_batch = 25;
// How long the genre chips of a list that looks unchanged are kept before they are counted again.
constexpr double chips_recount_secs = 5.0;
} // namespace

size_t shareable_songs(const LocalPlaylist& playlist) {
    // A private playlist's row only asks whether any song can be shared: the first one found will do.
    if (!playlist.public_id)
        return std::any_of(playlist.tracks.begin(), playlist.tracks.end(),
                           [](const Track& t) { return !t.id.starts_with("local:"); })
                   ? 1
                   : 0;
    return songs_without_local(playlist.tracks).size();
}

void imported_match_step(App& app, const std::vector<Track>& songs, gui::Ctx& ctx) {
    if (app.song_list_rx)
        return; // a matching job runs; the drain drops its receiver once it has ended
    // A long list is walked again only when it, or the songs handed over, changed.
    std::optional<PageFrameCache::ListKey>& done = app.page_frame_cache.imports_done;
    const PageFrameCache::ListKey key{songs.data(), songs.size(), app.import_asked.size(), 0};
    if (done == key)
        return;
    done.reset();
    std::vector<Track> batch = imported_songs_to_match(songs, app.import_asked, imported_match_batch);
    if (batch.empty()) {
        done = key;
        return;
    }
    for (const Track& t : batch)
        app.import_asked.insert(t.id);
    auto [tx, rx] = make_channel<SongListMessage>();
    app.song_list_rx = std::move(rx);
    gui::RepaintHandle handle = ctx.repaint();
    JobRepaint repaint = [handle](double delay) { handle.request_repaint_after(delay); };
    // Without a thread the sender goes with the body, and the drain finds the channel closed.
    app.start_job("track-search", [tx = std::move(tx), batch = std::move(batch), repaint,
                                   sleep = app.job_sleeper(), calls = app.job_calls()]() mutable {
        track_search_job(std::move(tx), std::move(batch), repaint, sleep, calls);
    });
}

void remove_from_playlist(App& app, size_t index, const std::string& id) {
    if (index < app.saved.playlists.size()) {
        LocalPlaylist& list = app.saved.playlists[index];
        std::erase_if(list.tracks, [&](const Track& t) { return t.id == id; });
        list.added.erase(id);
    }
    if (!app.playing_page || !(*app.playing_page == Page::local(index)))
        return;
    const size_t after = std::min(app.queue_pos + 1, app.queue.size());
    app.queue.erase(std::remove_if(app.queue.begin() + static_cast<ptrdiff_t>(after), app.queue.end(),
                                   [&](const Track& t) { return t.id == id; }),
                    app.queue.end());
    if (app.unshuffled_queue && !app.unshuffled_queue->empty()) {
        const bool current = app.queue_pos < app.queue.size() && app.queue[app.queue_pos].id == id;
        if (!current)
            std::erase_if(*app.unshuffled_queue, [&](const Track& t) { return t.id == id; });
    }
}

namespace {

uint64_t unix_now(const App& app) {
    if (app.page_frame_cache.unix_now)
        return app.page_frame_cache.unix_now();
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

std::string_view empty_text(const App& app, bool own) {
    if (own)
        return "Right-click any song and choose “Add to playlist”.";
    switch (app.page.kind) {
    case Page::Kind::Liked:
        return "Tap the heart on any song to save it here.";
    case Page::Kind::LocalFiles:
        return "Put music files in your Music folder and they'll show up here.";
    default:
        return "Songs you play will show up here.";
    }
}

void text_line(gui::Ui& ui, std::string_view text, Color color) {
    gui::Galley g =
        gui::layout_elided(ui.ctx(), text, font(family_proportional, 13), color, ui.available_width());
    ImRect r = ui.reserve(g.size);
    ui.painter().text(r.Min, g);
}

} // namespace

} // namespace vorna::pages

namespace vorna {

void App::collection_page(gui::Ui& ui, std::string_view title, std::string_view subtitle,
                          std::string_view glyph, const std::vector<Track>& songs,
                          std::optional<size_t> own) {
    using namespace pages;
    gui::Ctx& ctx = ui.ctx();
    const LibraryView before = collection_filter;
    const bool liked_page = page.kind == Page::Kind::Liked;
    const bool own_in_range = own && *own < saved.playlists.size();

    std::optional<std::string> image;
    if (own_in_range)
        image = own_playlist_image(saved.playlists[*own]);
    else if (liked_page)
        image = std::string(liked_songs_uri);

    HeroItem item;
    if (image)
        item.cover = *image;
    item.kind = own ? tr("Playlist") : tr("Library");
    item.title = title;
    item.detail = subtitle;
    item.icon = glyph;
    item.editable = own.has_value();
    const HeroResponse hero = page_hero(ui, item);

    if (own) {
        const size_t index = *own;
        if (own_in_range)
            record_visit(saved.visits, Place::yours(std::string(title)), title, "Playlist", image, false,
                         pages::unix_now(*this));
        if (hero.rename_clicked)
            rename_playlist_form = std::pair(index, std::string(title));
        if (hero.cover) {
            if (hero.cover->clicked)
                seam_pick_picture(*this, index, ctx);
            gui::context_menu(ui, *hero.cover, ui.make_id("cover_menu"), [&](gui::Ui& menu) {
                menu_popup_style(menu);
                if (menu_item(menu, icon(0xE2CA), "Change cover"))
                    seam_pick_picture(*this, index, menu.ctx());
                if (index < saved.playlists.size() && saved.playlists[index].cover &&
                    menu_item(menu, icon(0xE4A6), "Remove cover")) {
                    remove_cover_file(*saved.playlists[index].cover, data_dir());
                    saved.playlists[index].cover.reset();
                }
            });
        }
    } else if (liked_page) {
        record_visit(saved.visits, Place::liked(), tr("Liked Songs"), "Playlist",
                     std::string(liked_songs_uri), false, pages::unix_now(*this));
    }

    // Accounts: whether this playlist is public, and its sharing actions.
    if (own_in_range && !accounts_base_url().empty()) {
        const LocalPlaylist& list = saved.playlists[*own];
        const std::optional<std::string> public_id = list.public_id;
        const size_t shareable = shareable_songs(list);
        const size_t index = *own;
        ui.row(34, gui::Dir::LeftToRight, true,
               [&](gui::Ui& row) { public_playlist_panel(row, public_id, shareable, *this, index, ctx); });
        ui.add_space(6);
    }

    if (songs.empty()) {
        empty_state(ui, glyph, "It's quiet in here", empty_text(*this, own.has_value()));
        if (own) {
            gui::Ui col = ui.child(ImRect(ui.cursor(), ui.max_rect().Max), gui::Dir::TopDown, true, "delete");
            col.add_space(12);
            if (pill_button(col, icon(0xE4A6), "Delete playlist").clicked && page.kind == Page::Kind::Local)
                delete_playlist_confirm = static_cast<size_t>(page.index);
            ui.reserve(ImVec2(0, col.min_rect().Max.y - ui.cursor().y));
        }
        return;
    }

    const AddedTimes* added = nullptr;
    if (liked_page)
        added = &saved.liked_added;
    else if (own_in_range)
        added = &saved.playlists[*own].added;

    album_genres_step(*this, songs, ctx);
    queue_track_lookups(songs);
    imported_match_step(*this, songs, ctx);
    {
        // Links ahead for the first songs without a small cover that aren't files of this computer;
        // picked again only when the list changes.
        PageFrameCache& cache = page_frame_cache;
        const PageFrameCache::ListKey key{songs.data(), songs.size(), 0, 0};
        if (!(cache.ahead_key == key)) {
            cache.ahead.clear();
            for (const Track& t : songs) {
                if (cache.ahead.size() >= 60)
                    break;
                if (!t.cover_small && !is_local_song(t.id))
                    cache.ahead.push_back(t);
            }
            cache.ahead_key = key;
        }
        queue_youtube_lookups(cache.ahead);
    }

    HeaderArgs header;
    header.playing = list_is_playing(songs);
    header.songs = &songs;
    header.added = added;
    header.own = own;
    header.title = title;
    own_playlist_header(*this, ui, header);
    ui.add_space(8);

    {
        PageFrameCache& cache = page_frame_cache;
        const PageFrameCache::ListKey key{songs.data(), songs.size(), saved.album_genres.size(), 0};
        const double now = ctx.time();
        if (!(cache.chips_key == key) || now < cache.chips_at || now - cache.chips_at >= chips_recount_secs) {
            cache.chips = genre_chips(songs, saved.album_genres);
            cache.chips_key = key;
            cache.chips_at = now;
        }
    }
    const std::vector<std::string>& chips = page_frame_cache.chips;
    if (!chips.empty()) {
        ui.row(30, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
            for (const std::string& g : chips) {
                const bool selected = collection_filter.genre == g;
                if (chip(row, g, selected).clicked) {
                    if (selected)
                        collection_filter.genre.reset();
                    else
                        collection_filter.genre = g;
                }
            }
        });
        ui.add_space(8);
    }

    if (!(collection_filter == before) && selection_list == "local")
        selected_rows.clear();

    // The page's own list when nothing filters or sorts it; else the shown list, made once here.
    const std::shared_ptr<const std::vector<Track>> borrowed(std::shared_ptr<const void>(), &songs);
    const std::shared_ptr<const std::vector<Track>> shown =
        filter_sort_library(borrowed, collection_filter, added, saved.album_genres);
    if (!shown || shown->empty()) {
        ui.add_space(20);
        pages::text_line(ui, tr("No songs match."), look().colors.subtext);
        return;
    }

    play_if_pending(ctx, *shown);
    prepare_ahead_list(*shown);
    std::vector<std::string> titles;
    SongTableContext cx = table_context(*this, titles);
    cx.added_at = added;
    cx.can_remove = own.has_value();
    SongActions actions;
    song_table(ui, "local", *shown, cx, actions);

    // Taken after the table has drawn: the rows borrowed the list that a removal changes, so the
    // other actions go first, and the removals last, by id.
    SongActions rest;
    std::vector<std::string> removed;
    for (SongAction& a : actions) {
        if (own) {
            if (const auto* r = std::get_if<song_actions::RemoveFromPlaylist>(&a.value)) {
                if (r->row < shown->size())
                    removed.push_back((*shown)[r->row].id);
                continue;
            }
        }
        rest.push_back(std::move(a));
    }
    // Liked Songs shows the library's list itself: an action that likes or unlikes a song changes
    // it, so the others are given the list as it was drawn.
    const bool changes_liked = std::any_of(rest.begin(), rest.end(), [](const SongAction& a) {
        return std::holds_alternative<song_actions::ToggleLike>(a.value) ||
               std::holds_alternative<song_actions::Like>(a.value);
    });
    if (changes_liked && shown.get() == &saved.liked && rest.size() > 1) {
        const std::vector<Track> drawn = *shown;
        song_menu_action(std::move(rest), drawn, ctx);
    } else {
        song_menu_action(std::move(rest), *shown, ctx);
    }
    for (const std::string& id : removed)
        remove_from_playlist(*this, *own, id);
}

} // namespace vorna
