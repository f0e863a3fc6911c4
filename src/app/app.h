#pragma once
// The application object. It lives on the UI thread for the whole run; the toolkit calls its hooks
// each frame. Its code is split by concern: building (app_new.cpp), the library load at start
// (app_library.cpp), per-frame logic (app_logic.cpp), drawing (src/ui/app_ui.cpp, with the debug
// capture in src/ui/app_capture.cpp), draining finished work (app_drain.cpp), saving (app_save.cpp)
// and applying changed settings (app_settings.cpp). The records of the screens it holds (the
// intro, the dialogs, the setup, the crop editor) are in src/app/state/; the code that draws them
// is in src/ui/, which sits above this folder.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <set>
#include <unordered_set>
#include <variant>
#include <vector>

#include "app/jobs/job_messages.h"
#include "app/jobs/job_slot.h"
#include "app/jobs/jobs.h"
#include "app/pages/page.h"
#include "app/pages/page_load.h"
#include "app/toasts.h"
#include "audio/player.h"
#include "base/channel.h"
#include "base/idset.h"
#include "gui/runtime.h"
#include "library/saved.h"
#include "painter/gpu.h"
#include "services/crash.h"
#include "services/diag.h"
#include "services/discord.h"
#include "services/report.h"
#include "services/update.h"
#include "services/update_state.h"
#include "themes/watcher.h"
// Themes: the theme list, applying a theme and the backdrop.
#include "themes/backdrop.h"
#include "themes/theme_list.h"
// The window shell.
#include "gui/ui.h"
#include "app/state/intro_state.h"
#include "app/state/pick_artists.h"
#include "widgets/song_action.h"
// The play queue, songs ahead, local files, the taste profile and the library lists.
#include <filesystem>
#include <random>
#include "audio/loader.h"
#include "library/library_view.h"
#include "library/taste.h"
// The pages.
#include "gui/ui.h"
#include "online/lyrics/lyrics_state.h"
#include "app/state/page_state.h"
#include "app/state/retry_wait.h"
// The settings page.
#include "library/backup.h"
#include "platform/desktop.h"
// Playlist import.
#include "online/imports/import.h"
// Accounts and profiles.
#include "online/accounts/account_jobs.h"
#include "app/state/account_dialog_state.h"
#include "app/state/profile_edit.h"
// Dialogs and first run.
#include "app/state/crop_state.h"
#include "app/state/dialog_state.h"
#include "app/state/setup_state.h"


namespace vorna {

struct HomeShelf; // online/deezer_pages.h: one artist section of the home feed or a search

// Starts one background job under a label; false when the system refused a thread.
using JobLauncher = std::function<bool(std::string label, std::function<void()> body)>;

// What the song loader's link resolver gets for one song.
struct LoadJob {
    Track song;
    std::optional<std::filesystem::path> download; // the song's downloaded file, when it has one
    std::shared_ptr<LinksInProgress> lookups_running;
    std::shared_ptr<ReadyLinks> links_ahead;
    std::shared_ptr<SharedVideoIds> video_ids;
    Quality quality = Quality::Auto;
};

// What an autoplay radio request is given, by value.
struct RadioRequest {
    Track seed;
    std::optional<std::string> seed_video;
    std::unordered_set<std::string> exclude_ids;
    std::unordered_set<std::string> exclude_keys;      // radio_dedupe_key of each excluded song
    std::unordered_map<std::string, uint32_t> recent_artists; // artist key → plays among the last 20
    std::unordered_map<std::string, uint32_t> artist_weights; // lower-cased artist name → weight
};

// A song's radio key: its lower-cased title cut at the first featuring marker, "|", its lower-cased
// artist name.
std::string radio_dedupe_key(const Track& song);

// Recommendations: the real program's radio for AppOptions::build_radio (app_radio.cpp).
AutoplayRadioMessage program_radio(const RadioRequest& request);

// What tests replace; a default-constructed record is the real program's.
struct AppOptions {
    // Opens the audio output; the default device when empty.
    std::function<Result<std::unique_ptr<OutputStream>>()> open_output;
    bool start_player_thread = true;
    // The monotonic clock.
    std::function<Monotonic()> monotonic;
    // Empties the process's working set (malloc_trim when empty).
    std::function<void()> trim_working_set;
    // The graphics adapter in place of the painter's render state (the headless runner has none).
    std::optional<painter::AdapterInfo> adapter;
    // The frame pacing's sleep.
    std::function<void(std::chrono::nanoseconds)> sleep;
    // Starts a downloaded installer.
    InstallerLauncher launch_installer;
    // Self-update: the running program's path (/proc/self/exe when empty) and what a download is
    // checked against (the build's key, prefix and folder when unset).
    std::function<std::optional<std::filesystem::path>()> program_path;
    std::optional<DownloadChecks> download_checks;
    // The automatic release checks (tests that run no network turn them off).
    bool update_checks = true;
    // The background jobs App::new starts (catalogue fixes); off in tests that run no network.
    bool start_jobs = true;

