// Finished work reaching the UI thread. Each frame's drain pass ends with the toast's expiry.
#include "app/app.h"
#include "base/problems.h"
#include "gui/artcache.h"
#include "gui/loaders.h"
#include "library/writer.h"

namespace vorna {

void App::drain_channels(gui::Ctx& ctx) {
    // A library write that failed: told once per run of failures.
    if (auto problem = take_library_save_problem()) {
        record_problem(*problem);
        toast(std::move(*problem), ctx);
    }

    // Housekeeping every 15 s: covers not drawn for a minute are forgotten, so their textures and
    // bytes go until they are drawn again.
    art_idle_sweep(housekeeping_at, ctx.time(),
                   [&ctx](const std::string& uri) { ctx.loaders().forget(uri); });

    // Theme files changed. Nothing reloads them yet; the batches are taken so they do not pile up.
    if (theme_watcher)
        while (theme_watcher->changes.try_recv()) {
        }

    // Pages: finished page loads and artist-name look-ups.
    drain_pages(ctx);

    expire_toast(toast_slot, ctx.time());
}

} // namespace vorna
