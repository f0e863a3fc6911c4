#pragma once
// The page-data protocol every page with outside data follows, and the pages the router draws in
// place from the App's own state.
#include "app/pages/page_load.h"
#include "gui/ui.h"

namespace vorna {
class App;
}

namespace vorna::pages {

// Looks the current page's data up in the page-data cache: asks for it once when missing, draws 24
// points of space and 10 placeholder rows while it loads, and the error block with "Try again" when
// it failed. Returns the data only once it has arrived (shared for the frame), else null.
PageDataBox page_data_step(App& app, gui::Ui& ui);

// The three library card grids with their empty states.
void liked_albums_page(App& app, gui::Ui& ui);
void liked_playlists_page(App& app, gui::Ui& ui);
void followed_artists_page(App& app, gui::Ui& ui);
// Recently Played with "Clear history" below the list.
void recent_page(App& app, gui::Ui& ui);

} // namespace vorna::pages
