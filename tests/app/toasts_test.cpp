/*
 * Checks how long a toast stays up and what ends it. show_toast fills the single slot and returns
 * the delay after which a redraw is due, and expire_toast empties the slot once the clock has
 * passed the lifetime. The tests step a clock of their own frame by frame, so no real time passes.
 */
#include "app/toasts.h"

#include <gtest/gtest.h>

using namespace vorna;

namespace {

// A UI clock that steps one 60 Hz frame at a time.
struct FrameClock {
    double now = 100.0;
    void frame() { now += 1.0 / 60.0; }
};

// Frames until the expiry check removes the toast; the clock of the removing frame minus the start.
double shown_for(std::optional<Toast>& slot, FrameClock& clock) {
    // Read before the loop, because the slot is empty once the toast has expired.
    const double start = slot->start;
    // Stops after 3600 frames, one minute on this clock, so a toast that never expires fails the
    // test instead of hanging it.
    for (int i = 0; i < 60 * 60 && slot; ++i) {
        clock.frame();
        expire_toast(slot, clock.now);
    }
    return clock.now - start;
}

std::string repeat(std::string_view piece, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += piece;
    return s;
}

} // namespace

TEST(Toasts, LifetimeGrowsWithCharactersBeyondSeventy) {
    // Each character beyond 70 adds 0.06 s: 71 give 3.56 s, and 220 give 3.5 + 150 × 0.06 = 12.5
    // s, where the growth ends. Characters count, not bytes.
    struct Case {
        const char* name;
        std::string text;
        double lifetime;
    } cases[] = {
        {"empty", "", 3.5},
        {"70 characters", repeat("a", 70), 3.5},
        {"71 characters", repeat("a", 71), 3.56},
        {"forty two-byte characters count forty", repeat("\xc3\xa9", 40), 3.5},
        {"80 characters, 120 bytes", repeat("\xc3\xa9", 40) + repeat("b", 40), 3.5 + 0.6},
        {"220 characters", repeat("a", 220), 12.5},
        {"500 characters", repeat("a", 500), 12.5},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(toast_lifetime(c.text), c.lifetime, 1e-9) << c.name;
        // It disappears in the first frame after its lifetime.
        std::optional<Toast> slot;
        FrameClock clock;
        const double redraw = show_toast(slot, c.text, clock.now);
        EXPECT_NEAR(redraw, c.lifetime + 0.1, 1e-9) << c.name;
        const double shown = shown_for(slot, clock);
        EXPECT_GT(shown, c.lifetime) << c.name;
        // One frame before its removal the toast was still within its lifetime, so it did not
        // leave a frame late.
        EXPECT_LE(shown - 1.0 / 60.0, c.lifetime + 1e-9) << c.name;
    }
}

TEST(Toasts, RedrawAfterTheLifetimeRemovesItWithoutOtherFrames) {
    std::optional<Toast> slot;
    const double redraw = show_toast(slot, "Saved to Liked Songs", 5.0);
    // Exactly at the end of the lifetime the toast still stands; only a later time removes it.
    EXPECT_FALSE(expire_toast(slot, 5.0 + 3.5));
    EXPECT_TRUE(slot);
    EXPECT_TRUE(expire_toast(slot, 5.0 + redraw));
    EXPECT_FALSE(slot);
    EXPECT_FALSE(expire_toast(slot, 100.0));
}

TEST(Toasts, NewToastReplacesTheOldOneWithItsOwnLifetime) {
    std::optional<Toast> slot;
    FrameClock clock;
    // 500 characters, which alone would stay for 12.5 s.
    show_toast(slot, repeat("long ", 100), clock.now);
    show_toast(slot, "Added to queue", clock.now); // same frame
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->text, "Added to queue");
    EXPECT_LT(shown_for(slot, clock), 3.6);

    // Showing again while shown restarts the lifetime.
    show_toast(slot, "Link copied", clock.now);
    // Two seconds of the first showing pass. Without a restart only about 1.5 s would be left
    // after the second call.
    for (int i = 0; i < 120; ++i)
        clock.frame();
    show_toast(slot, "Link copied", clock.now);
    const double restarted = clock.now;
    while (slot) {
        clock.frame();
        expire_toast(slot, clock.now);
    }
    EXPECT_GT(clock.now - restarted, 3.5);
}
