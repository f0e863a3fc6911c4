// The list inside the search dropdown: the recent searches under their heading, the suggestions
// with the typed part emphasised, the instant results with their Follow or save buttons, and the
// searching line. It only reports what was clicked; the search box carries it out. Nothing in it
// is a Tab stop: it closes as Tab leaves the field, and the arrows walk its rows.
#include <algorithm>

#include "base/perf.h"
#include "base/text.h"
#include "base/tr.h"
#include "ui/search.h"
#include "widgets/artwork.h"
#include "widgets/focus.h"
#include "widgets/text.h"

namespace vorna::ui {

namespace {

// Height of the searching line as drawn here. dropdown_list_height takes this height as a
// parameter, so the measured list matches the drawn one when the caller passes 22.
constexpr float control_height = 22;

// Both dropdown_list_height and search_dropdown_ui take a row's height from here, which keeps the
// measured rows and the drawn ones equal. The return after the switch is reached only by a value
// outside the enum.
float row_height(const SearchRow& row) {
    switch (row.kind) {
    case SearchRow::Kind::Recent: return dropdown_recent_height;
    case SearchRow::Kind::Suggestion: return dropdown_suggestion_height;
    case SearchRow::Kind::Hit: return dropdown_hit_height;
    }
    return dropdown_suggestion_height;
}

// True at the step from the suggestions to the hits. The test for i > 0 must come first, since it
// guards the read of row i - 1. A list that starts with a hit gets no line.
bool divider_before(const DropdownState& s, size_t i) {
    return i > 0 && s.rows[i].kind == SearchRow::Kind::Hit && s.rows[i - 1].kind == SearchRow::Kind::Suggestion;
}

// The match is exact and case-sensitive; an empty or unfamiliar record type reads as Album.
std::string_view album_kind_word(const std::string& record_type) {
    if (record_type == "single")
        return tr("Single");
    if (record_type == "compile")
        return tr("Compilation");
    if (record_type == "ep")
        return tr("EP");
    return tr("Album");
}

std::string hit_title(const SearchHit& hit) {
    return std::visit(
        [](const auto& h) -> std::string {
            using T = std::decay_t<decltype(h)>;
            if constexpr (std::is_same_v<T, ArtistInfo>)
                return h.name;
            else
                return h.title;
        },
        hit);
}

// Draws one hit inside a row the caller has already allocated. rows[i].hit must hold a value, as
// it is dereferenced unchecked. A click on the Follow or save button stores i in toggle_library
// and raises button_clicked, which tells the caller not to open the row itself.
void hit_row(gui::Ui& ui, DropdownState& s, size_t i, const ImRect& row, bool highlighted, bool& button_clicked) {
    const LookColors& c = look().colors;
    const SearchHit& hit = *s.rows[i].hit;
    const float L = row.Min.x + 8, R = row.Max.x - 8, C = row.GetCenter().y;
    const bool artist = std::holds_alternative<ArtistInfo>(hit);
    const std::optional<std::string> pic = hit_picture(hit);
    // The picture is 40 by 40, so a corner radius of 20, half its side, makes an artist's picture
    // round.
    cover_image(ui, ImRect(L, C - 20, L + 40, C + 20), pic ? std::optional<std::string_view>(*pic) : std::nullopt,
                artist ? 20 : look().radius_sm);
    gui::Painter p = ui.painter();
    float right_limit;
    // A flag list shorter than the rows reads as not in the library instead of being read past its
    // end.
    const bool in_library = i < s.in_library.size() && s.in_library[i];
    if (artist) {
        const ImRect b(R - 84, C - 15, R, C + 15);
        const gui::Response r = ui.interact(b, gui::make_id(s.popup_id, "follow" + std::to_string(i)),
                                            gui::SenseClick);
        const std::string_view label = in_library ? tr("Following") : tr("Follow");
        report_button(ui, r, label);
        hand_on_hover(ui, r);
        const bool hover = r.hovered && hover_effects_on();
        p.rect_stroke(b, 15, gui::Stroke{1, hover ? c.text : c.text_faint}, gui::StrokeKind::Inside);
        p.icon_text(b.GetCenter(), label, font(family_semibold, 12), c.text);
        if (r.clicked) {
            s.toggle_library = i;
            button_clicked = true;
        }
        right_limit = b.Min.x - 10;
    } else {
        const ImVec2 bc(R - 12, C);
        const ImRect b(bc.x - 13, bc.y - 13, bc.x + 13, bc.y + 13);
        const gui::Response r = ui.interact(b, gui::make_id(s.popup_id, "save" + std::to_string(i)),
                                            gui::SenseClick);
        const std::string_view tip = in_library ? tr("Remove from your library") : tr("Save to your library");
        report_button(ui, r, tip);
        hand_on_hover(ui, r);
        const bool hover = r.hovered && hover_effects_on();
        if (in_library)
            p.icon_text(bc, icon(0xE184), font(family_phosphor_fill, 20), c.button_active);
        else
            p.icon_text(bc, icon(0xE3D6), font(family_proportional, 20), hover ? c.text : c.subtext);
        gui::tooltip(ui, r, tip);
        if (r.clicked) {
            s.toggle_library = i;
            button_clicked = true;
        }
        right_limit = b.Min.x - 8;
    }
    (void)highlighted;
    // Text starts 12 to the right of the picture and ends before the button. For an artist row 400
    // wide starting at 0, L is 8, R is 392, the button begins at 308 and right_limit is 298, so
    // the title gets 298 - 60 = 238. The floor of 1 keeps the width positive in a very narrow
    // panel.
    const float width = std::max(1.0f, right_limit - (L + 52));
    const gui::Galley title = gui::layout_elided(ui.ctx(), hit_title(hit), font(family_medium, 13.5f), c.text, width);
    p.text(ImVec2(L + 52, C - 16), title);
    const gui::Galley kind = gui::layout_elided(ui.ctx(), hit_kind_line(hit), font(family_proportional, 12), c.subtext, width);
    p.text(ImVec2(L + 52, C + 2), kind);
}

} // namespace

// Predicts the height search_dropdown_ui will fill, so each spacing here mirrors one there: the
// gap of 2 is its item spacing, and the bare additions are its add_space calls. One suggestion and
// one hit give 36, then 4 + (2 + 1) + 4 for the divider, then 2 + 52, in total 101. Change the two
// functions together.
float dropdown_list_height(const DropdownState& s, float control_h) {
    float h = 0;
    const float gap = 2;
    size_t items = 0;
    auto item = [&](float height) {
        if (items++ > 0)
            h += gap;
        h += height;
    };
    if (s.query.empty()) {
        item(dropdown_heading_height);
        h += 2;
    }
    for (size_t i = 0; i < s.rows.size(); ++i) {
        if (divider_before(s, i)) {
            h += 4;
            item(1);
            h += 4;
        }
        item(row_height(s.rows[i]));
    }
    if (s.searching) {
        h += 4;
        item(control_h);
    }
    return h;
}

// Cuts the text at the query's length in bytes, not in characters. For the query "cafe" and the
// text "café au", p is 4 and byte 4 is the second byte of é, so the result is 0.
// search_dropdown_ui splits the text at the returned offset, which therefore has to fall on a
// character boundary.
size_t emphasised_prefix(std::string_view text, std::string_view query) {
    const size_t p = std::min(query.size(), text.size());
    if (p == 0)
        return 0;
    // A cut inside a character is no prefix.
    if (p < text.size() && (static_cast<unsigned char>(text[p]) & 0xC0) == 0x80)
        return 0;
    return fold_text(text.substr(0, p)) == fold_text(query) ? p : 0;
}

std::string hit_kind_line(const SearchHit& hit) {
    static constexpr std::string_view dot = " \xE2\x80\xA2 ";
    return std::visit(
        [](const auto& h) -> std::string {
            using T = std::decay_t<decltype(h)>;
            if constexpr (std::is_same_v<T, ArtistInfo>)
                return std::string(tr("Artist"));
            else if constexpr (std::is_same_v<T, AlbumInfo>)
                return std::string(album_kind_word(h.record_type)) + std::string(dot) + h.artist.name;
            else if constexpr (std::is_same_v<T, PlaylistInfo>)
                return std::string(tr("Playlist")) + std::string(dot) + h.creator;
            else
                return std::string(tr("Song")) + std::string(dot) + h.artist_names();
        },
        hit);
}

// An album prefers its small cover and falls back to the other one. The result may be empty, and
// hit_row then hands cover_image no link.
std::optional<std::string> hit_picture(const SearchHit& hit) {
    return std::visit(
        [](const auto& h) -> std::optional<std::string> {
            using T = std::decay_t<decltype(h)>;
            if constexpr (std::is_same_v<T, ArtistInfo>)
                return h.picture;
            else if constexpr (std::is_same_v<T, AlbumInfo>)
                return h.cover_small ? h.cover_small : h.cover;
            else if constexpr (std::is_same_v<T, PlaylistInfo>)
                return h.picture;
            else
                return h.small_cover();
        },
        hit);
}

void search_dropdown_ui(gui::Ui& ui, DropdownState& s) {
    gui::Ctx& ctx = ui.ctx();
    const LookColors& c = look().colors;
    const float width = std::max(1.0f, s.field_rect.GetWidth() - 16);
    ui.set_item_spacing(ImVec2(0, 2));

    if (s.query.empty()) {
        const ImRect strip = ui.reserve(ImVec2(width, dropdown_heading_height));
        const float cy = strip.GetCenter().y;
        gui::Painter p = ui.painter();
        const gui::Galley head = gui::layout_elided(ctx, tr("Recent searches"), font(family_semibold, 13.5f), c.text,
                                                    std::max(1.0f, width - 10));
        p.text(ImVec2(strip.Min.x + 10, cy - head.size.y / 2), head);
        const std::string_view clear = tr("Clear history");
        const FontId cf = font(family_medium, 12);
        const float w = gui::text_size(ctx, clear, cf).x;
        // The target reaches 10 past the text on each side: a text 70 wide gives a button 90 wide,
        // ending 4 before the strip's edge. The hover fill's radius of 13 is half the height of
        // 26, which rounds its ends fully.
        const ImRect b(strip.Max.x - w - 24, cy - 13, strip.Max.x - 4, cy + 13);
        const gui::Response r = ui.interact(b, gui::make_id(s.popup_id, "clear_history"), gui::SenseClick);
        report_button(ui, r, clear);
        hand_on_hover(ui, r);
        const bool hover = r.hovered && hover_effects_on();
        if (hover)
            p.rect_filled(b, 13, c.highlight);
        p.icon_text(b.GetCenter(), clear, cf, hover ? c.text : c.subtext);
        if (r.clicked)
            s.clear_history = true;
        ui.add_space(2);
    }

    // One row is lit: the one moved to last, by the arrows or by the pointer. Once the pointer has
    // moved, the row under it is the selected one, which the arrows go on from.
    const std::optional<ImVec2> at = gui::pointer_position();
    // The comparison is exact, so the smallest movement ends the rest, and so does a pointer
    // without a position. Until then a row that appears under a still pointer cannot take the
    // selection from the arrows.
    if (s.pointer_rest && (!at || at->x != s.pointer_rest->x || at->y != s.pointer_rest->y))
        s.pointer_rest.reset();
    const bool pointer_moved = hover_effects_on() && !s.pointer_rest;
    const float anim = gui::style_animation_time();
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const SearchRow& row = s.rows[i];
        if (divider_before(s, i)) {
            ui.add_space(4);
            const ImRect d = ui.reserve(ImVec2(width, 1));
            ui.painter().line(ImVec2(d.Min.x + 8, d.GetCenter().y), ImVec2(d.Max.x - 8, d.GetCenter().y),
                              gui::Stroke{1, c.border});
            ui.add_space(4);
        }
        // Ids come from the row's position, not its text, so when the rows change, the fade and
        // the interaction state stay with the position.
        const gui::Id row_id = gui::make_id(s.popup_id, "row" + std::to_string(i));
        const gui::Response r = ui.allocate(ImVec2(width, row_height(row)), gui::SenseClick, row_id);
        const ImRect rect = r.rect;
        // Has to run before highlighted is read, so that the hovered row counts as lit in this
        // same frame.
        if (pointer_moved && r.hovered)
            s.selected = i;
        const bool highlighted = s.selected == i;
        // Follows highlighted gradually, so a row that has lost the selection keeps a fading fill
        // for as long as t is above 0.
        const float t = gui::animate_bool(ctx, gui::make_id(s.popup_id, "hot" + std::to_string(i)), highlighted, anim);
        gui::Painter p = ui.painter();
        if (t > 0)
            p.rect_filled(rect, look().radius_md, c.highlight.scaled(t));
        const float L = rect.Min.x + 8, R = rect.Max.x - 8, C = rect.GetCenter().y;
        bool button_clicked = false;
        std::string label;
        switch (row.kind) {
        case SearchRow::Kind::Suggestion: {
            label = row.text;
            p.icon_text(ImVec2(L + 9, C), icon(0xE30C), font(family_proportional, 15), c.subtext);
            // The text is drawn as two runs side by side, the typed part in semibold and the rest
            // after it. If room is 200 and the first run measures 60, x has advanced by 60 and the
            // second run may take 140. With cut at 0 only the second run is drawn, with cut at the
            // full length only the first.
            const size_t cut = emphasised_prefix(row.text, s.query);
            const float room = std::max(1.0f, R - (L + 30));
            float x = L + 30;
            if (cut > 0) {
                const gui::Galley g = gui::layout_elided(ctx, row.text.substr(0, cut), font(family_semibold, 13.5f), c.text, room);
                p.text(ImVec2(x, C - g.size.y / 2), g);
                x += g.size.x;
            }
            if (cut < row.text.size()) {
                const gui::Galley g = gui::layout_elided(ctx, std::string_view(row.text).substr(cut),
                                                         font(family_proportional, 13.5f), c.subtext,
                                                         std::max(1.0f, room - (x - (L + 30))));
                p.text(ImVec2(x, C - g.size.y / 2), g);
            }
            break;
        }
        case SearchRow::Kind::Recent: {
            label = row.text;
            const ImRect tile(L, C - 16, L + 32, C + 16);
            p.rect_filled(tile, 8, c.highlight_elevated);
            p.icon_text(tile.GetCenter(), icon(0xE1A0), font(family_proportional, 16), highlighted ? c.text : c.subtext);
            float right = R;
            // The remove button exists only on the lit row, so the text gives up space only there:
            // right drops from R to R - 33 (13 + 14 + 6).
            if (highlighted) {
                const ImVec2 bc(R - 13, C);
                const ImRect b(bc.x - 14, bc.y - 14, bc.x + 14, bc.y + 14);
                const gui::Response x = ui.interact(b, gui::make_id(s.popup_id, "forget" + std::to_string(i)),
                                                    gui::SenseClick);
                report_button(ui, x, std::string(tr("Remove")) + " " + row.text);
                hand_on_hover(ui, x);
                const bool hover = x.hovered && hover_effects_on();
                if (hover)
                    p.circle_filled(bc, 14, c.highlight_elevated);
                p.icon_text(bc, icon(0xE4F6), font(family_proportional, 14), hover ? c.text : c.subtext);
                if (x.clicked) {
                    s.forget = i;
                    button_clicked = true;
                }
                right = b.Min.x - 6;
            }
            const gui::Galley g = gui::layout_elided(ctx, row.text, font(family_medium, 14), c.text,
                                                     std::max(1.0f, right - (L + 44)));
            p.text(ImVec2(L + 44, C - 9), g);
            break;
        }
        case SearchRow::Kind::Hit:
            // A hit row without a hit keeps its place and height but gets no content and reports
            // an empty label.
            label = row.hit ? hit_title(*row.hit) : std::string();
            if (row.hit)
                hit_row(ui, s, i, rect, highlighted, button_clicked);
            break;
        }
        gui::WidgetInfo info;
        info.role = gui::Role::Button;
        info.label = std::move(label);
        info.selected = s.selected == i;
        ui.widget_info(r, std::move(info));
        // Skips the row's own click, so following, saving or removing does not open the row as
        // well.
        if (button_clicked)
            continue;
        hand_on_hover(ui, r);
        if (r.clicked)
            s.chosen = i;
    }

    if (s.searching) {
        ui.add_space(4);
        const ImRect strip = ui.reserve(ImVec2(width, control_height));
        const float cy = strip.GetCenter().y;
        gui::spinner(ui, ImVec2(strip.Min.x + 10 + 8, cy), 7, 2, c.subtext);
        const gui::Galley g = gui::layout_elided(ctx, tr("Searching…"), font(family_proportional, 12.5f), c.subtext,
                                                 std::max(1.0f, width - 40));
        ui.painter().text(ImVec2(strip.Min.x + 10 + 16 + 8, cy - g.size.y / 2), g);
    }
}

} // namespace vorna::ui
