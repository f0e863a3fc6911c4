#pragma once
// A slow disk for one file name: the renames that would put a file of that name in place wait until
// the test lets them go (a minute at most, so that a fault can't hang the run), then succeed.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "base/fileops.h"

namespace vorna::test {

class HeldRenames {
public:
    explicit HeldRenames(std::string name)
        : state_(std::make_shared<State>()),
          faults_({.rename = [state = state_, name = std::move(name)](const std::filesystem::path&,
                                                                      const std::filesystem::path& to) {
              if (to.filename() == name)
                  state->hold();
              return false;
          }}) {}
    ~HeldRenames() { release(); }
    HeldRenames(const HeldRenames&) = delete;
    HeldRenames& operator=(const HeldRenames&) = delete;

    // True once `n` renames have come to the gate.
    bool wait_arrived(int n) {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, std::chrono::minutes(1), [&] { return state_->arrived >= n; });
    }
    int arrived() {
        std::lock_guard lock(state_->mutex);
        return state_->arrived;
    }
    // False when a held rename went on by itself, after its minute.
    bool never_timed_out() {
        std::lock_guard lock(state_->mutex);
        return !state_->timed_out;
    }
    void release() {
        std::lock_guard lock(state_->mutex);
        state_->released = true;
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex; // guards the rest
        std::condition_variable changed;
        int arrived = 0;
        bool released = false;
        bool timed_out = false;
        void hold() {
            std::unique_lock lock(mutex);
            ++arrived;
            changed.notify_all();
            if (!changed.wait_for(lock, std::chrono::minutes(1), [this] { return released; }))
                timed_out = true;
        }
    };
    std::shared_ptr<State> state_;
    ScopedFileFaults faults_;
};

} // namespace vorna::test
