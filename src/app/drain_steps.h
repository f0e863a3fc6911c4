#pragma once
// The steps of the drain pass, in the order App::drain_channels runs them. Each takes what it
// needs from the App on the UI thread and never waits.
namespace vorna {

class App;
class SongChanges;
namespace gui {
class Ctx;
}

namespace drain {
// Look-up results (app_drain_lookups.cpp).
void lyrics_results(App& app);
void credits_result(App& app);
void artist_lookup_result(App& app, gui::Ctx& ctx);
void suggestions_result(App& app);
void import_result(App& app, gui::Ctx& ctx); // app_import.cpp
// Song results (app_song_results.cpp); the copies change in one walk at the end of step 12.
void song_list_results(App& app, SongChanges& changes);
void details_results(App& app, SongChanges& changes, gui::Ctx& ctx);
void start_details_job(App& app, gui::Ctx& ctx);
void youtube_results(App& app, SongChanges& changes);
void start_youtube_lookups(App& app, gui::Ctx& ctx);
void ahead_results(App& app);
void theme_changes(App& app, gui::Ctx& ctx);
void album_highlight(App& app, gui::Ctx& ctx);
// Downloads and the local scan (app_downloads.cpp).
void download_results(App& app, gui::Ctx& ctx);
void start_downloads(App& app, gui::Ctx& ctx);
void local_scan_result(App& app);
// Pages (app_page_results.cpp).
void page_results(App& app);
void pasted_link(App& app, gui::Ctx& ctx);
void artist_redirect(App& app, gui::Ctx& ctx);
// Playback (app_playback.cpp).
void promoted_song(App& app, gui::Ctx& ctx);
void next_song_handoff(App& app);
void song_ready(App& app, gui::Ctx& ctx);
void song_failed(App& app, gui::Ctx& ctx);
void posted_toasts(App& app, gui::Ctx& ctx);
void radio_result(App& app, gui::Ctx& ctx);
void progress_repaint(App& app, gui::Ctx& ctx);
void window_title(App& app, gui::Ctx& ctx);
} // namespace drain

} // namespace vorna
