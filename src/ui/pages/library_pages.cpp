/*
 * Draws four pages of the user's own lists from app.saved: liked albums, liked playlists, followed
 * artists and recently played songs. The first three work alike: a title, then either an
 * empty-state hint and an early return, or a card grid whose outcome goes to act_on_cards once the
 * grid is drawn. The recent page hands its list to App::collection_page and adds a button that
 * clears it.
 */
#include "app/app.h"
#include "base/tr.h"
#include "ui/pages/home.h"
#include "ui/pages/router.h"
#include "ui/pages/seams.h"
#include "widgets/buttons.h"
#include "widgets/card_grid.h"
#include "widgets/focus.h"
#include "widgets/scaffold.h"

namespace vorna::pages {

void liked_albums_page(App& app, gui::Ui& ui) {
    page_title(ui, "Liked Albums");
    if (app.saved.liked_albums.empty()) {
        empty_state(ui, icon(0xECAC), "No liked albums yet", "Tap the heart on an album's page to save it here.");
        return;
    }
    act_on_cards(app, album_card_grid(ui, app.saved.liked_albums, std::nullopt), ui.ctx());
}

void liked_playlists_page(App& app, gui::Ui& ui) {
    page_title(ui, "Liked Playlists");
    if (app.saved.liked_playlists.empty()) {
        empty_state(ui, icon(0xE6AA), "No liked playlists yet", "Tap the heart on a playlist's page to save it here.");
        return;
    }
    act_on_cards(app, playlist_card_grid(ui, app.saved.liked_playlists, false), ui.ctx());
}

void followed_artists_page(App& app, gui::Ui& ui) {
    page_title(ui, "Your Artists");
    if (app.saved.followed_artists.empty()) {
        empty_state(ui, icon(0xE4C2), "You're not following anyone yet",
                    "Press Follow on an artist's page or in search to see them here.");
        return;
    }
    act_on_cards(app, artist_card_grid(ui, app.saved.followed_artists, false, app.artist_redirects), ui.ctx());
}

void recent_page(App& app, gui::Ui& ui) {
    app.collection_page(ui, tr("Recently Played"), "Your last 50 songs, stored only on this computer", icon(0xE1A0),
                        app.saved.recent, std::nullopt);
    // With no songs there is nothing to clear, so the button is left out; the empty list itself
    // was already given to collection_page above.
    if (app.saved.recent.empty())
        return;
    ui.add_space(12);
    // The list drew from `recent`; it is emptied only now that the table is done with it.
    if (pill_button(ui, icon(0xE4A6), "Clear history").clicked)
        app.saved.recent.clear();
}

} // namespace vorna::pages
