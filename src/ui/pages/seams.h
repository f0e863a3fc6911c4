#pragma once
// What the pages call of the play queue, the song actions, the downloads and the dialogs, whose
// code lands with its own work. Each entry names the App method it stands for; until that method
// is part of the program the entry is empty and the page's control does nothing. Tests put
// recorders here.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/channel.h"
#include "gui/ui.h"
#include "ui/pages/page_state.h"
#include "library/track.h"
#include "widgets/song_action.h"

namespace vorna {
class App;
}

namespace vorna::pages {

struct PageSeams {
    // App::play_list: the list becomes the queue and the song at start plays (or pauses when it is
    // the song playing from the page shown).
    std::function<void(App&, const std::vector<Track>& songs, size_t start, gui::Ctx&)> play_list;
    // App::toggle_play_pause.
    std::function<void(App&, gui::Ctx&)> toggle_play_pause;
    // App::song_menu_action: the frame's actions in order, with the rows the table showed.
    std::function<void(App&, SongActions actions, const std::vector<Track>& songs, gui::Ctx&)> song_menu_action;
    // App::download_songs: queues the songs not yet downloaded, queued or running.
    std::function<void(App&, std::vector<Track> songs, gui::Ctx&)> download_songs;
    // album_genres_job on a thread of its own: one message per album id on the channel.
    std::function<void(App&, std::vector<std::string> album_ids, Sender<AlbumGenresMessage> tx, gui::Ctx&)>
        album_genres_job;
    // Whether the song is among the App's running downloads (App::active_downloads).
    std::function<bool(const App&, std::string_view id)> download_running;
    // App::pick_picture: the file dialog for a playlist's cover.
    std::function<void(App&, size_t playlist, gui::Ctx&)> pick_picture;
    // Turning autoplay off: the queue's autoplay songs, pool, seed and radio go.
    std::function<void(App&, gui::Ctx&)> autoplay_off;
    // Whether the autoplay radio request is running now.
    std::function<bool(const App&)> radio_running;
    // App::queue_youtube_lookups: look-ups of the stream links of songs on screen.
    std::function<void(App&, const std::vector<Track>& songs)> resolve_links_ahead;
    // App::prepare_ahead_list: the first shown songs prepared ahead of a click.
    std::function<void(App&, const std::vector<Track>& songs)> prepare_ahead_list;
    // The window shell's page_title.
    std::function<void(gui::Ui&, std::string_view title, std::optional<std::string_view> subtitle)> page_title;
};

// The process-wide table (UI thread only).
PageSeams& page_seams();

// The calls themselves; each does nothing while its entry is empty.
void seam_play_list(App& app, const std::vector<Track>& songs, size_t start, gui::Ctx& ctx);
void seam_toggle_play_pause(App& app, gui::Ctx& ctx);
void seam_song_menu_action(App& app, SongActions actions, const std::vector<Track>& songs, gui::Ctx& ctx);
void seam_download_songs(App& app, std::vector<Track> songs, gui::Ctx& ctx);
void seam_album_genres_job(App& app, std::vector<std::string> album_ids, Sender<AlbumGenresMessage> tx,
                           gui::Ctx& ctx);
bool seam_download_running(const App& app, std::string_view id);
void seam_pick_picture(App& app, size_t playlist, gui::Ctx& ctx);
void seam_autoplay_off(App& app, gui::Ctx& ctx);
bool seam_radio_running(const App& app);
void seam_resolve_links_ahead(App& app, const std::vector<Track>& songs);
void seam_prepare_ahead_list(App& app, const std::vector<Track>& songs);
// The shell's page title when it is there, else the same title drawn here: "bold" 30 points, the
// subtitle in subtext, 12 points above, 2 between and 8 below; both through tr.
void page_title(gui::Ui& ui, std::string_view title, std::optional<std::string_view> subtitle = std::nullopt);

} // namespace vorna::pages
