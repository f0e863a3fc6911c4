/*
 * Draws the artist picker, a search field, genre chips and a scrolling grid of artist cards, and
 * the dialog body around it with the title, the count of picks, Continue and Skip. Each frame is
 * drawn from the caller's PickArtists state, and input is written back to it: typing changes the
 * query and its time, while clicks on chips and cards go to the toggle functions once their loop
 * has finished drawing. The dialog body closes nothing itself; it raises flags for its caller.
 */
#include "ui/parts/pick_artists_view.h"

#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "base/perf.h"
#include "base/tr.h"
#include "gui/layers.h"
#include "gui/modal.h"
#include "gui/popup.h"
#include "ui/parts/helpers.h"
#include "ui/parts/shell.h"
#include "widgets/artwork.h"
#include "widgets/buttons.h"
#include "widgets/focus.h"
#include "widgets/text.h"

namespace vorna::ui {

// The picker's searches run through the App's job launcher, so tests keep or refuse them.
PickArtistsCalls app_picker_calls(App& app) {
    PickArtistsCalls calls = default_pick_artists_calls();
    // The launcher holds the App by reference, so the returned calls must not outlive it.
    calls.start = [&app](std::function<void()> body) { return app.start_job("pick artists", std::move(body)); };
    return calls;
}

namespace {

// Each line reserves the full width and is centred on its own, so a short last line sits in the
// middle too.
void centred_text(gui::Ui& ui, std::string_view text, const FontId& f, Color color) {
    const float w = std::max(1.0f, ui.available_width());
    for (const gui::Galley& g : wrapped_lines(ui.ctx(), text, f, color, w)) {
        const ImRect r = ui.reserve(ImVec2(w, g.size.y + 2));
        ui.painter().text(ImVec2(r.Min.x + (w - g.size.x) / 2, r.Min.y), g);
    }
}

// A card scrolled out of sight keeps its place, its focus and its name for screen tools, but isn't
// painted.
bool artist_card(const PickArtists& state, gui::Ui& ui, const ArtistInfo& artist, float width, size_t index) {
    const LookColors& c = look().colors;
    // The 26 points under the picture hold an 8-point gap and the name; result_area gives its rows
    // the same extra height, so change both together. The id comes from the card's index, so it
    // belongs to a place in the results and not to an artist.
    const gui::Response r = ui.allocate(ImVec2(width, width + 26), gui::SenseClick | gui::SenseFocus,
                                        gui::make_id(ui.make_id("artist_card"), static_cast<uint64_t>(index)));
    const bool picked = pick_artists_is_picked(state, artist.id);
    gui::WidgetInfo info;
    info.role = gui::Role::Checkbox;
    info.label = artist.name;
    info.selected = picked;
    ui.widget_info(r, std::move(info));
    hand_on_hover(ui, r);
    // The focus ring reaches 8 points past the picture, further than most: Tab scrolls all of it in.
    if (ui.ctx().focus().gained(r.id)) {
        ImRect ring = r.rect;
        ring.Expand(4);
        gui::scroll_to_focus(ui, ring);
    }
    // The rings reach past the card.
    ImRect reach = r.rect;
    // A card just outside the view may still have a ring inside it, so the test uses the card
    // grown by the 8 points of the widest ring.
    reach.Expand(8);
    if (!ui.is_visible(reach))
        return r.clicked;
    const ImRect pic(r.rect.Min.x, r.rect.Min.y, r.rect.Min.x + width, r.rect.Min.y + width);
    const float radius = std::min(width / 2, 255.0f);
    const ImVec2 centre = pic.GetCenter();
    cover_image(ui, pic, artist.picture ? std::optional<std::string_view>(*artist.picture) : std::nullopt, radius);
    gui::Painter p = ui.painter();
    if (r.hovered && hover_effects_on())
        p.circle_filled(centre, width / 2, Color{0, 0, 0, 60});
    if (picked) {
        // This ring covers 3 to 6 points outside the picture and the focus ring below 6 to 8, so a
        // card that is both picked and focused shows the two side by side.
        p.circle_stroke(centre, width / 2 + 3 + 1.5f, gui::Stroke{3, c.button_active});
        // The badge's centre is as far from the picture's right and bottom edges as its radius, so
        // its disc just touches them. It is painted after the ring and covers part of it.
        const ImVec2 badge(pic.Max.x - 14, pic.Max.y - 14);
        p.circle_filled(badge, 14, c.button_active);
        p.circle_stroke(badge, 14 + 1.5f, gui::Stroke{3, c.main});
        p.icon_text(badge, icon(0xE182), font(family_phosphor_fill, 15), Color::rgb(255, 255, 255));
    }
    if (ui.ctx().focus().shown(r.id))
        p.circle_stroke(centre, width / 2 + 6 + 1, gui::Stroke{2, c.text});
    const FontId f = font(family_semibold, 13);
    const float y = pic.Max.y + 8;
    if (y + 13 > r.rect.Max.y)
        return r.clicked;
    // A longer name wraps into the rows there is room for; only the last of them ends in "…".
    const size_t rows = 1 + static_cast<size_t>(std::max(0.0f, (r.rect.Max.y - y - 13) / 16));
    float at = y;
    for (const gui::Galley& g : wrapped_lines(ui.ctx(), artist.name, f, c.text, width, rows)) {
        p.text(ImVec2(r.rect.Min.x + (width - g.size.x) / 2, at), g);
        at += 16;
    }
    return r.clicked;
}

// The order of the tests matters: an error is shown even while loading is set, and an empty list
// counts as "No artists found" only when nothing is loading.
void result_area(PickArtists& state, gui::Ui& ui) {
    const LookColors& c = look().colors;
    if (state.error_text) {
        ui.add_space(30);
        centred_text(ui, tr(*state.error_text), font(family_proportional, 13.5f), c.subtext);
        return;
    }
    if (state.loading) {
        ui.add_space(40);
        const ImRect s = ui.reserve(ImVec2(ui.available_width(), 22));
        gui::spinner(ui, s.GetCenter(), 9, 2.2f, c.subtext);
        ui.add_space(8);
        centred_text(ui, tr("Loading artists…"), font(family_proportional, 13.5f), c.subtext);
        return;
    }
    if (state.found_artists.empty()) {
        ui.add_space(40);
        centred_text(ui, tr("No artists found"), font(family_semibold, 16), c.text);
        ui.add_space(6);
        centred_text(ui, tr("Try another name or genre."), font(family_proportional, 13.5f), c.subtext);
        return;
    }
    // The rings of picked and focused cards reach 8 points past the card: kept inside the clip.
    constexpr float ring_room = 8;
    // The cards get the width less ring_room at both sides and 4 points more: a region of 500
    // leaves 480.
    const PickerGrid grid = pick_artists_grid(ui.available_width() - 4 - 2 * ring_room);
    const std::vector<ArtistInfo>& artists = state.found_artists;
    std::optional<size_t> clicked; // toggled once the list is drawn
    ui.add_space(ring_room);
    // Seven artists in three columns give rows 0–2, 3–5 and 6. The grid must have at least one
    // column, or start would never advance.
    for (size_t start = 0; start < artists.size(); start += grid.columns) {
        const size_t end = std::min(artists.size(), start + grid.columns);
        ui.row(grid.card_width + 26, gui::Dir::LeftToRight, false, [&](gui::Ui& row) {
            row.set_item_spacing(ImVec2(12, 0));
            row.add_space(ring_room);
            for (size_t i = start; i < end; ++i)
                if (artist_card(state, row, artists[i], grid.card_width, i))
                    clicked = i;
        });
        ui.add_space(14);
    }
    // `artists` refers into the state and the cards read the picks from it, so toggling waits
    // until the loops are done. All cards of one frame thus show the same set of picks.
    if (clicked)
        pick_artists_toggle_pick(state, artists[*clicked]);
}

} // namespace

// A fixed id, not one derived from a region, lets the dialog body ask whether the field has the
// focus without knowing where it was drawn. Two pickers shown at once would share it.
gui::Id pick_artists_field_id() {
    return 0x70616673; // "pafs"
}

// `height` is that of the scrolling results alone; the field, the chips and the gaps come on top
// of it. `now` is stored as the time of the last edit, so it has to come from the clock that time
// is later compared with.
void pick_artists_ui(PickArtists& state, gui::Ui& ui, double now, float height, const PickArtistsCalls& calls) {
    gui::Ctx& ctx = ui.ctx();
    const LookColors& c = look().colors;
    const float w = std::max(1.0f, ui.available_width());
    // The search field.
    const ImRect box = ui.reserve(ImVec2(w, 9 + 18 + 9));
    gui::Painter p = ui.painter();
    p.rect_filled(box, 18, c.highlight);
    p.icon_text(ImVec2(box.Min.x + 14 + 8, box.Min.y + 9 + 9), icon(0xE30C), font(family_proportional, 16), c.subtext);
    gui::TextFieldOptions fo;
    fo.hint = std::string(tr("Search for an artist"));
    fo.font = font(family_proportional, 14);
    fo.hint_color = c.text_faint;
    // The text starts 44 points in, past the icon. The lower limit of 45 keeps the field at least
    // 1 point wide when the box is very narrow.
    const ImRect field(box.Min.x + 14 + 8 + 22, box.Min.y + 9, std::max(box.Min.x + 45, box.Max.x - 14), box.Max.y - 9);
    const gui::TextFieldResult f = gui::text_field(ui, pick_artists_field_id(), field, state.query, fo);
    // Typing starts no search here; only the time of the change is noted.
    if (f.changed)
        state.change_time = now;
    ui.add_space(12);

    // The genre chips in a wrapping row.
    const float chip_h = 30;
    float x = 0;
    std::vector<std::vector<size_t>> lines(1);
    for (size_t i = 0; i < std::size(picker_genres); ++i) {
        // Measured as the chip shows it: translated.
        const float cw = gui::text_size(ctx, tr(picker_genres[i].label), font(family_medium, 12.5f)).x + 26;
        // x counts the 8-point gap after each chip. In a width of 200, chips of 90 and 80 bring x
        // to 186, so one of 60 starts a new line. Testing x > 0 lets a chip wider than the whole
        // row stay on its line instead of leaving an empty one before it.
        if (x > 0 && x + cw > w) {
            lines.emplace_back();
            x = 0;
        }
        lines.back().push_back(i);
        x += cw + 8;
    }
    std::optional<uint32_t> clicked;
    for (const auto& line : lines) {
        ui.row(chip_h, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
            row.set_item_spacing(ImVec2(8, 0));
            for (size_t i : line) {
                const PickerGenre& g = picker_genres[i];
                const bool on = std::find(state.chosen_genres.begin(), state.chosen_genres.end(), g.id) !=
                                state.chosen_genres.end();
                if (chip(row, g.label, on).clicked)
                    clicked = g.id;
            }
        });
        // The region's own item spacing is taken off, so the chip lines stand 8 points apart
        // whatever that spacing is.
        ui.add_space(8 - ui.item_spacing().y);
    }
    // Toggled after the loops because they read chosen_genres for every chip.
    if (clicked)
        pick_artists_toggle_genre(state, *clicked, ctx.repaint(), calls);
    ui.add_space(14);

