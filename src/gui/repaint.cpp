/*
 * Files repaint deadlines per viewport and passes each request through two stages: add puts it in
 * deadlines_, clear_due moves the reached ones to taken_, and take_causes empties that list. One
 * mutex guards these containers, while the clock and the wake callback are called outside it.
 */
#include "gui/repaint.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "base/perf.h"

namespace vorna::gui {

std::string RepaintCause::text() const {
    if (file.empty())
        return reason;
    return fmt::format("{}:{} {}", file, line, reason);
}

RepaintSignal::RepaintSignal(Clock clock, bool trace_locations)
    : clock_(std::move(clock)), trace_(trace_locations) {}

RepaintSignal::RepaintSignal(Clock clock) : RepaintSignal(std::move(clock), debug_repaint_enabled()) {}

void RepaintSignal::set_wake(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

void RepaintSignal::request(ViewportId viewport, double delay_secs, SourceLocation where,
                            const char* reason) {
    add(viewport, delay_secs, where, reason, false);
}

void RepaintSignal::request_joined(ViewportId viewport, double delay_secs, SourceLocation where) {
    add(viewport, delay_secs, where, nullptr, true);
}

void RepaintSignal::add(ViewportId viewport, double delay_secs, SourceLocation where, const char* reason,
                        bool from_frame) {
    // A negative delay counts as none, so a deadline never lies before the clock's reading.
    const double delay = std::max(0.0, delay_secs);
    const double deadline = clock_() + delay;
    auto same_place = [&](const Pending& p) {
        return p.frame_place.line == where.line && p.frame_place.line != 0 &&
               (p.frame_place.file == where.file || std::strcmp(p.frame_place.file, where.file) == 0);
    };
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        if (from_frame && where.line != 0) {
            auto& mine = deadlines_[viewport];
            auto it =
                std::find_if(mine.begin(), mine.end(), [&](const auto& d) { return same_place(d.second); });
            if (it != mine.end()) {
                if (it->first <= deadline)
                    return; // that frame comes first and asks again
                mine.erase(it);
            }
        }
        std::optional<double> before;
        // Maps can be empty here: the lookup above may have just created one, or the erase emptied
        // it. If 4.0 replaces a lone 5.0, before stays unset and the wake follows.
        for (const auto& [id, d] : deadlines_)
            if (!d.empty())
                before = before ? std::min(*before, d.begin()->first) : d.begin()->first;
        RepaintCause cause;
        if (trace_) {
            cause.file = where.file;
            cause.line = where.line;
        }
        if (reason)
            cause.reason = reason;
        else if (delay > 0)
            cause.reason = fmt::format("repaint after {:.3f} s", delay);
        else
            cause.reason = "repaint";
        deadlines_[viewport].emplace(
            deadline, Pending{order_++, std::move(cause), from_frame ? where : SourceLocation{"", 0}});
        // Only a strictly earlier deadline wakes: with 10.0 pending, 12.0 does not and 9.5 does.
        // The callback is copied under the lock and called after it, so it may call back into this
        // object without deadlock.
        if (!before || deadline < *before)
            wake = wake_;
    }
    if (wake)
        wake();
}

std::optional<double> RepaintSignal::earliest() const {
    std::lock_guard lock(mutex_);
    std::optional<double> out;
    for (const auto& [id, d] : deadlines_)
        if (!d.empty())
            out = out ? std::min(*out, d.begin()->first) : d.begin()->first;
    return out;
}

bool RepaintSignal::due(double now) const {
    auto e = earliest();
    return e && *e <= now;
}

void RepaintSignal::clear_due(double now) {
    std::lock_guard lock(mutex_);
    for (auto it = deadlines_.begin(); it != deadlines_.end();) {
        auto& d = it->second;
        // Includes a deadline equal to now, as due does; otherwise due would stay true after the
        // clearing.
        const auto end = d.upper_bound(now);
        for (auto p = d.begin(); p != end; ++p)
            taken_.push_back(std::move(p->second));
        d.erase(d.begin(), end);
        it = d.empty() ? deadlines_.erase(it) : std::next(it);
    }
    // A runner that never takes them keeps only the newest few.
    constexpr size_t keep = 4096;
    if (taken_.size() > keep)
        taken_.erase(taken_.begin(), taken_.end() - keep);
}

std::vector<RepaintCause> RepaintSignal::take_causes() {
    std::vector<Pending> taken;
    {
        std::lock_guard lock(mutex_);
        taken.swap(taken_);
    }
    // clear_due appends by viewport, then by deadline. In one viewport, request 0 due at 5 and
    // request 1 due at 3, cleared together, are stored as 1, 0 and returned as 0, 1.
    std::sort(taken.begin(), taken.end(),
              [](const Pending& a, const Pending& b) { return a.order < b.order; });
    std::vector<RepaintCause> out;
    out.reserve(taken.size());
    for (auto& p : taken)
        out.push_back(std::move(p.cause));
    return out;
}

} // namespace vorna::gui
