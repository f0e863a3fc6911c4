// The start-up intro: its clock, skipping, the greeting that follows, and the chime as the capture
// output hears it.
#include <cmath>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/app_harness.h"
#include "gui/access_log.h"
#include "gui/headless.h"
#include "ui/intro.h"

namespace vorna {
namespace {

std::vector<double> rms_windows(const std::vector<float>& s, size_t window, size_t stride = 1, size_t offset = 0) {
    std::vector<double> out;
    for (size_t start = 0; (start + window) * stride <= s.size(); start += window) {
        double sum = 0;
        for (size_t i = 0; i < window; ++i) {
            const double v = s[(start + i) * stride + offset];
            sum += v * v;
        }
        out.push_back(std::sqrt(sum / window));
    }
    return out;
}

TEST(Chime, ShapeAndVolume) {
    const std::vector<float> quiet = chime_samples(0.0f), loud = chime_samples(1.0f), mid = chime_samples(0.5f);
    ASSERT_EQ(loud.size(), chime_length);
    const auto q = rms_windows(quiet, 4410), l = rms_windows(loud, 4410), m = rms_windows(mid, 4410);
    ASSERT_EQ(l.size(), 20u);
    for (size_t i = 0; i < l.size(); ++i) {
        if (l[i] < 1e-6)
            continue;
        EXPECT_NEAR(q[i] / l[i], 0.15 / 0.8, 1e-3) << i; // a low volume still hears the chime at 0.15
        EXPECT_NEAR(m[i] / l[i], 0.4 / 0.8, 1e-3) << i;
    }
    // Five notes: sound from the start, the last and loudest at 0.9 s, fading out by 2 s.
    EXPECT_GT(l[0], 0.01);
    const size_t loudest = std::max_element(l.begin(), l.end()) - l.begin();
    EXPECT_TRUE(loudest == 9 || loudest == 10) << loudest;
    EXPECT_LT(l[19], l[loudest] * 0.05);
    for (float v : loud)
        EXPECT_LE(std::abs(v), 0.8f);
    EXPECT_EQ(chime_samples(NAN), quiet);
}

TEST(IntroEase, Ends) {
    EXPECT_EQ(ease_in_out_cubic(0), 0);
    EXPECT_EQ(ease_in_out_cubic(1), 1);
    EXPECT_NEAR(ease_in_out_cubic(0.25f), 0.0625f, 1e-6);
    EXPECT_NEAR(ease_in_out_cubic(0.75f), 0.9375f, 1e-6);
}

class IntroTest : public test::AppHarness {
protected:
    IntroTest() { options.intro = true; }
    void frame(double dt = 1.0 / 60.0) { runner->step(dt); }
    void click() {
        runner->push(gui::Event::moved(300, 300));
        runner->push(gui::Event::press(0, true));
        frame();
        runner->push(gui::Event::press(0, false));
        frame();
    }
    double elapsed() {
        if (!app->intro)
            return -1;
        return std::visit([](const auto& s) { return s.clock.elapsed; }, *app->intro);
    }
};

TEST_F(IntroTest, ClicksEndTheLogoOnlyAfterThreeTenthsAndItIsSeenOnce) {
    start();
    ASSERT_TRUE(app->intro);
    EXPECT_TRUE(std::holds_alternative<IntroLogo>(*app->intro));
    frame();
    while (elapsed() < 0.2)
        frame(0.05);
    click();
    EXPECT_TRUE(app->intro) << "too early to skip";
    // A stalled window resumes where it was.
    const double before = elapsed();
    frame(5.0);
    EXPECT_NEAR(elapsed(), before + 0.05, 1e-9);
    while (elapsed() <= 0.3)
        frame(0.05);
    EXPECT_FALSE(app->saved.intro_seen);
    click();
    EXPECT_FALSE(app->intro) << "no greeting on a first start";
    EXPECT_TRUE(app->saved.intro_seen);
}

// While the intro covers the window, the controls drawn under it take no click and the
// accessibility log says so; once it is over they are reachable again.
TEST_F(IntroTest, ControlsUnderTheIntroAreMarkedCovered) {
    start();
    frame();
    frame(0.05);
    ASSERT_TRUE(app->intro);
    const auto covered = [&] {
        std::pair<int, int> n{0, 0}; // covered, reachable
        for (const gui::WidgetInfo& w : runner->ctx().access_log())
            ++(w.covered ? n.first : n.second);
        return n;
    };
    const auto during = covered();
    EXPECT_GT(during.first, 0);
    EXPECT_EQ(during.second, 0) << "the intro covers the whole window";
    EXPECT_NE(gui::access_log_text(runner->ctx()).find(",covered\t"), std::string::npos);
    while (app->intro)
        frame(0.1);
    frame();
    const auto after = covered();
    EXPECT_EQ(after.first, 0);
    EXPECT_GT(after.second, 0);
}

TEST_F(IntroTest, ALaterStartGreetsAndTheChimeSoundsOverTheMusic) {
    Saved saved;
    saved.intro_seen = true;
    saved.profile.name = "  Ana ";
    saved.volume = 0.5f;
    stored_library(saved);
    start();
    frame();
    // Advance to just past the chime's start; the capture output hears it from then on.
    while (elapsed() < 0.35)
        frame(0.05);
    ASSERT_TRUE(app->player->output());
    const uint32_t rate = app->player->output()->sample_rate();
    (void)app->player->output()->take_captured();
    app->player->output()->advance(2 * rate);
    const std::vector<float> heard = app->player->output()->take_captured();
    const auto want = rms_windows(chime_samples(0.5f), 4410);
    const auto got_left = rms_windows(heard, rate / 10, 2, 0), got_right = rms_windows(heard, rate / 10, 2, 1);
    ASSERT_GE(got_left.size(), 19u);
    for (size_t i = 0; i < 19; ++i) {
        EXPECT_NEAR(got_left[i], want[i], 0.1 * want[i] + 1e-3) << i;
        EXPECT_NEAR(got_right[i], got_left[i], 1e-6) << "both channels";
    }
    // The greeting with the trimmed profile name follows the logo.
    while (app->intro && std::holds_alternative<IntroLogo>(*app->intro))
        frame(0.05);
    ASSERT_TRUE(app->intro);
    ASSERT_TRUE(std::holds_alternative<IntroWelcome>(*app->intro));
    EXPECT_EQ(std::get<IntroWelcome>(*app->intro).name, "Ana");
    frame(0.05);
    frame(0.05);
    frame(0.05);
    runner->push(gui::Event::key(4, true));
    frame();
    EXPECT_FALSE(app->intro) << "a key ends the greeting after 0.1 s";
}

} // namespace
} // namespace vorna
