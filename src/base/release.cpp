#include "base/release.h"

#include <malloc.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vorna {

namespace {

constexpr size_t large_block = 1 << 20;

class Releaser {
public:
    ~Releaser() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        ready_.notify_one();
        if (thread_.joinable())
            thread_.join();
    }

    void add(std::shared_ptr<const void> owner) {
        {
            std::lock_guard lock(mutex_);
            if (stop_)
                return; // at exit: freed here
            if (!thread_.joinable())
                thread_ = std::thread([this] { run(); });
            queue_.push_back(std::move(owner));
        }
        ready_.notify_one();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            ready_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            std::shared_ptr<const void> next = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            next.reset();
            lock.lock();
            if (!queue_.empty())
                continue;
            // The allocator keeps a large block freed inside its heap (past the first such free it
            // stops mapping them apart), so the pages go back only when asked.
            lock.unlock();
            malloc_trim(0);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::shared_ptr<const void>> queue_;
    bool stop_ = false;
    std::thread thread_;
};

Releaser& releaser() {
    static Releaser r;
    return r;
}

} // namespace

void release_later(std::shared_ptr<const void> owner) {
    if (owner.use_count() > 1)
        return; // someone else still holds it
    releaser().add(std::move(owner));
}

void release_later(std::vector<uint8_t>&& bytes) {
    if (bytes.capacity() < large_block) {
        std::vector<uint8_t>().swap(bytes);
        return;
    }
    releaser().add(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
}

} // namespace vorna
