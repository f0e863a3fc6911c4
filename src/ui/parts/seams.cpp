// What the window shell calls of the play queue, the song actions and the pages (see seams.h).
#include "ui/parts/seams.h"

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "base/tr.h"
#include "widgets/focus.h"

namespace vorna::ui {

void toggle_play_pause(App& app, gui::Ctx& ctx) {
    app.toggle_play_pause(ctx);
}

void play_current(App& app, gui::Ctx& ctx) {
    app.play_current(ctx);
}

void play_next(App& app, gui::Ctx& ctx) {
    app.play_next(ctx);
}

void toggle_shuffle(App& app) {
    app.toggle_shuffle();
}

void seek_fraction(App& app, float fraction) {
    app.seek_fraction(fraction);
}

void toggle_like(App& app, const Track& song, gui::Ctx& ctx) {
    app.toggle_like(song, ctx);
}

void song_menu_action(App& app, SongActions actions, const std::vector<Track>& songs, gui::Ctx& ctx) {
    app.song_menu_action(std::move(actions), songs, ctx);
}

void page_contents(App& app, gui::Ui& ui) {
    app.page_router(ui);
}

} // namespace vorna::ui
