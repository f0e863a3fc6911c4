// Finished work reaching the UI thread. Each frame's drain pass ends with the toast's expiry.
#include "app/app.h"
#include "base/problems.h"
#include "library/writer.h"

namespace vorna {

void App::drain_channels(gui::Ctx& ctx) {
    // A library write that failed: told once per run of failures.
    if (auto problem = take_library_save_problem()) {
        record_problem(*problem);
        toast(std::move(*problem), ctx);
    }

    // Theme files changed. Nothing reloads them yet; the batches are taken so they do not pile up.
    if (theme_watcher)
        while (theme_watcher->changes.try_recv()) {
        }

    expire_toast(toast_slot, ctx.time());
}

} // namespace vorna
