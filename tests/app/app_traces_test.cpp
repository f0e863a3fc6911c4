// The App's developer traces without a window of the window system: the title-bar colours have no
// window to go to and are tried again each frame.
#include <gtest/gtest.h>

#include "app/app.h"
#include "gui/headless.h"
#include "support/temp.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;

// Runs the App headlessly with the title-bar trace switched on through the environment, captures
// stderr over a few frames and counts the trace lines in it. The count is what shows a retry on
// each frame, since a single search could not tell one attempt from three. Switching the variable
// off on the same running App then has to silence the trace.
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(AppTraces, TitleBarWithoutAWindowIsTriedAgainEachFrame) {
    test::TempDir dir;
    test::ScopedEnv env;
    env.set("VORNA_DATA_DIR", dir.path().string());
    for (const char* v : {"VORNA_DEBUG_OPEN", "VORNA_DEBUG_CAPTURE", "VORNA_DEBUG_IMPORT"})
        env.set(v, std::nullopt);
    env.set("VORNA_DEBUG_TITLEBAR", "");
    AppOptions options;
    options.open_output = [] {
        return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000));
    };
    options.start_player_thread = false;
    options.start_jobs = false;
    options.trim_working_set = [] {};
    {
        // The runner lives only in this block, so the wait for library writes comes after it has
        // gone, while the temporary folder and the environment settings still exist.
        gui::HeadlessRunner runner(gui::HeadlessOptions{},
                                   [&](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
                                       return std::make_unique<App>(ctx, kv, options);
                                   });
        // Capture starts after construction, so the three expected lines belong to the three
        // steps.
        testing::internal::CaptureStderr();
        runner.step();
        runner.step();
        runner.step();
        const std::string trace = testing::internal::GetCapturedStderr();
        EXPECT_EQ(count(trace, "titlebar: no window handle: "), 3) << "set counts as on, even when empty";
        EXPECT_EQ(count(trace, "titlebar: hwnd"), 0);

        env.set("VORNA_DEBUG_TITLEBAR", std::nullopt);
        testing::internal::CaptureStderr();
        runner.step();
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("titlebar"), std::string::npos)
            << "off: silent";
    }
    wait_for_library_writes(5s);
}

} // namespace
} // namespace vorna
