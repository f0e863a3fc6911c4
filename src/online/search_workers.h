#pragma once
// Scoped workers of the searches: each runs one call on its own thread and is joined before the
// search goes on, also when the search returns early. A call that throws gives the empty value of
// its kind, as a failed request of that kind does.
#include <thread>
#include <utility>

namespace vorna {

template <class T> class ScopedWorker {
public:
    template <class F>
    explicit ScopedWorker(F&& body)
        : thread_([this, body = std::forward<F>(body)]() mutable {
              try {
                  value_ = body();
              } catch (...) {
                  value_ = T{};
              }
          }) {}
    ~ScopedWorker() {
        if (thread_.joinable())
            thread_.join();
    }
    ScopedWorker(const ScopedWorker&) = delete;
    ScopedWorker& operator=(const ScopedWorker&) = delete;

    T take() {
        if (thread_.joinable())
            thread_.join();
        return std::move(value_);
    }

private:
    T value_{}; // written by the thread before the join, read after it
    std::thread thread_;
};

} // namespace vorna