    // Background jobs and their clocks.
    // Starts every job the App runs (a detached thread when empty); tests run them inline or keep them.
    JobLauncher start_job;
    // Unix seconds (the system clock when empty).
    std::function<uint64_t()> unix_now;
    // Unix milliseconds of the Discord status times (the system clock when empty).
    std::function<int64_t()> unix_now_ms;
    // The jobs' pacing sleeps (a real sleep when empty).
    std::function<void(std::chrono::milliseconds)> job_sleep;
    // The outside services the jobs call (default_job_calls when unset).
    std::optional<JobCalls> job_calls;

    // Pages: the loader of each page kind (the program's own when unset), and the artist-name
    // look-up of App::open_artist (the catalogue id found for a name, or none).
    std::optional<PageLoaders> page_loaders;
    std::function<std::optional<std::string>(const std::string& name)> find_artist_id;

    // The play queue and the work around it.
    // The song loader's link resolver for a load job (the stream resolver when empty).
    std::function<LinkResolver(LoadJob job)> link_resolver;
    // The online look-up of songs prepared ahead (the stream resolver's when empty).
    std::function<Result<std::pair<ResolvedStream, std::optional<std::string>>>(
        const Track& song, const std::optional<std::string>& video, Quality quality)>
        play_online_song;
    // Downloads a stream into a file for the replay cache (the song loader's download when empty).
    std::function<bool(const ResolvedStream& stream, const std::filesystem::path& target)> download_stream;
    // Keeps a yt-dlp process started ahead for a quality (the resolver's when empty).
    std::function<void(Quality quality)> ytdlp_prewarm;
    // Finds radio songs for autoplay; without it no radio request starts.
    std::function<AutoplayRadioMessage(const RadioRequest& request)> build_radio;
    // The related artists of the strongest artists (the catalogue's, paced, when empty).
    std::function<TasteList(const std::vector<std::string>& seeds)> related_artists;
    // The seed of the shuffle generator (random when empty).
    std::optional<uint64_t> shuffle_seed;

    // The window shell: the start-up intro with its chime (tests without it hear only the music).
    bool intro = true;

