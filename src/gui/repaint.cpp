#include "gui/repaint.h"

#include <algorithm>

namespace vorna::gui {

void RepaintSignal::set_wake(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

void RepaintSignal::request(ViewportId viewport, double delay_secs) {
    double deadline = clock_() + std::max(0.0, delay_secs);
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        std::optional<double> before;
        for (const auto& [id, d] : deadlines_)
            if (!d.empty())
                before = before ? std::min(*before, *d.begin()) : *d.begin();
        deadlines_[viewport].insert(deadline);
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
            out = out ? std::min(*out, *d.begin()) : *d.begin();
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
        d.erase(d.begin(), d.upper_bound(now));
        it = d.empty() ? deadlines_.erase(it) : std::next(it);
    }
}

} // namespace vorna::gui
