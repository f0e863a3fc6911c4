// Host steps whose dialogs are not built yet: each does nothing until its dialog lands.
#include "ui/dialogs/steps.h"

namespace vorna::ui {

// Neither the account dialog nor the artist picker exists yet.
bool update_dialog_gates(const App&) {
    return true;
}

void account_step(App&, gui::Ctx&) {}
void profile_editor_step(App&, gui::Ctx&) {}
void artist_picker_steps(App&, gui::Ctx&) {}

} // namespace vorna::ui
