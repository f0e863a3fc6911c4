// VORNA_DEBUG_CAPTURE naming a folder, in a real window: the App draws its whole window while the
// test moves from page to page and opens a dialog; one PNG lands for each new page or dialog once
// the window has settled, and none while nothing changes.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/app.h"
#include "ui/capture.h"
#include "library/saved.h"
#include "support/real_program.h"
#include "support/temp.h"
#include "support/window_capture.h"
#include "themes/look.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;

size_t pngs_in(const fs::path& folder) {
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        n += e.path().extension() == ".png";
    return n;
}

// The App as the runner builds it, on Liked Songs; each new capture in the folder moves the script on.
class ScriptHooks : public gui::AppHooks {
public:
    ScriptHooks(gui::Ctx& ctx, gui::KvStore* kv, fs::path folder, bool& finished)
        : folder_(std::move(folder)), finished_(finished) {
        AppOptions options = test::window_app_options();
        options.start_jobs = false;
        options.start_job = [](std::string, std::function<void()>) { return false; };
        app_ = std::make_unique<App>(ctx, kv, options); // the library written by the test
        app_->navigate(Page(Page::Kind::Liked), ctx);
    }
    void logic(gui::Ctx& ctx) override { app_->logic(ctx); }
    void ui(gui::Ctx& ctx) override {
        app_->ui(ctx);
        ++frames_;
        const size_t n = pngs_in(folder_);
        if (n == 1 && step_ == 0) {
            step_ = 1;
            app_->navigate(Page::local(0), ctx);
        } else if (n == 2 && step_ == 1) {
            step_ = 2;
            app_->delete_playlist_confirm = 0;
        } else if (n == 3 && step_ == 2) {
            step_ = 3;
            quiet_from_ = frames_;
        }
        // After the last capture, 90 more frames without a change: nothing more may land.
        if ((step_ == 3 && frames_ > quiet_from_ + 90) || frames_ > 3000) {
            finished_ = step_ == 3;
            ctx.send(gui::ViewportCommand::close());
        } else {
            ctx.request_repaint_after(0.01);
        }
    }
    void save(gui::KvStore&) override {}

private:
    fs::path folder_;
    bool& finished_;
    std::unique_ptr<App> app_;
    int step_ = 0, frames_ = 0, quiet_from_ = 0;
};

TEST(CaptureFolderWindow, OnePngPerPageAndDialog) {
    if (auto why = test::window_unavailable())
        GTEST_SKIP() << *why;
    test::TempDir dir;
    test::ScopedEnv env;
    const fs::path folder = dir / "shots";
    test::window_test_env(env, dir / "data");
    env.set("VORNA_DEBUG_CAPTURE", folder.string() + "/");
    Saved library;
    Track t;
    t.id = "dz:1";
    t.title = "One";
    t.duration = 200;
    t.artist.name = "Band";
    library.liked = {t};
    LocalPlaylist p;
    p.name = "Road trip";
    p.tracks = {t};
    library.playlists = {p};
    library.setup_done = true; // no first-run setup over the pages
    library.account_asked = true;
    test::write_file(dir / "data" / "library.ron", *Saved::write_text(library));
    bool finished = false;
    const bool ran = test::run_window("Vorna", 1280, 800, [&](gui::Ctx& ctx, gui::KvStore* kv) {
        return std::make_unique<ScriptHooks>(ctx, kv, folder, finished);
    });
    if (!ran)
        GTEST_SKIP() << "no window could be opened";
    EXPECT_TRUE(finished) << "not every capture landed";
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"000-page-Liked.png", "001-page-Local-0.png",
                                               "002-page-Local-0-dialog-delete-playlist.png"}));
    for (const auto& name : names) {
        const test::PngImage img = test::load_png(folder / name);
        EXPECT_TRUE(img.loaded()) << name;
        EXPECT_EQ(img.w, 1280) << name;
        EXPECT_EQ(img.h, 800) << name;
        test::keep_artifact(folder / name, "capture_folder_" + name);
    }
}

} // namespace
} // namespace vorna
