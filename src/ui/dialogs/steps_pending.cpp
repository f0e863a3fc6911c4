// Host steps whose dialogs live with their own subsystems: the account dialog and the profile
// editor. (The artist picker's steps are in src/ui/pick_artists_dialog.cpp.)
#include "ui/dialogs/steps.h"

#include "app/app.h"
#include "ui/crop/crop_dialog.h"
#include "ui/dialogs/account_dialog.h"
#include "ui/parts/dialog_seams.h"
#include "ui/pages/profile_editor.h"

namespace vorna::ui {

// The update dialog waits for the account dialog, the artist picker and the first-run setup (whose
// overlay would hide it while it took the keys); after the setup it waits for the intro too.
bool update_dialog_gates(const App& app) {
    return !app.account_dialog && !app.pick_artists && !app.setup;
}

void account_step(App& app, gui::Ctx& ctx) {
    vorna::account_dialog_step(app, ctx);
}

void profile_editor_step(App& app, gui::Ctx& ctx) {
    if (!app.profile_edit)
        return;
    // "Choose…" opens the picture chooser; the crop's output becomes the editor's picture.
    if (vorna::profile_editor_step(app, ctx, app.crop.has_value())) {
        if (const auto& start = dialog_seams().start_picture_chooser)
            (void)start(app, picture_purpose(crop::ProfilePicture{}), ctx);
    }
}

} // namespace vorna::ui
