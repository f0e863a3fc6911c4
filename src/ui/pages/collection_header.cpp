/*
 * Draws the row of controls above a song table: the full row for the user's own lists, and shorter
 * ones for an album or a playlist described by its info record. Nothing is kept here between
 * frames; each call reads the state in App and writes clicks back to it. The sort menu and the
 * search box edit app.collection_filter, and collection_page filters its table with that after the
 * header has run. The play and shuffle buttons put the list through the same filter, so they act
 * on what the table shows, while the download control looks at the whole list.
 */
#include "ui/pages/collection_header.h"

#include <array>

#include "app/app.h"
#include "base/tr.h"
#include "gui/layers.h"
#include "gui/popup.h"
#include "library/changes.h"
#include "ui/pages/seams.h"
#include "widgets/buttons.h"
#include "widgets/focus.h"
#include "widgets/menu.h"
#include "widgets/text.h"

namespace vorna::pages {

namespace {
// The position is the PlaylistSort value: sort_label reads by it and the sort menu casts it back,
// so the order here must stay that of the enum.
constexpr std::array<std::string_view, 6> sort_labels = {"Custom order", "Title", "Artist", "Album", "Recently added",
                                                         "Duration"};
} // namespace

// A value outside the table gets the first label, "Custom order", instead of reading past the end.
std::string_view sort_label(PlaylistSort sort) {
    const auto i = static_cast<size_t>(sort);
    return i < sort_labels.size() ? sort_labels[i] : sort_labels[0];
}

bool is_local_song(std::string_view id) {
    return id.size() >= 6 && id.starts_with("local:");
}

// Songs of this computer are skipped throughout, so an empty list or one with only such songs
// gives None. One missing song is enough to rule out Downloaded; Downloading then needs just one
// song of this list queued or running, even if others haven't been asked for.
DownloadControl download_control(const App& app, const std::vector<Track>& songs) {
    bool any = false, all_done = true;
    for (const Track& t : songs) {
        if (is_local_song(t.id))
            continue;
        any = true;
        // The first song not downloaded settles the walk: any is already true and all_done can't
        // become true again. With a local song, a downloaded one and a missing one, it stops at
        // the third.
        if (!app.saved.downloads.count(t.id)) {
            all_done = false;
            break;
        }
    }
    if (!any)
        return DownloadControl::None;
    if (all_done)
        return DownloadControl::Downloaded;
    if (app.download_queue.empty() && app.active_downloads.empty())
        return DownloadControl::Download; // nothing is on its way: no need to walk the list
    // Holds views of the ids inside the two app lists, which must not change until the walk below
    // is over.
    std::unordered_set<std::string_view> busy;
    for (const Track& t : app.download_queue)
        busy.insert(t.id);
    for (const auto& running : app.active_downloads)
        busy.insert(running.first.id);
    for (const Track& t : songs)
        if (!is_local_song(t.id) && busy.count(t.id))
            return DownloadControl::Downloading;
    return DownloadControl::Download;
}

// The list as the table shows it, filtered and sorted, returned as a copy of its own. A null
// result from the filter becomes an empty list.
std::vector<Track> view_list(const App& app, const std::vector<Track>& songs, const AddedTimes* added) {
    // Non-owning: the list is only read during this call.
    const std::shared_ptr<const std::vector<Track>> borrowed(std::shared_ptr<const void>(), &songs);
    auto shown = filter_sort_library(borrowed, app.collection_filter, added, app.saved.album_genres);
    return shown ? *shown : std::vector<Track>();
}

namespace {

void sort_pill(App& app, gui::Ui& ui) {
    const PlaylistSort current = app.collection_filter.sort;
    const LookColors& c = look().colors;
    gui::Galley label = ellipsis_text(ui, tr(sort_label(current)), font(family_medium, 12.5f), c.text, 200);
    // The 46 beyond the text are 34 on the left, where the icon is centred at 20, and 12 on the
    // right.
    gui::Response r = ui.allocate(ImVec2(label.size.x + 46, 32), gui::SenseClick | gui::SenseFocus, ui.make_id("sort"));
    report_button(ui, r, label.text);
    focus_ring(ui, r);
    hand_on_hover(ui, r);
    gui::Painter p = ui.painter();
    const bool hot = r.hovered && gui::hover_effects_on();
    if (hot)
        p.rect_filled(r.rect, 16, c.highlight);
    p.icon_text(ImVec2(r.rect.Min.x + 20, r.rect.GetCenter().y), icon(0xE444), font(family_proportional, 16),
                hot ? c.text : c.subtext);
    p.text(ImVec2(r.rect.Min.x + 34, r.rect.GetCenter().y - label.size.y / 2), label);
    gui::popup_below(ui, r, ui.make_id("sort_menu"), [&](gui::Ui& menu) {
        menu_popup_style(menu);
        menu_heading(menu, "Sort by");
        for (size_t i = 0; i < sort_labels.size(); ++i) {
            const auto sort = static_cast<PlaylistSort>(i);
            // The tick goes by the sort read at the start of the call, so a choice made in this
            // loop doesn't move it until the next frame.
            if (menu_item(menu, sort == current ? std::string_view(icon(0xE182)) : std::string_view(), sort_labels[i]))
                app.collection_filter.sort = sort;
        }
    });
}

// "Search in playlist": the text box (while open or holding text) and the magnifier that opens it.
// An empty box asks for the keyboard focus until it has it, and closes once it loses it.
void playlist_search(App& app, gui::Ui& ui) {
    const LookColors& c = look().colors;
    // A reference into the filter: the text field edits it in place, so each typed character
    // filters the list with no further step.
    std::string& query = app.collection_filter.query;
    const gui::Id field_id = ui.make_id("playlist_search");
    const bool shown = app.library_search_open || !query.empty();
    // The box's place first, so that the magnifier to its left is known when the box loses focus.
    ImRect box;
    if (shown) {
        box = ui.reserve(ImVec2(200, 32));
        ui.add_space(4);
    }
    const gui::Response magnifier = icon_button(ui, icon(0xE30C), 17, c.subtext, "Search in playlist");
    if (shown) {
        const bool focused = ui.ctx().focus().has(field_id);
        gui::Painter p = ui.painter();
        p.rect_filled(box, 16, c.card);
        p.rect_stroke(box, 16, gui::Stroke{1, focused ? c.button_active : c.border}, gui::StrokeKind::Inside);
        gui::TextFieldOptions fo;
        fo.hint = std::string(tr("Search in playlist"));
        fo.font = font(family_proportional, 13);
        fo.hint_color = c.text_faint;
        fo.char_limit = 200;
        // Asked only while the box is empty; once it holds text, the user can move the focus
        // elsewhere without the box taking it back.
        fo.request_focus = app.library_search_open && query.empty() && !focused;
        const ImRect field(box.Min.x + 14, box.Min.y, box.Max.x - 14, box.Max.y);
        const gui::TextFieldResult f = gui::text_field(ui, field_id, field, query, fo);
        // A press on the magnifier takes the focus too; its click closes the box itself.
        if (app.library_search_open && query.empty() && f.lost_focus && !magnifier.hovered)
            app.library_search_open = false;
    }
    if (magnifier.clicked) {
        app.library_search_open = !app.library_search_open;
        // Closing also drops the text, as a query left behind would keep the box shown and the
        // list filtered.
        if (!app.library_search_open) {
            gui::end_text_editing(ui, field_id);
            query.clear();
        }
    }
}

// Rename and delete only set a request in App, the form or the confirmation; the playlist itself
// isn't changed here.
void more_menu(App& app, gui::Ui& menu, size_t index, std::string_view name) {
    menu_popup_style(menu);
    if (menu_item(menu, icon(0xE3B4), "Rename"))
        app.rename_playlist_form = std::pair(index, std::string(name));
    if (menu_item(menu, icon(0xE2CA), "Change cover"))
        seam_pick_picture(app, index, menu.ctx());
    if (menu_item(menu, icon(0xED52), "Copy share code"))
        app.copy_share_code(index, menu.ctx());
    menu_separator(menu);
    if (menu_item(menu, icon(0xE4A6), "Delete playlist"))
        app.delete_playlist_confirm = index;
}

} // namespace

// args.songs must point to a list, as it is used unchecked; args.own is set only for an own
// playlist and brings the options menu.
void own_playlist_header(App& app, gui::Ui& ui, const HeaderArgs& args) {
    const std::vector<Track>& songs = *args.songs;
    const LookColors& c = look().colors;
    gui::Ctx& ctx = ui.ctx();
    ui.row(56, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        if (round_play_button(row, 52, args.playing).clicked) {
            if (args.playing)
                app.toggle_play_pause(ctx);
            else
                app.play_list(view_list(app, songs, args.added), 0, ctx);
        }
        row.add_space(4);
        const bool shuffle_on = app.saved.shuffle;
        if (icon_button(row, icon(0xE422), 26, shuffle_on ? c.button_active : c.subtext, "Shuffle",
                        IconToggle{"Shuffle", shuffle_on})
                .clicked)
            app.shuffle_play_list(view_list(app, songs, args.added), ctx);
        // Read again rather than taken from shuffle_on, since the click above may have changed it.
        if (app.saved.shuffle) {
            // At this point the row ends with the shuffle button, so its right edge places the
            // dot; after the download control it would land elsewhere.
            const ImRect held = row.min_rect();
            row.painter().circle_filled(ImVec2(held.Max.x - 20, row.max_rect().GetCenter().y + 18), 2, c.button_active);
        }
        switch (download_control(app, songs)) {
        case DownloadControl::None:
            break;
        case DownloadControl::Downloaded:
            icon_button(row, icon(0xE028), 26, c.button_active, "Downloaded");
            break;
        case DownloadControl::Downloading: {
            row.add_space(6);
            gui::Response r = row.allocate(ImVec2(20, 20), gui::SenseHover, row.make_id("downloading"));
            row.painter().circle_stroke(r.rect.GetCenter(), 8, gui::Stroke{2, c.subtext});
            gui::tooltip(row, r, tr("Downloading…"));
            break;
        }
        case DownloadControl::Download:
            if (icon_button(row, icon(0xE028), 26, c.subtext, "Download").clicked) {
                std::vector<Track> wanted;
                for (const Track& t : songs)
                    if (!is_local_song(t.id))
                        wanted.push_back(t);
                app.download_songs(wanted, ctx);
            }
            break;
        }
        if (args.own) {
            gui::Response more = more_button(row, 22, "More options");
            const size_t index = *args.own;
            const std::string name(args.title);
            gui::popup_below(row, more, row.make_id("more_menu"),
                             [&](gui::Ui& menu) { more_menu(app, menu, index, name); });
        }
        // Laid out from the right edge of what is left of the row: the sort pill comes first and
        // stands rightmost, the search to its left.
        gui::Ui rest = row.child(ImRect(row.cursor(), row.max_rect().Max), gui::Dir::RightToLeft, true, "list_header");
        sort_pill(app, rest);
        rest.add_space(8);
        playlist_search(app, rest);
    });
}

