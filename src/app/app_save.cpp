// Saving: window.json when the placement changed and the live state copied into the library, on the
// UI thread; then, on the saver's thread, the library's text, library.ron when it changed, the spare
// copy in the toolkit storage and the daily backup. While a song plays, a library whose position
// alone moved waits for the spacing.
#include <malloc.h>

#include <condition_variable>
#include <utility>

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
void save_library(const Saved& saved, gui::KvStore* storage, bool daily_backup,
                  std::atomic<bool>& store_failed) {
    auto text = Saved::write_text(saved);
    if (!text) {
        fmt::print(stderr, "couldn't save the library: {}\n", text.error());
        return;
    }
    if (auto generation = claim_library_save(*text))
        library_write_job(*text, *generation);
    if (storage) // a failure: again at the next save, which waits for no spacing then
        store_failed.store(!storage->set_and_flush(library_storage_key, std::move(*text)));
    if (daily_backup)
        write_daily_backup(saved);
}

} // namespace

void wait_for_library_writes(std::chrono::milliseconds limit) {
    std::unique_lock lock(writes().mutex);
    writes().done.wait_for(lock, limit, [] { return writes().running == 0; });
}

LibrarySaver::~LibrarySaver() {
    if (held_position_ && last_) {
        Saved quitting = *last_;
        quitting.last_position = *held_position_;
        hand_over(std::move(quitting), held_storage_, false);
    }
    finish();
    thread_.request_stop();
}

bool LibrarySaver::only_position_changed(Saved& saved) const {
    if (!last_ || store_failed_.load())
        return false;
    {
        std::lock_guard lock(last_saved_hash_mutex);
        if (last_saved_hash == 0) // library.ron's last write failed: the next save writes it
            return false;
    }
    // The songs' texts are shared with the library handed over, so equal lists compare by pointer.
    const float position = std::exchange(saved.last_position, last_->last_position);
    const bool same = saved == *last_;
    saved.last_position = position;
    return same;
}

void LibrarySaver::hold_position(float position, gui::KvStore* storage) {
    held_position_ = position;
    held_storage_ = storage;
}

void LibrarySaver::hand_over(Saved library, gui::KvStore* storage, bool daily_backup) {
    auto saved = std::make_shared<const Saved>(std::move(library));
    held_position_.reset();
    std::unique_lock lock(mutex_);
    // The one before is freed on the saver's thread, as a replaced one is.
    if (last_)
        replaced_.push_back(std::exchange(last_, saved));
    else
        last_ = saved;
    if (!thread_.joinable()) {
        try {
            thread_ = spawn_thread("library-saver", [this](const std::stop_token& stop) { run(stop); });
        } catch (const std::system_error&) {
            // No thread: this save is done here, and a later one tries for a thread again.
            replaced_.clear();
            lock.unlock();
            count_write(1);
            save_library(*saved, storage, daily_backup, store_failed_);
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
        std::vector<std::shared_ptr<const Saved>> replaced = std::move(replaced_);
        replaced_.clear();
        busy_ = true;
        lock.unlock();
        // A failed save ends only itself: the saver stays for the next one.
        run_guarded([&] {
            replaced.clear();
            save_library(*job.saved, job.storage, job.daily_backup, store_failed_);
        });
        job = Job{}; // the text is freed before the write counts as done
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

    // While playing, the position moves at every save: that alone waits for the spacing, measured so
    // that the save after it still comes within the spacing. Anything else is handed over now.
    const Monotonic t = now();
    const bool playing = now_playing && !playback_ended && !player->is_paused();
    const std::chrono::duration<double> next_save(auto_save_interval());
    if (playing && !daily_backup && library_handed_at &&
        t - *library_handed_at + next_save < position_save_spacing && saver_.only_position_changed(saved)) {
        saver_.hold_position(saved.last_position, &storage);
        return;
    }
    library_handed_at = t;

    // The songs' texts are shared, so the copy is cheap; the text and the writes are the saver's.
    saver_.hand_over(saved, &storage, daily_backup);
}

} // namespace vorna
