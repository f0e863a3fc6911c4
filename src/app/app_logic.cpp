// The per-frame logic: the window placement, memory trims in the background, the update state,
// finished work, the pending toast and a requested immediate save.
#include "app/app.h"
#include "app/start/startup.h"
#include "base/tr.h"
#include "gui/kvstore.h"
#include "gui/loaders.h"

namespace vorna {

void track_window_state(const gui::ViewportInfo& info) {
    std::lock_guard lock(current_win_state_mutex);
    if (info.minimized || info.fullscreen)
        return;
    WinState next = current_win_state;
    if (info.maximized) {
        if (!current_win_state.maximized) { // nothing recorded yet
            next.pos[0] = next.pos[1] = 0;
            next.size[0] = 1280;
            next.size[1] = 800;
        }
        next.maximized = true;
    } else {
        if (!info.position)
            return;
        next.pos[0] = info.position->first;
        next.pos[1] = info.position->second;
        next.size[0] = info.width;
        next.size[1] = info.height;
        next.maximized = false;
    }
    next.scale = info.pixels_per_point;
    if (window_state_acceptable(next.pos, next.size, next.scale))
        current_win_state = next;
}

void App::logic(gui::Ctx& ctx) {
    const gui::ViewportInfo& info = ctx.info();
    track_window_state(info);

    // The trim that follows a change to a lighter performance mode.
    const Monotonic t = now();
    if (mode_changed_at && t >= *mode_changed_at) {
        mode_changed_at.reset();
        trim_working_set();
    }

    // Memory goes back to the system while the window is in the background.
    if (t >= last_trim && t - last_trim >= std::chrono::seconds(30) && (!info.focused || info.minimized)) {
        last_trim = t;
        trim_page_cache(20);
        if (info.minimized)
            ctx.loaders().forget_all();
        trim_working_set();
    }

    // The automatic release checks, then a finished check or installer download.
    update_step(ctx);
    if (update.rx) {
        const InstallerLauncher& launch =
            options_.launch_installer ? options_.launch_installer
                                      : InstallerLauncher([](const std::filesystem::path& installer,
                                                             const std::optional<ReleaseInfo>& release) {
                                            return start_installer(installer, release);
                                        });
        if (poll_update(update, launch) == UpdatePoll::InstallerStarted) {
            save_now = true;
            ctx.send(gui::ViewportCommand::close());
        }
    }

    discord_step(ctx);

    poll_problem_report(ctx);
    // A file chooser's answer is acted on whichever page is shown.
    poll_choosers(ctx);

    drain_channels(ctx);

    // A start-up message waits for the toast before it (no audio device) instead of replacing it.
    if (pending_toast) {
        if (!toast_slot || expire_toast(toast_slot, ctx.time()))
            toast(*std::exchange(pending_toast, std::nullopt), ctx);
        else
            ctx.request_repaint_after(toast_lifetime(toast_slot->text) - (ctx.time() - toast_slot->start) +
                                      0.01);
    }

    save_if_asked();
}

void App::save_if_asked() {
    if (!std::exchange(save_now, false) || !storage_)
        return;
    save_state(*storage_);
    (void)storage_->flush();
}

} // namespace vorna
