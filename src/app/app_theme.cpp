// Applying the chosen theme, and reloading the theme list a quarter second after the themes folder
// last changed. The reload reads every user theme's files, which at their size limits takes longer
// than a frame may, so it runs on a job; the frame that starts it waits a little for the answer, so
// that an ordinary save shows in that very frame.
#include "app/app.h"
#include "app/drain_steps.h"
#include "base/paths.h"
#include "base/perf.h"
#include "gui/ctx.h"
#include "painter/frame_stats.h"
#include "themes/visuals.h"

namespace vorna {

void App::apply_theme(gui::Ctx& ctx) {
    const Settings& s = saved.settings;
    const Theme* theme = find_theme(themes, s.theme);
    if (!theme)
        return;
    const ThemeLook look = make_look(*theme, find_scheme(*theme, s.scheme), s.high_contrast);
    saved.light_mode = !look.colors.main.dark();
    if (theme_visuals_installed && look == current_look())
        return;
    set_current_look(look);
    gui::apply_style(ctx, look_visuals(look));
    gui::set_control_look(look_controls(look)); // on every page, not only those that set it
    theme_visuals_installed = true;
    ctx.request_repaint();
}

namespace drain {

namespace {

// How long the frame that starts a reload waits for it: far longer than ordinary themes take, far
// shorter than a frame may last.
constexpr std::chrono::milliseconds reload_wait{30};

void take_reloaded(App& app, gui::Ctx& ctx, std::vector<Theme> themes) {
    app.theme_watcher->reloading.reset();
    app.themes = std::move(themes);
    app.apply_theme(ctx);
}

void start_reload(App& app, gui::Ctx& ctx) {
    auto [tx, rx] = make_channel<std::vector<Theme>>();
    const std::filesystem::path folder = data_dir() / "themes";
    const bool started =
        app.start_job("theme-reload", [folder, tx = std::move(tx), repaint = ctx.repaint()]() mutable {
            if (tx.send(load_themes_from(folder)))
                repaint.request_repaint();
        });
    if (!started) {
        // No thread: read here rather than not at all.
        take_reloaded(app, ctx, load_themes_from(folder));
        return;
    }
    std::vector<Theme> themes;
    if (rx.recv_timeout(themes, reload_wait) == RecvStatus::Value)
        take_reloaded(app, ctx, std::move(themes));
    else
        app.theme_watcher->reloading = std::move(rx);
}

} // namespace

void theme_changes(App& app, gui::Ctx& ctx) {
    if (!app.theme_watcher)
        return;
    const double now = ctx.time();
    bool changed = false;
    while (app.theme_watcher->changes.try_recv())
        changed = true;
    if (changed)
        app.theme_changed_at = now;
    if (auto& reloading = app.theme_watcher->reloading)
        if (auto themes = reloading->try_recv())
            take_reloaded(app, ctx, std::move(*themes));
    if (!app.theme_changed_at)
        return;
    if (now - *app.theme_changed_at > 0.25) {
        app.theme_changed_at.reset();
        start_reload(app, ctx);
    } else {
        ctx.request_repaint_after(0.1);
    }
}

} // namespace drain

} // namespace vorna

namespace vorna {

void App::backdrop_ui(gui::Ui& ui) {
    const ThemeLook& lk = current_look();
    BackdropFrame f;
    f.enabled = lk.layout.backdrop && !perf_paused(perf::list_artwork) && !painter::frame_skip_enabled.load();
    if (!f.enabled)
        return;
    if (now_playing)
        f.link = now_playing->small_cover();
    f.moving = now_playing && !playback_ended && !player->is_paused() && saved.settings.moving_background &&
               !motion_off.load();
    gui::Ctx& ctx = ui.ctx();
    f.focused = ctx.info().focused && !ctx.info().minimized;
    f.button = lk.colors.button;
    f.dark = lk.colors.main.dark();
    f.start_job = [this, repaint = ctx.repaint()](std::string link, Sender<CoverColor> tx) {
        return start_job("backdrop-colour", [link = std::move(link), tx = std::move(tx), repaint]() mutable {
            backdrop_colour_job(std::move(link), std::move(tx), repaint);
        });
    };
    // In the inset layout the page area's lower corners are the rounded panel's.
    std::array<int, 4> radii{0, 0, 0, 0};
    std::optional<Color> mask;
    if (lk.layout.inset) {
        radii = {0, 0, lk.radius_lg, lk.radius_lg};
        mask = lk.sidebar.fill.value_or(lk.colors.sidebar);
    }
    vorna::backdrop_ui(ui, backdrop, f, ui.max_rect(), radii, mask);
}

} // namespace vorna
