/*
 * Draws the dialogs that create, rename and delete a playlist and carries out their outcome. Each
 * step moves its record out of the App, runs the body in a modal and then does one of three
 * things: calls the App's action, puts the record back for the next frame, or lets it go, which
 * closes the dialog. The step and its body share two flags, and confirm is tested first, so it
 * wins when both change in one frame. Creating and renaming share one form body; deleting has its
 * own, with the same pair of buttons.
 */
#include "ui/dialogs/playlist_dialogs.h"

#include <fmt/format.h>

#include "app/app.h"
#include "ui/dialogs/host.h"
#include "ui/dialogs/steps.h"
#include "widgets/focus.h"

namespace vorna::ui {

namespace {

constexpr gui::Id new_playlist_id = 0x6e65776c;    // "newl"
constexpr gui::Id rename_playlist_id = 0x72656e6c; // "renl"
constexpr gui::Id delete_playlist_id = 0x64656c6c; // "dell"

// Only ever raises confirm and clears keep_open, so what the keys already decided in the same
// frame is kept.
void two_buttons(gui::Ui& ui, std::string_view main, bool& confirm, bool& keep_open, bool cancel_focus) {
    dialog_button_row(ui, [&](gui::Ui& row) {
        if (dialog_main_button(row, main).clicked)
            confirm = true;
        // The response is kept because the focus request below needs the button's id. It is made
        // only while nothing has the focus, so a user who tabbed to the main button is not pulled
        // back.
        const gui::Response cancel = dialog_button(row, "Cancel");
        if (cancel.clicked)
            keep_open = false;
        // Enter or Space on a fresh delete confirmation goes to "Cancel", never to "Delete".
        if (cancel_focus && !row.ctx().focus().any())
            row.ctx().focus().request(cancel.id);
    });
}

// The name field and the keys of the two editing dialogs. Escape and Enter are taken before the
// field, which would otherwise keep them.
void name_dialog(gui::Ui& ui, std::string_view title, std::string_view hint, std::string_view main,
                 std::string& name, bool& confirm, bool& keep_open) {
    ui.set_item_spacing_y(0);
    const bool escape = dialog_escape(ui);
    const bool enter = dialog_enter(ui);
    dialog_title(ui, title);
    ui.add_space(12);
    // Typing goes to the name unless Tab took the focus to a button.
    dialog_field(ui, ui.make_id("name"), name, hint, !ui.ctx().focus().shown());
    if (enter)
        confirm = true;
    ui.add_space(16);
    two_buttons(ui, main, confirm, keep_open, false);
    // Escape with Enter in one frame leaves confirm set and keep_open cleared, and the steps then
    // confirm.
    if (escape)
        keep_open = false;
}

} // namespace

void new_playlist_button_row(gui::Ui& ui, bool& confirm, bool& keep_open) {
    two_buttons(ui, "Create", confirm, keep_open, false);
}
void rename_playlist_button_row(gui::Ui& ui, bool& confirm, bool& keep_open) {
    two_buttons(ui, "Save", confirm, keep_open, false);
}
void delete_playlist_button_row(gui::Ui& ui, bool& confirm, bool& keep_open) {
    two_buttons(ui, "Delete", confirm, keep_open, true);
}

void new_playlist_dialog_ui(gui::Ui& ui, std::string& name, bool& confirm, bool& keep_open) {
    name_dialog(ui, "New playlist", "My awesome playlist", "Create", name, confirm, keep_open);
}

void rename_playlist_dialog_ui(gui::Ui& ui, std::string& name, bool& confirm, bool& keep_open) {
    name_dialog(ui, "Rename playlist", "", "Save", name, confirm, keep_open);
}

void delete_playlist_dialog_ui(gui::Ui& ui, const std::string& name, bool& confirm, bool& keep_open) {
    ui.set_item_spacing_y(0);
    // Enter is deliberately not read here as it is in name_dialog: it must reach the focused
    // button instead of confirming the deletion.
    const bool escape = dialog_escape(ui);
    dialog_title(ui, "Delete playlist?");
    ui.add_space(8);
    dialog_text(ui, fmt::format("\u201c{}\u201d will be removed from your library. This can't be undone.", name),
                look().colors.subtext);
    ui.add_space(16);
    delete_playlist_button_row(ui, confirm, keep_open);
    if (escape)
        keep_open = false;
}

void delete_playlist_step(App& app, gui::Ctx& ctx) {
    if (!app.delete_playlist_confirm)
        return;
    // Copied before the reset, which destroys the stored value.
    const size_t index = *app.delete_playlist_confirm;
    app.delete_playlist_confirm.reset();
    bool confirm = false, keep_open = true;
    // The position may no longer name a playlist: with three playlists, index 3 gives an empty
    // name instead of a read past the end.
    const std::string name = index < app.saved.playlists.size() ? app.saved.playlists[index].name : std::string();
    // The modal's own response is not used, so only the buttons and Escape end the dialog. The
    // same holds for the two steps below.
    dialog_modal(ctx, delete_playlist_id, DialogFrame::Standard, playlist_dialog_width,
                 [&](gui::Ui& ui) { delete_playlist_dialog_ui(ui, name, confirm, keep_open); });
    if (confirm)
        app.delete_playlist(index, ctx);
    else if (keep_open)
        app.delete_playlist_confirm = index;
}

void new_playlist_step(App& app, gui::Ctx& ctx) {
    if (!app.new_playlist_dialog)
        return;
    auto form = std::move(*app.new_playlist_dialog);
    // Moving out of the value leaves the optional still set, so it needs its own reset; otherwise
    // the dialog would never close.
    app.new_playlist_dialog.reset();
    bool confirm = false, keep_open = true;
    dialog_modal(ctx, new_playlist_id, DialogFrame::Standard, playlist_dialog_width,
                 [&](gui::Ui& ui) { new_playlist_dialog_ui(ui, form.first, confirm, keep_open); });
    // The body edits form.first in place and form.second is only carried along. Putting the whole
    // form back is what keeps the typed name from frame to frame.
    if (confirm)
        app.create_playlist(std::move(form.first), std::move(form.second), ctx);
    else if (keep_open)
        app.new_playlist_dialog = std::move(form);
}

void rename_playlist_step(App& app, gui::Ctx& ctx) {
    if (!app.rename_playlist_form)
        return;
    auto form = std::move(*app.rename_playlist_form);
    app.rename_playlist_form.reset();
    bool confirm = false, keep_open = true;
    dialog_modal(ctx, rename_playlist_id, DialogFrame::Standard, playlist_dialog_width,
                 [&](gui::Ui& ui) { rename_playlist_dialog_ui(ui, form.second, confirm, keep_open); });
    // Here form.second is the edited name, while form.first tells the App which playlist it
    // belongs to.
    if (confirm)
        app.rename_playlist(form.first, form.second);
    else if (keep_open)
        app.rename_playlist_form = std::move(form);
}

} // namespace vorna::ui
