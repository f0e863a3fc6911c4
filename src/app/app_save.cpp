// Saving: window.json when the placement changed and the live state copied into the library, on the
// UI thread; then, on the saver's thread, the library's text, library.ron when it changed, the spare
// copy in the toolkit storage and the daily backup.
#include <malloc.h>

#include <condition_variable>

#include <fmt/format.h>

#include "app/app.h"
#include "base/clock.h"
#include "base/guard.h"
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

void count_write(int change) {
    std::lock_guard lock(writes().mutex);
    writes().running += change;
    if (writes().running == 0)
        writes().done.notify_all();
}

// The saver's work for one library: the text, library.ron when the text changed, then the spare copy.
void save_library(Saved saved, gui::KvStore* storage, bool daily_backup) {
    auto text = Saved::write_text(saved);
    if (!text) {
        fmt::print(stderr, "couldn't save the library: {}\n", text.error());
        return;
    }
    if (auto generation = claim_library_save(*text))
        library_write_job(*text, *generation);
    if (storage)
        (void)storage->set_and_flush(library_storage_key, std::move(*text)); // a failure: again next time
    if (daily_backup)
        write_daily_backup(std::move(saved));
}

} // namespace

void wait_for_library_writes(std::chrono::milliseconds limit) {
    std::unique_lock lock(writes().mutex);
    writes().done.wait_for(lock, limit, [] { return writes().running == 0; });
}

LibrarySaver::~LibrarySaver() {
    finish();
    thread_.request_stop();
}

void LibrarySaver::hand_over(Saved saved, gui::KvStore* storage, bool daily_backup) {
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) {
        try {
            thread_ = spawn_thread("library-saver", [this](const std::stop_token& stop) { run(stop); });
        } catch (const std::system_error&) {
            // No thread: this save is done here, and a later one tries for a thread again.
            lock.unlock();
            count_write(1);
            save_library(std::move(saved), storage, daily_backup);
            count_write(-1);
            return;
        }
    }
    if (pending_) {
        // Not begun yet: the newer library replaces it (freed on the saver's thread), and a backup
        // asked for still happens.
        replaced_.push_back(std::exchange(pending_->saved, std::move(saved)));
        pending_->storage = storage;
        pending_->daily_backup = pending_->daily_backup || daily_backup;
    } else {
        count_write(1);
        pending_ = Job{std::move(saved), storage, daily_backup};
    }
    wake_.notify_one();
}

void LibrarySaver::finish() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !pending_ && !busy_; });
}

void LibrarySaver::run(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Stopping waits for nothing left: the destructor finishes first.
        wake_.wait(lock, stop, [this] { return pending_.has_value(); });
        if (!pending_)
            return;
        Job job = std::move(*pending_);
        pending_.reset();
        std::vector<Saved> replaced = std::move(replaced_);
        replaced_.clear();
        busy_ = true;
        lock.unlock();
        // A failed save ends only itself: the saver stays for the next one.
        run_guarded([&] {
            replaced.clear();
            save_library(std::move(job.saved), job.storage, job.daily_backup);
        });
        job = Job{}; // freed before the write counts as done
        // The text and the copy were the size of the library: give their pages back rather than
        // keep the peak of every save.
        malloc_trim(0);
        count_write(-1);
        lock.lock();
        busy_ = false;
        idle_.notify_all();
    }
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

    const bool daily_backup = daily_backup_due(backup_day, unix_now());

    {
        std::lock_guard lock(found_video_ids->mutex);
        saved.youtube_ids = saved_youtube_ids(found_video_ids->ids);
    }

    // The songs' texts are shared, so the copy is cheap; the text and the writes are the saver's.
    saver_.hand_over(saved, &storage, daily_backup);
}

} // namespace vorna
