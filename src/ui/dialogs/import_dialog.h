#pragma once
// The import dialog: where a playlist or album link, a list of Spotify track links or a share code
// is pasted, and where a running import shows its progress. The body draws and reports what the
// user asked for; its host step (import_step) acts on it.
#include <cstddef>
#include <string_view>

#include "gui/ui.h"

namespace vorna {
class App;
}

namespace vorna::ui {

struct ImportDialogRequests {
    bool start = false; // import what the link box holds
    bool close = false;
};

// The dialog's content, 500 points wide, idle or running as the App's import slot says.
ImportDialogRequests import_dialog_ui(App& app, gui::Ui& ui);

// The number of Spotify track links in the text, counted again only when the text changed.
size_t spotify_link_count(gui::Ctx& ctx, std::string_view text);

// The dialog's step inside the host's modal body: the content, then the start or close it asked
// for. The host closes the dialog on its modal's own close request only while !app.import_rx.
void import_dialog_step(App& app, gui::Ui& body);

// The placeholder of the empty link box (not translated).
inline constexpr std::string_view import_link_placeholder = "https://open.spotify.com/playlist/…";

} // namespace vorna::ui
