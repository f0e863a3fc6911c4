// Stand-ins for the play queue, the song actions and the pages (see seams.h).
#include "ui/seams.h"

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

// The actions are taken by value and moved on, so a caller that still needs its own has to pass a
// copy.
void song_menu_action(App& app, SongActions actions, const std::vector<Track>& songs, gui::Ctx& ctx) {
    app.song_menu_action(std::move(actions), songs, ctx);
}

// Returns an owned string in every case, which may be empty: for a search without text, or a
// playlist that no longer exists.
std::string page_title_text(const App& app) {
    using K = Page::Kind;
    const Page& p = app.page;
    switch (p.kind) {
    case K::Home:
        return std::string(tr("Home"));
    case K::Charts:
        return std::string(tr("Charts"));
    case K::Search:
        return p.text;
    case K::Liked:
        return std::string(tr("Liked Songs"));
    case K::LikedAlbums:
        return std::string(tr("Liked Albums"));
    case K::LikedPlaylists:
        return std::string(tr("Liked Playlists"));
    case K::FollowedArtists:
        return std::string(tr("Your Artists"));
    case K::Recent:
        return std::string(tr("Recently Played"));
    case K::Queue:
        return std::string(tr("Queue"));
    case K::Local:
        // The page holds only a position in the playlist list, which can outlive the entry. With
        // three playlists left, index 3 gives an empty title and doesn't read past the end.
        return p.index < app.saved.playlists.size() ? app.saved.playlists[p.index].name : std::string();
    case K::LocalFiles:
        return std::string(tr("Local Files"));
    case K::Settings:
        return std::string(tr("Settings"));
    case K::Lyrics:
        return std::string(tr("Lyrics"));
    default:
        // Kinds without a case above show their internal name, which isn't passed through tr here.
        return std::string(page_kind_name(p.kind));
    }
}

void page_contents(App& app, gui::Ui& ui) {
    // A title too long for the region is cut to the available width, so the reserved width below
    // can't push past it.
    const gui::Galley g = gui::layout_elided(ui.ctx(), page_title_text(app), font(family_bold, 26),
                                             look().colors.text, ui.available_width());
    // The height is fixed at 34, whatever the title, so an empty one takes the same vertical
    // space.
    const ImRect r = ui.reserve(ImVec2(g.size.x, 34));
    ui.painter().text(r.Min, g);
}

} // namespace vorna::ui
