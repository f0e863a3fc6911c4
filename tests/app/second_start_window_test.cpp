// The real program under a real window manager (openbox): a second start hands over to the first
// and ends, and the first window comes to the front as the user left it, only out of the minimised
// state: a maximised or full-screen window keeps the whole screen, a normal one its size.
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/real_program.h"
#include "support/temp.h"
#include "support/window_manager.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::WindowManager;

enum class Ask { Maximize, Fullscreen, Minimize };

std::string describe(const WindowManager::State& s) {
    return std::to_string(s.w) + "x" + std::to_string(s.h) + " at " + std::to_string(s.x) + "," +
           std::to_string(s.y) + (s.maximized ? " maximised" : "") + (s.fullscreen ? " full-screen" : "") +
           (s.minimized ? " minimised" : "") + (s.active ? " active" : "");
}

// The program on its own data and instance folders, as a user's start finds them (no
// VORNA_DATA_DIR, so a second start hands over instead of refusing).
test::ProgramStart start_in(const fs::path& home, std::vector<std::string> extra = {}) {
    test::ProgramStart start;
    start.drop = {"VORNA_", "SDL_AUDIODRIVER=", "HOME=", "APPDATA=", "XDG_DATA_HOME=", "XDG_RUNTIME_DIR="};
    start.env = {"HOME=" + home.string(), "XDG_DATA_HOME=" + (home / "data").string(),
                 "XDG_RUNTIME_DIR=" + (home / "run").string()};
    start.env.insert(start.env.end(), extra.begin(), extra.end());
    return start;
}

// What the user did with the window, and what the window should be after the second start.
struct Case {
    const char* name;
    std::vector<Ask> asks;
    bool maximized = false, fullscreen = false;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// One program and one window manager per case, each its own test, so slow starts don't add up.
class SecondStartWindow : public ::testing::TestWithParam<Case> {};

TEST_P(SecondStartWindow, BringsTheFirstWindowBackAsTheUserLeftIt) {
    if (auto why = test::real_program_unavailable())
        GTEST_SKIP() << *why;
    const Case& c = GetParam();
    test::TempDir dir;
    WindowManager wm(dir / "wm");
    ASSERT_FALSE(wm.failure()) << *wm.failure();
    const fs::path home = dir / "home", shot = home / "shot.png";
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    test::Program first(start_in(home, {"VORNA_DEBUG_CAPTURE=" + shot.string()}));
    ASSERT_TRUE(first.started() && test::wait_for_file(shot, first, 60s)) << "the first start did not draw";
    std::optional<WindowManager::WindowId> w;
    ASSERT_TRUE(test::eventually([&] { return (w = wm.window_of(first.pid())).has_value(); }, 10s))
        << "the window manager does not manage the window";
    const auto normal = wm.state(*w);
    ASSERT_TRUE(normal);
    ASSERT_FALSE(normal->maximized || normal->fullscreen || normal->minimized) << describe(*normal);

    // What the user did with the window before starting the program again.
    std::optional<WindowManager::State> left;
    for (Ask ask : c.asks) {
        if (ask == Ask::Maximize)
            wm.maximize(*w);
        else if (ask == Ask::Fullscreen)
            wm.fullscreen(*w);
        else
            wm.minimize(*w);
        ASSERT_TRUE(test::eventually(
            [&] {
                // A maximised or full-screen window counts once its size has changed too.
                const auto s = wm.state(*w);
                const bool resized = s && (s->w != normal->w || s->h != normal->h);
                return s && (ask == Ask::Maximize     ? s->maximized && resized
                             : ask == Ask::Fullscreen ? s->fullscreen && resized
                                                      : s->minimized);
            },
            10s))
            << "the window manager did not take the request";
        std::this_thread::sleep_for(1s); // the program's frames see the new state
        if (ask != Ask::Minimize)
            left = wm.state(*w);
    }
    if (!left)
        left = normal;
    // Another program's window in front: the program's own window coming to the front again tells
    // that it has handled the show.
    const auto other = wm.open_other();
    ASSERT_TRUE(other) << "the other window was not managed";
    wm.activate(*other);
    ASSERT_TRUE(test::eventually(
        [&] {
            const auto s = wm.state(*w);
            return s && !s->active;
        },
        10s))
        << "the program's window kept the focus";

    test::Program second(start_in(home, {}));
    ASSERT_TRUE(second.started());
    const auto status = second.wait_for_exit(60s);
    ASSERT_TRUE(status) << "the second start did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;

    std::optional<WindowManager::State> after;
    EXPECT_TRUE(test::eventually(
        [&] {
            after = wm.state(*w);
            return after && after->active && !after->minimized;
        },
        30s))
        << "the window did not come to the front";
    std::this_thread::sleep_for(1s); // what the show asked of the manager has been done
    after = wm.state(*w);
    ASSERT_TRUE(after) << "the first window went away";
    EXPECT_FALSE(after->minimized) << describe(*after);
    EXPECT_EQ(after->maximized, c.maximized) << describe(*after);
    EXPECT_EQ(after->fullscreen, c.fullscreen) << describe(*after);
    EXPECT_EQ(after->w, left->w) << "was " << describe(*left) << ", now " << describe(*after);
    EXPECT_EQ(after->h, left->h) << "was " << describe(*left) << ", now " << describe(*after);
    EXPECT_TRUE(after->active) << describe(*after);
    EXPECT_FALSE(first.ended()) << "the first program ended";
}

INSTANTIATE_TEST_SUITE_P(
    Managed, SecondStartWindow,
    ::testing::Values(Case{"Normal", {}}, Case{"Maximized", {Ask::Maximize}, true},
                      Case{"Fullscreen", {Ask::Fullscreen}, false, true}, Case{"Minimized", {Ask::Minimize}},
                      Case{"MaximizedThenMinimized", {Ask::Maximize, Ask::Minimize}, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorna
