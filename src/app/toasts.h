#pragma once
// The App's one short, self-dismissing message. A new toast replaces the current one at once; it
// goes away in the first frame after its lifetime has passed. Times are the UI clock (the toolkit's
// input time of the frame, in seconds).
#include <optional>
#include <string>
#include <string_view>

namespace vorna {

struct Toast {
    std::string text; // as shown, already in the UI language
    double start = 0; // UI clock when it was shown
};

// 3.5 s, plus 0.06 s for each character beyond 70, the extra at most 9 s.
double toast_lifetime(std::string_view text);

// Shows `text` in `slot` (the App's toast), dropping any toast there. Returns the delay after which
// the toolkit must redraw so that the expiry check runs even when nothing else happens.
double show_toast(std::optional<Toast>& slot, std::string text, double ui_clock);

// The expiry check of each frame: removes the toast once its lifetime has passed. True when it did.
bool expire_toast(std::optional<Toast>& slot, double ui_clock);

} // namespace vorna