    // Playlist import: its outside calls and waits (the job calls and job_sleep when unset).
    std::optional<ImportEnv> import_env;
    // Dialogs and first run: a fresh library starts the first-run setup (tests of other screens turn it off).
    bool first_run_setup = true;
};

// The library to start with and what to tell the user about it.
struct LibraryLoad {
    Saved saved;
    std::optional<std::string> message; // English; a template when message_value is set
    std::optional<std::string> message_value;
    // A library file is there but can't be read: nothing of the library is written in this run.
    bool saving_off = false;
    // The user's library is not what they see (unread, or damaged beyond repair): the message stays
    // until the user closes it, and no setup or intro covers it.
    bool keep_in_view = false;
};

// The message for a library file that is there but can't be read; filled with "{path}: {reason}".
inline constexpr std::string_view unreadable_library_template =
    "Couldn't read your library file ({}). Vorna won't save changes until it can be read.";

// Where the start-up load looks.
struct LibrarySources {
    std::optional<std::string> stored_text; // the toolkit storage's "vorna_state_v1"
    std::optional<std::filesystem::path> app_ron;
    std::filesystem::path data_folder;
    uint64_t now = 0; // Unix seconds
};

inline constexpr std::string_view library_storage_key = "vorna_state_v1";

// The storage copy first, library.ron as its spare copy, then the newest readable backup; a damaged
// storage file is kept in the backups folder before any backup is read.
LibraryLoad load_library(const LibrarySources& sources);
LibraryLoad load_library(gui::KvStore* storage);

// "today", "yesterday" or "{} days ago" for a backup's age.
std::string backup_age_text(uint64_t backup_time, uint64_t now);

// The window placement of this frame, given the toolkit's view of the main window, recorded into
// current_win_state when it passes the bounds check.
void track_window_state(const gui::ViewportInfo& info);

// The four title-bar attributes for a caption and a caption-text colour (0xRRGGBB), in the order
// they are set: dark mode when the caption is dark, caption, text and border as 0x00BBGGRR.
struct TitleBarColours {
    std::vector<std::pair<uint32_t, uint32_t>> attributes;
};
TitleBarColours title_bar_colours_of(uint32_t caption_rgb, uint32_t text_rgb);

// Starts a labelled thread that nobody waits for. False when the system refuses a thread: the work
// is then skipped, never the start-up or the frame.
template <typename F> bool start_detached(std::string label, F body) {
    try {
        spawn_thread(std::move(label), std::move(body)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// Waits (at most `limit`) for the library writes this process started to end.
void wait_for_library_writes(std::chrono::milliseconds limit);

// While a song plays and nothing but its position changed, the library waits this long after the
// last one handed over before it is written again: the whole text of tens of thousands of songs
// every 15 s costs far more than a position is worth. Also the most a crash can lose of it.
inline constexpr std::chrono::seconds position_save_spacing{180};

// The App's saver (app_save.cpp): one thread for the App's life that turns the newest library handed
// to it into its text, writes library.ron, then the spare copy in the toolkit's store, and the daily
// backup when one was asked for. A library handed over before the previous one was begun replaces
// it. What it holds is written before it goes, a held position too.
class LibrarySaver {
public:
    LibrarySaver() = default;
    ~LibrarySaver();
    LibrarySaver(const LibrarySaver&) = delete;
    LibrarySaver& operator=(const LibrarySaver&) = delete;

    // The storage must outlive the saver, or the next hand-over to it.
    void hand_over(Saved saved, gui::KvStore* storage, bool daily_backup);
    // On the UI thread: true when `saved` differs from the library last handed over in its position
    // alone and nothing is known to have failed since (library.ron or the store); `saved` is as it was.
    bool only_position_changed(Saved& saved) const;
    // Instead of a hand-over: the last library handed over is written with this position when the
    // saver goes (at quit), unless another hand-over comes first.
    void hold_position(float position, gui::KvStore* storage);
    // Returns once nothing handed over is left to write (a held position stays held).
    void finish();

private:
    struct Job {
        std::shared_ptr<const Saved> saved;
        gui::KvStore* storage = nullptr;
        bool daily_backup = false;
    };
    void run(const std::stop_token& stop);

    std::shared_ptr<const Saved> last_; // UI thread: the library last handed over
    std::optional<float> held_position_;
    gui::KvStore* held_storage_ = nullptr;
    std::atomic<bool> store_failed_{false}; // the last spare copy didn't reach the store's file
    std::mutex mutex_;                      // guards pending_, replaced_, busy_
    std::condition_variable_any wake_;
    std::condition_variable idle_;
    std::optional<Job> pending_;
    // Libraries a newer one replaced, for the saver to free.
    std::vector<std::shared_ptr<const Saved>> replaced_;
    bool busy_ = false;
    std::jthread thread_; // started at the first hand-over; last member: joined first
};

class App final : public gui::AppHooks {
public:
    App(gui::Ctx& ctx, gui::KvStore* storage, AppOptions options = {});
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The toolkit's hooks.
    void logic(gui::Ctx& ctx) override;
    void ui(gui::Ctx& ctx) override;
    void save(gui::KvStore& storage) override { save_state(storage); }
    double auto_save_interval() const override { return 15.0; }

    void toast(std::string text, gui::Ctx& ctx);
    // Brings the live state into `saved` and hands a copy to the saver; the storage must outlive
    // the App.
    void save_state(gui::KvStore& storage);
    // Waits until the saves handed over are written (library.ron and the store).
    void finish_saves() { saver_.finish(); }
    void drain_channels(gui::Ctx& ctx);
    void apply_motion(gui::Ctx& ctx);
    void apply_settings(const Settings& old, gui::Ctx& ctx);

    // Self-update (app_update.cpp): the automatic checks, "Check now", "Update now" / "Try again",
    // and a problem report's result.
    void update_step(gui::Ctx& ctx);
    void start_update_check(gui::Ctx& ctx);
    void start_update_install(gui::Ctx& ctx);
    // Sends a problem report (a crash report when !is_problem) and keeps its receiver in report_rx.
    void start_problem_report(bool is_problem, std::string_view message, std::string_view details, gui::Ctx& ctx);
    // The per-frame poll of report_rx: the result's toast.
    void poll_problem_report(gui::Ctx& ctx);

    // Library and account data.
    Saved saved;
    IdSet liked_ids;
    std::shared_ptr<const std::vector<Track>> liked_snapshot;
    using VideoIds = SharedVideoIds;
    std::shared_ptr<VideoIds> found_video_ids = std::make_shared<VideoIds>();

    // Queue and playback.
    std::vector<Track> queue;
    size_t queue_pos = 0;
    std::optional<Track> now_playing;
    bool playback_ended = false;
    std::optional<std::pair<std::string, float>> resume_at;
    std::unique_ptr<AudioPlayer> player;
    uint32_t fails_in_a_row = 0;

    // Discord presence (app_discord.cpp): the driver of the presence thread and the pause mark.
    void discord_step(gui::Ctx& ctx);
    DiscordDriver discord;
    std::optional<double> presence_idle_since;

    // Pages and navigation: history and its entry points (app_navigate.cpp), the page-data cache and
    // loader (app_pages.cpp), track look-ups (app_lookups.cpp), share codes (app_share.cpp).
    Page page;                 // the page shown now
    std::vector<Page> back;    // oldest first
    std::vector<Page> forward; // oldest first; emptied by every navigation
    std::unordered_map<std::string, PageEntry> page_cache;
    std::unordered_map<std::string, Monotonic> page_used_at; // written by load_current_page only
    std::shared_ptr<std::atomic<uint64_t>> prefetches_running = std::make_shared<std::atomic<uint64_t>>(0);
    Sender<PageDataMessage> page_tx;
    Receiver<PageDataMessage> page_rx;
    uint32_t chart_genre = 0;
    std::unordered_map<std::string, std::string> artist_redirects; // artist page text → catalogue id
    // The artist name being looked up and where its answer (the id, or none) arrives.
    std::optional<std::pair<std::string, Receiver<std::optional<std::string>>>> artist_lookup_rx;
    std::unordered_map<std::string, Track> song_page_tracks;
    std::optional<std::string> album_highlight; // song the newly opened page scrolls to
    double album_highlight_at = 0;              // UI time
    std::unordered_set<size_t> selected_rows;
    std::deque<uint64_t> details_queue; // catalogue numbers waiting for their details
    bool details_busy = false;
    std::unordered_set<std::string> details_failed;
    RetryWait details_wait; // after a failed connection no look-up starts until it ends
    std::deque<Track> youtube_lookup_queue;
    std::unordered_set<std::string> youtube_lookups_pending;

    void navigate(Page page, gui::Ctx& ctx);
    void go_back(gui::Ctx& ctx);
    void go_forward(gui::Ctx& ctx);
    void open_artist(const ArtistRef& artist, gui::Ctx& ctx);
    void open_song_album(const Track& song, gui::Ctx& ctx);
    void remember_search(std::string_view text);
    void open_pasted_link(gui::Ctx& ctx);
    // True when the text was a share-page link and its page was opened.
    bool parse_share_link(std::string_view text, gui::Ctx& ctx);
    void open_and_play(Page page, gui::Ctx& ctx);
    // The play-when-opened marker, when it names the current page: taken (true) or left (false).
    bool take_play_marker(gui::Ctx& ctx);
    void load_current_page(gui::Ctx& ctx);
    void start_page_load(Page page, gui::Ctx& ctx, bool prefetch);
    void prefetch_page(Page page, gui::Ctx& ctx);
    void reload_page(gui::Ctx& ctx);
    void trim_page_cache(size_t limit);
    // Stores one page-data message (the drain's page-data step).
    void store_page_data(PageDataMessage message);
    // The drain's page steps: page data, then the answer of an artist-name look-up.
    void drain_pages(gui::Ctx& ctx);
    // The current page's cache entry, when it has one.
    const PageEntry* current_page_entry() const;
    void queue_track_lookups(const std::vector<Track>& songs);
    void copy_share_code(size_t playlist, gui::Ctx& ctx);

    std::string search_text;
    bool focus_search = false;
    bool import_dialog_open = false;
    std::string import_link;
    std::string window_title;

    // Dialogs and flows.
    std::optional<CrashNotice> crash_notice;
    UpdateSlot update;
    bool update_dialog_answered = false;

    // Diagnostics: the self-test, the storage scan and the adapter line of the first frame.
    DiagnosticsState diagnostics;
    // The problem report in flight (the report dialog and the crash notice fill it).
    std::optional<Receiver<ReportResult>> report_rx;

    // Toasts.
    std::optional<Toast> toast_slot; // App.toast
    std::optional<std::string> pending_toast; // in the UI language; shown once the slot is free
    std::optional<std::string> library_notice; // in the UI language; a banner until the user closes it

    // Timers, counters and other state.
    std::optional<ThemeWatch> theme_watcher;
    double housekeeping_at = 0; // UI clock of the drain's last 15 s housekeeping
    std::optional<uint64_t> cache_size;
    Monotonic last_trim{};
    uint64_t backup_day = 0;
    std::optional<Monotonic> mode_changed_at;
    bool first_update_check_done = false;
    bool backups_stale = false;
    bool save_now = false;
    bool library_saving_off = false; // a library file couldn't be read at start
    // When a save last handed the library to the saver.
    std::optional<Monotonic> library_handed_at;

    // Window shell (src/ui/): the root layout with its panels and shortcuts, the player bar, the
    // sidebar, the top bar, the mini player and the start-up intro.
    std::optional<float> volume_before_mute; // present exactly while muted
    std::optional<IntroState> intro;
    void root_ui(gui::Ctx& ctx);
    void shortcuts(gui::Ctx& ctx);
    void toggle_gaming_mode(gui::Ctx& ctx);
    void toggle_lyrics_page(gui::Ctx& ctx);
    // Ctrl+Left and the Previous button: restart the song, or the one before it within 3 s.
    void restart_or_previous(gui::Ctx& ctx);
    // The volume setting, unmuted, handed to the player.
    void set_volume_setting(float volume);
    void toggle_mute();
    void player_bar(gui::Ui& ui);
    void player_controls(gui::Ui& ui, const ImRect& rect, float width);
    void player_side_buttons(gui::Ui& ui, const ImRect& rect);
    void seek_bar(gui::Ui& ui, float width);
    void sidebar_ui(gui::Ui& ui);
    void playlist_menu(gui::Ui& menu, size_t index);
    // The artist picker dialog (src/ui/pick_artists_dialog.cpp): opened by the "pick-artists"
    // switch or once by itself; the dialog host's walk runs its step.
    std::optional<PickArtists> pick_artists;
    bool pick_artists_switch = false;
    bool pick_artists_held = false; // the start's library notice stays uncovered for this run
    void open_artist_picker(gui::Ctx& ctx);
    void artist_picker_step(gui::Ctx& ctx);
    void downloads_line(gui::Ui& ui);
    void top_bar(gui::Ui& ui);
    // The top bar's right-hand group, drawn right to left: avatar, Settings, Gaming Mode, light/dark.
    void top_bar_buttons(gui::Ui& ui);
    // Moves to the first scheme of the current theme whose brightness differs, then applies the theme.
    void toggle_light_mode(gui::Ctx& ctx);
    void central_panel_ui(gui::Ui& ui);
    void mini_player(gui::Ctx& ctx);
    void intro_ui(gui::Ctx& ctx);
    // Background jobs: the long-lived channels (both ends kept), the one-shot entries, and what the
    // drain pass keeps about the look-ups and downloads it runs.
    Sender<std::string> ahead_tx;
    Receiver<std::string> ahead_rx;
    Sender<TrackDetailsMessage> details_tx;
    Receiver<TrackDetailsMessage> details_rx;
    Sender<LyricsMessage> lyrics_tx;
    Receiver<LyricsMessage> lyrics_rx;
    Sender<AccountMessage> account_tx;
    Receiver<AccountMessage> account_rx;
    Sender<DownloadMessage> download_tx;
    Receiver<DownloadMessage> download_rx;
    Sender<YoutubeLookupResult> youtube_lookup_tx;
    Receiver<YoutubeLookupResult> youtube_lookup_rx;

    std::optional<Receiver<CreditsResult>> credits_rx;
    std::optional<PendingSuggestions> suggestions_rx;
    std::optional<PendingImport> import_rx;
    std::optional<Receiver<SongListMessage>> song_list_rx;
    std::optional<Receiver<LocalScanMessage>> local_scan_rx;
    std::optional<Receiver<RelatedArtistsMessage>> home_feed_rx;
    std::optional<Receiver<AutoplayRadioMessage>> radio_rx;
    std::optional<Receiver<AlbumGenresMessage>> album_genres_rx;

    // Look-ups ahead of play, shared with their jobs.
    std::shared_ptr<PrepareQueue> prepare_queue = std::make_shared<PrepareQueue>();
    std::shared_ptr<std::atomic<bool>> prepare_running = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<ReadyLinks> ready_links = std::make_shared<ReadyLinks>();
    std::shared_ptr<LinksInProgress> links_in_progress = std::make_shared<LinksInProgress>();
    std::shared_ptr<JobSlot> link_slots = std::make_shared<JobSlot>();
    std::shared_ptr<HoverLatest> hover_latest = std::make_shared<HoverLatest>();
    std::unordered_set<std::string> youtube_lookups_empty;

    // Downloads.
    std::deque<Track> download_queue;
    std::vector<std::pair<Track, std::shared_ptr<SharedFraction>>> active_downloads;

    // Song actions: the row selection, the song page's songs and the new-playlist dialog.
    std::string selection_list;
    std::optional<size_t> selection_anchor;
    std::optional<std::pair<std::string, std::vector<Track>>> new_playlist_dialog;

    // Look-up results waiting for their pages and dialogs.
    std::optional<Track> credits_song;
    struct CreditsLoading {};
    struct CreditsFailed {
        std::string text;
    };
    std::variant<CreditsLoading, std::shared_ptr<const SongCredits>, CreditsFailed> credits_state;

    // Lyrics: each song's state by id, filled by the lyrics jobs (app_lyrics.cpp).
    std::unordered_map<std::string, LyricsState> lyrics_cache;
    // The song's lyrics state; the first request starts its job and answers Loading.
    const LyricsState& request_lyrics(const Track& song, gui::Ctx& ctx);
    std::unordered_map<std::string, std::vector<std::string>> suggestion_cache;
    // Recommendations: the search text whose suggestion request failed last (app_suggest.cpp).
    std::optional<std::string> suggestions_failed;
    std::unordered_set<std::string> import_asked;
    std::vector<Track> local_tracks;
    bool local_scanning = false;
    std::optional<double> paste_changed_at;
    std::optional<double> theme_changed_at;
    std::unordered_set<std::string> album_genres_pending;
    std::unordered_set<std::string> album_genres_failed;
    RetryWait album_genres_wait;

    // Queue and playback state the drain pass follows.
    std::optional<std::vector<Track>> unshuffled_queue;
    // Unset (no value) or the id handed last, none when there was no next song.
    std::optional<std::optional<std::string>> handed_next;
    std::optional<float> seek_drag;
    std::deque<Track> autoplay_pool;
    std::optional<Track> autoplay_pool_seed;
    std::unordered_set<std::string> autoplay_added;
    std::optional<std::string> radio_seed;
    bool awaiting_radio = false;
    std::vector<std::string> prepare_ids;

    // Carries out the song actions of one frame in order; `songs` are the rows the table showed.
    void song_menu_action(std::vector<SongAction> actions, const std::vector<Track>& songs, gui::Ctx& ctx);
    // Pauses or resumes the loaded song; starts the current song again when nothing is loaded.
    void toggle_play_pause(gui::Ctx& ctx);
    // Queues YouTube look-ups for the first songs of a shown list.
    void queue_youtube_lookups(const std::vector<Track>& songs);
    // Opens the credits dialog for a song and starts its look-up.
    void start_credits_lookup(const Track& song, gui::Ctx& ctx);
    // Starts the link look-up of a hovered song unless its link is known, near or being found.
    void start_hover_lookup(const Track& song);
    // Opens the artist page of a song's artist.
    void open_song_artist(const Track& song, gui::Ctx& ctx);
    // Runs a job through the launcher; false when no thread could be had.
    bool start_job(std::string label, std::function<void()> body);
    // Unix seconds of the App's clock.
    uint64_t unix_now() const;
    // The sleep handed to jobs that pace their requests.
    std::function<void(std::chrono::milliseconds)> job_sleeper() const;

    // The play queue and playback (app_queue.cpp), autoplay (app_autoplay.cpp), songs prepared
    // ahead (app_ahead.cpp), downloads asked for and the music-folder scan (app_local.cpp), the taste
    // profile (app_taste.cpp).
    std::optional<Page> playing_page;  // the page the queue was started from
    std::mt19937_64 rng;               // the UI thread's one random generator
    std::unordered_set<std::string> ahead_failed; // look-ups ahead that failed in this run
    std::shared_ptr<const TasteProfile> home_cache = std::make_shared<const TasteProfile>();
    uint64_t home_feed_hash = 0;       // fingerprint of the last profile build
    LibraryView collection_filter;     // the library lists' filter and sort

    // Makes the list the queue and starts the song at `start` (clamped), or toggles pause when it is
    // the song playing from the page shown.
    void play_list(const std::vector<Track>& songs, size_t start, gui::Ctx& ctx);
    // Starts the song at queue_pos.
    void play_current(gui::Ctx& ctx);
    // The next song: autoplay at the end of the queue, or the first again with repeat All.
    void play_next(gui::Ctx& ctx);
    // Seeks to a share of the current song (clamped to 0..1, NaN ignored).
    void seek_fraction(float fraction);
    void toggle_shuffle();
    // The song's link resolver on the heap, as the player takes a next song.
    std::unique_ptr<LinkOpener> make_load_job(const Track& song);
    // What a song's resolver is given, and the resolver the song loader runs for it.
    LoadJob load_job_of(const Track& song);
    LinkResolver make_link_resolver(const Track& song);
    // Records the started song's catalogue artist and album.
    void record_played(const Track& song);

    // Autoplay: a radio request at the end of the queue, or songs from the waiting pool.
    void autoplay_fill(gui::Ctx& ctx);
    size_t append_from_autoplay_pool(); // how many songs joined the queue
    // Recommendations: the search box asks for a text's suggestions (once per text: not while cached,
    // pending or the last failed one); the drain files the answer (app_suggest.cpp).
    bool ask_suggestions(const std::string& text, gui::Ctx& ctx);
    void take_suggestions();
    // A finished radio request (the drain pass's radio step).
    void take_radio_result(AutoplayRadioMessage result, gui::Ctx& ctx);

    // The first four shown songs, prepared ahead once they change.
    void prepare_ahead_list(const std::vector<Track>& songs);
    // Queues the songs that need a link or a cache file for the ahead worker.
    void download_ahead(const std::vector<Track>& songs, bool front);

    // Puts songs on the offline download list and says how many.
    void download_songs(const std::vector<Track>& songs, gui::Ctx& ctx);
    // Starts a scan of the music folder, when there is one.
    void scan_music_folder(gui::Ctx& ctx);

    // The current taste profile, rebuilt when the library changed; asks for related artists daily.
    std::shared_ptr<const TasteProfile> load_home_feed(gui::Ctx& ctx);
    // The outside services handed to jobs.
    const JobCalls& job_calls() const { return job_calls_; }
    void toggle_like(const Track& song, gui::Ctx& ctx);

    // Pages: the router and the library pages (src/ui/pages/).
    // Draws the current page into the page area.
    void page_router(gui::Ui& area);
    // Liked Songs, Recently Played, Local Files and own playlist `own`; the title is shown as given.
    void collection_page(gui::Ui& ui, std::string_view title, std::string_view subtitle, std::string_view icon,
                         const std::vector<Track>& songs, std::optional<size_t> own);
    // One list of songs in the shared table, with its look-ups ahead and its rows' actions.
    void song_list(gui::Ui& ui, std::string_view id, const std::vector<Track>& songs, bool hide_header,
                   uint64_t number_offset);
    // The round Play/Pause button and the "Shuffle" pill above a list.
    void list_play_buttons(gui::Ui& ui, const std::vector<Track>& songs);
    // Shuffle on, then the list from a random song (not the one playing now).
    void shuffle_play_list(const std::vector<Track>& songs, gui::Ctx& ctx);
    // Plays the list from its first song when the page was opened through a Play button.
    void play_if_pending(gui::Ctx& ctx, const std::vector<Track>& songs);
    // Whether the list is the one playing audibly from the page shown.
    bool list_is_playing(const std::vector<Track>& songs) const;
    // Playlist dialogs the pages open: rename (index, edit text) and the delete confirmation.
    std::optional<std::pair<size_t, std::string>> rename_playlist_form;
    std::optional<size_t> delete_playlist_confirm;
    bool library_search_open = false; // the "Search in playlist" box is open
    pages::PageFrameCache page_frame_cache;

    // The settings page (src/ui/pages/settings_*.cpp, src/ui/app_settings_page.cpp): the backups listed
    // and the listing job in flight, the desktop chooser the page opened, the section a start-up
    // switch scrolls to once, and how often the page read the disk (sizes and listings).
    std::optional<std::vector<BackupFile>> backup_list;
    std::optional<Receiver<std::vector<BackupFile>>> backup_list_rx;
    std::unique_ptr<FileDialogs> file_dialogs;
    std::optional<std::string> settings_section;
    uint64_t settings_disk_reads = 0;
    // Starts a chooser unless one is open; its answer is acted on by poll_choosers.
    bool start_chooser(const ChooserRequest& request, gui::Ctx& ctx);
    // Takes a chooser's answer in the frame it arrives and carries out what it was for.
    void poll_choosers(gui::Ctx& ctx);
    // Whether a chooser is open (the window then takes no input).
    bool chooser_open() const { return file_dialogs && file_dialogs->busy(); }
    // The home page and its personal blocks (src/ui/pages/home.cpp, personal.cpp); the search
    // results and charts pages are free functions in src/ui/pages/search.h and charts.h.
    void home_page(gui::Ui& ui);
    // One artist section of the home feed or a search: its heading, then its songs or artists.
    void artist_sections(gui::Ui& ui, std::string_view id, const HomeShelf& section);
    void home_tiles(gui::Ui& ui);
    void orbit_mixes(gui::Ui& ui);
    // Themes (app_theme.cpp): the theme list, the look made from the chosen theme and scheme (or the
    // high-contrast palette), and the backdrop's state.
    std::vector<Theme> themes;
    // Makes the look from the settings' theme and scheme and installs it with the toolkit's visuals.
    void apply_theme(gui::Ctx& ctx);
    bool theme_visuals_installed = false; // the first call always installs them
    BackdropState backdrop;
    // The glows behind the page area, first in the page's region.
    void backdrop_ui(gui::Ui& ui);
    // Playlist import (app_import.cpp): the host's start of an import from the dialog's text (a
    // share-page link opens its page instead), the dialog's Cancel, and the drain's result step.
    void start_import(gui::Ctx& ctx);
    void cancel_import();
    void apply_import_result(ImportMessage message, gui::Ctx& ctx);
    ImportEnv import_env() const;
    // Dialogs and first run (src/ui/dialogs/, src/ui/crop/, src/ui/setup/, src/ui/app_dialogs_picture.cpp;
    // app_dialogs*.cpp).
    std::optional<SetupState> setup;
    // The setup's sign-in when the setup ended before it did: the App still applies it.
    std::optional<Receiver<SetupAccountMessage>> setup_account_rx;
    // "Run again": a fresh setup from step 0; a sign-in still running is kept for the App.
    void restart_setup();
    std::optional<PendingRestore> pending_restore;
    std::optional<ReportForm> report_form;
    std::optional<CropState> crop;
    // Writes the before-restore backup, then takes the backup's library (settings and a few more kept).
    void restore_backup(std::shared_ptr<Saved> library, gui::Ctx& ctx);
    // The picture file dialog for a playlist's cover; a chosen file opens the crop editor.
    void pick_picture(size_t playlist, gui::Ctx& ctx);
    // The user's own playlists.
    // Appends a playlist (a blank name becomes "My Playlist #n"; repeated songs kept once) and opens it.
    void create_playlist(std::string name, std::vector<Track> songs, gui::Ctx& ctx);
    // Renames the playlist at index to the trimmed name; nothing for a blank name or a bad index.
    void rename_playlist(size_t index, std::string_view name);
    // Removes the playlist at index and re-points the pages that showed it or those after it.
    void delete_playlist(size_t index, gui::Ctx& ctx);

    // For tests: how often the working set was emptied.
    uint64_t working_set_trims() const { return working_set_trims_; }
    // For tests: how often a search load asked for the taste profile.
    uint64_t taste_requests() const { return taste_requests_; }

    // Accounts and profiles (app_account*.cpp): the account jobs and their results, the account
    // dialog and the profile editor.
    uint64_t account_jobs = 0; // reporting account jobs whose result has not been drained
    std::set<std::string> public_updates_in_flight;
    double public_check_at = 0; // UI clock of the last public-playlist change check
    std::optional<AccountDialog> account_dialog;
    std::optional<ProfileEdit> profile_edit;
    // Starts a reporting account job after the common start steps (account_jobs + 1, the dialog's
    // error cleared); a refused thread is the job's failure at once. False when it was refused.
    bool start_account_job(std::string label, std::function<void(AccountSender, std::function<void()>)> body,
                           gui::Ctx& ctx);
    // The drain's account steps: every waiting result, then the public-playlist change check.
    void drain_account_results(gui::Ctx& ctx);
    void check_public_playlists(gui::Ctx& ctx);
    void apply_account_result(AccountEvent event, gui::Ctx& ctx);
    // "Report playlist" on a public playlist's page.
    void report_playlist(std::string public_id, gui::Ctx& ctx);
    // "Sign out" on the settings page.
    void sign_out(gui::Ctx& ctx);
    // "Make public" and "Make private" of an own playlist.
    void publish_playlist(size_t playlist, gui::Ctx& ctx);
    void unpublish_playlist(size_t playlist, gui::Ctx& ctx);
    // The profile editor's save step; false when the picture could not be copied (the editor then
    // stays open with what was typed).
    bool save_profile_edit(const ProfileEdit& edit, gui::Ctx& ctx);
    // App::new's account steps: the picture look-up, the refresh and the start-up invitation.
    void start_account_steps(gui::Ctx& ctx);

private:
    Monotonic now() const;
    void trim_working_set();
    void take_start_switches();
    void frame_pacing(gui::Ctx& ctx);
    void decide_adapter(gui::Ctx& ctx);
    void title_bar_colours(gui::Ctx& ctx);
    void draw_toast(gui::Ctx& ctx);
    void save_if_asked();

    void make_job_channels();
    JobCalls job_calls_;

    // Pages.
    uint64_t unix_seconds() const;
    bool launch_page_job(std::string label, std::function<void()> body);
    std::shared_ptr<const TasteProfile> taste_for_search(gui::Ctx& ctx);
    void start_artist_lookup(std::string name, gui::Ctx& ctx);
    PageLoaders page_loaders_;

    AppOptions options_;
    gui::KvStore* storage_ = nullptr;
    uint64_t working_set_trims_ = 0;
    uint64_t taste_requests_ = 0;
    std::optional<Monotonic> previous_pacing_;
    // Last: it writes what it still holds before any other member goes.
    LibrarySaver saver_;
};

// Replaces any open account dialog with a fresh one in `mode` and returns it for pre-filling.
AccountDialog& open_account_dialog(App& app, AccountMode mode);

} // namespace vorna
