// A capture never shows text at a stand-in size: the window is not settled while a bake is pending.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/app_harness.h"
#include "ui/capture.h"
#include "gui/fonts.h"
#include "gui/fonts_data.h"

namespace vorna {
namespace {

class FontsCapture : public test::AppHarness {
protected:
    // Frames go on until no bake is pending; false when that never came.
    bool frames_until_baked() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        do {
            runner->step();
            if (!runner->ctx().fonts().pending())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (std::chrono::steady_clock::now() < until);
        return false;
    }
};

TEST_F(FontsCapture, NotSettledWhileABakeIsPending) {
    if (embedded_font("Geist-Bold").empty())
        GTEST_SKIP() << "the UI fonts were not there at build time";
    start();
    gui::FontCache& fonts = runner->ctx().fonts();
    fonts.bake_in_background(true); // as in the window
    runner->step();
    ASSERT_TRUE(frames_until_baked());
    ASSERT_TRUE(debug_capture_settled(*app, runner->ctx()));

    fonts.font({"bold", 31}); // a size nothing has asked for yet
    EXPECT_FALSE(debug_capture_settled(*app, runner->ctx()));
    runner->step();
    EXPECT_TRUE(fonts.baking());
    EXPECT_FALSE(debug_capture_settled(*app, runner->ctx()));
    ASSERT_TRUE(frames_until_baked());
    EXPECT_TRUE(debug_capture_settled(*app, runner->ctx()));
    EXPECT_EQ(fonts.font({"bold", 31})->FontSize, 31);
}

} // namespace
} // namespace vorna
