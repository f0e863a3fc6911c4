// Liking a song from a row, a menu or the player bar.
#include "app/app.h"
#include "library/changes.h"

namespace vorna {

void App::toggle_like(const Track& song, gui::Ctx& ctx) {
    liked_snapshot.reset();
    std::string text = vorna::toggle_like(saved, liked_ids, song, unix_now());
    if (!text.empty())
        toast(std::move(text), ctx);
}

} // namespace vorna
