// The Pick artists dialog: its automatic opening for a library with nothing to start the home page
// from, the dialog itself, and what Continue and Skip do. Until the dialog host draws it among the
// other dialogs, the root layout calls the step and it shows in a window of its own over the shell.
#include <algorithm>

#include "app/app.h"
#include "base/tr.h"
#include "gui/layers.h"
#include "ui/pick_artists_view.h"
#include "widgets/focus.h"

namespace vorna {

namespace {

// The picker's searches run through the App's job launcher, so tests keep or refuse them.
PickArtistsCalls picker_calls(App& app) {
    PickArtistsCalls calls = default_pick_artists_calls();
    calls.start = [&app](std::function<void()> body) { return app.start_job("pick artists", std::move(body)); };
    return calls;
}

} // namespace

void App::open_artist_picker(gui::Ctx& ctx) {
    pick_artists.emplace();
    pick_artists_start_search(*pick_artists, ctx.repaint(), picker_calls(*this));
}

void App::artist_picker_step(gui::Ctx& ctx) {
    if (pick_artists_switch) {
        pick_artists_switch = false;
        if (!pick_artists)
            open_artist_picker(ctx);
    }
    // Opened by itself once, for a library without followed artists and with few played ones.
    if (!pick_artists && !saved.artists_picked && !intro && options_.start_jobs) {
        switch (pick_artists_start_rule(saved.artists_picked, saved.followed_artists.size(), saved.played_artists.size())) {
        case PickerStart::MarkPicked:
            saved.artists_picked = true;
            break;
        case PickerStart::Open:
            open_artist_picker(ctx);
            break;
        case PickerStart::Nothing:
            break;
        }
    }
    if (!pick_artists)
        return;
    pick_artists_poll(*pick_artists, ctx.time(), ctx.repaint(), picker_calls(*this));
    const float sw = ctx.info().width, sh = ctx.info().height;
    const float width = std::clamp(sw - 80, 420.0f, 760.0f);
    const float list_h = std::clamp(sh - 420, 220.0f, 520.0f);
    bool done = false, skip = false;
    const float card_h = list_h + 330;
    const ImRect card((sw - width - 48) / 2, std::max(8.0f, (sh - card_h) / 2), (sw + width + 48) / 2,
                      std::max(8.0f, (sh - card_h) / 2) + card_h);
    const LookColors& c = look().colors;
    gui::area(ctx, "pick_artists_dialog", ImRect(0, 0, sw, sh), gui::Layer::Overlay, true, [&](gui::Ui& ui) {
        gui::Painter p = ui.painter();
        (void)ui.interact(ImRect(0, 0, sw, sh), ui.make_id("backdrop"), gui::SenseClick | gui::SenseDrag);
        p.rect_filled(ImRect(0, 0, sw, sh), 0, Color{0, 0, 0, 100});
        p.rect_filled(card, look().radius_lg, c.card);
        p.rect_stroke(card, look().radius_lg, gui::Stroke{1, c.border}, gui::StrokeKind::Inside);
        (void)ui.interact(card, ui.make_id("card"), gui::SenseClick | gui::SenseDrag);
        gui::Ui body = ui.child(ImRect(card.Min.x + 24, card.Min.y + 24, card.Max.x - 24, card.Max.y - 24),
                                gui::Dir::TopDown, false, "body");
        ui::pick_artists_dialog_body(*pick_artists, body, ctx.time(), list_h, done, skip, picker_calls(*this));
    });
    if (!done && !skip)
        return;
    std::vector<ArtistInfo> picks = std::move(pick_artists->picked_artists);
    pick_artists.reset();
    saved.artists_picked = true;
    save_now = true;
    if (!done)
        return;
    follow_picked_artists(saved.followed_artists, picks);
    page_cache.erase("home");
    toast(std::string(tr("Your home page now starts from your artists")), ctx);
}

} // namespace vorna