void row_play_buttons(App& app, gui::Ui& row, const std::vector<Track>& songs) {
    // The shared buttons lay themselves out in a row of their own: give them just their width.
    const float shuffle = gui::text_size(row.ctx(), tr("Shuffle"), font(family_medium, 13)).x + 28 + 22;
    // The label is measured as translated, so the width follows the language: a label 48 wide
    // gives 98 for shuffle and 158 in all.
    const float width = 52 + 6 + shuffle + 2;
    const ImRect held = row.reserve(ImVec2(width, 52));
    gui::Ui buttons = row.child(held, gui::Dir::TopDown, false, "play_buttons");
    app.list_play_buttons(buttons, songs);
}

void album_header_row(App& app, gui::Ui& row, const std::vector<Track>& songs, const AlbumInfo& album,
                      bool show_artist) {
    row_play_buttons(app, row, songs);
    row.add_space(6);
    // Looked up before the heart is drawn, so a click shows on it from the next frame.
    const bool saved = std::any_of(app.saved.liked_albums.begin(), app.saved.liked_albums.end(),
                                   [&](const AlbumInfo& a) { return a.id == album.id; });
    if (library_heart_button(row, saved).clicked)
        app.toast(std::string(tr(toggle_like_album(app.saved, album))), row.ctx());
    if (show_artist) {
        row.add_space(6);
        if (pill_button(row, icon(0xE4C2), album.artist.name).clicked)
            app.navigate(Page::artist(album.artist.id), row.ctx());
    }
}

void playlist_header_row(App& app, gui::Ui& row, const std::vector<Track>& songs, const PlaylistInfo& info) {
    row_play_buttons(app, row, songs);
    row.add_space(6);
    const bool saved = std::any_of(app.saved.liked_playlists.begin(), app.saved.liked_playlists.end(),
                                   [&](const PlaylistInfo& p) { return p.id == info.id; });
    if (library_heart_button(row, saved).clicked) {
        PlaylistInfo copy = info;
        // The saved record never counts fewer songs than are listed here: 0 with 40 songs becomes
        // 40, while 300 with 100 songs stays 300.
        copy.nb_tracks = std::max<uint64_t>(copy.nb_tracks, songs.size());
        app.toast(std::string(tr(toggle_like_playlist(app.saved, copy))), row.ctx());
    }
}

} // namespace vorna::pages
