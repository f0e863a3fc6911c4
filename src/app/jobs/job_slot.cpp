/*
 * Counts taken slots and waiting priority takers under one mutex, and runs the worker that drains
 * the prepare queue. Ordinary takers stand back while a priority taker waits, and a release wakes
 * every waiter to test its own condition again. The worker uses the running flag to settle whether
 * it or a newly started one goes on.
 */
#include "app/jobs/job_slot.h"

namespace vorna {

bool JobSlot::acquire_priority(const std::function<bool()>& wanted) {
    std::unique_lock lock(mutex_);
    ++waiting_;
    for (;;) {
        if (!wanted()) {
            --waiting_;
            // Ordinary takers may have been held back by this waiter alone, so its leaving wakes
            // them too.
            lock.unlock();
            changed_.notify_all();
            return false;
        }
        if (in_use_ < limit) {
            --waiting_;
            ++in_use_;
            return true;
        }
        changed_.wait_for(lock, step_);
    }
}

void JobSlot::acquire() {
    std::unique_lock lock(mutex_);
    while (in_use_ >= limit || waiting_ != 0)
        changed_.wait_for(lock, step_);
    ++in_use_;
}

void JobSlot::release() {
    {
        std::lock_guard lock(mutex_);
        if (in_use_ > 0)
            --in_use_;
    }
    changed_.notify_all();
}

unsigned JobSlot::in_use() const {
    std::lock_guard lock(mutex_);
    return in_use_;
}

unsigned JobSlot::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

void prepare_ahead_worker(std::shared_ptr<PrepareQueue> queue, std::shared_ptr<std::atomic<bool>> running,
                          const std::function<void(Track)>& prepare_one) {
    for (;;) {
        std::optional<Track> song;
        {
            std::lock_guard lock(queue->mutex);
            if (!queue->songs.empty()) {
                song = std::move(queue->songs.front());
                queue->songs.pop_front();
            }
        }
        if (song) {
            prepare_one(std::move(*song));
            continue;
        }
        // Lowered before the second look at the queue: a song added after that look finds the flag
        // down, so a new worker can be started.
        running->store(false);
        {
            std::lock_guard lock(queue->mutex);
            if (queue->songs.empty())
                return;
        }
        // A song came in as the queue ran dry: go on only if no other worker was started for it.
        if (running->exchange(true))
            return;
    }
}

} // namespace vorna
