/*
 * Draws the page of one song: the hero, the button row, the artist card, the credits, popular
 * tracks and the album. song_page_arm chooses the source by the id's prefix, loaded page data or
 * the App's own track registry, and both ways lead to song_page_ui, which leaves out the sections
 * it has no data for. The text and list helpers work from their arguments alone. Clicks go to the
 * App, while menu choices are gathered in a SongActions and run after the button row is drawn.
 */
#include "ui/pages/song_page.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/app.h"
#include "base/tr.h"
#include "gui/popup.h"
#include "library/changes.h"
#include "online/accounts/fixes.h"
#include "online/deezer/deezer_pages.h"
#include "ui/pages/catalogue_lists.h"
#include "ui/pages/collection_header.h"
#include "ui/pages/hero.h"
#include "ui/pages/router.h"
#include "widgets/artwork.h"
#include "widgets/buttons.h"
#include "widgets/focus.h"
#include "widgets/menu.h"
#include "widgets/scaffold.h"
#include "widgets/song_menu.h"
#include "widgets/text.h"

namespace vorna::pages {

namespace {

void paint_at(gui::Ui& ui, ImVec2 at, std::string_view text, const FontId& f, Color color, float width) {
    ui.painter().text(at, ellipsis_text(ui, text, f, color, width));
}

// The view points into s, so s has to outlive it; a temporary string must not be passed here.
std::optional<std::string_view> view_of(const std::optional<std::string>& s) {
    return s ? std::optional<std::string_view>(*s) : std::nullopt;
}

void artist_card(App& app, gui::Ui& ui, const Track& song, const std::vector<Track>& top) {
    const ThemeLook& lk = look();
    const LookColors& c = lk.colors;
    const float width = std::min(ui.available_width(), 420.0f);
    gui::Response r = ui.allocate(ImVec2(width, 76), gui::SenseClick | gui::SenseFocus, ui.make_id("artist_card"));
    const std::string label = std::string(tr("Artist")) + ": " + song.artist.name;
    report_button(ui, r, label);
    focus_ring(ui, r);
    hand_on_hover(ui, r);
    const ImRect& box = r.rect;
    if (r.hovered && hover_effects_on())
        ui.painter().rect_filled(box, static_cast<float>(lk.radius_md), c.highlight);
    // The song's own artist picture comes first, then that of the first popular track. It is kept
    // in a local because view_of only points at it.
    std::optional<std::string> picture = song.artist.picture;
    if (!picture && !top.empty())
        picture = top.front().artist.picture;
    // A 56 px square with a radius of 28 makes the picture round.
    cover_image(ui, ImRect(ImVec2(box.Min.x + 10, box.Min.y + 10), ImVec2(box.Min.x + 66, box.Min.y + 66)),
                view_of(picture), 28);
    const float cy = box.GetCenter().y;
    paint_at(ui, ImVec2(box.Min.x + 80, cy - 18), tr("Artist"), font(family_semibold, 11), c.subtext, 300);
    paint_at(ui, ImVec2(box.Min.x + 80, cy - 2), song.artist.name, font(family_semibold, 16), c.text, 300);
    if (r.clicked)
        app.open_song_artist(song, ui.ctx());
    ui.add_space(8);
}

void album_card(App& app, gui::Ui& ui, const AlbumInfo& album) {
    const ThemeLook& lk = look();
    const LookColors& c = lk.colors;
    gui::Response r = ui.allocate(ImVec2(ui.available_width(), 72), gui::SenseClick, ui.make_id("album_card"));
    const ImRect& box = r.rect;
    if (r.hovered) {
        if (hover_effects_on())
            ui.painter().rect_filled(box, static_cast<float>(lk.radius_md), c.highlight);
        ui.set_hand_cursor();
    }
    // The 56 px cover leaves 8 px above and below it in the 72 px card.
    cover_image(ui, ImRect(ImVec2(box.Min.x + 8, box.Min.y + 8), ImVec2(box.Min.x + 64, box.Min.y + 64)),
                view_of(album.cover), static_cast<float>(lk.radius_sm));
    const float cy = box.GetCenter().y;
    paint_at(ui, ImVec2(box.Min.x + 78, cy - 18), song_album_kind_line(album), font(family_semibold, 11), c.subtext,
             400);
    paint_at(ui, ImVec2(box.Min.x + 78, cy - 2), album.title, font(family_semibold, 16), c.text, 400);
    if (r.clicked)
        app.navigate(Page::album(album.id), ui.ctx());
}

// The panel's height is known before it is drawn, so its fill goes under the text.
float credits_height(gui::Ui& ui, const SongCredits& credits) {
    // Mirrors the steps of song_credits_panel, so a change to the spacing or fonts there must be
    // made here too. With rows of 18, a gap of 4 and a facts line of 16, two contributors and a
    // fact need 2 × 22 + 6 + 1 + 4 + 6 + 16 + 4 = 81 px.
    const float gap = ui.item_spacing().y;
    const float row = gui::text_size(ui.ctx(), "Ag", font(family_medium, 14)).y;
    float h = static_cast<float>(credits.contributors.size()) * (row + gap);
    // True exactly when the panel's facts list isn't empty, which is when it draws the rule and
    // the last line.
    if (credits.release_date || !credits.genres.empty() || credits.label)
        h += 6 + 1 + gap + 6 + gui::text_size(ui.ctx(), "Ag", font(family_proportional, 12.5f)).y + gap;
    return h;
}

void credits_frame(gui::Ui& ui, const SongCredits& credits) {
    const ThemeLook& lk = look();
    // The text is at most 560 px wide; the 32 px are 16 of padding on each side. In a very narrow
    // window the result can fall below zero, so both uses raise it to at least 1.
    const float inner = std::min(ui.available_width() - 32, 560.0f);
    const ImRect box = ui.reserve(ImVec2(std::max(1.0f, inner) + 32, credits_height(ui, credits) + 32));
    ui.painter().rect_filled(box, static_cast<float>(lk.radius_lg), lk.colors.card);
    gui::Ui content = ui.child(ImRect(ImVec2(box.Min.x + 16, box.Min.y + 16),
                                      ImVec2(box.Min.x + 16 + std::max(1.0f, inner), box.Max.y - 16)),
                               gui::Dir::TopDown, false, "credits");
    song_credits_panel(content, credits);
}

} // namespace

// Zero stands for an unknown length and gives no text. Minutes aren't split into hours: 65 gives
// "1:05" and 3725 gives "62:05".
std::optional<std::string> song_length_text(uint32_t seconds) {
    if (seconds == 0)
        return std::nullopt;
    return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

std::string song_fact_line(const Track& song, const SongAlbum* album,
                           const std::unordered_map<std::string, std::pair<uint64_t, uint64_t>>& views) {
    // The empty first part makes the line open with a separator: a track that names the album "X"
    // and lasts 185 seconds gives " · X · 3:05". With nothing to tell, the line is empty.
    std::vector<std::string> parts{std::string()};
    // The loaded album goes before the one named in the track, and only the loaded one supplies a
    // year.
    if (album)
        parts.push_back(album->first.title);
    else if (song.album)
        parts.push_back(song.album->title);
    if (album)
        if (auto year = date_year(album->first.release_date))
            parts.push_back(*year);
    if (auto length = song_length_text(effective_duration(song)))
        parts.push_back(*length);
    if (auto v = views.find(song.id); v != views.end())
        parts.push_back(fmt::format("{} {}", format_thousands(v->second.first), tr("views")));
    std::string line;
    for (size_t i = 0; i < parts.size(); ++i)
        line += (i ? " · " : "") + parts[i];
    return line;
}

// With the song's album at hand, playback starts at the song and has the rest of the album as its
// list. The second value is a valid index into the first.
std::pair<std::vector<Track>, size_t> song_play_list(const Track& song, const SongAlbum* album) {
    if (album) {
        const auto& tracks = album->second;
        const auto at = std::find_if(tracks.begin(), tracks.end(), [&](const Track& t) { return t.id == song.id; });
        if (at != tracks.end())
            return {tracks, static_cast<size_t>(at - tracks.begin())};
    }
    // Also reached when the album's tracks don't include the song, so it can still be played,
    // alone.
    return {{song}, 0};
}

std::string song_album_kind_line(const AlbumInfo& album) {
    std::string line(tr(album_kind_word(album.record_type)));
    if (auto year = date_year(album.release_date))
        line += " · " + *year;
    return line;
}

std::vector<Track> song_popular_tracks(const Track& song, const std::vector<Track>& top) {
    std::vector<Track> out;
    for (const Track& t : top) {
        if (out.size() >= 5)
            break;
        // The song is skipped before it counts towards the five, so six top tracks that include it
        // still fill the list.
        if (t.id != song.id)
            out.push_back(t);
    }
    return out;
}

// Acts on play, like and download directly, but only records menu choices in actions; the caller
// runs them.
void song_header_buttons(App& app, gui::Ui& row, const Track& song, const std::pair<std::vector<Track>, size_t>& list,
                         bool is_playing, SongActions& actions) {
    const LookColors& c = look().colors;
    gui::Ctx& ctx = row.ctx();
    if (round_play_button(row, 56, is_playing).clicked) {
        if (is_playing)
            app.toggle_play_pause(ctx);
        else
            app.play_list(list.first, list.second, ctx);
    }
    row.add_space(6);

    // Read once, so the heart and the menu agree within a frame even when the heart's click
    // toggles the state.
    const bool liked = app.liked_ids.contains(song.id);
    gui::Response heart = row.allocate(ImVec2(40, 40), gui::SenseClick | gui::SenseFocus, row.make_id("like"));
    labelled_focus_ring(row, heart, liked, "Like");
    hand_on_hover(row, heart);
    if (liked)
        row.painter().icon_text(heart.rect.GetCenter(), glyph_heart, font(family_phosphor_fill, 26), c.button_active);
    else
        row.painter().icon_text(heart.rect.GetCenter(), glyph_heart, font(family_proportional, 26),
                                heart.hovered && hover_effects_on() ? c.text : c.subtext);
    if (heart.clicked)
        app.toggle_like(song, ctx);

    const bool downloaded = app.saved.downloads.count(song.id) > 0;
    // Ids starting with "local:" get no download button.
    if (!song.id.starts_with("local:")) {
        const bool clicked = icon_button(row, icon(0xE028), 26, downloaded ? c.button_active : c.subtext,
                                         downloaded ? "Downloaded" : "Download")
                                 .clicked;
        // The button stays in place for a downloaded song as a sign of its state, and a click on
        // it does nothing.
        if (clicked && !downloaded)
            app.download_songs({song}, ctx);
    }

    gui::Response more = more_button(row, 24, "More options");
    // Built outside the popup's function, so the names outlive the menu context that uses them.
    const std::vector<std::string> titles = playlist_names(app.saved.playlists);
    gui::popup_below(row, more, row.make_id("song_more"), [&](gui::Ui& menu) {
        menu_popup_style(menu);
        SongMenuContext cx;
        cx.playlist_titles = titles;
        cx.is_liked = liked;
        cx.is_downloaded = downloaded;
        song_menu(menu, song, cx, actions);
    });
}

void song_credits_panel(gui::Ui& ui, const SongCredits& credits) {
    const LookColors& c = look().colors;
    const float width = ui.available_width();
    for (const auto& person : credits.contributors) {
        // The role is laid out first, in at most half the width, and the name gets what is left
        // less a 12 px gap: at a width of 400, a role of 90 leaves 298. The max keeps the name's
        // width positive on a tiny panel.
        gui::Galley role = ellipsis_text(ui, tr(person.role), font(family_proportional, 12.5f), c.subtext, width / 2);
        gui::Galley name =
            ellipsis_text(ui, person.name, font(family_medium, 14), c.text, std::max(1.0f, width - role.size.x - 12));
        const ImRect line = ui.reserve(ImVec2(width, std::max(name.size.y, role.size.y)));
        gui::Painter p = ui.painter();
        p.text(line.Min, name);
        // The role sits against the right edge and is centred on the line, as its font is smaller
        // than the name's.
        p.text(ImVec2(line.Max.x - role.size.x, line.GetCenter().y - role.size.y / 2), role);
    }
    std::vector<std::string> facts;
    if (credits.release_date)
        facts.push_back(fmt::format("{} {}", tr("Released"), *credits.release_date));
    if (!credits.genres.empty()) {
        std::string g;
        for (size_t i = 0; i < credits.genres.size(); ++i)
            g += (i ? ", " : "") + credits.genres[i].name;
        facts.push_back(std::move(g));
    }
    if (credits.label)
        facts.push_back(*credits.label);
    // Without facts there is no rule either, which is the case credits_height leaves out.
    if (facts.empty())
        return;
    std::string joined;
    for (size_t i = 0; i < facts.size(); ++i)
        joined += (i ? "  ·  " : "") + facts[i];
    // From here on each step has its term in credits_height: 6, the 1 px rule with a gap, 6, then
    // the text with a gap.
    ui.add_space(6);
    const ImRect rule = ui.reserve(ImVec2(width, 1));
    ui.painter().rect_filled(rule, 0, c.border);
    ui.add_space(6);
    gui::Galley g = ellipsis_text(ui, joined, font(family_proportional, 12.5f), c.subtext, width);
    const ImRect r = ui.reserve(g.size);
    ui.painter().text(r.Min, g);
}

// credits and album may be null and top may be empty; each then drops its own section, and the
// rest of the page is drawn as usual.
void song_page_ui(App& app, gui::Ui& ui, const Track& song, const SongCredits* credits, const SongAlbum* album,
                  const std::vector<Track>& top) {
    gui::Ctx& ctx = ui.ctx();
    app.queue_youtube_lookups({song});

    // These texts are kept in locals so that they are still there when page_hero draws the item.
    const std::string facts = song_fact_line(song, album, app.saved.views);
    const std::optional<std::string> cover = song.big_cover();
    const std::string glyph = icon(0xE33C);
    const std::string kind(tr("Song"));
    HeroItem item;
    if (cover)
        item.cover = *cover;
    item.kind = kind;
    item.title = song.title;
    item.detail = facts;
    item.icon = glyph;
    item.links.push_back(song.artist.name);
    for (const ArtistRef& f : song.featured)
        item.links.push_back(f.name);
    const HeroResponse hero = page_hero(ui, item);
    if (hero.link_clicked) {
        // Link 0 is the main artist and link k is featured[k - 1], in the order they were added
        // above. A featured artist opens only when the id is all digits; the main one goes through
        // open_song_artist without that check.
        const size_t k = *hero.link_clicked;
        if (k == 0)
            app.open_song_artist(song, ctx);
        else if (k - 1 < song.featured.size() && all_ascii_digits(song.featured[k - 1].id))
            app.navigate(Page::artist(song.featured[k - 1].id), ctx);
    }

    const auto list = song_play_list(song, album);
    // Goes by the song alone, unlike App::list_is_playing, so the button shows pause wherever the
    // song was started from.
    const bool is_playing = app.now_playing && !app.playback_ended && app.player && !app.player->is_paused() &&
                            app.now_playing->id == song.id;
    SongActions actions;
    ui.row(56, gui::Dir::LeftToRight, true,
           [&](gui::Ui& row) { song_header_buttons(app, row, song, list, is_playing, actions); });
    // Run once the row and its popup are finished, with the song as a list of one.
    if (!actions.empty())
        app.song_menu_action(std::move(actions), {song}, ctx);

    ui.add_space(12);
    if (all_ascii_digits(song.artist.id))
        artist_card(app, ui, song, top);

    // A release date or genres alone don't bring up the section; they appear only beside
    // contributors or a label.
    if (credits && (!credits->contributors.empty() || credits->label)) {
        section_heading(ui, "Credits");
        credits_frame(ui, *credits);
    }

    const std::vector<Track> popular = song_popular_tracks(song, top);
    if (!popular.empty()) {
        section_heading(ui, std::string(tr("Popular tracks by")) + " " + song.artist.name);
        // This table and the album's below have different ids, which keeps them apart when both
        // are on the page.
        app.song_list(ui, "song_top", popular, false, 0);
    }

    if (album) {
        ui.add_space(8);
        album_card(app, ui, album->first);
        app.song_list(ui, "song_album", album->second, false, 0);
    }
}

void song_page_arm(App& app, gui::Ui& ui, const std::string& song_id) {
    if (song_id.starts_with("dz:")) {
        // Without a key (nothing but digits after the prefix) nothing is loaded and nothing drawn.
        if (const auto data = page_data_step(app, ui))
            if (const auto* entry = data->get<PageData::Song>(); entry && entry->page) {
                // Refers into data, which the enclosing if keeps alive until the page is drawn.
                // While there is no data, or it holds no song page, nothing is drawn.
                const SongPage& page = *entry->page;
                song_page_ui(app, ui, page.track, &page.credits, page.album ? &*page.album : nullptr,
                             page.artist_songs);
            }
        return;
    }
    // Other ids are looked up among the tracks the App holds in song_page_tracks; one that isn't
    // there gets a message instead of a page.
    const auto found = app.song_page_tracks.find(song_id);
    if (found == app.song_page_tracks.end()) {
        empty_state(ui, icon(0xE33C), "Song not found", "Open it again from a list.");
        return;
    }
    const Track song = found->second; // a copy: a click may change the registry
    // Such a song has no credits, album or top tracks here, so the page is the hero, the buttons
    // and, if the artist's id is all digits, the artist card.
    song_page_ui(app, ui, song, nullptr, nullptr, {});
}

} // namespace vorna::pages
