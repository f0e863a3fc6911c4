#pragma once
// Window tests that draw in this process: whether a window can open here, the App's options for
// them, a fixed-size window run, the frame step that asks for a capture, and the capture kept as a
// PNG and read back at points given in window units.
#include <array>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/app.h"
#include "gui/loaders.h"
#include "gui/runtime.h"
#include "library/saved.h"
#include "support/temp.h"
#include "themes/look.h"

namespace vorna::test {

// Why no window test can run here (no display, the UI fonts not embedded at build time), or nothing.
std::optional<std::string> window_unavailable(
    std::initializer_list<const char*> fonts = {"Geist-Regular", "Geist-Bold", "phosphor", "phosphor-fill"});

// A window test's environment: the data folder, no page opened or capture asked for at start, and
// the accounts server when one is given ("" for none).
void window_test_env(ScopedEnv& env, const std::filesystem::path& data,
                     std::optional<std::string> accounts = std::nullopt);

// A library past the first-run steps (setup, intro, the account question, the artist picker) and
// with update checks off, so that a window opens straight on its page.
Saved settled_library();

// A window test's fixture: a data folder, window_test_env's environment without an accounts
// server, and a skip where no window can open (IsSkipped() tells a subclass's SetUp).
class WindowTest : public ::testing::Test {
protected:
    TempDir dir;
    ScopedEnv env;
    void SetUp() override {
        if (auto why = window_unavailable())
            GTEST_SKIP() << *why;
        window_test_env(env, dir.path(), "");
    }
};

// The App's options in a window: no player thread, the capture output, no intro.
AppOptions window_app_options();
// The same, and still: no jobs (any asked for is refused), no first-run setup, no update checks.
AppOptions still_app_options();

// Runs the hooks made by `make` in a window of that size, not resizable, in the start look, until
// they close it. False when no window could be opened.
bool run_window(const std::string& title, float width, float height, const gui::AppFactory& make);

// The end of a frame of a capture window: asks for the capture when `now`, takes it when it comes,
// and closes the window once it has it or after `frame_limit` frames; else asks for another frame.
void capture_step(gui::Ctx& ctx, bool now, int frame, int frame_limit,
                  std::shared_ptr<const painter::ColorImage>& image, painter::CaptureItem item = 1);

// The page router alone, across the whole window, with the page area's side padding.
void draw_page_area(App& app, gui::Ctx& ctx);

// The look's main background, as a clear colour.
std::array<float, 4> main_clear_color();

// Writes the capture as test-artifacts/<name>.png.
void keep_png(const painter::ColorImage& img, const std::string& name);

// The colour at a point of a window `width` × `height` in size (the capture may hold more pixels).
std::array<int, 3> pixel(const painter::ColorImage& img, float x, float y, float width, float height);
// The summed difference of the channels.
int distance(std::array<int, 3> a, Color b);

// Gradient pictures for every "pic://" link.
std::shared_ptr<gui::BytesLoader> gradient_pictures();

// The App's page router alone in a window (draw_page_area), captured at its 40th frame.
struct PageAreaScene {
    std::function<void(App&, gui::Ctx&)> prepare = {}; // once, when the App is made
    std::function<void(App&, gui::Ctx&)> before = {};  // each frame, before the page area
    std::function<void(App&, gui::Ctx&)> after = {};   // each frame, after it
};
// The capture, or none when no window could be opened.
std::shared_ptr<const painter::ColorImage> capture_page_area(const std::string& title, float width,
                                                             float height, const AppOptions& options,
                                                             const PageAreaScene& scene);

struct PageShot {
    std::shared_ptr<const painter::ColorImage> image; // none when no window could be opened
    bool had_data = false;
};
// The program's App as the runner builds it, with its own jobs, on the page VORNA_DEBUG_OPEN names
// (set here), drawing the whole 1280 × 800 window: captured once the page's data has been on screen
// for 120 frames (pictures arrive meanwhile).
PageShot capture_opened_page(ScopedEnv& env, const Page& page);
// Its environment: window_test_env's with `dir` as the data folder, the accounts server named, a
// secret store in memory, and home and tools folders in `dir` (the music-folder scan finds
// nothing of the machine's).
void opened_page_env(ScopedEnv& env, const std::filesystem::path& dir, const std::string& accounts);

} // namespace vorna::test
