#pragma once
// The start-up library banner above the page: what became of a library file that couldn't be read
// or restored. Unlike a toast it stays until the user closes it, since what they see is not their
// library.
#include "gui/ui.h"

namespace vorna {
class App;
}

namespace vorna::ui {

// The banner over the page area's width while the App holds a library notice; its close button
// drops the notice.
void library_notice_ui(App& app, gui::Ui& ui);

} // namespace vorna::ui
