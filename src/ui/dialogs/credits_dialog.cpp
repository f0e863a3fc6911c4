// The song credits dialog: the people and the catalogue facts of a song. Its texts stay in English
// in every UI language.
#include <fmt/format.h>

#include "app/app.h"
#include "gui/modal.h"
#include "online/deezer/deezer_fetch.h"
#include "ui/dialogs/host.h"
#include "ui/dialogs/steps.h"
#include "ui/parts/helpers.h"
#include "widgets/artwork.h"
#include "widgets/focus.h"

namespace vorna::ui {

namespace {

constexpr gui::Id credits_dialog_id = 0x63726564; // "cred"
constexpr float popup_margin = 8;      // the popup frame's, inside it
constexpr float window_gap = 24;       // kept free above and below the dialog
constexpr float min_items_height = 120; // a tiny window still shows a few items

// Every item is as tall as one line of each font, so an item scrolled out of sight only takes its
// room: a song with hundreds of people lays out the few that show.
struct RowHeights {
    float value, label;
};

RowHeights row_heights(gui::Ctx& ctx) {
    return {std::max(gui::text_size(ctx, "Ag", font(family_medium, 14)).y, 18.0f),
            std::max(gui::text_size(ctx, "Ag", font(family_proportional, 12)).y, 15.0f)};
}

void credits_row(gui::Ui& ui, const RowHeights& h, std::string_view label, std::string_view value) {
    const LookColors& c = look().colors;
    const float w = ui.available_width();
    const ImRect v = ui.reserve(ImVec2(w, h.value));
    const ImRect l = ui.reserve(ImVec2(w, h.label));
    if (ui.is_visible(ImRect(v.Min, l.Max))) {
        ui.painter().text(v.Min, gui::layout_elided(ui.ctx(), value, font(family_medium, 14), c.text, w));
        ui.painter().text(l.Min, gui::layout_elided(ui.ctx(), label, font(family_proportional, 12), c.subtext, w));
    }
    ui.add_space(6);
}

void credit_items(gui::Ui& ui, const Track& song, const SongCredits& cr) {
    const LookColors& c = look().colors;
    const RowHeights h = row_heights(ui.ctx());
    if (cr.contributors.empty()) {
        credits_row(ui, h, "Main artist", song.artist.name);
        for (const ArtistRef& f : song.featured)
            credits_row(ui, h, "Featured artist", f.name);
    } else {
        for (const DzContributor& p : cr.contributors)
            credits_row(ui, h, p.role, p.name);
    }
    const ImRect line = ui.reserve(ImVec2(ui.available_width(), 1));
    ui.painter().line(line.Min, ImVec2(line.Max.x, line.Min.y), gui::Stroke{1, c.border});
    ui.add_space(4);
    if (cr.album)
        credits_row(ui, h, "Album", *cr.album);
    if (cr.release_date)
        credits_row(ui, h, "Released", format_release_date(*cr.release_date));
    if (!cr.genres.empty()) {
        std::string joined;
        for (const DzGenre& g : cr.genres)
            joined += (joined.empty() ? "" : ", ") + g.name;
        credits_row(ui, h, "Genre", joined);
    }
    if (cr.label)
        credits_row(ui, h, "Label", *cr.label);
    if (cr.bpm)
        credits_row(ui, h, "Tempo", fmt::format("{:.0f} BPM", *cr.bpm));
    if (cr.isrc)
        credits_row(ui, h, "ISRC", *cr.isrc);
}

void credits_dialog_ui(gui::Ui& ui, const Track& song, const App& app, bool& close) {
    const LookColors& c = look().colors;
    ui.set_item_spacing_y(0);
    ui.row(56, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        const ImRect pic = row.reserve(ImVec2(56, 56));
        cover_image(row, pic, song.small_cover(), 6);
        gui::Ui col = row.child(ImRect(row.cursor(), ImVec2(row.max_rect().Max.x, row.max_rect().Max.y)),
                                gui::Dir::TopDown, false, "titles");
        col.add_space(8);
        const gui::Galley t = gui::layout_elided(col.ctx(), "Credits", font(family_bold, 18), c.text, col.available_width());
        col.painter().text(col.reserve(ImVec2(col.available_width(), 22)).Min, t);
        const gui::Galley s = gui::layout_elided(col.ctx(), song.title, font(family_medium, 13.5f), c.subtext,
                                                 col.available_width());
        col.painter().text(col.reserve(ImVec2(col.available_width(), 18)).Min, s);
    });
    ui.add_space(10);
    if (std::holds_alternative<App::CreditsLoading>(app.credits_state)) {
        ui.row(24, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
            const ImRect r = row.reserve(ImVec2(20, 20));
            gui::spinner(row, r.GetCenter(), 8, 2, c.subtext);
            const gui::Galley g = gui::layout_elided(row.ctx(), "Loading credits\u2026", font(family_proportional, 13),
                                                     c.subtext, 300);
            row.painter().text(row.reserve(g.size).Min, g);
        });
    } else if (const auto* failed = std::get_if<App::CreditsFailed>(&app.credits_state)) {
        dialog_text(ui, failed->text, c.subtext);
    } else if (const auto* loaded = std::get_if<std::shared_ptr<const SongCredits>>(&app.credits_state); loaded && *loaded) {
        // The items scroll once the dialog would outgrow the window, so "Close" always shows.
        const float room = ui.ctx().info().height - (56 + 10 + 6 + 34 + 2 * popup_margin + 2 * window_gap);
        gui::bounded_scroll_area(ui, ui.make_id("items"), ui.available_width(), std::max(room, min_items_height),
                                 [&](gui::Ui& area) { credit_items(area, song, **loaded); });
    }
    ui.add_space(6);
    dialog_button_row(ui, [&](gui::Ui& row) {
        if (dialog_button(row, "Close").clicked)
            close = true;
    });
}

} // namespace

void credits_step(App& app, gui::Ctx& ctx) {
    if (!app.credits_song)
        return;
    bool close = false;
    const Track song = *app.credits_song;
    const gui::ModalResponse r = dialog_modal(ctx, credits_dialog_id, DialogFrame::Popup, 380,
                                              [&](gui::Ui& ui) { credits_dialog_ui(ui, song, app, close); });
    if (close || gui::should_close(ctx, r)) {
        app.credits_song.reset();
        app.credits_state = App::CreditsLoading{};
    }
}

} // namespace vorna::ui
