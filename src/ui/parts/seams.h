#pragma once
// What the window shell calls of the play queue, the song actions and the pages: each a call of
// the App method named beside it.
#include <string>
#include <vector>

#include "gui/ui.h"
#include "library/track.h"
#include "widgets/song_action.h"

namespace vorna {
class App;
}

namespace vorna::ui {

// App::toggle_play_pause: pauses or resumes the loaded song; starts the current one when nothing
// is loaded.
void toggle_play_pause(App& app, gui::Ctx& ctx);
// App::play_current: loads and starts queue[queue_pos].
void play_current(App& app, gui::Ctx& ctx);
// App::play_next.
void play_next(App& app, gui::Ctx& ctx);
// App::toggle_shuffle.
void toggle_shuffle(App& app);
// App::seek_fraction: a share of the current song, clamped to 0..1; NaN and a stopped player
// change nothing.
void seek_fraction(App& app, float fraction);
// App::toggle_like (with its toast).
void toggle_like(App& app, const Track& song, gui::Ctx& ctx);
// App::song_menu_action.
void song_menu_action(App& app, SongActions actions, const std::vector<Track>& songs, gui::Ctx& ctx);
// App::page_router: draws the current page into the page area.
void page_contents(App& app, gui::Ui& ui);

} // namespace vorna::ui
