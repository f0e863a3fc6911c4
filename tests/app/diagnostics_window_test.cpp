// The diagnostics page drawn by the page router in a real window, after a storage scan of a prepared
// data folder, with one service check in each state, three recent problems and two crash reports;
// captured to test-artifacts/diagnostics_page.png and checked at a few known places.
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <imgui/imgui.h>
#include <stb_image_write.h>

#include "app/app.h"
#include "base/problems.h"
#include "gui/fonts_data.h"
#include "gui/runner.h"
#include "services/diag.h"
#include "support/temp.h"
#include "themes/look.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;

constexpr int shot_width = 1000, shot_height = 980;

bool fonts_there() {
    for (const char* k : {"Geist-Regular", "Geist-Bold", "phosphor", "phosphor-fill"})
        if (embedded_font(k).empty())
            return false;
    return true;
}

struct Shot {
    std::shared_ptr<const painter::ColorImage> image;
    int frames = 0;
};

class DiagnosticsApp : public gui::AppHooks {
public:
    DiagnosticsApp(gui::Ctx& ctx, Shot& shot) : shot_(shot) {
        AppOptions options;
        options.start_jobs = false;
        options.start_player_thread = false;
        options.intro = false;
        options.first_run_setup = false;
        options.update_checks = false;
        options.open_output = [] { return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000)); };
        // The storage scan runs in the frame that starts it, so the first frames already show its figures.
        options.start_job = [](std::string, std::function<void()> body) {
            body();
            return true;
        };
        app_ = std::make_unique<App>(ctx, nullptr, options);
        app_->page = Page(Page::Kind::Diagnostics);
        app_->diagnostics.graphics = "llvmpipe (LLVM 15.0.6, 256 bits) · Vulkan 1.3 · software · Mesa 22.3.6";
        app_->diagnostics.checks = {check::Working{"", 143}, check::Running{},
                                    check::Failed{"Couldn't connect to lrclib.net (timed out)"},
                                    check::Working{"Newest release: v1.5.0", 1234}};
    }
    std::array<float, 4> clear_color() const override {
        Color m = current_look().colors.main;
        return {m.r / 255.0f, m.g / 255.0f, m.b / 255.0f, 1.0f};
    }
    void ui(gui::Ctx& ctx) override {
        const int frame = ++shot_.frames;
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(24, 0));
        ImGui::Begin("##pages", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ImGui::PopStyleVar();
        gui::Ui area = gui::Ui::root(ctx, "page_area");
        app_->page_router(area);
        ImGui::End();
        if (frame == 40)
            ctx.request_screenshot(1);
        for (const auto& s : ctx.screenshots())
            if (s.item == 1)
                shot_.image = s.image;
        if (shot_.image || frame > 400)
            ctx.send(gui::ViewportCommand::close());
        else
            ctx.request_repaint_after(0.02);
    }

private:
    Shot& shot_;
    std::unique_ptr<App> app_;
};

std::array<int, 3> pixel(const painter::ColorImage& img, int x, int y) {
    const uint32_t px = static_cast<uint32_t>(x) * img.width / shot_width;
    const uint32_t py = static_cast<uint32_t>(y) * img.height / shot_height;
    const uint8_t* p = img.rgba.data() + (size_t(py) * img.width + px) * 4;
    return {p[0], p[1], p[2]};
}

bool near(std::array<int, 3> a, Color b, int slack) {
    return std::abs(a[0] - b.r) + std::abs(a[1] - b.g) + std::abs(a[2] - b.b) <= slack;
}

// Whether a colour close to c shows anywhere in the band of rows [y0, y1).
bool shows(const painter::ColorImage& img, Color c, int y0, int y1) {
    for (int y = y0; y < y1; y += 1)
        for (int x = 0; x < shot_width; x += 1)
            if (near(pixel(img, x, y), c, 30))
                return true;
    return false;
}

class DiagnosticsWindow : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScopedEnv env;
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        if (!fonts_there())
            GTEST_SKIP() << "the UI fonts were not there at build time";
        env.set("VORNA_DATA_DIR", dir.path().string());
        env.set("VORNA_TOOLS_DIR", (dir / "no-tools").string());
        env.set("VORNA_DEBUG_OPEN", std::nullopt);
        env.set("VORNA_DEBUG_CAPTURE", std::nullopt);
        env.set("VORNA_DEBUG_ACCOUNTS", "");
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

    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
    set_current_look(start_look());
    Shot shot;
    gui::RunOptions options;
    options.window.title = "Vorna diagnostics";
    options.window.width = shot_width;
    options.window.height = shot_height;
    options.window.resizable = false;
    auto ran = gui::run(options, [&](gui::Ctx& ctx, gui::KvStore*) { return std::make_unique<DiagnosticsApp>(ctx, shot); });
    if (!ran || !shot.image)
        GTEST_SKIP() << "no window could be opened";
    const auto& img = *shot.image;
    fs::create_directories("test-artifacts");
    stbi_write_png("test-artifacts/diagnostics_page.png", int(img.width), int(img.height), 4, img.rgba.data(),
                   int(img.width * 4));

    const LookColors c = start_look().colors;
    EXPECT_TRUE(shows(img, c.button, 60, 200)) << "the filled \"Copy report\" pill near the top";
    EXPECT_TRUE(shows(img, Color::rgb(46, 160, 67), 300, 600)) << "a service's green mark";
    EXPECT_TRUE(shows(img, Color::rgb(229, 83, 75), 300, 600)) << "a failed service in red";
    EXPECT_TRUE(shows(img, c.card, 600, shot_height)) << "the recent-problems box";
}

} // namespace
} // namespace vorna
