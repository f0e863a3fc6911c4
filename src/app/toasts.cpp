/*
 * Computes how long a message stays up from its length, and fills or clears the caller's slot by
 * that time; nothing is kept here between calls.
 */
#include "app/toasts.h"

#include <algorithm>

#include "base/unicode.h"

namespace vorna {

namespace {
constexpr double base_lifetime = 3.5;
constexpr double per_extra_char = 0.06;
constexpr double max_extra = 9.0;
constexpr size_t free_chars = 70;
constexpr double redraw_margin = 0.1;
} // namespace

double toast_lifetime(std::string_view text) {
    const size_t n = char_count(text);
    // The comparison keeps the unsigned subtraction from wrapping. 100 characters give 30 * 0.06 =
    // 1.8 s extra, 5.3 s in all; from 220 on it stays at 12.5 s.
    const double extra = per_extra_char * static_cast<double>(n > free_chars ? n - free_chars : 0);
    return base_lifetime + std::min(extra, max_extra);
}

double show_toast(std::optional<Toast>& slot, std::string text, double ui_clock) {
    // Measured before text is moved into the slot.
    const double redraw_after = toast_lifetime(text) + redraw_margin;
    slot = Toast{std::move(text), ui_clock};
    return redraw_after;
}

bool expire_toast(std::optional<Toast>& slot, double ui_clock) {
    if (!slot || ui_clock - slot->start <= toast_lifetime(slot->text))
        return false;
    slot.reset();
    return true;
}

} // namespace vorna