    gui::scroll_area(ui, ui.make_id("pick_artists_results"), ImVec2(w, std::max(1.0f, height)),
                     [&](gui::Ui& area) { result_area(state, area); });
    ui.add_space(14);
}

// continue_ and skip are only ever set to true here, so the caller must clear them beforehand.
// Both can be raised in one frame, by Enter and a click on Skip, and the caller decides which one
// wins.
void pick_artists_dialog_body(PickArtists& state, gui::Ui& ui, double now, float height, bool& continue_, bool& skip,
                              const PickArtistsCalls& calls) {
    gui::Ctx& ctx = ui.ctx();
    const LookColors& c = look().colors;
    const float w = std::max(1.0f, ui.available_width());
    {
        const gui::Galley g = gui::layout_elided(ctx, tr("Pick artists you like"), font(family_bold, 24), c.text, w);
        ui.painter().text(ui.reserve(ImVec2(w, g.size.y)).Min, g);
    }
    ui.add_space(6);
    for (const gui::Galley& g :
         wrapped_lines(ctx, tr("Choose 3 or more. Your home page starts from them, and from artists like them, until what you play takes over."),
                       font(family_proportional, 13.5f), c.subtext, w))
        ui.painter().text(ui.reserve(ImVec2(w, g.size.y + 2)).Min, g);
    ui.add_space(16);
    pick_artists_ui(state, ui, now, height, calls);

    // Counted after pick_artists_ui, so a card clicked in this frame already shows in the count,
    // the button and the Enter test below.
    const size_t n = state.picked_artists.size();
    ui.row(40, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        const std::string count = n > 0 ? std::to_string(n) + " " + std::string(tr("picked")) : std::string(tr("None picked yet"));
        const gui::Galley g = gui::layout_elided(ctx, count, font(family_medium, 13), c.subtext, 200);
        row.painter().text(ImVec2(row.max_rect().Min.x, row.max_rect().GetCenter().y - g.size.y / 2), g);
        // A second region over the same row, filled from the right: the count stays at the left,
        // and Continue, added first, stands rightmost.
        gui::Ui buttons = row.child(row.max_rect(), gui::Dir::RightToLeft, true, "buttons");
        buttons.set_item_spacing(ImVec2(10, 0));
        const bool can = pick_artists_can_continue(n);
        // One pick gives "Pick 2". The subtraction is unsigned, so pick_artists_can_continue must
        // hold from 3 picks on, or 3 - n would wrap to a huge number.
        const std::string primary = can ? std::string(tr("Continue")) : std::string(tr("Pick")) + " " + std::to_string(3 - n);
        if (dialog_button(buttons, primary, true, can).clicked && can)
            continue_ = true;
        if (dialog_button(buttons, tr("Skip"), false, true).clicked)
            skip = true;
    });
    // Only the topmost dialog reads Enter.
    if (!gui::in_topmost_modal(ui))
        return;
    // Return and the keypad's Enter count alike. Whether they continue also depends on the number
    // of picks and on the search field having the focus.
    const int enters = ctx.input().count_pressed(SDL_SCANCODE_RETURN) + ctx.input().count_pressed(SDL_SCANCODE_KP_ENTER);
    if (pick_artists_enter_continues(static_cast<size_t>(enters), n, ctx.focus().has(pick_artists_field_id())))
        continue_ = true;
}

} // namespace vorna::ui
