// The import dialog drawn by the real App in a real window, idle with a pasted link and running
// with its progress, captured to test-artifacts/import_*.png and checked at a few places.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/app.h"
#include "support/temp.h"
#include "support/window_capture.h"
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
        app_ = std::make_unique<App>(ctx, nullptr, test::still_app_options());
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
    std::array<float, 4> clear_color() const override { return test::main_clear_color(); }
    void logic(gui::Ctx& ctx) override { app_->logic(ctx); }
    void ui(gui::Ctx& ctx) override {
        const int frame = ++shot_.frames;
        app_->ui(ctx);
        test::capture_step(ctx, frame == 30, frame, 400, shot_.image, 7);
    }

private:
    Shot& shot_;
    std::unique_ptr<App> app_;
    Sender<ImportMessage> tx_;
};

std::shared_ptr<const painter::ColorImage> capture(const std::string& name, bool running) {
    Shot shot;
    if (!test::run_window(
            "Vorna import", 1280, 800,
            [&](gui::Ctx& ctx, gui::KvStore*) { return std::make_unique<DialogApp>(ctx, shot, running); }) ||
        !shot.image)
        return nullptr;
    test::keep_png(*shot.image, "import_" + name);
    return shot.image;
}

std::array<int, 3> pixel(const painter::ColorImage& img, float x, float y) {
    return test::pixel(img, x, y, 1280, 800);
}

using test::distance;

class ImportDialogWindow : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScopedEnv env;
    void SetUp() override {
        if (auto why = test::window_unavailable({"Geist-Regular"}))
            GTEST_SKIP() << *why;
        test::window_test_env(env, dir.path(), "");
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
