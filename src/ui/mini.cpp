// The mini player window.
#include "app/app.h"

namespace vorna {

void App::mini_player(gui::Ctx& ctx) {
    (void)ctx;
}

} // namespace vorna
