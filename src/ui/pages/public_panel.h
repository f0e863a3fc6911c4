#pragma once
// The sharing row of one of the user's own playlists, and the header buttons of another user's
// page. Both only start jobs and open dialogs; what the results do is the App's.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "gui/ui.h"
#include "online/accounts/accounts_records.h"

namespace vorna {
class App;

// The row under a playlist's header (drawn only when accounts_base_url() is not empty, inside a
// left-to-right row of one control height): "Make public" with its note, or the "Public" badge,
// "Copy link", "View" and "Make private" with the count of songs that are not shared.
// `shareable` is songs_without_local(...).size() of the playlist's songs.
void public_playlist_panel(gui::Ui& ui, const std::optional<std::string>& public_id, size_t shareable, App& app,
                           size_t playlist, gui::Ctx& ctx);

// The header row of another user's page: "Copy link", "Open on the website" and, on the signed-in
// user's own page (`is_me`), "Edit profile", which opens the account dialog on the public text.
void user_page_actions(gui::Ctx& ctx, gui::Ui& ui, const User& user, App& app, bool is_me);

} // namespace vorna
