// Songs on this computer: the music-folder scan and the list of offline downloads.
#include <fmt/format.h>

#include "app/app.h"
#include "base/paths.h"
#include "base/tr.h"
#include "library/music_scan.h"

namespace vorna {

// Handles songs kept on this computer in two ways. A folder scan runs as a job that answers
// through local_scan_rx, with local_scanning raised beforehand and lowered at once if the thread
// is refused. Downloads are only appended to download_queue here, and the toast counts what was
// really added.
void App::scan_music_folder(gui::Ctx& ctx) {
    const std::optional<std::filesystem::path> folder = music_dir();
    if (!folder)
        return;
    auto [tx, rx] = make_channel<LocalScanMessage>();
    local_scan_rx = std::move(rx);
    local_scanning = true;
    gui::RepaintHandle repaint = ctx.repaint();
    if (!start_job("music-scan", [tx = std::move(tx), folder = *folder, repaint]() mutable {
            music_scan_job(std::move(tx), std::move(folder), covers_dir(), [repaint] { repaint.request_repaint(); });
        }))
        local_scanning = false; // no thread: nothing will answer
}

void App::download_songs(const std::vector<Track>& songs, gui::Ctx& ctx) {
    if (songs.empty())
        return;
    size_t count = 0;
    for (const Track& song : songs) {
        const bool running = std::any_of(active_downloads.begin(), active_downloads.end(),
                                         [&](const auto& d) { return d.first.id == song.id; });
        const bool waiting = std::any_of(download_queue.begin(), download_queue.end(),
                                         [&](const Track& t) { return t.id == song.id; });
        // Because earlier songs of the same call are already in the queue, duplicates within the
        // list are caught too: A, B, A queues two songs and the toast says 2. If every song is
        // skipped, no toast appears.
        if (running || waiting || song.id.starts_with("local:") || saved.downloads.contains(song.id))
            continue;
        download_queue.push_back(song);
        ++count;
    }
    if (count == 1)
        toast(std::string(tr("Downloading 1 song")), ctx);
    else if (count > 1)
        toast(fmt::format(fmt::runtime(tr("Downloading {} songs")), count), ctx);
}

} // namespace vorna
