/*
 * Senders and the one Receiver share a ChannelCore, and everything they tell each other passes
 * through its fields under its mutex. A send queues a value and wakes the receiver, and the
 * receive calls all collect values through take. Attaching and detaching Senders keeps the count
 * that tells a quiet channel from a finished one. Closing the Receiver makes later sends return
 * false.
 */
#pragma once
// Unbounded multi-producer channel. Job threads send results; the receiving side (usually the UI
// thread) drains them without blocking. Dropping every sender disconnects the channel.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace vorna {

enum class RecvStatus { Value, Empty, Disconnected, Timeout };

namespace detail {
template <typename T> struct ChannelCore {
    std::mutex mutex; // guards queue, senders, receiver_alive
    std::condition_variable ready;
    std::deque<T> queue;
    // Counts Sender objects holding this core, not threads; zero ends the receiver's waits.
    size_t senders = 0;
    bool receiver_alive = true;
};
} // namespace detail

template <typename T> class Receiver;

template <typename T> class Sender {
public:
    Sender() = default;
    explicit Sender(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) { attach(); }
    Sender(const Sender& other) : core_(other.core_) { attach(); }
    // The count stays as it is: the moved-from Sender has a null core, so its detach does nothing.
    Sender(Sender&& other) noexcept : core_(std::move(other.core_)) {}
    // The parameter is already a counted copy or a moved-in handle. After the swap it carries the
    // old core, which its destructor detaches.
    Sender& operator=(Sender other) noexcept {
        std::swap(core_, other.core_);
        return *this;
    }
    ~Sender() { detach(); }

    // False when the receiver is gone; the value is then dropped.
    bool send(T value) const {
        if (!core_)
            return false;
        {
            std::lock_guard lock(core_->mutex);
            if (!core_->receiver_alive)
                return false;
            core_->queue.push_back(std::move(value));
        }
        // Notifying after the unlock spares the woken receiver from running straight into a held
        // mutex.
        core_->ready.notify_one();
        return true;
    }

    explicit operator bool() const { return core_ != nullptr; }

private:
    void attach() {
        if (core_) {
            std::lock_guard lock(core_->mutex);
            ++core_->senders;
        }
    }
    void detach() {
        if (!core_)
            return;
        bool last;
        {
            std::lock_guard lock(core_->mutex);
            // Decremented under the mutex, so a receiver cannot miss the change between testing
            // its condition and going to sleep.
            last = --core_->senders == 0;
        }
        if (last)
            core_->ready.notify_all();
        core_.reset();
    }
    std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <typename T> class Receiver {
public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}
    Receiver(Receiver&&) noexcept = default;
    // Closes the channel held so far first, so its senders learn that nobody receives any more.
    Receiver& operator=(Receiver&& other) noexcept {
        close();
        core_ = std::move(other.core_);
        return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { close(); }

    // Never blocks. Tells an empty channel from one whose senders are all gone.
    RecvStatus try_recv(T& out) {
        // The receive calls need a core: a default-built or moved-from Receiver has none to lock.
        std::lock_guard lock(core_->mutex);
        return take(out);
    }
    std::optional<T> try_recv() {
        T value;
        if (try_recv(value) == RecvStatus::Value)
            return value;
        return std::nullopt;
    }

    template <typename Rep, typename Period>
    RecvStatus recv_timeout(T& out, std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock lock(core_->mutex);
        core_->ready.wait_for(lock, timeout, [&] { return !core_->queue.empty() || core_->senders == 0; });
        RecvStatus status = take(out);
        // Empty after the wait can only mean that time ran out; a value or disconnection noticed
        // at the deadline is still reported as such.
        return status == RecvStatus::Empty ? RecvStatus::Timeout : status;
    }

    // Blocks until a value arrives or every sender is gone.
    std::optional<T> recv() {
        std::unique_lock lock(core_->mutex);
        core_->ready.wait(lock, [&] { return !core_->queue.empty() || core_->senders == 0; });
        T value;
        if (take(value) == RecvStatus::Value)
            return value;
        return std::nullopt;
    }

private:
    RecvStatus take(T& out) {
        // The queue is looked at before the sender count, so values sent before the last Sender
        // went are still delivered.
        if (!core_->queue.empty()) {
            out = std::move(core_->queue.front());
            core_->queue.pop_front();
            return RecvStatus::Value;
        }
        return core_->senders == 0 ? RecvStatus::Disconnected : RecvStatus::Empty;
    }
    void close() {
        if (core_) {
            std::lock_guard lock(core_->mutex);
            core_->receiver_alive = false;
            // Send tests receiver_alive under this same mutex, so nothing can be queued after the
            // clearing.
            core_->queue.clear();
        }
        core_.reset();
    }
    std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <typename T> std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto core = std::make_shared<detail::ChannelCore<T>>();
    return {Sender<T>(core), Receiver<T>(core)};
}

} // namespace vorna
