#pragma once
// The dialog host: every frame it walks the program's modal dialogs in a fixed order, draws each
// one whose App field is set, and carries out what the user chose in the same frame. A dialog body
// never acts itself; it sets the one-frame flags the host gives it and the host acts afterwards.
// Dialogs whose record is edited while open are taken out of the App for the frame and put back
// only while they stay open.
// The pieces every dialog shares are in ui/parts/dialog_frame.h.
#include <string>

#include "gui/ctx.h"
#include "ui/parts/dialog_frame.h"

namespace vorna {
class App;
}

namespace vorna::ui {

// Called by the root layout once per frame after the page area.
void dialogs_ui(App& app, gui::Ctx& ctx);

// A short fixed name of the open dialog drawn on top ("" when none): the last open one in the
// walk's order. Captures and tests key on it.
std::string topmost_dialog_name(const App& app);

} // namespace vorna::ui
