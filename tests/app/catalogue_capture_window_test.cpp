// The whole program window (shell and page) on each catalogue page, with its data and pictures from
// the fake api.deezer.com and picture host, captured to test-artifacts/catalog_*.png once the page has
// drawn its data for a while, and checked at a few places and for the requests the fake saw.
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include "app/app.h"
#include "fakes/fake_server.h"
#include "gui/fonts_data.h"
#include "gui/pictures.h"
#include "gui/runner.h"
#include "net/fixes.h"
#include "online/deezer_request.h"
#include "support/temp.h"
#include "themes/look.h"

namespace vorna {
namespace {

const std::string deezer = "api.deezer.com";
const std::string pictures = "e-cdns-images.dzcdn.net";
const std::string accounts = "accounts.example.test";

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VORNA_TEST_DIR) + "/fixtures/deezer/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool fonts_there() {
    for (const char* k : {"Geist-Regular", "Geist-Bold", "phosphor", "phosphor-fill"})
        if (embedded_font(k).empty())
            return false;
    return true;
}

struct Shot {
    std::shared_ptr<const painter::ColorImage> image;
    bool had_data = false;
};

// The program's App as the runner builds it, opening the page VORNA_DEBUG_OPEN names and drawing the
// whole window; the capture is asked for once
// the page's data has been on screen for 120 frames (pictures arrive meanwhile).
class ProgramHooks : public gui::AppHooks {
public:
    ProgramHooks(gui::Ctx& ctx, gui::KvStore* kv, Shot& shot) : shot_(shot) {
        AppOptions options;
        // The program's own jobs (the cover-art downloader among them), against the fakes only.
        options.start_player_thread = false;
        options.intro = false;
        options.open_output = [] { return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000)); };
        app_ = std::make_unique<App>(ctx, kv, options); // opens VORNA_DEBUG_OPEN's page
    }
    void logic(gui::Ctx& ctx) override { app_->logic(ctx); }
    void ui(gui::Ctx& ctx) override {
        app_->ui(ctx);
        ++frames_;
        const PageEntry* entry = app_->current_page_entry();
        if (entry && entry->ready())
            ++ready_frames_;
        if (ready_frames_ == 120) {
            shot_.had_data = true;
            ctx.request_screenshot(7);
        }
        for (const auto& s : ctx.screenshots())
            if (s.item == 7)
                shot_.image = s.image;
        if (shot_.image || frames_ > 900)
            ctx.send(gui::ViewportCommand::close());
        else
            ctx.request_repaint_after(0.02);
    }
    void save(gui::KvStore&) override {}

private:
    Shot& shot_;
    std::unique_ptr<App> app_;
    int frames_ = 0, ready_frames_ = 0;
};

