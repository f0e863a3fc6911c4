/*
 * Draws one row of a song table and turns pointer, keyboard and menu input on it into song
 * actions. song_row reserves its space and registers the row, then stops if the row is out of
 * view; otherwise it paints from back to front, collects the responses of the links and buttons,
 * and appends the requests after that. Its two popups share row_menu_body, which picks
 * selection_menu or the single song's menu. Hover timing, animations and scroll flags live in the
 * Ctx between frames, keyed by ids.
 */
#include "widgets/song_row.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/perf.h"
#include "base/tr.h"
#include "gui/popup.h"
#include "online/accounts/fixes.h"
#include "widgets/artwork.h"
#include "widgets/focus.h"
#include "widgets/media_card.h"
#include "widgets/menu.h"
#include "widgets/song_menu.h"
#include "widgets/text.h"

namespace vorna {

namespace {
constexpr int key_up = 82, key_down = 81, key_delete = 76, key_q = 20, key_n = 17; // SDL scancodes

// One record is shared by all rows under hover_intent_key: the row that last became active and the
// time this began. Another row overwrites it, so the wait starts again.
struct HoverIntent {
    gui::Id row = 0;
    double since = 0;
};
const gui::Id hover_intent_key = gui::make_id(0, "song-row-hover-intent");

// Keeps the string of each icon so that rows do not build it again on every frame. The returned
// reference survives later insertions, because std::unordered_map does not move its elements when
// it rehashes; song_row relies on this for play_glyph.
const std::string& glyph(char32_t cp) {
    static thread_local std::unordered_map<char32_t, std::string> cache;
    auto it = cache.find(cp);
    if (it == cache.end())
        it = cache.emplace(cp, icon(cp)).first;
    return it->second;
}

uint64_t unix_now(const SongTableContext& cx) {
    if (cx.now_unix)
        return *cx.now_unix;
    auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    // A clock set before 1970 gives a negative count, which would become a huge number as
    // uint64_t, so it is cut to 0.
    return s.count() < 0 ? 0 : static_cast<uint64_t>(s.count());
}
} // namespace

uint32_t shown_duration(const Track& song) {
    return effective_duration(song);
}

// Minutes are not split into hours: 187 gives "3:07" and 3725 gives "62:05".
std::string duration_text(uint32_t s) {
    std::string sec = std::to_string(s % 60);
    return std::to_string(s / 60) + ":" + (sec.size() < 2 ? "0" + sec : sec);
}

std::string song_row_label(const Track& song) {
    std::string label = song.title + " by " + song.artist_names();
    if (uint32_t d = shown_duration(song))
        label += ", " + duration_text(d);
    return label;
}

void playing_bars(gui::Ui& ui, ImVec2 c) {
    float s = 0.7f;
    // Without window focus or with reduced motion, s stays at 0.7, so the bars stand still at
    // uneven heights and ask for no repaint. Otherwise the clock drives them, with a repaint
    // requested about 15 times a second.
    if (ui.window_focused() && !reduced_motion()) {
        s = static_cast<float>(ui.ctx().time());
        ui.ctx().request_repaint_after(0.066);
    }
    static constexpr float a[] = {5, 6.7f, 8.4f}, b[] = {0, 1.3f, 2.6f};
    gui::Painter p = ui.painter();
    for (int k = 0; k < 3; ++k) {
        // The sine is mapped to 0..1, so the height runs from 4 to 13. The base lies 6.5 below
        // c.y, which centres a bar of full height on c.
        float h = (0.5f * std::sin(a[k] * s + b[k]) + 0.5f) * 9 + 4;
        float x = c.x + (k - 1) * 5.0f;
        float base = c.y + 6.5f;
        p.rect_filled(ImRect(x - 1.5f, base - h, x + 1.5f, base), 1, look().colors.button_active);
    }
}

// The indexes in selected must be ascending: Play takes the first one as the topmost row, and
// removal walks them backwards. song_row sorts them for this.
void selection_menu(gui::Ui& ui, std::span<const size_t> selected, std::span<const Track> songs,
                    const SongTableContext& cx, SongActions& actions) {
    using namespace song_actions;
    menu_popup_style(ui);
    std::vector<Track> picked;
    // An index past the end of songs is skipped, for example when the list has become shorter. The
    // heading then counts only the songs found.
    for (size_t i : selected)
        if (i < songs.size())
            picked.push_back(songs[i]);
    menu_heading(ui, std::to_string(picked.size()) + " " + std::string(tr("songs selected")));
    menu_separator(ui);
    if (menu_item(ui, glyph(0xE3D0), "Play") && !selected.empty())
        actions.push_back(Play{selected.front()});
    submenu_row(ui, glyph(0xE3D4), "Add to playlist", "add-selection", [&](gui::Ui& sub) {
        add_selection_to_playlist_menu(sub, picked, cx.playlist_titles, actions);
    });
    // Like is used here where the single-song menu uses ToggleLike, since a toggle would take the
    // already liked songs of a mixed selection out of Liked Songs.
    if (menu_item(ui, glyph(0xE2A8), "Save to Liked Songs"))
        for (const Track& t : picked)
            actions.push_back(Like{t});
    if (!cx.queue_mode && menu_item(ui, glyph(0xE6AC), "Add to queue"))
        for (const Track& t : picked)
            actions.push_back(AddToQueue{t});
    bool any_to_download = std::any_of(picked.begin(), picked.end(), [&](const Track& t) {
        return t.id.rfind("local:", 0) != 0 && !cx.downloaded(t.id);
    });
    if (any_to_download && menu_item(ui, glyph(0xE20C), "Download"))
        for (const Track& t : picked)
            actions.push_back(Download{t});
    if (cx.can_remove || cx.queue_mode) {
        menu_separator(ui);
        if (menu_item(ui, glyph(0xE4A6), cx.queue_mode ? "Remove from queue" : "Remove from this playlist")) {
            // Removal goes from the last row up. With rows 2 and 5, removing 2 first would shift
            // the other song to row 4, and the second action would hit the wrong one. The
            // selection is cleared afterwards because its indexes no longer name the same songs.
            for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
                if (cx.queue_mode)
                    actions.push_back(RemoveFromQueue{*it});
                else
                    actions.push_back(RemoveFromPlaylist{*it});
            }
            actions.push_back(ClearSelection{});
        }
    }
}

