// The sidebar: the brand, the Browse and Library entries with their counts, the running downloads,
// the playlists, the credit link and the animated selection bar.
#include "ui/sidebar.h"

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "base/perf.h"
#include "base/tr.h"
#include "base/unicode.h"
#include "gui/layers.h"
#include "gui/popup.h"
#include "library/changes.h"
#include "ui/parts/shell.h"
#include "widgets/artwork.h"
#include "widgets/buttons.h"
#include "widgets/focus.h"
#include "widgets/menu.h"

namespace vorna {

namespace ui {

// A fixed key, not derived from a Ui: the entry that stores its position and sidebar_ui, which
// reads it, may work in different child regions and must meet at the same slot.
gui::Id sidebar_anchor_key() {
    return 0x73616e63; // "sanc"
}

// Takes the English text, before translation, so that the short form can be translated in its
// place. A text without a short form comes back as the caller's own view and lives no longer than
// that.
std::string_view compact_label(std::string_view english) {
    static constexpr std::pair<std::string_view, std::string_view> table[] = {
        {"Liked Songs", "Liked"},   {"Local Files", "Files"},    {"Liked Albums", "Albums"},
        {"Your Artists", "Artists"}, {"Liked Playlists", "Lists"}, {"Recently Played", "Recent"},
        {"Create playlist", "New"}, {"Import playlist", "Import"},
    };
    for (const auto& [full, short_] : table)
        if (full == english)
            return short_;
    return english;
}

// sidebar_ui adds these heights up before it draws anything, so an entry has to take exactly this
// much. Compact rows are 54 whether tall or not.
float sidebar_entry_height(bool compact, bool tall) {
    return compact ? 54 : tall ? 40 : 36;
}

// Draws one row and hands back its response; what a click does is up to the caller. The compact
// form puts the label under the icon and returns early, so it shows no count and stores no
// position for the selection bar.
gui::Response sidebar_entry(gui::Ui& ui, bool compact, const SidebarEntry& e) {
    const LookColors& c = look().colors;
    // Labels of the app are translated; a user's text is kept as written, but brought onto one
    // line.
    const std::string full = e.translate ? std::string(tr(e.label)) : gui::one_line_text(e.label);
    const float h = sidebar_entry_height(compact, e.picture || e.tall);
    gui::Response r = ui.allocate(ImVec2(ui.available_width(), h), gui::SenseClick | gui::SenseFocus);
    // Entries live in scroll areas: what is told is the part on screen, where a click lands.
    gui::Response shown = r;
    shown.rect.ClipWithFull(ui.clip_rect());
    // A row scrolled wholly out of view has no area left after the clip and reports nothing.
    if (shown.rect.GetWidth() > 0 && shown.rect.GetHeight() > 0) {
        gui::WidgetInfo info;
        info.role = gui::Role::Button;
        info.label = full;
        info.selected = e.selected;
        ui.widget_info(shown, std::move(info));
    }
    hand_on_hover(ui, r);
    gui::Painter p = ui.painter();
    const bool hover_look = r.hovered && hover_effects_on();
    // Hover and selection fade separately, under two ids made from the row's own. A duration of 0
    // makes them jump to their end when motion is reduced.
    const float hover = gui::animate_bool(ui.ctx(), gui::make_id(r.id, "hover"), hover_look, reduced_motion() ? 0 : 0.12f);
    const float sel = gui::animate_bool(ui.ctx(), gui::make_id(r.id, "sel"), e.selected, reduced_motion() ? 0 : 0.18f);
    const float radius = look().radius_md;
    // The hover fill lies under the selection's and is left out once the selection is fully shown;
    // during the fade both are painted.
    if (hover > 0 && sel < 1)
        p.rect_filled(r.rect, radius, c.highlight.scaled(hover));
    if (sel > 0)
        p.rect_filled(r.rect, radius, c.highlight_elevated.scaled(sel));
    // Inside the row, over its fill: the row is as wide as its list (and in a short list as high),
    // whose clip would cut a ring drawn outside it.
    focus_ring(ui, r, RingLook{RingShape::Inset, radius, std::nullopt});
    const float cy = r.rect.GetCenter().y;
    if (compact) {
        const ImVec2 ic(r.rect.GetCenter().x, r.rect.Min.y + 20);
        if (e.picture)
            cover_image(ui, ImRect(ic.x - 12, ic.y - 12, ic.x + 12, ic.y + 12), e.picture, 5);
        else
            p.icon_text(ic, e.icon, font(family_proportional, 19), e.selected || hover_look ? c.text : c.subtext);
        // Short labels stand for navigation texts only; a user's name is never shortened. The
        // label keeps clear of the ring drawn inside the row's sides.
        const std::string shown = e.translate ? std::string(tr(compact_label(e.label))) : full;
        const gui::Galley g = gui::layout_elided(ui.ctx(), shown, font(family_medium, 10.5f),
                                                 e.selected || hover_look ? c.text : c.subtext, r.rect.GetWidth() - 12);
        p.text(ImVec2(r.rect.GetCenter().x - g.size.x / 2, r.rect.Max.y - 8 - g.size.y), g);
        gui::tooltip(ui, r, full);
        return r;
    }
    // Stored only when the row is in view from top to bottom. A selected row that is partly
    // scrolled away leaves no position, and the bar is then not drawn, so it can't stick out of
    // the list.
    if (e.selected && r.rect.Min.y >= ui.clip_rect().Min.y && r.rect.Max.y <= ui.clip_rect().Max.y)
        ui.ctx().memory().insert(sidebar_anchor_key(), ImVec2(r.rect.Min.x, cy));
    const ImVec2 ic(r.rect.Min.x + 22, cy);
    if (e.picture)
        cover_image(ui, ImRect(ic.x - 14, cy - 14, ic.x + 14, cy + 14), e.picture, 5);
    else
        p.icon_text(ic, e.icon, font(e.selected ? family_phosphor_fill : family_proportional, 18),
                    e.selected ? c.button_active : hover_look ? c.text : c.subtext);
    // The right limit of the label, moved left by a count. In a row from 0 to 220 it starts at
    // 210; a count 20 wide moves it to 182, which leaves the label 138 from its start at 44.
    float right = r.rect.Max.x - 10;
    // A count of zero is left out rather than shown as 0.
    if (e.show_count && e.count > 0) {
        const gui::Galley g = gui::layout_elided(ui.ctx(), std::to_string(e.count), font(family_medium, 11.5f),
                                                 hover_look ? c.subtext : c.text_faint, 80);
        p.text(ImVec2(right - g.size.x, cy - g.size.y / 2), g);
        right -= g.size.x + 8;
    }
    const float left = r.rect.Min.x + 44;
    const gui::Galley g = gui::layout_elided(ui.ctx(), full, font(e.selected ? family_semibold : family_medium, 13.5f),
                                             e.selected || hover_look ? c.text : c.subtext, std::max(1.0f, right - left));
    p.text(ImVec2(left, cy - g.size.y / 2), g);
    return r;
}

} // namespace ui

namespace {

// A group's title, or in the narrow sidebar a thin line in its place. Whatever it reserves or adds
// must match heading_height, from which the navigation's height is worked out.
void heading(gui::Ui& ui, std::string_view english, bool compact) {
    if (compact) {
        ui.add_space(4);
        const ImRect r = ui.reserve(ImVec2(ui.available_width(), 1));
        ui.painter().line(ImVec2(r.Min.x + 6, r.Min.y), ImVec2(r.Max.x - 6, r.Min.y), gui::Stroke{1, look().colors.border});
        return;
    }
    const ImRect r = ui.reserve(ImVec2(ui.available_width(), 18));
    const gui::Galley g = gui::layout_elided(ui.ctx(), uppercase_text(tr(english)), font(family_semibold, 10.5f),
                                             look().colors.text_faint, r.GetWidth() - 10);
    ui.painter().text(ImVec2(r.Min.x + 10, r.GetCenter().y - g.size.y / 2), g);
    ui.add_space(2);
}

// What heading() takes of the column, with the spacing after it.
float heading_height(bool compact, float gap) {
    // With a gap of 2 this is 7 for the line and 22 for the title. The gap follows the reserved
    // piece; the spaces of 4 and 2 are plain additions.
    return compact ? 4 + 1 + gap : 18 + gap + 2;
}

// What App::downloads_line takes of the column, with the spacing after it.
float downloads_height(float gap) {
    // The space of 4 and the row of 22 that downloads_line adds; change them together.
    return 4 + 22 + gap;
}

void brand(gui::Ui& ui, bool compact) {
    const LookColors& c = look().colors;
    const ImRect row = ui.reserve(ImVec2(ui.available_width(), 30));
    // A square of 30 either way: centred in the narrow sidebar, 6 from the left edge in the wide
    // one.
    const ImRect tile = compact ? ImRect(row.GetCenter().x - 15, row.Min.y, row.GetCenter().x + 15, row.Max.y)
                                : ImRect(row.Min.x + 6, row.Min.y, row.Min.x + 36, row.Max.y);
    gui::Painter p = ui.painter();
    p.rect_filled(tile, 8, c.button);
    // A weaker second colour over the upper half gives the tile its two tones.
    p.rect_filled(ImRect(tile.Min.x, tile.Min.y, tile.Max.x, tile.GetCenter().y), 8, c.button_active.scaled(0.35f));
    p.icon_text(tile.GetCenter(), icon(0xE802), font(family_phosphor_fill, 18), Color::rgb(255, 255, 255));
    if (!compact) {
        const gui::Galley g = gui::layout_elided(ui.ctx(), "Vorna", font(family_bold, 19), c.text, row.Max.x - tile.Max.x - 4);
        p.text(ImVec2(tile.Max.x + 12, row.GetCenter().y - g.size.y / 2), g);
    }
}

} // namespace

// Opens forms and asks for confirmation; no playlist is changed in here, so the loop that draws
// the rows can go on with its indices. Rename hands over the index with a copy of the present
// name, and Delete notes just the index.
void App::playlist_menu(gui::Ui& m, size_t i) {
    menu_popup_style(m);
    // The index is tested before the name is read, in case the list has become shorter while the
    // menu was open.
    if (menu_item(m, icon(0xE3B4), "Rename") && i < saved.playlists.size())
        rename_playlist_form = std::pair(i, saved.playlists[i].name);
    if (menu_item(m, icon(0xED52), "Copy share code"))
        copy_share_code(i, m.ctx());
    menu_separator(m);
    if (menu_item(m, icon(0xE4A6), "Delete") && i < saved.playlists.size())
        delete_playlist_confirm = i;
}

// Needs at least one active download, because it divides by their number and reads the first one's
// title. sidebar_ui calls it only when there is one.
void App::downloads_line(gui::Ui& ui) {
    double sum = 0;
    for (const auto& [song, progress] : active_downloads) {
        // A download without progress adds nothing to the sum but still counts in the average: one
        // at 100%, one at 50% and one without progress show 50%.
        if (!progress)
            continue;
        float f;
        {
            // The lock is held just while the fraction is copied, not during the arithmetic or the
            // drawing.
            std::lock_guard lock(progress->mutex);
            f = progress->fraction;
        }
        // A NaN would pass through std::clamp and spoil the whole sum, so values that aren't
        // finite count as 0.
        sum += std::isfinite(f) ? std::clamp(static_cast<double>(f), 0.0, 1.0) : 0.0;
    }
    const size_t running = active_downloads.size();
    const double p = sum / static_cast<double>(running);
    // All but the one named in the text: 2 running and 3 waiting give "(+4)". With at least one
    // running, the unsigned subtraction can't wrap.
    const size_t more = running + download_queue.size() - 1;
    std::string text = std::string(tr("Downloading…")) + " " + std::to_string(static_cast<int>(std::lround(p * 100))) +
                       "% \xC2\xB7 " + gui::one_line_text(active_downloads.front().first.title);
    if (more > 0)
        text += " (+" + std::to_string(more) + ")";
    ui.add_space(4);
    ui.row(22, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        const ImRect m = row.max_rect();
        gui::spinner(row, ImVec2(m.Min.x + 12 + 8, m.GetCenter().y), 7, 2, look().colors.subtext);
        const gui::Galley g = gui::layout_elided(row.ctx(), text, font(family_proportional, 11.5f), look().colors.subtext,
                                                 std::max(1.0f, m.GetWidth() - 36));
        row.painter().text(ImVec2(m.Min.x + 32, m.GetCenter().y - g.size.y / 2), g);
    });
}

