#pragma once
// The artist picker's screen: the search field, the genre chips and the grid of round artist cards
// to pick from; and the Pick artists dialog's content around it (title, count, Pick / Continue and
// Skip). The owner keeps the state and carries out the two flags.
#include "gui/ui.h"
#include "app/state/pick_artists.h"

namespace vorna {
class App;
}

namespace vorna::ui {

// The picker's searches through the App's job launcher (the dialog's and the setup's).
PickArtistsCalls app_picker_calls(App& app);

// The search field's fixed id (the dialog's Enter rule asks whether it has the focus).
gui::Id pick_artists_field_id();

// The picker body; height is that of the result area.
void pick_artists_ui(PickArtists& state, gui::Ui& ui, double now, float height,
                     const PickArtistsCalls& calls = default_pick_artists_calls());

// The dialog's content; sets continue_ or skip.
void pick_artists_dialog_body(PickArtists& state, gui::Ui& ui, double now, float height, bool& continue_, bool& skip,
                              const PickArtistsCalls& calls = default_pick_artists_calls());

} // namespace vorna::ui
