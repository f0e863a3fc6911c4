// The intro's clock and the intro a start opens with.
#include "app/state/intro_state.h"

#include <algorithm>

#include "base/unicode.h"
#include "library/saved.h"

namespace vorna {

void IntroClock::advance(double now) {
    if (!clock_started) {
        clock_started = true;
        last_frame = now;
        return;
    }
    // A stall of 2 s adds 0.05 s to elapsed and a clock that steps back adds 0. last_frame still
    // takes the real time, so the rest is never caught up.
    elapsed += std::min(std::max(now - last_frame, 0.0), 0.05);
    last_frame = now;
}

std::optional<IntroState> start_intro(const Saved& saved, const std::optional<std::string>& account_name) {
    IntroLogo logo;
    if (saved.intro_seen) {
        // An empty account name falls back to the profile name, which may be blank too.
        if (account_name && !account_name->empty())
            logo.name = "@" + *account_name;
        else
            logo.name = std::string(trim_white_space(saved.profile.name));
    }
    return IntroState(std::move(logo));
}

} // namespace vorna
