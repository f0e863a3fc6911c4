// VORNA_DEBUG_CAPTURE naming a folder, in a real window: the App draws its whole window while the
// test moves from page to page and opens a dialog; one PNG lands for each new page or dialog once
// the window has settled, and none while nothing changes.
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "app/app.h"
#include "app/capture.h"
#include "gui/fonts_data.h"
#include "gui/runner.h"
#include "library/saved.h"
#include "support/temp.h"
#include "themes/look.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;

bool fonts_there() {
    for (const char* k : {"Geist-Regular", "Geist-Bold", "phosphor", "phosphor-fill"})
        if (embedded_font(k).empty())
            return false;
    return true;
}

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
        AppOptions options;
        options.start_jobs = false;
        options.start_player_thread = false;
        options.intro = false;
        options.open_output = [] { return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000)); };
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
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    if (!fonts_there())
        GTEST_SKIP() << "the UI fonts were not there at build time";
    test::TempDir dir;
    test::ScopedEnv env;
    const fs::path folder = dir / "shots";
    env.set("VORNA_DATA_DIR", (dir / "data").string());
    env.set("VORNA_DEBUG_OPEN", std::nullopt);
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
    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
    set_current_look(start_look());
    bool finished = false;
    gui::RunOptions options;
    options.window.title = "Vorna";
    options.window.width = 1280;
    options.window.height = 800;
    options.window.resizable = false;
    gui::KvStore store(dir / "data" / "app.ron");
    auto ran = gui::run(options, [&](gui::Ctx& ctx, gui::KvStore* kv) {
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
    fs::create_directories("test-artifacts");
    for (const auto& name : names) {
        int w = 0, h = 0, n = 0;
        unsigned char* px = stbi_load((folder / name).c_str(), &w, &h, &n, 4);
        EXPECT_TRUE(px) << name;
        EXPECT_EQ(w, 1280) << name;
        EXPECT_EQ(h, 800) << name;
        stbi_image_free(px);
        fs::copy_file(folder / name, fs::path("test-artifacts") / ("capture_folder_" + name),
                      fs::copy_options::overwrite_existing);
    }
}

} // namespace
} // namespace vorna
