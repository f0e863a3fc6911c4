// Building the App: the library, the process-wide flags, the audio output, the restored queue, the
// crash notice, the themes folder, the single-instance answering thread and the start-up jobs.
#include <malloc.h>

#include <fmt/format.h>

#include "app/app.h"
#include "app/start/single_instance.h"
#include "app/start/switches.h"
#include "audio/download.h"
#include "base/paths.h"
#include "base/perf.h"
#include "base/text.h"
#include "base/tr.h"
#include "gui/artcache.h"
#include "gui/loaders.h"
#include "gui/theme.h"
#include "library/changes.h"
#include "library/writer.h"
#include "net/replay_cache.h"
#include "online/accounts/fixes.h"
#include "painter/frame_stats.h"
#include "platform/child_process.h"
#include "app/pages/debug_open.h"
#include "app/state/setup_state.h"

namespace vorna {

namespace fs = std::filesystem;

namespace {

// The answering thread's view of the main window: commands queued for the UI thread.
class RuntimeWindow final : public InstanceWindow {
public:
    RuntimeWindow(gui::Runtime& runtime, gui::RepaintHandle repaint)
        : runtime_(runtime), repaint_(std::move(repaint)) {}
    void show_main_window() override {
        runtime_.send(gui::main_viewport, gui::ViewportCommand::visible(true));
        runtime_.send(gui::main_viewport, gui::ViewportCommand::minimized(false));
        runtime_.send(gui::main_viewport, gui::ViewportCommand::focus());
    }
    void request_repaint() override { repaint_.request_repaint(); }

private:
    gui::Runtime& runtime_; // outlives the App, which detaches this window when it goes
    gui::RepaintHandle repaint_;
};

bool is_regular_file_followed(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::status(path, ec));
}

} // namespace

App::App(gui::Ctx& ctx, gui::KvStore* storage, AppOptions options)
    : options_(std::move(options)), storage_(storage) {
    // The embedded text and icon fonts; the toolkit bakes them before the first frame.
    install_fonts(ctx);

    // The cover-art downloader: four threads on one request queue, ending once the loader is gone.
    gui::RepaintHandle repaint = ctx.repaint();
    auto art_queue = std::make_shared<ArtQueue>();
    auto art_loader = std::make_shared<ArtLoader>(
        art_queue, ArtClock{}, [repaint](double secs) { repaint.request_repaint_after(secs); });
    if (options_.start_jobs)
        for (int i = 0; i < 4; ++i)
            (void)start_detached(fmt::format("art-{}", i),
                                 [art_queue, weak = std::weak_ptr<ArtLoader>(art_loader)] {
                                     art_download_thread(art_queue, weak);
                                 });
    ctx.loaders().add(art_loader);

    // The library.
    LibraryLoad loaded = load_library(storage);
    saved = std::move(loaded.saved);
    library_saving_off = loaded.saving_off;
    library_writes_held.store(loaded.saving_off);
    const Settings& s = saved.settings;

    // Process-wide flags, before any thread that reads them starts.
    ui_language.store(static_cast<uint8_t>(s.language));
    explicit_allowed.store(s.explicit_);
    perf_set_mode(s.perf_mode, s.perf_keep);
    motion_off.store(s.reduce_motion || painter::frame_skip_enabled.load() || perf_paused(perf::animations));

    // The long-lived job channels, before anything that starts a job.
    make_job_channels();

    // The audio output and the player (its thread only when a device opened).
    AudioPlayer::Options player_options;
    player_options.open_output = options_.open_output;
    player_options.start_thread = options_.start_player_thread;
    player_options.fixed_duration = [](const std::string& id) { return fixed_duration(id); };
    player_options.remember_measured_duration = [](const std::string& id, uint32_t secs) {
        remember_measured_duration(id, secs);
    };
    player = std::make_unique<AudioPlayer>(std::move(player_options));
    player->set_volume(saved.volume);

    // Shared maps and sets.
    found_video_ids->ids = saved.youtube_ids;
    liked_ids = liked_id_set(saved.liked);

    // The last song and queue.
    if (saved.last_track) {
        now_playing = *saved.last_track;
        if (saved.last_queue_pos < saved.last_queue.size() &&
            saved.last_queue[saved.last_queue_pos].id == saved.last_track->id)
            queue = saved.last_queue;
        else
            queue = {*saved.last_track};
        playback_ended = true;
        if (saved.last_position > 5.0f)
            resume_at = std::pair{saved.last_track->id, saved.last_position};
    }
    last_trim = now();

    // An unseen crash report of an earlier run.
    crash_notice = find_crash_notice();

    // The theme list, read before the themes folder is prepared.
    themes = load_themes();
    // The themes folder with its guide, watched for changes.
    theme_watcher = set_up_themes_folder(data_dir(), [repaint] { repaint.request_repaint(); });

    // Light scheme for a library that only knew light mode.
    if (saved.light_mode && saved.settings.theme == "Default" && saved.settings.scheme.empty())
        saved.settings.scheme = "Light";
    // The chosen theme, once the list and the settings are there.
    apply_theme(ctx);

    if (queue.size() >= 2)
        queue_pos = std::min<size_t>(saved.last_queue_pos, queue.size() - 1);

    // The single-instance answering runs since the claim; from now on a show reaches this window.
    (void)attach_instance_window(std::make_shared<RuntimeWindow>(ctx.runtime(), ctx.repaint()));

    apply_motion(ctx);

    // A fresh library walks through the first-run setup; every other start opens with the intro. A
    // library that couldn't be read or restored is no fresh start: its message is shown uncovered.
    if (loaded.keep_in_view) {
        // Nor does the account invitation or the artist picker cover it: a later start's setup still
        // offers the account, and a later start that reads the library the picker.
        saved.account_asked = true;
        pick_artists_held = true;
    } else if (options_.first_run_setup && setup_wanted(saved)) {
        setup.emplace();
        // The separate account, artist and profile prompts are the setup's now.
        saved.account_asked = true;
        saved.artists_picked = true;
        saved.profile.skipped = true;
    } else {
        if (options_.first_run_setup)
            saved.setup_done = true;
        if (options_.intro)
            intro = start_intro(saved, std::nullopt);
    }

    // Caches.
    art_cache_limit_mb.store(art_cache_limit_from_setting(saved.settings.art_cache_mb));
    audio_cache_set_limit(saved.settings.replay_cache_mb);
    if (options_.start_jobs)
        (void)start_detached("art-prune", [] { art_cache_prune_job(); });

    // Catalogue fixes for the short catalogue songs.
    if (options_.start_jobs) {
        std::vector<std::string> ids;
        for (const std::string& id : short_catalog_ids_iter(saved, queue))
            ids.push_back(id);
        if (!ids.empty())
            (void)start_detached("fixes", [ids = std::move(ids), repaint]() mutable {
                fixes_fetch_job(std::move(ids), [repaint] { repaint.request_repaint(); });
            });
    }

    // The start-up library message, in the UI language: a banner that stays, or a toast once no other
    // toast is up.
    if (loaded.message) {
        std::string text = loaded.message_value ? tr_fill(*loaded.message, *loaded.message_value)
                                                : std::string(tr(*loaded.message));
        (loaded.keep_in_view ? library_notice : pending_toast) = std::move(text);
    }

    // Downloads whose files are gone.
    std::erase_if(saved.downloads, [](const auto& entry) { return !is_regular_file_followed(entry.second); });
    // And the temporary files of downloads that a kill cut short, off the UI thread.
    if (options_.start_jobs)
        (void)start_detached("download-parts", [folder = saved.settings.offline_folder()] {
            (void)remove_stale_download_parts(folder);
        });

    // The equaliser and playback settings for the audio thread.
    player->dsp->store(dsp_record_from(saved.settings));

    // No audio device: said at once, as the audio layer words it.
    if (player->output_error())
        toast(*player->output_error(), ctx);

    // Pages: the page-data channel and the loader of each page kind.
    std::tie(page_tx, page_rx) = make_channel<PageDataMessage>();
    page_loaders_ = options_.page_loaders ? *options_.page_loaders : default_page_loaders();

    // Accounts and profiles: the picture look-up, the session refresh and the start-up invitation.
    start_account_steps(ctx);

    take_start_switches();

    // The music folder's songs, for the Local Files page.
    rng.seed(options_.shuffle_seed ? *options_.shuffle_seed : std::random_device{}());
    if (saved.settings.show_local_files)
        scan_music_folder(ctx);
    // The window opens under the program's name; it is sent again only when a song changes it.
    window_title = "Vorna";

    // The first page's data is asked for before the first frame (a start-up job like the others).
    if (options_.start_jobs)
        load_current_page(ctx);

    // The library's parse left growth slack in its song lists and freed pages inside the heap;
    // both go back before the first frame.
    saved.liked.shrink_to_fit();
    saved.recent.shrink_to_fit();
    saved.last_queue.shrink_to_fit();
    for (auto& p : saved.playlists)
        p.tracks.shrink_to_fit();
    queue.shrink_to_fit();
    malloc_trim(0);
}

