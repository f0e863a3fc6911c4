// The import dialog drawn by the real App in a real window, idle with a pasted link and running
// with its progress, captured to test-artifacts/import_*.png and checked at a few places.
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include "app/app.h"
#include "gui/fonts_data.h"
#include "gui/runner.h"
#include "support/temp.h"
#include "themes/look.h"

namespace vorna {
namespace {

struct Shot {
    std::shared_ptr<const painter::ColorImage> image;
    int frames = 0;
};

class DialogApp : public gui::AppHooks {
public:
    DialogApp(gui::Ctx& ctx, Shot& shot, bool running) : shot_(shot) {
        AppOptions options;
        options.start_jobs = false;
        options.start_player_thread = false;
        options.intro = false;
        options.first_run_setup = false;
        options.update_checks = false;
        options.open_output = [] { return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000)); };
        options.start_job = [](std::string, std::function<void()>) { return false; };
        app_ = std::make_unique<App>(ctx, nullptr, options);
        app_->import_dialog_open = true;
        app_->import_link = "https://open.spotify.com/playlist/37i9dQZF1DXcBWIGoYBM5M";
        if (running) {
            auto progress = std::make_shared<ImportProgress>();
            import_progress(*progress, "Matching songs…", 3, 10);
            auto [tx, rx] = make_channel<ImportMessage>();
            tx_ = std::move(tx); // kept, so the import stays running
            app_->import_rx = PendingImport{std::move(rx), progress, std::make_shared<std::atomic<bool>>(false)};
        }
    }
    std::array<float, 4> clear_color() const override {
        Color m = current_look().colors.main;
        return {m.r / 255.0f, m.g / 255.0f, m.b / 255.0f, 1.0f};
    }
    void logic(gui::Ctx& ctx) override { app_->logic(ctx); }
    void ui(gui::Ctx& ctx) override {
        const int frame = ++shot_.frames;
        app_->ui(ctx);
        if (frame == 30)
            ctx.request_screenshot(7);
        for (const auto& s : ctx.screenshots())
            if (s.item == 7)
                shot_.image = s.image;
        if (shot_.image || frame > 400)
            ctx.send(gui::ViewportCommand::close());
        else
            ctx.request_repaint_after(0.02);
    }

private:
    Shot& shot_;
    std::unique_ptr<App> app_;
    Sender<ImportMessage> tx_;
};

std::shared_ptr<const painter::ColorImage> capture(const std::string& name, bool running) {
    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
    set_current_look(start_look());
    Shot shot;
    gui::RunOptions options;
    options.window.title = "Vorna import";
    options.window.width = 1280;
    options.window.height = 800;
    options.window.resizable = false;
    auto ran = gui::run(options, [&](gui::Ctx& ctx, gui::KvStore*) { return std::make_unique<DialogApp>(ctx, shot, running); });
    if (!ran || !shot.image)
        return nullptr;
    const auto& img = *shot.image;
    std::filesystem::create_directories("test-artifacts");
    stbi_write_png(("test-artifacts/import_" + name + ".png").c_str(), int(img.width), int(img.height), 4,
                   img.rgba.data(), int(img.width * 4));
    return shot.image;
}

std::array<int, 3> pixel(const painter::ColorImage& img, float x, float y) {
    const uint32_t px = static_cast<uint32_t>(x * img.width / 1280), py = static_cast<uint32_t>(y * img.height / 800);
    const uint8_t* p = img.rgba.data() + (size_t(py) * img.width + px) * 4;
    return {p[0], p[1], p[2]};
}

int distance(std::array<int, 3> a, Color b) { return std::abs(a[0] - b.r) + std::abs(a[1] - b.g) + std::abs(a[2] - b.b); }

class ImportDialogWindow : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScopedEnv env;
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        if (embedded_font("Geist-Regular").empty())
            GTEST_SKIP() << "the UI fonts were not there at build time";
        env.set("VORNA_DATA_DIR", dir.path().string());
        env.set("VORNA_DEBUG_OPEN", std::nullopt);
        env.set("VORNA_DEBUG_CAPTURE", std::nullopt);
        env.set("VORNA_DEBUG_ACCOUNTS", "");
    }
};

TEST_F(ImportDialogWindow, IdleAndRunning) {
    const LookColors c = start_look().colors;
    auto idle = capture("idle", false);
    if (!idle)
        GTEST_SKIP() << "no window could be opened";
    // The card in the middle, the darkened window around it.
    EXPECT_LT(distance(pixel(*idle, 640, 250), c.card), 24);
    EXPECT_GT(distance(pixel(*idle, 100, 700), c.sidebar), 8);

    auto running = capture("running", true);
    ASSERT_TRUE(running);
    // The progress bar: its first tenths in the accent colour.
    bool accent = false;
    for (float y = 250; y < 550 && !accent; y += 1)
        accent = distance(pixel(*running, 400, y), c.button) < 40;
    EXPECT_TRUE(accent);
}

} // namespace
} // namespace vorna
