/*
 * Draws the popup menu of a song with its submenus and turns a chosen entry into a song action.
 * The menu functions append to the caller's SongActions list, so a choice takes effect only when
 * that list is handled. song_menu opens add_to_playlist_menu and share_menu as submenus; the
 * playlist menu of a selection shares its body through playlist_entries. The two id checks decide
 * which catalog entries a song gets.
 */
#include "widgets/song_menu.h"

#include <charconv>

#include "base/tr.h"
#include "widgets/focus.h"
#include "widgets/menu.h"

namespace vorna {

// There is no range check, so a string of 30 digits passes; is_catalog_song_id adds that limit for
// song ids.
bool is_catalog_id(std::string_view id) {
    if (id.empty())
        return false;
    for (char c : id)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The prefix test must come first, because substr(3) throws on an id shorter than three
// characters. "dz:+42" passes as 42, while "dz:++42" fails because only one plus sign is dropped.
bool is_catalog_song_id(std::string_view id) {
    if (id.substr(0, 3) != "dz:")
        return false;
    std::string_view n = id.substr(3);
    if (!n.empty() && n[0] == '+')
        n.remove_prefix(1);
    if (!is_catalog_id(n))
        return false;
    uint64_t v = 0;
    // The digits are already checked, so this parse is there for the range:
    // "dz:18446744073709551616" is one above the largest uint64_t and gives an error code, so the
    // id is rejected.
    auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), v);
    return ec == std::errc() && p == n.data() + n.size();
}

namespace {
bool is_local(const Track& t) {
    return t.id.rfind("local:", 0) == 0;
}
} // namespace

void song_menu(gui::Ui& ui, const Track& song, const SongMenuContext& cx, SongActions& actions) {
    menu_popup_style(ui);
    using namespace song_actions;
    // The order around && matters here: menu_item both draws the entry and reports the click, so
    // the test before it decides whether the entry appears at all.
    if (cx.row_index && menu_item(ui, icon(0xE3D0), "Play"))
        actions.push_back(Play{*cx.row_index});
    submenu_row(ui, icon(0xE3D4), "Add to playlist", "add-to-playlist",
                [&](gui::Ui& sub) { add_to_playlist_menu(sub, song, cx.playlist_titles, actions); });
    if (menu_item(ui, icon(0xE2A8), cx.is_liked ? "Remove from Liked Songs" : "Save to Liked Songs"))
        actions.push_back(ToggleLike{song});
    if (!cx.queue_mode) {
        if (menu_item(ui, icon(0xE6AC), "Add to queue"))
            actions.push_back(AddToQueue{song});
        if (menu_item(ui, icon(0xE01A), "Play next"))
            actions.push_back(PlayNext{song});
    }
    menu_separator(ui);
    // Artist and album ids are bare digits, unlike song ids with their "dz:" prefix, so
    // is_catalog_id is the test here.
    if (is_catalog_id(song.artist.id) && menu_item(ui, icon(0xE4C2), "Go to artist"))
        actions.push_back(GoToArtist{song});
    if (song.album && is_catalog_id(song.album->id) && menu_item(ui, icon(0xECAC), "Go to album"))
        actions.push_back(GoToAlbum{song.album->id});
    if (!is_local(song)) {
        // These two pass their translation on: "Remove download" looks destructive in English only.
        if (cx.is_downloaded) {
            if (menu_item(ui, icon(0xE4A6), MenuLabel(tr("Remove download"))))
                actions.push_back(RemoveDownload{song});
        } else if (menu_item(ui, icon(0xE20C), MenuLabel(tr("Download")))) {
            actions.push_back(Download{song});
        }
    }
    if (menu_item(ui, icon(0xE33C), "Go to song"))
        actions.push_back(GoToSong{song});
    if (menu_item(ui, icon(0xE2C8), "View credits"))
        actions.push_back(ViewCredits{song});
    menu_separator(ui);
    submenu_row(ui, icon(0xED52), "Share", "share", [&](gui::Ui& sub) { share_menu(sub, song, actions); });
    if (cx.can_remove) {
        menu_separator(ui);
        if (menu_item(ui, icon(0xE4A6), "Remove from this playlist") && cx.row_index)
            actions.push_back(RemoveFromPlaylist{*cx.row_index});
    }
    if (cx.queue_mode && cx.row_index) {
        size_t row = *cx.row_index;
        menu_separator(ui);
        if (row != 0) {
            // The move is an offset from the current row: row 4 gives Move{4, -4}. The cast comes
            // before the minus because negating an unsigned size_t would wrap around.
            if (menu_item(ui, icon(0xE066), "Move to top"))
                actions.push_back(Move{row, -static_cast<int64_t>(row)});
            if (menu_item(ui, icon(0xE08E), "Move up"))
                actions.push_back(Move{row, -1});
        }
        if (menu_item(ui, icon(0xE03E), "Move down"))
            actions.push_back(Move{row, 1});
        if (menu_item(ui, icon(0xE4F6), "Remove from queue"))
            actions.push_back(RemoveFromQueue{row});
    }
}

namespace {
// The shared body of both "Add to playlist" submenus; titles are the user's own texts.
void playlist_entries(gui::Ui& ui, std::span<const std::string> titles, const std::function<void()>& new_playlist,
                      const std::function<void(size_t)>& add) {
    menu_popup_style(ui);
    if (menu_item(ui, icon(0xE3D4), "New playlist…"))
        new_playlist();
    if (titles.empty())
        return;
    menu_separator(ui);
    // Titles may repeat, so the action carries the position in titles. Whoever handles it must
    // resolve i against the same list in the same order.
    for (size_t i = 0; i < titles.size(); ++i)
        if (menu_item(ui, icon(0xE6AA), MenuLabel::user(titles[i])))
            add(i);
}
} // namespace

void add_to_playlist_menu(gui::Ui& ui, const Track& song, std::span<const std::string> titles,
                          SongActions& actions) {
    playlist_entries(
        ui, titles, [&] { actions.push_back(song_actions::NewPlaylistWithSong{song}); },
        [&](size_t i) { actions.push_back(song_actions::AddToPlaylist{i, song}); });
}

void add_selection_to_playlist_menu(gui::Ui& ui, std::span<const Track> songs, std::span<const std::string> titles,
                                    SongActions& actions) {
    // A new playlist takes one action with a copy of all songs, because the span does not own
    // them. An existing playlist takes one AddToPlaylist for each song, in the order of the span.
    playlist_entries(
        ui, titles,
        [&] { actions.push_back(song_actions::NewPlaylistWithSongs{std::vector<Track>(songs.begin(), songs.end())}); },
        [&](size_t i) {
            for (const Track& t : songs)
                actions.push_back(song_actions::AddToPlaylist{i, t});
        });
}

void share_menu(gui::Ui& ui, const Track& song, SongActions& actions) {
    menu_popup_style(ui);
    if (menu_item(ui, icon(0xE4FC), "Copy YouTube link"))
        actions.push_back(song_actions::Share{ShareService::YouTube, song});
    if (menu_item(ui, icon(0xE66E), "Copy Spotify link"))
        actions.push_back(song_actions::Share{ShareService::Spotify, song});
    if (is_catalog_song_id(song.id) && menu_item(ui, icon(0xE2E2), "Copy Deezer link"))
        actions.push_back(song_actions::Share{ShareService::Deezer, song});
}

} // namespace vorna
