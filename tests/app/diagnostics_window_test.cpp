// The diagnostics page drawn by the page router in a real window, after a storage scan of a prepared
// data folder, with one service check in each state, three recent problems and two crash reports;
// captured to test-artifacts/diagnostics_page.png and checked at a few known places.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/app.h"
#include "base/problems.h"
#include "services/diag.h"
#include "support/temp.h"
#include "support/window_capture.h"
#include "themes/look.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;

constexpr int shot_width = 1000, shot_height = 980;

std::array<int, 3> pixel(const painter::ColorImage& img, int x, int y) {
    return test::pixel(img, float(x), float(y), shot_width, shot_height);
}

bool near(std::array<int, 3> a, Color b, int slack) {
    return test::distance(a, b) <= slack;
}

// Whether a colour close to c shows anywhere in the band of rows [y0, y1).
bool shows(const painter::ColorImage& img, Color c, int y0, int y1) {
    for (int y = y0; y < y1; y += 1)
        for (int x = 0; x < shot_width; x += 1)
            if (near(pixel(img, x, y), c, 30))
                return true;
    return false;
}

class DiagnosticsWindow : public test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        env.set("VORNA_TOOLS_DIR", (dir / "no-tools").string());
    }
};

TEST_F(DiagnosticsWindow, ThePageWithEveryKindOfRow) {
    test::write_file(dir / "backups" / "backup-1.json", std::string(250000, 'b'));
    test::write_file(dir / "cache" / "art" / "a.jpg", std::string(1800000, 'a'));
    test::write_file(dir / "cache" / "lyrics" / "l.json", std::string(9000, 'l'));
    test::write_file(dir / "crash-reports" / "crash-2026-12-01_10-00-00.txt", "report");
    test::write_file(dir / "crash-reports" / "crash-2026-12-02_10-00-00.txt", "report");
    record_problem("Couldn't load the chart (timed out)");
    record_problem("yt-dlp: the video is unavailable");
    record_problem("Couldn't read the theme file /home/someone/.config/vorna/themes/x.toml");

    AppOptions options = test::still_app_options();
    // The storage scan runs in the frame that starts it, so the first frames already show its figures.
    options.start_job = [](std::string, std::function<void()> body) {
        body();
        return true;
    };
    test::PageAreaScene scene;
    scene.prepare = [](App& app, gui::Ctx&) {
        app.page = Page(Page::Kind::Diagnostics);
        app.diagnostics.graphics = "llvmpipe (LLVM 15.0.6, 256 bits) · Vulkan 1.3 · software · Mesa 22.3.6";
        app.diagnostics.checks = {check::Working{"", 143}, check::Running{},
                                  check::Failed{"Couldn't connect to lrclib.net (timed out)"},
                                  check::Working{"Newest release: v1.5.0", 1234}};
    };
    const auto shot = test::capture_page_area("Vorna diagnostics", shot_width, shot_height, options, scene);
    if (!shot)
        GTEST_SKIP() << "no window could be opened";
    const auto& img = *shot;
    test::keep_png(img, "diagnostics_page");

    const LookColors c = start_look().colors;
    EXPECT_TRUE(shows(img, c.button, 60, 200)) << "the filled \"Copy report\" pill near the top";
    EXPECT_TRUE(shows(img, Color::rgb(46, 160, 67), 300, 600)) << "a service's green mark";
    EXPECT_TRUE(shows(img, Color::rgb(229, 83, 75), 300, 600)) << "a failed service in red";
    EXPECT_TRUE(shows(img, c.card, 600, shot_height)) << "the recent-problems box";
}

} // namespace
} // namespace vorna
