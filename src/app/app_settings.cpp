// Applying changed settings: the process-wide switches, motion and performance, caches, and the
// audio processing.
#include "app/app.h"
#include "base/perf.h"
#include "base/tr.h"
#include "gui/artcache.h"
#include "gui/loaders.h"
#include "gui/ui.h"
#include "net/replay_cache.h"

namespace vorna {

void App::apply_motion(gui::Ctx& /*ctx*/) {
    const Settings& s = saved.settings;
    perf_set_mode(s.perf_mode, s.perf_keep);
    motion_off.store(s.reduce_motion || software_drawing.load() || perf_paused(perf::animations));
    // Widgets: the toolkit style's animation time, and hover texts without waiting while drawing
    // in software.
    gui::set_motion_style(motion_off.load(), !software_drawing.load());

    // Paused look-ups drop their waiting songs, and with them their place in the pending sets, so
    // they can be queued again once look-ups run.
    if (perf_paused(perf::lookups)) {
        details_queue.clear();
        for (const Track& song : youtube_lookup_queue)
            youtube_lookups_pending.erase(song.id);
        youtube_lookup_queue.clear();
    }
}

void App::apply_settings(const Settings& old, gui::Ctx& ctx) {
    const Settings now_settings = saved.settings; // a copy: nothing here writes the settings
    ui_language.store(static_cast<uint8_t>(now_settings.language));
    explicit_allowed.store(now_settings.explicit_);

    apply_motion(ctx);

    if (now_settings.perf_mode > old.perf_mode) {
        ctx.loaders().forget_all();
        trim_page_cache(perf_mode() == Mode::UltraLow ? 20 : 60);
        mode_changed_at = now() + std::chrono::milliseconds(1500);
        ctx.request_repaint_after(1.6);
    }
    if (now_settings.perf_mode != old.perf_mode) {
        std::string_view text = now_settings.perf_mode == Mode::Normal ? "Gaming Mode off"
                                : now_settings.perf_mode == Mode::Gaming
                                    ? "Gaming Mode on: extras paused, music unchanged"
                                    : "Ultra-low resource mode on";
        toast(std::string(tr(text)), ctx);
    }
    if (now_settings.replay_cache_mb != old.replay_cache_mb) {
        audio_cache_set_limit(now_settings.replay_cache_mb);
        cache_size.reset();
    }
    if (now_settings.art_cache_mb != old.art_cache_mb) {
        art_cache_limit_mb.store(art_cache_limit_from_setting(now_settings.art_cache_mb));
        (void)start_detached("art-prune", [] { art_cache_prune_job(); });
        cache_size.reset();
    }
    // Links resolved for another quality are not reused.
    if (now_settings.stream_quality != old.stream_quality) {
        std::lock_guard lock(ready_links->mutex);
        ready_links->links.clear();
    }
    if (now_settings.high_contrast != old.high_contrast || now_settings.theme != old.theme ||
        now_settings.scheme != old.scheme)
        apply_theme(ctx);
    player->dsp->store(dsp_record_from(now_settings));
    if (now_settings.show_local_files && !old.show_local_files)
        scan_music_folder(ctx);

    // Local files switched off while their page is shown.
    if (!now_settings.show_local_files && page.kind == Page::Kind::LocalFiles)
        navigate(Page(Page::Kind::Home), ctx);
}

} // namespace vorna
