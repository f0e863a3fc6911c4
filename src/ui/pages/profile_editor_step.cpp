// The dialogs host's part of the profile editor: the modal, the editor, then choosing a picture,
// saving or closing.
#include "app/app.h"
#include "gui/artcache.h"
#include "ui/parts/dialog_frame.h"
#include "ui/pages/profile_editor.h"

namespace vorna {

bool profile_editor_step(App& app, gui::Ctx& ctx, bool picture_busy) {
    if (!app.profile_edit)
        return false;
    // Taken out for the frame; put back only while it stays open.
    ProfileEdit edit = std::move(*app.profile_edit);
    app.profile_edit.reset();
    // The crop output is a file this program made: that one file may be shown, never its folder.
    if (edit.picture && edit.picture->filename().string().starts_with("vorna-crop-"))
        art_allow_local(*edit.picture);
    ProfileEditFlags flags;
    flags.busy = picture_busy;
    bool skipped = app.saved.profile.skipped;
    // Clicking beside the editor does not close it; Escape does while no picture is loading.
    constexpr gui::Id profile_editor_id = 0x70726f66; // "prof"
    bool escape = false;
    (void)ui::dialog_modal(ctx, profile_editor_id, ui::DialogFrame::Standard, 440, [&](gui::Ui& ui) {
        profile_editor_ui(ui, edit, flags, skipped);
        escape = ui::dialog_escape(ui);
    });
    if (escape && !flags.busy) {
        flags.open = false;
        if (edit.first_run)
            skipped = true;
    }
    app.saved.profile.skipped = skipped;
    if (flags.save && !flags.busy && !check_display_name(edit.name)) {
        // A picture that could not be copied keeps the editor open with what was typed.
        if (!app.save_profile_edit(edit, ctx))
            app.profile_edit = std::move(edit);
        return flags.choose;
    }
    if (flags.open)
        app.profile_edit = std::move(edit);
    return flags.choose && flags.open;
}

} // namespace vorna
