// Playlist import on the App's side: starting a job from the dialog's text, its Cancel, and the
// one result becoming a new playlist with its toast.
#include <fmt/format.h>

#include "app/app.h"
#include "app/drain_steps.h"
#include "app/jobs/jobs.h"
#include "base/tr.h"
#include "base/unicode.h"

namespace vorna {

// Turns the import dialog's link into a saved playlist: start_import checks the text and launches
// a background job, import_result polls that job's channel, and apply_import_result builds the
// playlist and opens its page. import_rx ties these together; it holds the receiver, the progress
// and the cancel flag, and while it is empty there is nothing to poll or cancel. The job's
// environment is either the complete override from options_ or one put together from the job
// calls, which make_job_channels must have filled before.
ImportEnv App::import_env() const {
    if (options_.import_env)
        return *options_.import_env;
    ImportEnv env;
    if (options_.job_sleep)
        env.sleep = options_.job_sleep;
    env.search_track = job_calls_.search_track;
    env.cover_lookup = job_calls_.cover_lookup;
    return env;
}

void App::start_import(gui::Ctx& ctx) {
    std::string link(trim_white_space(import_link));
    // Links the app can open as a page are tried first; the dialog then closes without starting a
    // job.
    if (parse_share_link(link, ctx)) {
        import_dialog_open = false;
        import_link.clear();
        return;
    }
    // Only the error matters here: the text is refused before a channel or thread exists, and the
    // dialog keeps it for correction.
    if (auto kind = import_link_kind(link); !kind) {
        toast(kind.error(), ctx); // as it comes, not translated
        return;
    }
    auto progress = std::make_shared<ImportProgress>();
    // Owned jointly with the job, so the thread can still read the flag after cancel_import has
    // let go of it.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto [tx, rx] = make_channel<ImportMessage>();
    gui::RepaintHandle repaint = ctx.repaint();
    // A refused thread drops the sender: the drain then tells the user the import stopped.
    start_job("import", [link = std::move(link), tx = std::move(tx), repaint, cancel, progress,
                         env = import_env()]() mutable {
        import_job_thread(std::move(link), std::move(tx), [repaint] { repaint.request_repaint(); }, cancel,
                          progress, std::move(env));
    });
    import_rx = PendingImport{std::move(rx), std::move(progress), std::move(cancel)};
}

void App::cancel_import() {
    if (!import_rx)
        return;
    // The flag is set first because the reset gives up the App's handle to it. With the receiver
    // gone, a late result can't become a playlist.
    import_rx->cancel->store(true);
    import_rx.reset();
}

void App::apply_import_result(ImportMessage message, gui::Ctx& ctx) {
    if (!message) {
        toast(std::string(tr(message.error())), ctx); // a text outside the table comes back as it is
        return;
    }
    ImportResult& result = **message;
    std::string name(trim_white_space(result.name));
    if (name.empty())
        name = "Imported playlist";
    for (const LocalPlaylist& p : saved.playlists)
        if (p.name == name) {
            // The loop must end here because name has changed: "Mix" becomes "Mix (imported)", and
            // going on could add the suffix twice.
            name = fmt::format("{} (imported)", name);
            break;
        }
    const uint64_t now = unix_now();
    {
        // Runs before the songs are moved out below, since it still reads their ids; the braces
        // keep the lock to this loop.
        std::lock_guard lock(found_video_ids->mutex);
        for (const auto& [song, video] : result.songs)
            if (video && valid_youtube_id(*video))
                found_video_ids->ids[song.id] = *video;
    }
    LocalPlaylist playlist;
    playlist.name = name;
    playlist.tracks.reserve(result.songs.size());
    for (auto& entry : result.songs) {
        // The id is read before the track is moved from. A song listed twice has one entry here
        // but two in tracks.
        playlist.added[entry.first.id] = now;
        playlist.tracks.push_back(std::move(entry.first));
    }
    const size_t count = playlist.tracks.size();
    saved.playlists.push_back(std::move(playlist));
    import_dialog_open = false;
    import_link.clear();
    navigate(Page::local(saved.playlists.size() - 1), ctx);
    const std::string from = result.owner ? fmt::format(" from {}", *result.owner) : std::string();
    // With 20 songs and 17 matched this reports 3; the comparison also keeps the unsigned
    // subtraction from wrapping.
    const std::string missing =
        result.matched < count
            ? fmt::format(" ({} not found on Deezer, they'll still play)", count - result.matched)
            : std::string();
    const std::string note = result.note ? "\n" + *result.note : std::string();
    toast(fmt::format("Imported \u201c{}\u201d{}: {} songs{}{}", name, from, count, missing, note), ctx);
}

namespace drain {

void import_result(App& app, gui::Ctx& ctx) {
    if (!app.import_rx)
        return;
    ImportMessage message;
    const RecvStatus status = app.import_rx->rx.try_recv(message);
    if (status == RecvStatus::Empty || status == RecvStatus::Timeout)
        return;
    // A job gone without a message becomes an ordinary error, so both kinds of failure end in the
    // same toast.
    if (status == RecvStatus::Disconnected)
        message = fail(std::string(import_stopped_text));
    app.import_rx.reset();
    app.apply_import_result(std::move(message), ctx);
}

} // namespace drain

} // namespace vorna
