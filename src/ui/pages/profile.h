#pragma once
// The profile page (Page::Profile): the local profile's header with its avatar and counts, the
// edit and share buttons, the library's sections and, while signed in, the public playlists of the
// user's own page on the accounts server.
#include <cstdint>
#include <optional>
#include <string>

#include "gui/ui.h"
#include "library/records.h"
#include "net/account.h"

namespace vorna {
class App;

// Draws the whole page into the page area.
void profile_page_ui(App& app, gui::Ui& ui);

// The header's subtitle: "{n} playlist(s) · {n} liked songs", then " · Member since {year}" when
// `created` is not 0 (translated pieces).
std::string profile_subtitle(size_t playlists, size_t liked, uint64_t created);
// What the avatar shows without a picture: the name's first character upper-cased (full Unicode),
// or empty for the icon.
std::string profile_initial(const std::string& name);
// The round avatar of the local profile: the picture, or the initial (or the user icon) on the
// accent colour; the page header and the top bar draw it.
void paint_avatar(gui::Ui& ui, const ImRect& rect, const Profile& profile);

// The edit, share and handle row of the own page.
void profile_page_actions(App& app, const Profile& profile, const std::optional<Session>& session, gui::Ui& ui);

// One row of the "Playlists" section; the requests are the row's playlist index.
struct OwnPlaylistRequests {
    std::optional<size_t> open;
    std::optional<size_t> copy_code;
};
void own_playlist_row(gui::Ui& ui, const std::string& name, size_t index, size_t songs,
                      const std::optional<std::string>& cover, OwnPlaylistRequests& requests);

// Opens the profile editor on a copy of the profile (edit form).
void open_profile_editor(App& app);

} // namespace vorna
