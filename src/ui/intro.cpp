// The start-up intro and its chime.
#include "ui/intro.h"

#include "app/app.h"

namespace vorna {

void App::intro_ui(gui::Ctx& ctx) {
    (void)ctx;
    intro.reset();
}

} // namespace vorna
