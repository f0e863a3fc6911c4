#pragma once
// The dialog host's steps, one per dialog, in the order of the walk (host.cpp). Each draws its
// dialog when the App field says it is open and carries out its outcome in the same frame.
#include "gui/ctx.h"
#include "app/state/pick_artists.h"

namespace vorna {
class App;
}

namespace vorna::ui {

// The update dialog's gates of other dialogs (the account dialog and the artist picker are closed).
bool update_dialog_gates(const App& app);
// Whether the update dialog shows this frame (a release is waiting and nothing holds it back).
bool update_dialog_shown(const App& app);

void crash_notice_step(App& app, gui::Ctx& ctx);
void report_result_step(App& app, gui::Ctx& ctx);
void report_form_step(App& app, gui::Ctx& ctx);
void update_dialog_step(App& app, gui::Ctx& ctx);
void restore_step(App& app, gui::Ctx& ctx);
void credits_step(App& app, gui::Ctx& ctx);
void import_step(App& app, gui::Ctx& ctx);
void account_step(App& app, gui::Ctx& ctx);
void profile_editor_step(App& app, gui::Ctx& ctx);
// The automatic opening of the artist picker, then the picker.
void artist_picker_steps(App& app, gui::Ctx& ctx);
// The picker dialog's body width and result height for a screen size (points).
struct PickerSize {
    float width;
    float list_height;
};
PickerSize pick_artists_dialog_size(float screen_width, float screen_height);
void delete_playlist_step(App& app, gui::Ctx& ctx);
void new_playlist_step(App& app, gui::Ctx& ctx);
void rename_playlist_step(App& app, gui::Ctx& ctx);

} // namespace vorna::ui