App::~App() {
    // The helper programs the jobs started (yt-dlp and what it started) end with the program.
    end_running_children();
    library_writes_held.store(false);
    (void)attach_instance_window(nullptr); // the runtime it sends to goes with the App
}

void App::take_start_switches() {
    StartSwitch sw = start_switch_from_env();
    page = page_of_start_switch(sw);
    // Pages: a page named by its debug text.
    if (sw.page_debug)
        if (auto named = pages::page_from_debug_text(*sw.page_debug))
            page = std::move(*named);
    // The settings page: the section to scroll to.
    settings_section = sw.settings_section;
    if (sw.focus_search) {
        search_text = sw.text;
        focus_search = true;
    }
    if (sw.open_import) {
        import_dialog_open = true;
        import_link = sw.import_link;
    }
    // Accounts and profiles: the account dialog's forms and the profile editor's two forms.
    if (sw.account) {
        AccountDialog& d = open_account_dialog(*this, sw.account->mode);
        if (!sw.account->message.empty())
            d.notice = sw.account->message;
        d.needs_email = sw.account->needs_email;
    }
    if (sw.edit_profile)
        profile_edit = ProfileEdit{saved.profile.name, saved.profile.bio, saved.profile.picture, false};
    if (sw.new_profile)
        profile_edit = ProfileEdit{{}, {}, std::nullopt, true};
    // The window shell: the artist picker opens with the first frame.
    pick_artists_switch = sw.open_artist_picker;
}

Monotonic App::now() const {
    return options_.monotonic ? options_.monotonic() : std::chrono::steady_clock::now();
}

void App::trim_working_set() {
    ++working_set_trims_;
    if (options_.trim_working_set)
        options_.trim_working_set();
    else
        malloc_trim(0);
}

void App::toast(std::string text, gui::Ctx& ctx) {
    const double delay = show_toast(toast_slot, std::move(text), ctx.time());
    ctx.request_repaint_after(delay);
}

} // namespace vorna
