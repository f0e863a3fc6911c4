// Saving: window.json when the placement changed, the live state copied into the library, the
// library text handed to a writer thread when it changed, and the spare copy in the toolkit storage.
#include <condition_variable>

#include <fmt/format.h>

#include "app/app.h"
#include "base/clock.h"
#include "base/paths.h"
#include "gui/kvstore.h"
#include "library/backup.h"
#include "library/save.h"
#include "library/winstate.h"
#include "library/writer.h"

namespace vorna {

namespace {

// The library writes in flight, so that the end of the program can wait for the last one.
struct Writes {
    std::mutex mutex; // guards running
    std::condition_variable done;
    int running = 0;
};
Writes& writes() {
    static auto* w = new Writes; // never destroyed: writer threads may outlive main's return
    return *w;
}

void start_writer(std::string text, uint64_t generation) {
    {
        std::lock_guard lock(writes().mutex);
        ++writes().running;
    }
    auto finish = [] {
        std::lock_guard lock(writes().mutex);
        --writes().running;
        writes().done.notify_all();
    };
    try {
        spawn_thread("library-writer", [text = std::move(text), generation, finish]() mutable {
            struct Done {
                decltype(finish) f;
                ~Done() { f(); }
            } done{finish};
            library_write_job(std::move(text), generation);
        }).detach();
    } catch (const std::system_error&) {
        finish();
        std::lock_guard lock(last_saved_hash_mutex);
        last_saved_hash = 0; // no thread: the next save writes again
    }
}

} // namespace

void wait_for_library_writes(std::chrono::milliseconds limit) {
    std::unique_lock lock(writes().mutex);
    writes().done.wait_for(lock, limit, [] { return writes().running == 0; });
}

void App::save_state(gui::KvStore& storage) {
    save_window_state(data_dir());

    saved.last_track = now_playing;
    QueueWindow window = last_queue_window(queue, queue_pos);
    saved.last_queue = std::move(window.tracks);
    saved.last_queue_pos = window.pos;
    std::optional<float> pending;
    if (resume_at)
        pending = resume_at->second;
    const auto position = player->position();
    saved.last_position =
        saved_position(!playback_ended, pending, std::chrono::duration<double>(position).count());

    trim_saved_collections(saved);

    // A library file that couldn't be read at start is never written over in this run.
    if (library_saving_off)
        return;

    if (daily_backup_due(backup_day, unix_now()))
        if (!start_detached("daily-backup",
                            [copy = saved]() mutable { write_daily_backup(std::move(copy)); }))
            backup_day = 0; // tried again at the next save

    {
        std::lock_guard lock(found_video_ids->mutex);
        saved.youtube_ids = saved_youtube_ids(found_video_ids->ids);
    }

    auto text = Saved::write_text(saved);
    if (!text) {
        fmt::print(stderr, "couldn't save the library: {}\n", text.error());
        return;
    }
    if (auto generation = claim_library_save(*text))
        start_writer(*text, *generation);
    storage.set(library_storage_key, std::move(*text));
}

} // namespace vorna
