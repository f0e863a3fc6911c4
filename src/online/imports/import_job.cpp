// The import job: one pasted text to one ImportResult, with a repaint ticker while it runs.
#include <fmt/format.h>

#include <thread>

#include "online/imports/import.h"
#include "online/imports/import_soundcloud.h"
#include "online/imports/import_spotify.h"
#include "online/imports/import_youtube.h"
#include "online/imports/share_code.h"

namespace vorna {

namespace {

// Runs one import on the calling thread while a second thread asks for a repaint about every 300
// ms. import_job_thread starts that ticker, calls run_playlist_import and sends its outcome as one
// message; the shared cancel flag stops the import early and also ends the ticker loop.
// run_playlist_import picks the source by the link's kind. Songs read from a playlist page are cut
// to size and matched to the catalogue, while a share code's tracks are taken as they come.
void import_repaint_ticker(const std::function<void()>& repaint, const std::atomic<bool>& cancel,
                           const ImportEnv& env) {
    while (!cancel.load()) {
        if (repaint)
            repaint();
        if (env.ticker_sleep)
            env.ticker_sleep(std::chrono::milliseconds(300));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
}

} // namespace

Result<ImportResult> run_playlist_import(std::string_view link, ImportProgress& progress,
                                         const std::atomic<bool>& cancel, const ImportEnv& env) {
    auto kind = import_link_kind(link);
    if (!kind)
        return fail(std::move(kind.error()));
    ImportResult out;
    // A share code already yields Track values, so this branch returns without the matching step,
    // and its songs carry no video.
    if (*kind == ImportLinkKind::ShareCode) {
        auto shared = import_share_code(link, progress, cancel, env);
        if (!shared)
            return fail(std::move(shared.error()));
        out.name = std::move(shared->name);
        out.owner = std::move(shared->owner);
        out.songs.reserve(shared->songs.size());
        for (Track& t : shared->songs)
            out.songs.emplace_back(std::move(t), std::nullopt);
        // Only fetched songs count: 18 fetched and 2 failed gives matched 18 and a note about the
        // 2.
        out.matched = out.songs.size();
        // Songs the catalogue could not give back are gone from the list; the toast says so.
        if (shared->failed > 0)
            out.note = share_code_failed_note(shared->failed);
        return out;
    }
    import_progress(progress, fmt::format("Reading the {} playlist…", import_kind_name(*kind)), 0, 0);
    std::vector<ImportedSong> songs;
    switch (*kind) {
    case ImportLinkKind::YouTube: {
        auto read = import_youtube(link, progress);
        if (!read)
            return fail(std::move(read.error()));
        out.name = std::move(read->first);
        songs = std::move(read->second);
        break;
    }
    case ImportLinkKind::Spotify: {
        auto read = import_spotify(link, progress, cancel, env);
        if (!read)
            return fail(std::move(read.error()));
        out.name = std::move(read->name);
        out.note = std::move(read->note);
        songs = std::move(read->songs);
        break;
    }
    case ImportLinkKind::SoundCloud: {
        auto read = import_soundcloud(link, progress, cancel, env);
        if (!read)
            return fail(std::move(read.error()));
        out.name = std::move(read->first);
        songs = std::move(read->second);
        break;
    }
    case ImportLinkKind::ShareCode: break;
    }
    if (songs.empty())
        return fail(std::string(import_empty_text));
    // Cut before matching, so that the searches and the ids built from artist and title use the
    // shortened text.
    out.name = cut_outside_text(out.name);
    for (ImportedSong& song : songs) {
        song.title = cut_outside_text(song.title);
        song.artist = cut_outside_text(song.artist);
    }
    auto matched = match_imported_songs(*kind, songs, progress, cancel, env);
    if (!matched)
        return fail(std::move(matched.error()));
    out.songs = std::move(matched->first);
    out.matched = matched->second;
    // Counts the songs read, not out.songs, which can be shorter because matching drops repeated
    // ids.
    import_progress(progress, "Done", songs.size(), songs.size());
    return out;
}

void import_job_thread(std::string link, Sender<ImportMessage> tx, std::function<void()> repaint,
                       std::shared_ptr<std::atomic<bool>> cancel, std::shared_ptr<ImportProgress> progress,
                       ImportEnv env) {
    std::jthread ticker;
    try {
        // The ticker borrows this function's own parameters by reference, so it must be joined
        // before the function returns.
        ticker = std::jthread([&repaint, &cancel, &env] { import_repaint_ticker(repaint, *cancel, env); });
    } catch (const std::system_error&) {
        return; // no message: the App tells the user the import stopped
    }
    ImportMessage message;
    try {
        auto result = run_playlist_import(link, *progress, *cancel, env);
        if (result)
            message = std::make_shared<ImportResult>(std::move(*result));
        else
            message = fail(std::move(result.error()));
    } catch (...) {
        // Also catches what a Spotify worker threw and read_pasted_list threw again. The job still
        // sends a message and reaches the join below.
        message = fail(std::string(import_problem_text));
    }
    tx.send(std::move(message));
    // Without this the ticker would loop on and the join would never return. The result is already
    // sent, so setting the flag here cannot turn it into a cancelled import.
    cancel->store(true);
    ticker.join();
    // One last repaint after the message is sent, since the ticker's last one may have come before
    // it.
    if (repaint)
        repaint();
}

} // namespace vorna
