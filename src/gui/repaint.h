#pragma once
// Repaint requests from any thread, now or after a delay, per viewport. The runner sleeps until the
// earliest deadline or the next input; a request that moves the deadline earlier wakes it. Each
// request keeps who asked (the file and line while repaint tracing is on) and why, so a frame can
// tell which requests it answers. Requests from other threads each count; a frame's own requests
// are asked again by every frame, so each place in the frame keeps only its earliest one.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/source_location.h"

namespace vorna::gui {

using ViewportId = uint64_t;
inline constexpr ViewportId main_viewport = 0;

using vorna::SourceLocation;

struct RepaintCause {
    std::string file; // empty unless repaint tracing is on
    uint32_t line = 0;
    std::string reason;

    // "file:line reason", or the reason alone when the place is not known
    std::string text() const;
    bool operator==(const RepaintCause&) const = default;
};

class RepaintSignal {
public:
    using Clock = std::function<double()>; // seconds on the runner's clock

    explicit RepaintSignal(Clock clock, bool trace_locations);
    explicit RepaintSignal(Clock clock);
    void set_wake(std::function<void()> wake);

    void request(ViewportId viewport, double delay_secs = 0.0,
                 SourceLocation where = SourceLocation::current(), const char* reason = nullptr);
    // A request from a place that asks again and again (a frame's own, or a job's after each item):
    // dropped while the same place has an earlier or equal deadline pending, and replacing a later
    // one of that place. Otherwise each frame that asks "again in 1 s" would leave one more deadline
    // behind, and every frame they bring would leave another: a frame rate that never falls back.
    void request_joined(ViewportId viewport, double delay_secs, SourceLocation where);
    // The earliest deadline of any viewport.
    std::optional<double> earliest() const;
    bool due(double now) const;
    // Forgets the deadlines reached by now; later ones stay. Their causes wait for take_causes.
    void clear_due(double now);
    // The causes of the requests cleared since the last call, in the order they were made.
    std::vector<RepaintCause> take_causes();
    double now() const { return clock_(); }

private:
    struct Pending {
        uint64_t order;
        RepaintCause cause;
        SourceLocation frame_place; // line 0: not asked by a frame
    };
    void add(ViewportId viewport, double delay_secs, SourceLocation where, const char* reason,
             bool from_frame);
    Clock clock_;
    bool trace_;
    mutable std::mutex mutex_; // guards deadlines_, wake_, taken_, order_
    std::map<ViewportId, std::multimap<double, Pending>> deadlines_; // every pending request counts
    std::vector<Pending> taken_;
    uint64_t order_ = 0;
    std::function<void()> wake_;
};

// What jobs and loader threads hold to ask for a frame.
class RepaintHandle {
public:
    RepaintHandle() = default;
    RepaintHandle(std::shared_ptr<RepaintSignal> signal, ViewportId viewport)
        : signal_(std::move(signal)), viewport_(viewport) {}
    void request_repaint(SourceLocation where = SourceLocation::current()) const {
        if (signal_)
            signal_->request(viewport_, 0.0, where);
    }
    void request_repaint_after(double seconds, SourceLocation where = SourceLocation::current()) const {
        if (signal_)
            signal_->request(viewport_, seconds, where);
    }
    // Joins a pending request of the same place due no later (see RepaintSignal::request_joined).
    void request_repaint_joined(double seconds, SourceLocation where = SourceLocation::current()) const {
        if (signal_)
            signal_->request_joined(viewport_, seconds, where);
    }
    explicit operator bool() const { return signal_ != nullptr; }

private:
    std::shared_ptr<RepaintSignal> signal_;
    ViewportId viewport_ = main_viewport;
};

} // namespace vorna::gui
