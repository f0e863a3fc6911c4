// The Pick artists dialog: its automatic opening for a library with nothing to start the home page
// from, the dialog itself in the host's modal window, and what Continue and Skip do.
#include <algorithm>

#include "app/app.h"
#include "base/tr.h"
#include "ui/dialogs/host.h"
#include "ui/dialogs/steps.h"
#include "ui/parts/pick_artists_view.h"

namespace vorna {

namespace {

constexpr gui::Id pick_artists_dialog_id = 0x7069636b; // "pick"

} // namespace

void App::open_artist_picker(gui::Ctx& ctx) {
    pick_artists.emplace();
    pick_artists_start_search(*pick_artists, ctx.repaint(), ui::app_picker_calls(*this));
}

void App::artist_picker_step(gui::Ctx& ctx) {
    if (pick_artists_switch) {
        pick_artists_switch = false;
        if (!pick_artists)
            open_artist_picker(ctx);
    }
    // Opened by itself once, for a library without followed artists and with few played ones,
    // while no account dialog, profile editor or intro is showing, nor a library notice from the start.
    if (!pick_artists && !saved.artists_picked && !pick_artists_held && !account_dialog && !profile_edit && !intro &&
        options_.start_jobs) {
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
    pick_artists_poll(*pick_artists, ctx.time(), ctx.repaint(), ui::app_picker_calls(*this));
    const ui::PickerSize size = ui::pick_artists_dialog_size(ctx.info().width, ctx.info().height);
    bool done = false, skip = false;
    // Neither Escape nor the backdrop closes it: only Continue and Skip.
    ui::dialog_modal(ctx, pick_artists_dialog_id, ui::DialogFrame::Standard, size.width, [&](gui::Ui& body) {
        ui::pick_artists_dialog_body(*pick_artists, body, ctx.time(), size.list_height, done, skip, ui::app_picker_calls(*this));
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

namespace ui {

PickerSize pick_artists_dialog_size(float screen_width, float screen_height) {
    return PickerSize{std::clamp(screen_width - 80, 420.0f, 760.0f), std::clamp(screen_height - 420, 220.0f, 520.0f)};
}

void artist_picker_steps(App& app, gui::Ctx& ctx) {
    app.artist_picker_step(ctx);
}

} // namespace ui

} // namespace vorna
