// Finished work reaching the UI thread: one pass per frame, in a fixed order, never waiting.
#include "app/app.h"
#include "app/drain_steps.h"
#include "app/song_copies.h"
#include "base/perf.h"
#include "base/problems.h"
#include "gui/artcache.h"
#include "gui/loaders.h"
#include "library/writer.h"

namespace vorna {

namespace {

// Every 15 s: covers not drawn for a minute are forgotten, so their textures and bytes go until
// they are drawn again, and the page-data cache is trimmed.
void housekeeping(App& app, gui::Ctx& ctx) {
    if (!(ctx.time() - app.housekeeping_at > 15.0))
        return;
    art_idle_sweep(app.housekeeping_at, ctx.time(), [&ctx](const std::string& uri) { ctx.loaders().forget(uri); });
    app.housekeeping_at = ctx.time();
    app.trim_page_cache(perf_mode() == Mode::UltraLow ? 20 : 60);
}

} // namespace

void App::drain_channels(gui::Ctx& ctx) {
    // A library write that failed: told once per run of failures.
    if (auto problem = take_library_save_problem()) {
        record_problem(*problem);
        toast(std::move(*problem), ctx);
    }

    drain::lyrics_results(*this);
    housekeeping(*this, ctx);
    drain::credits_result(*this);
    drain::artist_lookup_result(*this, ctx);
    drain::suggestions_result(*this);
    drain_account_results(ctx);
    check_public_playlists(ctx);
    drain::import_result(*this, ctx);
    SongChanges changes;
    drain::song_list_results(*this, changes);
    drain::details_results(*this, changes, ctx);
    drain::start_details_job(*this, ctx);
    drain::youtube_results(*this, changes);
    changes.flush(*this);
    drain::start_youtube_lookups(*this, ctx);
    drain::ahead_results(*this);
    drain::theme_changes(*this, ctx);
    drain::album_highlight(*this, ctx);
    drain::download_results(*this, ctx);
    drain::start_downloads(*this, ctx);
    drain::local_scan_result(*this);
    drain::page_results(*this);
    drain::pasted_link(*this, ctx);
    drain::artist_redirect(*this, ctx);
    drain::promoted_song(*this, ctx);
    drain::next_song_handoff(*this);
    drain::song_ready(*this, ctx);
    drain::song_failed(*this, ctx);
    drain::posted_toasts(*this, ctx);
    drain::radio_result(*this, ctx);
    drain::progress_repaint(*this, ctx);
    drain::window_title(*this, ctx);
    expire_toast(toast_slot, ctx.time());
}

} // namespace vorna