// Works from the top down: brand, navigation, playlists, then the credit link fixed to the bottom
// edge. The navigation's height is worked out beforehand to decide whether it must scroll. The
// selection bar is painted last, at the position the selected entry has stored along the way.
void App::sidebar_ui(gui::Ui& ui) {
    gui::Ctx& ctx = ui.ctx();
    const LookColors& c = look().colors;
    const bool compact = look().layout.sidebar == SidebarLayout::Icons;
    // Forgotten at the start of each frame, so a position left from an earlier one can't keep the
    // bar on screen when no selected row is in view.
    ctx.memory().remove(ui::sidebar_anchor_key());
    // The 2 between rows is read back below as gap, and the heights are built on it.
    ui.set_item_spacing(ImVec2(8, 2));
    brand(ui, compact);

    // One navigation row: it is marked when its target is the current page and goes there when
    // clicked.
    auto entry = [&](gui::Ui& at, std::string_view label, char32_t glyph, Page target, bool show_count,
                     uint64_t count, std::optional<std::string> picture = std::nullopt) {
        ui::SidebarEntry e;
        const std::string ic = icon(glyph);
        e.icon = ic;
        e.label = label;
        e.picture = std::move(picture);
        e.selected = page == target;
        e.show_count = show_count;
        e.count = count;
        if (ui::sidebar_entry(at, compact, e).clicked)
            navigate(target, ctx);
    };
    // Decided once for both the measuring and the drawing, so the two agree. It also guards
    // downloads_line against an empty list.
    const bool downloads = !compact && !active_downloads.empty();
    // Kept as a function of the region, because it is drawn either straight into the sidebar or
    // inside a scroll area. Any row added or removed here has to be matched in nav_h.
    auto navigation = [&](gui::Ui& nav) {
        heading(nav, "Browse", compact);
        entry(nav, "Home", 0xE2C2, Page(Page::Kind::Home), false, 0);
        entry(nav, "Charts", 0xE242, Page(Page::Kind::Charts), false, 0);
        nav.add_space(14);
        heading(nav, "Library", compact);
        entry(nav, "Liked Songs", 0xE2A8, Page(Page::Kind::Liked), true, saved.liked.size(),
              std::string(liked_songs_uri));
        entry(nav, "Liked Albums", 0xECAC, Page(Page::Kind::LikedAlbums), true, saved.liked_albums.size());
        entry(nav, "Liked Playlists", 0xE6AA, Page(Page::Kind::LikedPlaylists), true,
              saved.liked_playlists.size());
        entry(nav, "Your Artists", 0xE4C2, Page(Page::Kind::FollowedArtists), true,
              saved.followed_artists.size());
        entry(nav, "Recently Played", 0xE1A0, Page(Page::Kind::Recent), false, 0);
        // The songs after the current one: 10 in the queue at position 3 give 6. The comparison
        // comes first because the subtraction is unsigned and would wrap on an empty queue or at
        // its last song.
        entry(nav, "Queue", 0xE6AC, Page(Page::Kind::Queue), true,
              queue.size() > queue_pos + 1 ? queue.size() - queue_pos - 1 : 0);
        if (saved.settings.show_local_files)
            entry(nav, "Local Files", 0xE25A, Page(Page::Kind::LocalFiles), true, local_tracks.size());
        if (downloads)
            downloads_line(nav);
    };

    ui.add_space(18);

    // Heights as the pieces below lay them out, each with the spacing after it.
    const float gap = ui.item_spacing().y;
    const float row = ui::sidebar_entry_height(compact, false) + gap;
    // Liked Songs and the playlists use this height: Liked Songs carries a picture, and the
    // playlists ask for it with tall.
    const float tall_row = ui::sidebar_entry_height(compact, true) + gap;
    const float library_rows = saved.settings.show_local_files ? 6 : 5; // after Liked Songs
    // In the wide sidebar with local files and no downloads: 2 * 22 + 2 * 38 + 14 + 42 + 6 * 38 =
    // 404.
    const float nav_h = 2 * heading_height(compact, gap) + 2 * row + 14 + tall_row + library_rows * row +
                        (downloads ? downloads_height(gap) : 0);
    // The narrow sidebar puts its line and two full entries, create and import, above the list;
    // the wide one has a single row of 22.
    const float header_h = compact ? heading_height(true, gap) + 2 * row : 22 + gap;
    const float bottom_h = compact ? 44 : 52; // the credit link, the line and their margin
    // With no playlists, the wide sidebar needs room for its hint line and the narrow one for
    // nothing.
    const float list_h = saved.playlists.empty() ? (compact ? 0 : 24 + gap)
                                                 : static_cast<float>(saved.playlists.size()) * tall_row;
    // The list keeps at least one row in view; the navigation gives way to it and to the bottom block.
    const float list_least = std::min(list_h, tall_row);
    // What the navigation and the list may share; the 14 is the space added between them.
    const float room = ui.available().y - 14 - header_h - bottom_h;
    // The half unit absorbs rounding, so a navigation that just fits doesn't get a scroll area. In
    // the wide example of 404 plus one list row of 42, a room of 470 draws it directly, while a
    // room of 430 scrolls it within 430 - 42 - 2 = 386.
    if (nav_h + list_least <= room + 0.5f)
        navigation(ui);
    else
        gui::scroll_area(ui, ui.make_id("sidebar_nav"),
                         ImVec2(ui.available_width(), std::max(1.0f, room - list_least - gap)), navigation,
                         gui::ScrollBar::Beside);
    ui.add_space(14);

    if (compact) {
        heading(ui, "Playlists", true);
        ui::SidebarEntry e;
        // The same entry is used for both rows, so its icon and label are both replaced before the
        // second.
        const std::string plus = icon(0xE3D4), import = icon(0xE5DC);
        e.icon = plus;
        e.label = "Create playlist";
        if (ui::sidebar_entry(ui, true, e).clicked)
            new_playlist_dialog.emplace(std::string(), std::vector<Track>{});
        e.icon = import;
        e.label = "Import playlist";
        if (ui::sidebar_entry(ui, true, e).clicked)
            import_dialog_open = true;
    } else {
        // Two children share this row: the title at the left and the buttons filled from the
        // right, which puts create at the edge and import beside it.
        ui.row(22, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
            const ImRect m = row.max_rect();
            gui::Ui head = row.child(ImRect(m.Min.x, m.Min.y, m.Min.x + 120, m.Max.y), gui::Dir::TopDown, false, "head");
            // Together with the 18 and 2 that the title takes, this fills the row's 22.
            head.add_space(2);
            heading(head, "Playlists", false);
            gui::Ui buttons = row.child(m, gui::Dir::RightToLeft, true, "buttons");
            if (icon_button(buttons, icon(0xE3D4), 14, c.subtext, tr("Create playlist")).clicked)
                new_playlist_dialog.emplace(std::string(), std::vector<Track>{});
            if (icon_button(buttons, icon(0xE5DC), 14, c.subtext, tr("Import playlist")).clicked)
                import_dialog_open = true;
        });
    }

    // Whatever is left above the bottom block, but no less than the one row the navigation has
    // made way for.
    const float list_max = std::max({ui.available().y - bottom_h, list_least, 1.0f});
    gui::scroll_area(
        ui, ui.make_id("sidebar_playlists"), ImVec2(ui.available_width(), list_max),
        [&](gui::Ui& list) {
            list.set_item_spacing(ImVec2(8, 2));
            const std::string ic = icon(0xE6AA);
            // Rows are told apart by their index and not by name, so two playlists of the same
            // name don't share an id.
            const gui::Id rows = list.make_id("playlist_row");
            for (size_t i = 0; i < saved.playlists.size(); ++i) {
                // Must equal what sidebar_entry takes for a tall row: rows out of sight reserve
                // this height themselves, and a difference would shift the list while scrolling.
                const float h = compact ? 54 : 40;
                // Rows out of sight take their place and a Tab stop, so the keyboard walks the whole list.
                const ImRect spot(list.cursor(), ImVec2(list.cursor().x + list.available_width(), list.cursor().y + h));
                const bool drawn = gui::culled_part(list, gui::make_id(rows, static_cast<uint64_t>(i)), spot, [&] {
                    ui::SidebarEntry e;
                    e.icon = ic;
                    e.label = saved.playlists[i].name;
                    // A playlist that happens to be called "Liked Songs" keeps its name and is
                    // neither translated nor shortened.
                    e.translate = false;
                    e.tall = true;
                    e.picture = playlist_cover(saved.playlists, i);
                    e.selected = page == Page::local(i);
                    e.show_count = true;
                    e.count = saved.playlists[i].tracks.size();
                    const gui::Response r = ui::sidebar_entry(list, compact, e);
                    if (r.clicked)
                        navigate(Page::local(i), ctx);
                    gui::context_menu(list, r,
                                      gui::make_id(list.make_id("playlist_menu"), static_cast<uint64_t>(i)),
                                      [&](gui::Ui& m) { playlist_menu(m, i); });
                });
                // The entry wasn't run and took no space, so its place is reserved here and the
                // rows below stay where they belong.
                if (!drawn)
                    list.reserve(ImVec2(list.available_width(), h));
            }
            if (saved.playlists.empty() && !compact) {
                const gui::Galley g = gui::layout_elided(ctx, tr("Make your first playlist with +"),
                                                         font(family_proportional, 12), c.text_faint,
                                                         list.available_width() - 10);
                const ImRect r = list.reserve(ImVec2(g.size.x, 24));
                list.painter().text(ImVec2(r.Min.x + 10, r.GetCenter().y - g.size.y / 2), g);
            }
        },
        gui::ScrollBar::Beside);

    // The bottom block: the credit link against the bottom edge, a line above it.
    const ImRect m = ui.max_rect();
    const float link_h = compact ? 36 : 34;
    const ImRect link(m.Min.x, m.Max.y - link_h, m.Max.x, m.Max.y);
    // Senses a given rectangle without moving the layout on.
    const gui::Response r = ui.interact(link, ui.make_id("credit"), gui::SenseClick | gui::SenseFocus);
    {
        gui::WidgetInfo info;
        info.role = gui::Role::Link;
        info.label = std::string(tr("Music info by Deezer"));
        ui.widget_info(r, std::move(info));
    }
    hand_on_hover(ui, r);
    const bool hover_look = r.hovered && hover_effects_on();
    gui::Painter p = ui.painter();
    if (hover_look)
        p.rect_filled(link, look().radius_md, c.highlight);
    // Inside, as the entries' rings: the link is as wide as the sidebar.
    focus_ring(ui, r, RingLook{RingShape::Inset, look().radius_md, std::nullopt});
    const float cy = link.GetCenter().y;
    const std::string_view credit = tr("Music info by Deezer");
    if (compact) {
        p.icon_text(link.GetCenter(), icon(0xE2CE), font(family_proportional, 17), hover_look ? c.text : c.text_faint);
    } else {
        p.icon_text(ImVec2(link.Min.x + 22, cy), icon(0xE2CE), font(family_proportional, 16), hover_look ? c.subtext : c.text_faint);
        // Splits off the last word to set it in a stronger weight: "Music info by Deezer" becomes
        // "Music info by " and "Deezer". A translation without a space is emphasised whole, after
        // a single blank. A space is one byte in UTF-8, so the cut can't fall inside a character.
        const size_t cut = credit.rfind(' ');
        const std::string head = cut == std::string_view::npos ? " " : std::string(credit.substr(0, cut)) + " ";
        const std::string_view last = cut == std::string_view::npos ? credit : credit.substr(cut + 1);
        // The text starts at 44, in line with the entries' labels, and stops 30 short of the right
        // edge, where the arrow shows on hover. A link 200 wide leaves 126, and the last word gets
        // what the first part doesn't use.
        const float room = std::max(1.0f, link.Max.x - 30 - (link.Min.x + 44));
        const gui::Galley g1 = gui::layout_elided(ctx, head, font(family_medium, 12), hover_look ? c.subtext : c.text_faint, room);
        const gui::Galley g2 = gui::layout_elided(ctx, last, font(family_semibold, 12), hover_look ? c.text : c.subtext,
                                                  std::max(1.0f, room - g1.size.x));
        p.text(ImVec2(link.Min.x + 44, cy - g1.size.y / 2), g1);
        p.text(ImVec2(link.Min.x + 44 + g1.size.x, cy - g2.size.y / 2), g2);
        if (hover_look)
            p.icon_text(ImVec2(link.Max.x - 16, cy), icon(0xE092), font(family_proportional, 13), c.subtext);
    }
    gui::tooltip(ui, r, std::string(credit) + "\nSong info, artwork and charts from Deezer. Audio from YouTube.");
    if (r.clicked)
        ctx.open_url("https://www.deezer.com/");
    const float line_y = link.Min.y - 8 - 0.5f;
    p.line(ImVec2(m.Min.x + 6, line_y), ImVec2(m.Max.x - 6, line_y), gui::Stroke{1, c.border});

    // Read after all the entries have run, since one of them stores it in this frame. The narrow
    // sidebar stores none and so has no bar.
    if (const ImVec2* anchor = ctx.memory().get<ImVec2>(ui::sidebar_anchor_key())) {
        // Copied out, so that nothing below leans on a pointer into the memory while the animation
        // runs.
        const ImVec2 a = *anchor;
        // The id is the same whichever row is selected, so a new selection makes the bar glide
        // from the old height to the new one. Only y is animated; x is taken as it is.
        const float y = gui::animate_value(ctx, ui.make_id("sidebar_indicator"), a.y, reduced_motion() ? 0 : 0.22f);
        p.rect_filled(ImRect(a.x, y - 9, a.x + 3, y + 9), 2, c.button_active);
    }
}

} // namespace vorna
