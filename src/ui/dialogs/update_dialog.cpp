/*
 * Turns the App's update state into a banner and a modal dialog, and clicks on them into a started
 * install, an opened page or a dismissal. update_banner_of reduces the state to plain data that
 * update_banner_ui draws. For the dialog, update_dialog_shown decides, update_dialog_ui draws and
 * fills two flags, and update_dialog_step acts on them once the modal call returns. Both start an
 * install through the start_update_install hook and do nothing when it is empty. Banner and dialog
 * are dismissed by separate flags, so answering the dialog does not close the banner.
 */
#include "ui/dialogs/update_dialog.h"

#include <cmath>

#include <fmt/format.h>

#include "app/app.h"
#include "base/tr.h"
#include "gui/modal.h"
#include "ui/dialogs/host.h"
#include "ui/parts/dialog_seams.h"
#include "ui/dialogs/steps.h"
#include "widgets/buttons.h"
#include "widgets/focus.h"

namespace vorna::ui {

namespace {

constexpr gui::Id update_dialog_id = 0x75706474; // "updt"

std::string available_text(const std::string& version) {
    return fmt::format("{} {} {}", tr("Vorna"), version, tr("is available."));
}

// "What's new" opens only an https page; anything else gives the project's release page.
void open_release_page(gui::Ctx& ctx, const ReleaseInfo& release) {
    const auto& page = dialog_seams().release_page;
    const std::string url = page ? page(release) : release.page_url;
    if (url.starts_with("https://"))
        (void)ctx.open_url(url);
}

} // namespace

// The pointer leads into the given state, so it holds only until that state is replaced.
const ReleaseInfo* update_release(const UpdateState& state) {
    if (const auto* a = std::get_if<update::Available>(&state))
        return &a->release;
    if (const auto* f = std::get_if<update::DownloadFailed>(&state))
        return &f->release;
    if (const auto* d = std::get_if<update::Downloading>(&state))
        return &d->release;
    return nullptr;
}

// Hiding affects only the two dismissable banners, available and failed. A running download or
// install shows even after the user closed the earlier banner.
std::optional<UpdateBanner> update_banner_of(const UpdateState& state, bool hidden) {
    UpdateBanner b;
    if (const auto* a = std::get_if<update::Available>(&state)) {
        if (hidden)
            return std::nullopt;
        b.message = available_text(a->release.version);
        b.dismissable = true;
        return b;
    }
    if (const auto* d = std::get_if<update::Downloading>(&state)) {
        // A missing counter reads as 0, and NaN or infinity is replaced by 0 before it reaches the
        // text and the bar. A progress of 0.42 reads "42%".
        const float p = d->progress ? d->progress->load() : 0.0f;
        b.downloading = true;
        b.progress = std::isfinite(p) ? p : 0.0f;
        b.message = fmt::format("{} {}\u2026 {:.0f}%", tr("Downloading Vorna"), d->release.version, 100.0 * b.progress);
        return b;
    }
    // No flag is set here, which is what makes update_banner_ui fall through to the spinner.
    if (std::holds_alternative<update::Installing>(state)) {
        b.message = std::string(tr("Installing the update. Vorna restarts in a moment."));
        return b;
    }
    if (const auto* f = std::get_if<update::DownloadFailed>(&state)) {
        if (hidden)
            return std::nullopt;
        b.message = f->error;
        b.failed = true;
        b.dismissable = true;
        return b;
    }
    return std::nullopt;
}

void update_banner_ui(App& app, gui::Ui& outer, const UpdateBanner& banner) {
    const ThemeLook& lk = look();
    const LookColors& c = lk.colors;
    const float w = outer.available_width();
    // The height is a 30 point row with 8 points above and below, matching the insets of the child
    // below.
    const ImRect frame = outer.reserve(ImVec2(w, 30 + 16));
    gui::Painter p = outer.painter();
    p.rect_filled(frame, lk.radius_md, c.card);
    p.rect_stroke(frame, lk.radius_md, gui::Stroke{1, c.button.scaled(0.6f)}, gui::StrokeKind::Inside);
    gui::Ui row = outer.child(ImRect(frame.Min.x + 14, frame.Min.y + 8, frame.Max.x - 14, frame.Max.y - 8),
                              gui::Dir::LeftToRight, true, "update_banner");
    const ImRect ic = row.reserve(ImVec2(22, 22));
    row.painter().icon_text(ic.GetCenter(), icon(banner.failed ? 0xE4E0 : 0xE030), font(family_icon_regular, 18), c.button);
    // 360 points are held back for the buttons on the right; the floor of 1 keeps the width
    // positive in a narrow window.
    const gui::Galley g = gui::layout_elided(row.ctx(), banner.message, font(family_medium, 13.5f), c.text,
                                             std::max(1.0f, row.available_width() - 360));
    row.painter().text(row.reserve(g.size).Min, g);
    // Laid out from the right edge, so the first widget added stands outermost: close, then the
    // main button, then "What's new".
    gui::Ui right = row.child(row.max_rect(), gui::Dir::RightToLeft, true, "right");
    if (banner.dismissable) {
        if (icon_button(right, icon(0xE4F6), 16, c.subtext, tr("Not now")).clicked)
            app.update.banner_closed = true;
        // A retry after a failed download takes the same route as the first install.
        if (dialog_main_button(right, tr(banner.failed ? "Try again" : "Update now")).clicked)
            if (const auto& install = dialog_seams().start_update_install)
                install(app, right.ctx());
        if (dialog_button(right, tr("What's new")).clicked)
            if (const ReleaseInfo* r = update_release(app.update.state))
                open_release_page(right.ctx(), *r);
    } else if (banner.downloading) {
        gui::Ui bar = right.child(right.reserve(ImVec2(160, 6)), gui::Dir::LeftToRight, true, "bar");
        gui::progress_bar(bar, ImVec2(160, 6), banner.progress, c.highlight, c.button, 3);
    } else {
        const ImRect s = right.reserve(ImVec2(16, 16));
        gui::spinner(right, s.GetCenter(), 7, 2, c.button);
    }
    outer.add_space(6);
}

void update_dialog_ui(gui::Ui& ui, const std::string& version, const std::string& page_url, bool& update_now,
                      bool& later) {
    const bool escape = dialog_escape(ui);
    const LookColors& c = look().colors;
    ui.set_item_spacing_y(0);
    ui.row(30, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        const ImRect ic = row.reserve(ImVec2(28, 28));
        row.painter().icon_text(ic.GetCenter(), icon(0xE030), font(family_icon_regular, 24), c.button);
        const gui::Galley g = gui::layout_elided(row.ctx(), available_text(version), font(family_bold, 19), c.text,
                                                 row.available_width());
        row.painter().text(row.reserve(g.size).Min, g);
    });
    ui.add_space(8);
    dialog_text(ui, tr("It only takes a moment: Vorna restarts and your library stays as it is."), c.subtext);
    ui.add_space(16);
    ui.row(34, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        // Neither flag is set, so the dialog stays open behind the page. The temporary release
        // carries nothing but the address.
        if (dialog_button(row, tr("What's new")).clicked) {
            ReleaseInfo r;
            r.page_url = page_url;
            open_release_page(row.ctx(), r);
        }
        gui::Ui right = row.child(row.max_rect(), gui::Dir::RightToLeft, true, "right");
        if (dialog_main_button(right, tr("Update now")).clicked)
            update_now = true;
        if (dialog_button(right, tr("Later")).clicked)
            later = true;
    });
    if (escape)
        later = true;
}

// Only an available release opens the dialog; a failed download is left to the banner.
bool update_dialog_shown(const App& app) {
    return std::holds_alternative<update::Available>(app.update.state) && !app.report_form &&
           !app.update_dialog_answered && !app.intro && update_dialog_gates(app);
}

void update_dialog_step(App& app, gui::Ctx& ctx) {
    if (!update_dialog_shown(app))
        return;
    const auto* available = std::get_if<update::Available>(&app.update.state);
    // Copies, so the drawing holds no reference into app.update.state.
    const std::string version = available->release.version, url = available->release.page_url;
    bool update_now = false, later = false;
    dialog_modal(ctx, update_dialog_id, DialogFrame::Standard, 400,
                 [&](gui::Ui& ui) { update_dialog_ui(ui, version, url, update_now, later); });
    // Either answer ends the dialog, and the flag is set before the install begins. With no answer
    // it is drawn again next frame.
    if (update_now || later)
        app.update_dialog_answered = true;
    if (update_now)
        if (const auto& install = dialog_seams().start_update_install)
            install(app, ctx);
}

} // namespace vorna::ui
