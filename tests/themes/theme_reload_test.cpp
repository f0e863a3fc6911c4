// The reload of the theme list after the themes folder changed runs on a job: an answer that is late
// for its frame lands in a later one, and only the newest reload's answer counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/app_harness.h"

namespace vorna {
namespace {

class ThemeReload : public test::AppHarness {
protected:
    Sender<ThemeChange> changes;
    std::vector<std::function<void()>> reloads; // the reload jobs started, not yet run
    bool threads = true;                        // false: the system refuses every thread

    void start_app() {
        options.start_job = [this](std::string label, std::function<void()> body) {
            if (!threads)
                return false;
            if (label == "theme-reload")
                reloads.push_back(std::move(body));
            return true;
        };
        start();
        runner->run_until_idle();
        auto [tx, rx] = make_channel<ThemeChange>();
        changes = std::move(tx);
        app->theme_watcher = ThemeWatch{nullptr, std::move(rx)};
    }
    bool has_theme(std::string_view name) const {
        return std::any_of(app->themes.begin(), app->themes.end(),
                           [&](const Theme& t) { return t.name == name; });
    }
    // A saved theme file, and a frame past the quarter second of quiet.
    void save(const std::string& name) {
        test::write_file(dir / "themes" / name / "theme.toml", "name = \"" + name + "\"\n");
        changes.send({});
        runner->step(0.1);
        runner->step(0.3);
    }
};

TEST_F(ThemeReload, ALateAnswerLandsInALaterFrame) {
    start_app();
    save("Mine");
    ASSERT_EQ(reloads.size(), 1u);
    EXPECT_FALSE(app->theme_changed_at);
    EXPECT_FALSE(has_theme("Mine")); // the job has not run: the frame went on without it
    runner->step(0.1);
    EXPECT_FALSE(has_theme("Mine"));
    reloads[0]();
    runner->step(0.0);
    EXPECT_TRUE(has_theme("Mine"));
    EXPECT_FALSE(app->theme_watcher->reloading);
    EXPECT_EQ(reloads.size(), 1u);
}

TEST_F(ThemeReload, OnlyTheNewestAnswerCounts) {
    start_app();
    save("First");
    save("Second");
    ASSERT_EQ(reloads.size(), 2u);
    // The older job ends last; its answer, read before "Second" was saved or not, is dropped.
    reloads[1]();
    runner->step(0.0);
    EXPECT_TRUE(has_theme("First"));
    EXPECT_TRUE(has_theme("Second"));
    test::write_file(dir / "themes" / "Third" / "theme.toml", "name = \"Third\"\n");
    reloads[0]();
    runner->step(0.0);
    EXPECT_FALSE(has_theme("Third"));
}

TEST_F(ThemeReload, WithoutAThreadTheFrameReadsItself) {
    threads = false;
    start_app();
    save("Mine");
    EXPECT_TRUE(reloads.empty());
    EXPECT_TRUE(has_theme("Mine"));
    EXPECT_FALSE(app->theme_watcher->reloading);
}

} // namespace
} // namespace vorna
