// The dialog host's walk.
#include "ui/dialogs/host.h"

#include "app/app.h"
#include "gui/fonts.h"
#include "gui/input.h"
#include "ui/crop/crop_dialog.h"
#include "ui/dialogs/steps.h"
#include "ui/setup/setup_wizard.h"
#include "ui/parts/shell.h"
#include "widgets/focus.h"

namespace vorna::ui {

void dialogs_ui(App& app, gui::Ctx& ctx) {
    // A setup sign-in that outlived its setup still reaches the App.
    take_late_setup_sign_in(app, ctx);
    // The walk's order is fixed; each step runs whether or not an earlier one drew.
    crash_notice_step(app, ctx);
    report_result_step(app, ctx);
    report_form_step(app, ctx);
    update_dialog_step(app, ctx);
    restore_step(app, ctx);
    credits_step(app, ctx);
    import_step(app, ctx);
    account_step(app, ctx);
    profile_editor_step(app, ctx);
    crop_editor_ui(app, ctx);
    artist_picker_steps(app, ctx);
    delete_playlist_step(app, ctx);
    new_playlist_step(app, ctx);
    rename_playlist_step(app, ctx);
}

std::string topmost_dialog_name(const App& app) {
    // The walk's order backwards: the first open one found is drawn last.
    const std::pair<bool, const char*> walk[] = {
        {app.rename_playlist_form.has_value(), "rename-playlist"},
        {app.new_playlist_dialog.has_value(), "new-playlist"},
        {app.delete_playlist_confirm.has_value(), "delete-playlist"},
        {app.pick_artists.has_value(), "pick-artists"},
        {app.crop.has_value(), "crop"},
        {app.profile_edit.has_value(), "profile-editor"},
        {app.account_dialog.has_value(), "account"},
        {app.import_dialog_open, "import"},
        {app.credits_song.has_value(), "credits"},
        {app.pending_restore.has_value(), "restore"},
        {update_dialog_shown(app), "update"},
        {app.report_form.has_value(), "report-form"},
        {app.crash_notice.has_value(), "crash-notice"},
    };
    for (const auto& [open, name] : walk)
        if (open)
            return name;
    return {};
}

} // namespace vorna::ui
