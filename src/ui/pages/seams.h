#pragma once
// What the pages call of the song actions, the album-genres job, the dialogs and the shell, whose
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
#include "app/job_messages.h"
#include "library/track.h"
#include "widgets/song_action.h"

namespace vorna {
class App;
}

namespace vorna::pages {

struct PageSeams {
    // App::song_menu_action: the frame's actions in order, with the rows the table showed.
    std::function<void(App&, SongActions actions, const std::vector<Track>& songs, gui::Ctx&)> song_menu_action;
    // album_genres_job on a thread of its own: one message per album id on the channel.
    std::function<void(App&, std::vector<std::string> album_ids, Sender<AlbumGenresMessage> tx, gui::Ctx&)>
        album_genres_job;
    // App::pick_picture: the file dialog for a playlist's cover.
    std::function<void(App&, size_t playlist, gui::Ctx&)> pick_picture;
    // App::queue_youtube_lookups: look-ups of the stream links of songs on screen.
    std::function<void(App&, const std::vector<Track>& songs)> resolve_links_ahead;
    // The window shell's page_title.
    std::function<void(gui::Ui&, std::string_view title, std::optional<std::string_view> subtitle)> page_title;
};

// The process-wide table (UI thread only).
PageSeams& page_seams();

// The calls themselves; each does nothing while its entry is empty.
void seam_song_menu_action(App& app, SongActions actions, const std::vector<Track>& songs, gui::Ctx& ctx);
void seam_album_genres_job(App& app, std::vector<std::string> album_ids, Sender<AlbumGenresMessage> tx,
                           gui::Ctx& ctx);
void seam_pick_picture(App& app, size_t playlist, gui::Ctx& ctx);
void seam_resolve_links_ahead(App& app, const std::vector<Track>& songs);
// The shell's page title when it is there, else the same title drawn here: "bold" 30 points, the
// subtitle in subtext, 12 points above, 2 between and 8 below; both through tr.
void page_title(gui::Ui& ui, std::string_view title, std::optional<std::string_view> subtitle = std::nullopt);

} // namespace vorna::pages
