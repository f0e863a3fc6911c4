// Copying an own playlist's share code.
#include "app/app.h"
#include "app/share_code.h"
#include "base/problems.h"

namespace vorna {

void App::copy_share_code(size_t playlist, gui::Ctx& ctx) {
    if (playlist >= saved.playlists.size())
        return;
    auto code = share_code(saved.playlists[playlist], saved.profile.name);
    if (!code) {
        record_problem(code.error());
        return;
    }
    ctx.copy_text(std::move(*code));
    // The same words in every language.
    toast("Share code copied. Friends paste it into Import playlist.", ctx);
}

} // namespace vorna