void row_menu_body(gui::Ui& ui, std::span<const size_t> selected, std::span<const Track> songs,
                   const SongTableContext& cx, SongActions& actions, size_t row, const Track& song, bool liked) {
    if (!selected.empty()) {
        selection_menu(ui, selected, songs, cx, actions);
        return;
    }
    SongMenuContext m;
    m.row_index = row;
    m.playlist_titles = cx.playlist_titles;
    m.is_liked = liked;
    m.can_remove = cx.can_remove;
    m.queue_mode = cx.queue_mode;
    m.is_downloaded = cx.downloaded(song.id);
    song_menu(ui, song, m, actions);
}

// The id must be unique to the row and stay the same between frames, since the ids of its links,
// buttons, animations and popups derive from it. song, context and actions must be set, because
// they are dereferenced at once; selection may be null, which counts as not selected.
void song_row(gui::Ui& ui, const SongRowArgs& a) {
    using namespace song_actions;
    const Track& song = *a.song;
    const SongTableContext& cx = *a.context;
    SongActions& actions = *a.actions;
    gui::Ctx& ctx = ui.ctx();

    ImRect rect = ui.reserve(ImVec2(ui.available_width(), song_row_height));
    gui::Response r = ui.interact(rect, a.id, gui::SenseClick | gui::SenseFocus);
    gui::WidgetInfo info;
    info.role = gui::Role::Button;
    info.enabled = ui.enabled();
    info.label = song_row_label(song);
    ui.widget_info(r, std::move(info));
    focus_ring(ui, r);

    const bool highlighted = cx.highlight_id && *cx.highlight_id == song.id;
    if (highlighted) {
        // The flag is keyed by song id, and song_table uses the same key, so the two together
        // scroll to a highlighted song once. This has to come before the visibility return,
        // because a row in the table's margin can still be out of view.
        gui::Id flag = gui::make_id(gui::make_id(0, "highlight_scrolled"), song.id);
        if (!ctx.memory().get<bool>(flag)) {
            gui::scroll_to_rect(ui, rect, true);
            ctx.memory().insert(flag, true);
        }
    }
    // The space, the interaction and the widget info are already registered, so a row out of view
    // still counts for layout and focus. Painting, key handling and menus are skipped.
    if (!ui.is_visible(rect))
        return;

    const float L = rect.Min.x, R = rect.Max.x, M = rect.GetCenter().y;
    const bool current = cx.playing_id && *cx.playing_id == song.id;
    const bool selected = a.selection && a.selection->count(a.index);
    const bool liked = cx.liked(song.id);
    const bool downloaded = cx.downloaded(song.id);
    const gui::Id ctx_menu = gui::make_id(a.id, "context-menu");
    const gui::Id more_menu = gui::make_id(a.id, "more-menu");
    const bool menus_open = gui::popup_open(ui, ctx_menu) || gui::popup_open(ui, more_menu);
    // pointer_in also counts the pointer while it is over a link or button in the row, which are
    // widgets with their own responses. An open menu keeps the row in its active look too.
    const bool active = r.hovered || menus_open || r.has_focus || ui.pointer_in(rect);
    const bool hover_on = hover_effects_on();
    const LookColors& c = look().colors;
    const PartLook& part = look().track_row;
    SongColumns col = song_columns(L, R, cx);
    const float T = cx.compact ? L + 4 : L + 44;
    gui::Painter p = ui.painter();

    // Background.
    float radius = part.corner_radius ? *part.corner_radius : look().radius_md;
    float t = gui::animate_bool(ctx, gui::make_id(a.id, "hover"), active && hover_on, reduced_motion() ? 0.0f : 0.12f);
    if (selected) {
        p.rect_filled(rect, radius, c.highlight_elevated);
        if (active && hover_on)
            p.rect_filled(rect, radius, Color{6, 6, 6, 6});
    } else if (t > 0) {
        // On the playing row the tint fades out while the hover fill fades in: at t = 0.25 the
        // tint has strength 0.06 and the fill 0.25. At t = 1 only the fill is left, and at t = 0
        // the last branch paints the full 0.08.
        if (current && t < 1)
            p.rect_filled(rect, radius, c.button.scaled((1 - t) * 0.08f));
        p.rect_filled(rect, radius, part.fill.value_or(c.highlight).scaled(t));
    } else if (current) {
        p.rect_filled(rect, radius, c.button.scaled(0.08f));
    }
    if (part.stroke)
        p.line(ImVec2(L, rect.Max.y - 0.5f), ImVec2(R, rect.Max.y - 0.5f),
               gui::Stroke{part.stroke->width, part.stroke->color});
    if (highlighted)
        p.rect_filled(rect, radius, c.button.scaled(0.22f));

    // Number column.
    const std::string& play_glyph = glyph(current && cx.is_playing ? 0xE39E : 0xE3D0);
    if (!cx.compact) {
        ImVec2 at(L + 22, M);
        if (active)
            p.icon_text(at, play_glyph, font(family_phosphor_fill, 15), c.text);
        else if (current && cx.is_playing)
            playing_bars(ui, at);
        else
            p.icon_text(at, std::to_string(a.index + cx.number_offset + 1), font(family_medium, 13),
                        current ? c.button_active : c.subtext);
    }

    // Cover.
    ImRect cover(T + 4, M - 20, T + 44, M + 20);
    // link owns its string and the view passed to cover_image points into it, so link has to
    // outlive that call.
    std::optional<std::string> link = perf_paused(perf::list_artwork) ? std::nullopt : song.small_cover();
    cover_image(ui, cover, link ? std::optional<std::string_view>(*link) : std::nullopt, 5);
    if (cx.compact && (active || (current && cx.is_playing))) {
        p.rect_filled(cover, 5, Color{0, 0, 0, 130});
        if (active)
            p.icon_text(cover.GetCenter(), play_glyph, font(family_phosphor_fill, 16), Color::rgb(255, 255, 255));
        else
            playing_bars(ui, cover.GetCenter());
    }

    // Title and the second line.
    float text_x = T + 56;
    gui::Id title_id = gui::make_id(a.id, "title");
    gui::Response title = text_link(ui, title_id, ImVec2(text_x, M - 17), song.title, font(family_medium, 13.5f),
                                    current ? c.button_active : c.text, col.title_end - text_x);
    // x moves right by 19 for each badge, 14 for the badge and 5 for the gap, and the artist links
    // take what is left up to title_end. With both badges they start 38 to the right of the
    // title's left edge.
    float x = text_x;
    if (downloaded) {
        p.icon_text(ImVec2(x + 7, M + 11), glyph(0xE028), font(family_phosphor_fill, 14), c.button_active);
        x += 19;
    }
    if (song.explicit_) {
        ImRect box(x, M + 4, x + 14, M + 18);
        p.rect_filled(box, 3, c.subtext);
        p.icon_text(box.GetCenter(), "E", font(family_semibold, 9.5f), c.main);
        x += 19;
    }
    ArtistLinks artists = artist_links(ui, gui::make_id(a.id, "artists"), ImVec2(x, M + 3), song,
                                       font(family_proportional, 12.5f), c.subtext, col.title_end - x);

    // Album, views, date.
    gui::Response album;
    if (col.album && song.album)
        album = text_link(ui, gui::make_id(a.id, "album"), ImVec2(col.album_start, M - 8), song.album->title,
                          font(family_proportional, 12.5f), c.subtext, col.album_end - col.album_start);
    FontId small = font(family_proportional, 12.5f);
    if (col.views && cx.view_counts) {
        if (auto it = cx.view_counts->find(song.id); it != cx.view_counts->end()) {
            gui::Galley g = ellipsis_text(ui, format_thousands(it->second.views), small, c.subtext, 1e6f);
            p.text(ImVec2(col.views_right - g.size.x, M - g.size.y / 2), g);
        }
    }
    if (col.date && cx.added_at) {
        if (auto it = cx.added_at->find(song.id); it != cx.added_at->end()) {
            // The text starts at R - 282 and may be 138 wide, so it ends by R - 144, left of the
            // like button that begins at R - 126.
            gui::Galley g =
                ellipsis_text(ui, tr(relative_age_text(it->second, unix_now(cx))), small, c.subtext, 138);
            if (!g.text.empty())
                p.text(ImVec2(R - 282, M - 8), g);
        }
    }

    // Like button.
    ImRect like_rect(R - 112 - 14, M - 14, R - 112 + 14, M + 14);
    gui::Response like = ui.interact(like_rect, gui::make_id(a.id, "like"), gui::SenseClick | gui::SenseFocus);
    labelled_focus_ring(ui, like, liked, "Like");
    float heart = gui::animate_bool(ctx, gui::make_id(a.id, "heart"), liked, reduced_motion() ? 0.0f : 0.32f);
    if (active || liked || like.has_focus) {
        if (liked) {
            // The heart swells while the animation runs from 0 to 1: its size is 16 at both ends
            // and 22.4 halfway.
            float size = heart > 0 && heart < 1 ? 16 * (1 + 0.4f * std::sin(static_cast<float>(M_PI) * heart)) : 16;
            p.icon_text(like_rect.GetCenter(), glyph(0xE2A8), font(family_phosphor_fill, size), c.button_active);
        } else {
            p.icon_text(like_rect.GetCenter(), glyph(0xE2A8), font(family_proportional, 16),
                        like.hovered && hover_on ? c.text : c.subtext);
        }
    }
    hand_on_hover(ui, like);

    // Duration.
    if (uint32_t d = shown_duration(song)) {
        gui::Galley g = ellipsis_text(ui, duration_text(d), small, c.subtext, 1e6f);
        p.text(ImVec2(R - 42 - g.size.x, M - g.size.y / 2), g);
    }

    // More options button.
    ImRect more_rect(R - 22 - 15, M - 15, R - 22 + 15, M + 15);
    gui::Response more = ui.interact(more_rect, gui::make_id(a.id, "more"), gui::SenseClick | gui::SenseFocus);
    report_button(ui, more, std::string(tr("More options for")) + " " + song.title);
    focus_ring(ui, more);
    const bool more_open = gui::popup_open(ui, more_menu);
    if (active || more.has_focus) {
        Color dots = c.subtext;
        if ((more.hovered && hover_on) || more_open) {
            p.circle_filled(more_rect.GetCenter(), 15, c.highlight);
            dots = c.text;
        }
        for (float dx : {-5.5f, 0.0f, 5.5f})
            p.circle_filled(ImVec2(more_rect.GetCenter().x + dx, M), 1.8333f, dots);
    }
    gui::tooltip(ui, more, tr("More options"));
    hand_on_hover(ui, more);

    // Requests, in their order.
    if (active && !current) {
        // The first pass on a new row only stores the time and asks for a repaint after 0.14 s.
        // That is past the 0.12 s limit, so the check is made again even if the pointer rests.
        // Crossing rows quickly thus requests no links, while a press on a row already recorded
        // skips the wait.
        HoverIntent& intent = ctx.memory().get_or<HoverIntent>(hover_intent_key, HoverIntent{});
        if (intent.row != a.id) {
            intent = HoverIntent{a.id, ctx.time()};
            ctx.request_repaint_after(0.14);
        } else if (ctx.time() - intent.since > 0.12 || r.pressed) {
            actions.push_back(PrepareLink{song});
        }
    }
    if (artists.featured_clicked)
        actions.push_back(OpenArtist{*artists.featured_clicked});
    if (hover_delay(ui, title_id, title.hovered))
        actions.push_back(PrefetchPage{song});

    // At most one branch of this chain runs, and the widgets inside the row come before the row
    // itself. double_clicked is tested before clicked, so a response with both set plays the song
    // and does not select it.
    if (like.clicked) {
        actions.push_back(ToggleLike{song});
    } else if (title.clicked) {
        actions.push_back(OpenSongAlbum{song});
    } else if (artists.main.clicked) {
        actions.push_back(GoToArtist{song});
    } else if (album.clicked && song.album) {
        actions.push_back(GoToAlbum{song.album->id});
    } else if (r.double_clicked) {
        actions.push_back(Play{a.index});
    } else if (r.clicked) {
        ImRect number(L, rect.Min.y, T, rect.Max.y);
        // A click on the number cell, or on the cover in a compact table, plays at once. Keyboard
        // activation is excluded from this position test: Enter plays through enter_pressed, and
        // another activating key selects.
        bool on_number = r.pointer && !r.key_activated && (cx.compact ? cover : number).Contains(*r.pointer);
        if (r.enter_pressed || on_number) {
            actions.push_back(Play{a.index});
        } else {
            uint16_t mods = ui.held_mods();
            actions.push_back(Select{a.index, std::string(a.table_id), (mods & gui::ModCtrl) != 0,
                                     (mods & gui::ModShift) != 0});
        }
    }
    if ((r.secondary_clicked || r.long_touched) && !selected)
        actions.push_back(Select{a.index, std::string(a.table_id), false, false});

    if (r.has_focus) {
        gui::InputFrame& in = ctx.input();
        if (cx.queue_mode) {
            if (in.consume_key(key_up, gui::ModAlt) && a.index > 0)
                actions.push_back(Move{a.index, -1});
            if (in.consume_key(key_down, gui::ModAlt))
                actions.push_back(Move{a.index, 1});
            if (in.consume_key(key_delete))
                actions.push_back(RemoveFromQueue{a.index});
        } else {
            if (in.consume_key(key_q))
                actions.push_back(AddToQueue{song});
            if (in.consume_key(key_n))
                actions.push_back(PlayNext{song});
        }
    }

    // Menus: the selection menu when this row is one of two or more selected rows.
    std::vector<size_t> menu_rows;
    // The set has no order, so the rows are sorted here for selection_menu. With a single selected
    // row the list stays empty, and row_menu_body shows the song menu.
    if (selected && a.selection->size() > 1) {
        menu_rows.assign(a.selection->begin(), a.selection->end());
        std::sort(menu_rows.begin(), menu_rows.end());
    }
    // A secondary click on an unselected row selects it first; the menu then is its song menu.
    if ((r.secondary_clicked || r.long_touched) && !selected)
        menu_rows.clear();
    auto body = [&](gui::Ui& menu) {
        row_menu_body(menu, menu_rows, a.songs, cx, actions, a.index, song, liked);
    };
    gui::context_menu(ui, r, ctx_menu, body);
    gui::popup_below(ui, more, more_menu, body);
}

} // namespace vorna
