// A library file that can't be read, drawn by the real App in a real window: no first-run setup
// and no intro over the window, and the message in a banner above the page with its close button.
// Kept as test-artifacts/library_notice.png.
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "app/app.h"
#include "support/temp.h"
#include "support/window_capture.h"
#include "widgets/focus.h"

namespace vorna {
namespace {

struct Shot {
    std::shared_ptr<const painter::ColorImage> image;
    bool covered = false; // a setup or an intro was up at some frame
    bool notice_kept = false;
    std::optional<ImRect> close; // the banner's close button
};

class NoticeApp : public gui::AppHooks {
public:
    NoticeApp(gui::Ctx& ctx, gui::KvStore* kv, Shot& shot) : shot_(shot) {
        AppOptions options = test::still_app_options();
        options.first_run_setup = true;
        options.intro = true;
        app_ = std::make_unique<App>(ctx, kv, options);
    }
    std::array<float, 4> clear_color() const override { return test::main_clear_color(); }
    void logic(gui::Ctx& ctx) override { app_->logic(ctx); }
    void ui(gui::Ctx& ctx) override {
        ++frames_;
        app_->ui(ctx);
        shot_.covered = shot_.covered || app_->setup || app_->intro;
        const bool now = frames_ == 60;
        if (now) {
            shot_.notice_kept = app_->library_notice.has_value();
            if (const gui::WidgetInfo* w = ctx.find_widget("Close"))
                shot_.close = w->rect;
        }
        test::capture_step(ctx, now, frames_, 200, shot_.image);
    }
    void save(gui::KvStore&) override {}

private:
    Shot& shot_;
    std::unique_ptr<App> app_;
    int frames_ = 0;
};

TEST(LibraryNoticeWindow, UnreadableLibraryShowsABannerAndNoSetup) {
    if (auto why = test::window_unavailable())
        GTEST_SKIP() << *why;
    test::TempDir dir;
    test::ScopedEnv env;
    test::window_test_env(env, dir.path(), "");
    // A folder where library.ron should be: there, but not readable as a file.
    std::filesystem::create_directories(dir / "library.ron" / "inside");
    Shot shot;
    const bool ran = test::run_window("Vorna", 1280, 800, [&](gui::Ctx& ctx, gui::KvStore* kv) {
        return std::make_unique<NoticeApp>(ctx, kv, shot);
    });
    if (!ran || !shot.image)
        GTEST_SKIP() << "no window could be opened";
    test::keep_png(*shot.image, "library_notice");
    EXPECT_FALSE(shot.covered) << "no setup or intro over the unread library";
    EXPECT_TRUE(shot.notice_kept);
    ASSERT_TRUE(shot.close);
    // The banner's thin frame is drawn in the accent colour (violet here, softened by the line's
    // smoothing); the page around it is a dark grey.
    const ImRect& c = *shot.close;
    bool frame = false;
    for (float y = c.GetCenter().y; y > c.GetCenter().y - 40 && !frame; y -= 0.5f) {
        const auto px = test::pixel(*shot.image, c.GetCenter().x - 40, y, 1280, 800);
        frame = px[2] > px[1] + 40;
    }
    EXPECT_TRUE(frame) << "the banner's border above its close button";
}

} // namespace
} // namespace vorna
