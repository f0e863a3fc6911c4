/*
 * Lays out a table of songs, calling song_row only for the rows in or near the visible part, and
 * handles the keys that act on the whole selection. song_columns computes the horizontal layout
 * for both header and rows, so labels and cells line up. song_table finds the visible range,
 * scrolls to a highlighted song, draws the rows between two spacers and reads the keys last. Songs
 * and selection are only read; changes go out as song actions.
 */
#include "widgets/song_table.h"

#include <algorithm>
#include <cmath>

#include "base/tr.h"
#include "gui/popup.h"
#include "widgets/focus.h"
#include "widgets/song_row.h"
#include "widgets/text.h"

namespace vorna {

namespace {
constexpr int key_a = 4, key_escape = 41, key_delete = 76, key_enter = 40, key_keypad_enter = 88;
constexpr float header_height = 32;
constexpr int row_margin = 6;

const std::unordered_set<uint64_t>& empty_selection() {
    static const std::unordered_set<uint64_t> none;
    return none;
}
} // namespace

// The selection belongs to one table at a time. A table whose id is not the owner gets the shared
// empty set, so the same row numbers do not look selected there.
const std::unordered_set<uint64_t>& table_selection(const SongTableContext& cx, std::string_view table_id) {
    if (cx.selected_rows && cx.selection_owner == table_id)
        return *cx.selected_rows;
    return empty_selection();
}

// With L = 0, R = 1000, dates and view counts, base is 718, the views end at 698, the album runs
// from 332 to 572 and the title ends at 316. Without dates, the album needs a width above 720 and
// the views one above 640.
SongColumns song_columns(float L, float R, const SongTableContext& cx) {
    SongColumns c;
    float W = R - L;
    if (!cx.compact) {
        c.date = W > 900 && cx.added_at;
        c.views = cx.view_counts && (c.date || W > 640);
        c.album = c.date || W > 720;
    }
    c.base = c.date ? R - 282 : R - 132;
    c.views_right = c.base - 20;
    float B = c.views ? c.base - 130 : c.base;
    c.album_end = B - 16;
    c.album_start = c.album_end - std::min(W * (c.date ? 0.24f : 0.30f), 320.0f);
    c.title_end = c.album ? c.album_start - 16 : R - 148;
    return c;
}

namespace {
void header(gui::Ui& ui, gui::Id table, const SongTableContext& cx) {
    gui::Response r = ui.allocate(ImVec2(ui.available_width(), header_height), gui::SenseHover,
                                  gui::make_id(table, "header"));
    const float L = r.rect.Min.x, R = r.rect.Max.x, M = r.rect.GetCenter().y;
    SongColumns col = song_columns(L, R, cx);
    const LookColors& c = look().colors;
    FontId f = font(family_medium, 11.5f);
    gui::Painter p = ui.painter();
    auto label = [&](std::string_view text, float x, bool right = false) {
        gui::Galley g = gui::layout_elided(ui.ctx(), tr(text), f, c.text_faint, 1e6f);
        ImVec2 at(right ? x - g.size.x : x, M - g.size.y / 2);
        p.text(at, g);
        return ImRect(at, ImVec2(at.x + g.size.x, at.y + g.size.y));
    };
    p.icon_text(ImVec2(L + 22, M), "#", f, c.text_faint);
    label("Title", L + 48);
    if (col.album)
        label("Album", col.album_start);
    if (col.date)
        label("Date added", R - 282);
    if (col.views) {
        ImRect v = label("Views", col.views_right, true);
        gui::Response hover = ui.interact(v, gui::make_id(table, "views-tip"), gui::SenseHover);
        gui::tooltip(ui, hover, tr("Views on YouTube"));
    }
    static const std::string clock = icon(0xE1A0);
    ImVec2 clock_size = gui::text_size(ui.ctx(), clock, font(family_proportional, 14));
    p.icon_text(ImVec2(R - 42 - clock_size.x / 2, M), clock, font(family_proportional, 14), c.text_faint);
    p.line(ImVec2(L, r.rect.Max.y - 0.5f), ImVec2(R, r.rect.Max.y - 0.5f), gui::Stroke{1, c.border});
    ui.add_space(6);
}
} // namespace

void song_table(gui::Ui& ui, std::string_view table_id, std::span<const Track> songs, const SongTableContext& cx,
                SongActions& actions) {
    using namespace song_actions;
    const gui::Id id = gui::make_id(ui.id(), table_id);
    gui::Ctx& ctx = ui.ctx();
    const size_t n = songs.size();
    const ImVec2 spacing = ui.item_spacing();
    // With gaps between the rows, the fixed-height arithmetic for the range, the spacers and the
    // scroll target would no longer hold.
    ui.set_item_spacing_y(0);
    if (!cx.compact)
        header(ui, id, cx);
    const float top = ui.cursor().y;
    const ImRect clip = ui.clip_rect();
    // Rows have one fixed height, so a division gives the range, widened by 6 rows on each side.
    // If 20 rows are scrolled out above, drawing starts at row 14; if 3 are, the result is -3 and
    // becomes 0. The caps at 1e15 keep the casts to size_t in range, and the limits to n cover an
    // empty or short list.
    auto first_f = std::max(std::floor((clip.Min.y - top) / song_row_height), 0.0f) - row_margin;
    auto last_f = std::max(std::ceil((clip.Max.y - top) / song_row_height), 0.0f) + row_margin;
    size_t first = first_f < 0 ? 0 : static_cast<size_t>(std::min<double>(first_f, 1e15));
    size_t last = static_cast<size_t>(std::min<double>(last_f, 1e15));
    size_t start = std::min(first, n);
    size_t end = std::min(std::max(last, start), n);

    if (cx.highlight_id && n > 0) {
        auto it = std::find_if(songs.begin(), songs.end(), [&](const Track& t) { return t.id == *cx.highlight_id; });
        if (it != songs.end()) {
            size_t j = static_cast<size_t>(it - songs.begin());
            // A row outside the drawn range cannot scroll to itself, so its position is computed
            // here. For a drawn row song_row does it, with the same flag.
            if (j < start || j >= end) {
                gui::Id flag = gui::make_id(gui::make_id(0, "highlight_scrolled"), it->id);
                if (!ctx.memory().get<bool>(flag)) {
                    float y = top + song_row_height * static_cast<float>(j);
                    float L = ui.max_rect().Min.x;
                    gui::scroll_to_rect(ui, ImRect(L, y, L + 1, y + song_row_height), true);
                    ctx.memory().insert(flag, true);
                }
            }
        }
    }

    const std::unordered_set<uint64_t>& selection = table_selection(cx, table_id);
    float width = ui.available_width();
    // Spacers stand in for the rows not drawn, so the content stays n rows high and the scroll
    // position does not jump.
    if (start > 0)
        ui.allocate(ImVec2(width, static_cast<float>(start) * song_row_height), gui::SenseHover,
                    gui::make_id(id, "space-above"));
    for (size_t i = start; i < end; ++i) {
        SongRowArgs a;
        a.id = gui::make_id(id, static_cast<uint64_t>(i));
        a.table_id = table_id;
        a.index = i;
        a.song = &songs[i];
        a.songs = songs;
        a.selection = &selection;
        a.context = &cx;
        a.actions = &actions;
        song_row(ui, a);
    }
    if (end < n)
        ui.allocate(ImVec2(width, static_cast<float>(n - end) * song_row_height), gui::SenseHover,
                    gui::make_id(id, "space-below"));
    ui.set_item_spacing(ImVec2(spacing.x, 6));

    // While a widget has focus the table leaves the keys alone, so Delete on a focused queue row
    // does not also act on the selection.
    if (selection.empty() || n == 0 || ctx.focus().any())
        return;
    gui::InputFrame& in = ctx.input();
    if (in.consume_key(key_a, gui::ModCtrl))
        actions.push_back(SelectAll{n, std::string(table_id)});
    if (in.consume_key(key_escape))
        actions.push_back(ClearSelection{});
    if (cx.can_remove && in.consume_key(key_delete)) {
        std::vector<uint64_t> rows(selection.begin(), selection.end());
        // Sorting through reverse iterators gives descending order, so each removal leaves the
        // lower indexes valid.
        std::sort(rows.rbegin(), rows.rend());
        for (uint64_t row : rows)
            actions.push_back(RemoveFromPlaylist{static_cast<size_t>(row)});
        actions.push_back(ClearSelection{});
    }
    // The set has no order, so the smallest index is searched for: Enter plays the topmost
    // selected row.
    if (in.consume_key(key_enter) || in.consume_key(key_keypad_enter))
        actions.push_back(Play{static_cast<size_t>(*std::min_element(selection.begin(), selection.end()))});
}

} // namespace vorna
