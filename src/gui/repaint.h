#pragma once
// Repaint requests from any thread, now or after a delay, per viewport. The runner sleeps until the
// earliest deadline or the next input; a request that moves the deadline earlier wakes it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <source_location>

namespace vorna::gui {

using ViewportId = uint64_t;
inline constexpr ViewportId main_viewport = 0;

class RepaintSignal {
public:
    using Clock = std::function<double()>; // seconds on the runner's clock

    explicit RepaintSignal(Clock clock) : clock_(std::move(clock)) {}
    void set_wake(std::function<void()> wake);

    void request(ViewportId viewport, double delay_secs = 0.0);
    // The earliest deadline of any viewport.
    std::optional<double> earliest() const;
    bool due(double now) const;
    // Forgets the deadlines reached by now; later ones stay.
    void clear_due(double now);
    double now() const { return clock_(); }

private:
    Clock clock_;
    mutable std::mutex mutex_;                         // guards deadlines_, wake_
    std::map<ViewportId, std::set<double>> deadlines_; // every pending request counts, early and late
    std::function<void()> wake_;
};

// What jobs and loader threads hold to ask for a frame.
class RepaintHandle {
public:
    RepaintHandle() = default;
    RepaintHandle(std::shared_ptr<RepaintSignal> signal, ViewportId viewport)
        : signal_(std::move(signal)), viewport_(viewport) {}
    void request_repaint() const {
        if (signal_)
            signal_->request(viewport_, 0.0);
    }
    void request_repaint_after(double seconds) const {
        if (signal_)
            signal_->request(viewport_, seconds);
    }
    explicit operator bool() const { return signal_ != nullptr; }

private:
    std::shared_ptr<RepaintSignal> signal_;
    ViewportId viewport_ = main_viewport;
};

} // namespace vorna::gui
