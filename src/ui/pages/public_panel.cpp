/*
 * Draws two rows of pill buttons and turns their clicks into calls on the App and the gui context.
 * The playlist row has two forms: a publish button while no well-formed public id is stored, else
 * a badge followed by the link, view and unpublish buttons. Nothing is kept here between frames,
 * so the form follows the id and the playlist's songs as they are at each draw.
 */
#include "ui/pages/public_panel.h"

#include <cmath>

#include <fmt/format.h>

#include "app/app.h"
#include "app/share_link.h"
#include "base/tr.h"
#include "net/account.h"
#include "net/net.h"
#include "online/accounts/accounts.h"
#include "ui/pages/online.h"
#include "widgets/buttons.h"
#include "widgets/focus.h"

namespace vorna {

namespace {

// The limit of 1e6 is far wider than a label, so the text isn't cut.
void small_label(gui::Ui& ui, const std::string& text, Color color) {
    gui::Galley g = gui::layout_elided(ui.ctx(), text, font(family_proportional, 12), color, 1e6f);
    ImRect r = ui.reserve(g.size);
    ui.painter().text(r.Min, g);
}

// The "Public" badge: a tinted pill with the globe icon, two spaces and the word. The icon is drawn
// from the icon font, which the text fonts lack.
void public_badge(gui::Ui& ui) {
    const LookColors& c = look().colors;
    gui::Ctx& ctx = ui.ctx();
    const FontId text_font = font(family_semibold, 12);
    const std::string globe = icon(0xE28C);
    const float icon_w = gui::text_size(ctx, globe, font(family_icon_regular, 12)).x;
    const float gap = gui::text_size(ctx, "  ", text_font).x;
    gui::Galley g = gui::layout_elided(ctx, tr("Public"), text_font, c.button_active, 1e6f);
    // The 20 and 8 are padding, 10 points at each side and 4 above and below: icon 12, gap 6 and
    // word 36 give a pill 74 wide.
    ImRect r = ui.reserve(ImVec2(icon_w + gap + g.size.x + 20, g.size.y + 8));
    gui::Painter p = ui.painter();
    p.rect_filled(r, 12, c.button.scaled(0.18f));
    p.icon_text(ImVec2(r.Min.x + 10 + icon_w / 2, r.GetCenter().y), globe, text_font, c.button_active);
    p.text(ImVec2(r.Min.x + 10 + icon_w + gap, r.Min.y + 4), g);
}

} // namespace

void public_playlist_panel(gui::Ui& ui, const std::optional<std::string>& public_id, size_t shareable, App& app,
                           size_t playlist, gui::Ctx& ctx) {
    ui.set_item_spacing(ImVec2(10, ui.item_spacing().y));
    const LookColors& c = look().colors;
    // An index past the last playlist counts as 0 songs, which also keeps both notes below from
    // showing.
    const size_t total = playlist < app.saved.playlists.size() ? app.saved.playlists[playlist].tracks.size() : 0;
    // A stored id of the wrong shape (a restored backup) counts as not public.
    const bool is_public = public_id && check_public_playlist_id(*public_id).has_value();
    if (!is_public) {
        // The button gets its own child so that the disabled state and the fading don't spread to
        // the rest of the row.
        gui::Ui scope = ui.child(ImRect(ui.cursor(), ui.max_rect().Max), ui.dir(), true, "make-public");
        scope.set_enabled(shareable > 0 && app.account_jobs == 0);
        if (!scope.enabled())
            scope.multiply_opacity(0.5f);
        const bool clicked = pill_button(scope, icon(0xE28C), "Make public").clicked;
        // Claims the button's width in the parent row, so the note that may follow starts to its
        // right.
        ui.reserve(ImVec2(scope.min_rect().Max.x - ui.cursor().x, 0));
        if (clicked)
            app.publish_playlist(playlist, ctx);
        // An empty playlist gets the disabled button without this note.
        if (shareable == 0 && total > 0)
            small_label(ui, std::string(tr("Songs from your computer can't be shared.")), c.text_faint);
        return;
    }
    public_badge(ui);
    if (pill_button(ui, icon(0xE2E2), "Copy link").clicked) {
        ctx.copy_text(public_playlist_link(*public_id));
        app.toast(std::string(tr("Link copied")), ctx);
    }
    if (pill_button(ui, icon(0xE220), "View").clicked)
        app.navigate(Page::public_playlist(*public_id), ctx);
    if (pill_button(ui, icon(0xE308), "Make private").clicked)
        app.unpublish_playlist(playlist, ctx);
    // The test also keeps the unsigned subtraction from wrapping: 12 songs with 9 shareable give
    // 3.
    if (total > shareable)
        small_label(ui, fmt::format("{} {}", total - shareable, tr("songs from your computer aren't shared")),
                    c.text_faint);
}

void user_page_actions(gui::Ctx& ctx, gui::Ui& ui, const User& user, App& app, bool is_me) {
    ui.set_item_spacing(ImVec2(6, ui.item_spacing().y));
    const std::string link = profile_link(user.username);
    if (pill_button(ui, icon(0xE2E2), "Copy link").clicked) {
        ctx.copy_text(link);
        app.toast(std::string(tr("Link copied")), ctx);
    }
    if (pill_button(ui, icon(0xE288), "Open on the website").clicked)
        ctx.open_url(user_share_link(user.username, is_me));
    if (is_me && pill_button(ui, icon(0xE3B4), "Edit profile").clicked) {
        AccountDialog& d = open_account_dialog(app, AccountMode::PublicProfile);
        // Filled in after opening, so editing starts from the text the page shows.
        d.bio = user.bio;
    }
}

} // namespace vorna