class CataloguePagesWindow : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScopedEnv env;
    fakes::FakeServer fake{{deezer, pictures, accounts}};
    std::unique_ptr<fakes::ScopedNetEnv> net;

    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        if (!fonts_there())
            GTEST_SKIP() << "the UI fonts were not there at build time";
        env.set("VORNA_DATA_DIR", dir.path().string());
        env.set("VORNA_DEBUG_OPEN", std::nullopt);
        env.set("VORNA_DEBUG_CAPTURE", std::nullopt);
        env.set("VORNA_DEBUG_ACCOUNTS", "https://" + accounts);
        env.set("VORNA_DEBUG_SECRET_STORE", "memory");
        env.set("HOME", dir.path().string()); // the music-folder scan finds nothing of the machine's
        env.set("USERPROFILE", dir.path().string());
        env.set("VORNA_TOOLS_DIR", (dir / "tools").string());
        net = std::make_unique<fakes::ScopedNetEnv>(fake);
        reset_deezer_cache();
        forget_fixes();
        fake.on(accounts, "/fixes", fakes::Reply::json(R"({"fixes":{}})"));
        fake.on(accounts, "/artist-extra", fakes::Reply::json(R"({"hide":[],"add":[],"tracks":[],"albums":[]})"));
        const std::vector<uint8_t> png = test::png_of(96, 96, false);
        const std::string picture_body(png.begin(), png.end());
        const auto on = [&](const std::string& path, const std::string& file) {
            const std::string body = fixture(file);
            fake.on(deezer, path, fakes::Reply::json(body));
            // Every picture the reply names is served by the picture host.
            const std::regex link("https://" + std::regex_replace(pictures, std::regex("\\."), "\\.") + "(/[^\"]+)");
            for (std::sregex_iterator it(body.begin(), body.end(), link), end; it != end; ++it) {
                fakes::Reply r = fakes::Reply::bytes(picture_body);
                r.content_type = "image/png";
                fake.on(pictures, (*it)[1].str(), r);
            }
        };
        on("/album/302127", "album_full.json");
        on("/artist/27", "artist.json");
        on("/artist/27/top", "artist_27_top.json");
        on("/artist/27/albums", "artist_27_albums.json");
        on("/artist/27/related", "artist_27_related.json");
        on("/artist/27/radio", "artist_27_radio.json");
        on("/playlist/908622995", "playlist_paged.json");
        on("/track/3135556", "track.json");
        fake.on(deezer, "/playlist/908622995/tracks", [](const fakes::RecordedRequest& r) {
            return fakes::Reply::json(fixture(r.query("index") == "100" ? "playlist_paged_tracks_100.json"
                                                                        : "playlist_paged_tracks_0.json"));
        });
    }
    void TearDown() override {
        reset_deezer_cache();
        forget_fixes();
    }

    std::shared_ptr<const painter::ColorImage> capture(const std::string& name, Page page) {
        dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
        set_current_look(start_look());
        Shot shot;
        env.set("VORNA_DEBUG_OPEN", "page:" + page_debug_text(page));
        gui::RunOptions options;
        options.window.title = "Vorna";
        options.window.width = 1280;
        options.window.height = 800;
        options.window.resizable = false;
        gui::KvStore store(dir / "data" / "app.ron");
        auto ran = gui::run(options, [&](gui::Ctx& ctx, gui::KvStore* kv) {
            return std::make_unique<ProgramHooks>(ctx, kv, shot);
        });
        EXPECT_TRUE(shot.had_data) << name << ": the page's data never arrived";
        if (!ran || !shot.image)
            return nullptr;
        const auto& img = *shot.image;
        std::filesystem::create_directories("test-artifacts");
        stbi_write_png(("test-artifacts/catalog_" + name + ".png").c_str(), int(img.width), int(img.height), 4,
                       img.rgba.data(), int(img.width * 4));
        return shot.image;
    }
};

bool differs(const painter::ColorImage& img, float x, float y, Color c) {
    const uint32_t px = static_cast<uint32_t>(x * img.width / 1280), py = static_cast<uint32_t>(y * img.height / 800);
    const uint8_t* p = img.rgba.data() + (size_t(py) * img.width + px) * 4;
    return std::abs(p[0] - c.r) + std::abs(p[1] - c.g) + std::abs(p[2] - c.b) > 24;
}

TEST_F(CataloguePagesWindow, EveryCataloguePage) {
    const Color main = start_look().colors.main;
    struct Case {
        const char* name;
        Page page;
        const char* request;
    };
    const std::vector<Case> cases = {
        {"playlist", Page::playlist("908622995"), "/playlist/908622995/tracks"},
        {"album", Page::album("302127"), "/album/302127"},
        {"mix", Page::mix("27"), "/artist/27/radio"},
        {"artist", Page::artist("27"), "/artist/27/albums"},
        {"song", Page::song("dz:3135556"), "/track/3135556"},
    };
    for (const Case& c : cases) {
        auto img = capture(c.name, c.page);
        if (!img)
            GTEST_SKIP() << "no window could be opened";
        EXPECT_FALSE(fake.requests_to(c.request).empty()) << c.name;
        // Something is drawn across the page area, under the top bar and right of the sidebar.
        size_t drawn = 0;
        for (float y = 120; y < 640; y += 8)
            for (float x = 320; x < 1240; x += 16)
                drawn += differs(*img, x, y, main);
        EXPECT_GT(drawn, 200u) << c.name;
    }
    size_t picture_requests = 0;
    for (const auto& r : fake.requests())
        picture_requests += r.host == pictures;
    EXPECT_GT(picture_requests, 0u) << "covers come from the picture host";
}

} // namespace
} // namespace vorna
