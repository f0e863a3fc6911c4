// The confirmation of a backup restore; the App carries it out.
#include <fmt/format.h>

#include "app/app.h"
#include "base/tr.h"
#include "ui/dialogs/host.h"
#include "ui/dialogs/steps.h"
#include "widgets/focus.h"

namespace vorna::ui {

namespace {
// The value spells "rest" in ASCII, one byte a letter, which keeps it apart from the update
// dialog's id.
constexpr gui::Id restore_dialog_id = 0x72657374; // "rest"

// Draws the dialog and reports only through the two flags: the main button sets restore, while
// Cancel and Escape clear keep_open. It touches no App state, so restore_step decides what
// follows.
void restore_backup_dialog_ui(gui::Ui& ui, const std::string& label, const Saved& library, bool& restore,
                              bool& keep_open) {
    const bool escape = dialog_escape(ui);
    ui.set_item_spacing_y(0);
    dialog_title(ui, tr("Restore this backup?"));
    ui.add_space(8);
    dialog_text(ui,
                fmt::format("{} ({}: {}, {}: {})", label, tr("Liked Songs"), library.liked.size(), tr("Playlists"),
                            library.playlists.size()),
                look().colors.subtext);
    ui.add_space(13);
    dialog_text(ui,
                tr("It replaces your likes, playlists and history. Your settings stay as they are, and your library "
                   "as it is now is backed up first."),
                look().colors.subtext);
    ui.add_space(16);
    dialog_button_row(ui, [&](gui::Ui& row) {
        if (dialog_main_button(row, tr("Restore")).clicked)
            restore = true;
        const gui::Response cancel = dialog_button(row, tr("Cancel"));
        if (cancel.clicked)
            keep_open = false;
        // Cancel takes the focus whenever nothing else holds it, so the keyboard starts on the
        // choice that replaces nothing.
        if (!row.ctx().focus().any())
            row.ctx().focus().request(cancel.id);
    });
    if (escape)
        keep_open = false;
}
} // namespace

void restore_step(App& app, gui::Ctx& ctx) {
    if (!app.pending_restore)
        return;
    // The request is taken out of the App before drawing. Moving from the optional's value leaves
    // the optional engaged, hence the reset; a request without a library is thereby dropped.
    PendingRestore pending = std::move(*app.pending_restore);
    app.pending_restore.reset();
    if (!pending.library)
        return;
    bool restore = false, keep_open = true;
    dialog_modal(ctx, restore_dialog_id, DialogFrame::Standard, 400, [&](gui::Ui& ui) {
        restore_backup_dialog_ui(ui, pending.label, *pending.library, restore, keep_open);
    });
    // Restore wins if both flags change in one frame. An unanswered request goes back for the next
    // frame; a cancelled one is simply not put back.
    if (restore)
        app.restore_backup(std::move(pending.library), ctx);
    else if (keep_open)
        app.pending_restore = std::move(pending);
}

} // namespace vorna::ui
