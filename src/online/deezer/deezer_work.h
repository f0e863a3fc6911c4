#pragma once
// Scoped workers of the Deezer client: every worker is joined before the operation that started it
// returns, and a worker whose body throws counts as an empty result. A thread that cannot be started
// throws std::system_error, which ends the job that asked for it.
#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/guard.h"

namespace vorna {

// One body on a thread of its own; take() joins and gives its result (the default on a throw).
template <class R> class ScopedWorker {
public:
    explicit ScopedWorker(std::function<R()> body)
        : thread_([this, body = std::move(body)] {
              set_thread_label("deezer worker");
              run_guarded([&] { result_ = body(); });
          }) {}
    ~ScopedWorker() {
        if (thread_.joinable())
            thread_.join();
    }
    ScopedWorker(const ScopedWorker&) = delete;
    ScopedWorker& operator=(const ScopedWorker&) = delete;

    R take() {
        if (thread_.joinable())
            thread_.join();
        return result_ ? std::move(*result_) : R{};
    }

private:
    std::optional<R> result_;
    std::thread thread_;
};

// The most threads one fan-out or merge runs at once.
inline constexpr size_t deezer_pool_size = 8;

// Runs body(0) .. body(count-1) on at most max_workers threads; results in index order, the default
// for a body that threw. No thread is started for a count of 0.
template <class R>
std::vector<R> run_scoped_pool(size_t count, const std::function<R(size_t)>& body,
                               size_t max_workers = deezer_pool_size) {
    std::vector<std::optional<R>> slots(count);
    std::atomic<size_t> next{0};
    {
        std::vector<std::jthread> threads;
        size_t n = std::min(count, std::max<size_t>(1, max_workers));
        threads.reserve(n);
        for (size_t t = 0; t < n; ++t)
            threads.emplace_back([&] {
                set_thread_label("deezer worker");
                for (size_t i = next++; i < count; i = next++)
                    run_guarded([&] { slots[i] = body(i); });
            });
    }
    std::vector<R> out;
    out.reserve(count);
    for (auto& s : slots)
        out.push_back(s ? std::move(*s) : R{});
    return out;
}

} // namespace vorna
