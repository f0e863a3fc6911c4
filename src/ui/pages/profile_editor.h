#pragma once
// The profile editor: the modal in which the user creates or changes the local profile. The App
// holds the working copy in profile_edit; the dialogs host calls profile_editor_step each frame
// while it holds one.
#include <optional>
#include <string>

#include "app/state/profile_edit.h"
#include "gui/ui.h"

namespace vorna {
class App;

// The editor's per-frame flags.
struct ProfileEditFlags {
    bool open = true;
    bool save = false;
    bool choose = false;
    bool busy = false; // in: a picture chosen for the editor is still being opened or cropped
};

// None when the name is acceptable, else the English text to show.
std::optional<std::string> check_display_name(const std::string& name);

// Draws the editor inside the modal and sets the flags; "Later" in the first-run form sets `skipped`.
void profile_editor_ui(gui::Ui& ui, ProfileEdit& edit, ProfileEditFlags& flags, bool& skipped);

// The dialogs host's part each frame while app.profile_edit holds a working copy: the modal, the
// editor, then saving or closing. `picture_busy` is whether the picture picker's job runs. Returns
// true when the user asked to choose a picture: the host then opens its picture picker, whose crop
// output goes into app.profile_edit->picture.
bool profile_editor_step(App& app, gui::Ctx& ctx, bool picture_busy);

} // namespace vorna
