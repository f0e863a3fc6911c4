// The whole program window on a public playlist's page and on a user's page, their data from the
// fake accounts server and their pictures from the fake picture host, captured to
// test-artifacts/online_*.png once the page has drawn its data for a while, and checked at a few
// places and for the requests the fake saw.
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image_write.h>

#include "app/app.h"
#include "fakes/fake_accounts.h"
#include "gui/fonts_data.h"
#include "gui/pictures.h"
#include "gui/runner.h"
#include "library/saved.h"
#include "net/account.h"
#include "net/fixes.h"
#include "online/accounts.h"
#include "support/temp.h"
#include "themes/look.h"

namespace vorna {
namespace {

const std::string accounts_host = "accounts.example.test";
const std::string pictures = "e-cdns-images.dzcdn.net";

bool fonts_there() {
    for (const char* k : {"Geist-Regular", "Geist-Bold", "phosphor", "phosphor-fill"})
        if (embedded_font(k).empty())
            return false;
    return true;
}

std::string picture_link(const std::string& name) {
    return "https://" + pictures + "/images/cover/" + name + "/250x250-000000-80-0-0.jpg";
}

struct Shot {
    std::shared_ptr<const painter::ColorImage> image;
    bool had_data = false;
};

// The program's App as the runner builds it, opening the page VORNA_DEBUG_OPEN names and drawing
// the whole window; the capture is asked for once the page's data has been on screen for 120
// frames (pictures arrive meanwhile).
class ProgramHooks : public gui::AppHooks {
public:
    ProgramHooks(gui::Ctx& ctx, gui::KvStore* kv, Shot& shot) : shot_(shot) {
        AppOptions options;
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

class OnlinePagesWindow : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScopedEnv env;
    fakes::FakeServer fake{{accounts_host, pictures}};
    std::unique_ptr<fakes::ScopedNetEnv> net;
    std::unique_ptr<fakes::FakeAccounts> accounts;

    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        if (!fonts_there())
            GTEST_SKIP() << "the UI fonts were not there at build time";
        env.set("VORNA_DATA_DIR", dir.path().string());
        env.set("VORNA_DEBUG_OPEN", std::nullopt);
        env.set("VORNA_DEBUG_CAPTURE", std::nullopt);
        env.set("VORNA_DEBUG_ACCOUNTS", "https://" + accounts_host);
        env.set("VORNA_DEBUG_SECRET_STORE", "memory");
        env.set("HOME", dir.path().string()); // the music-folder scan finds nothing of the machine's
        env.set("USERPROFILE", dir.path().string());
        env.set("VORNA_TOOLS_DIR", (dir / "tools").string());
        // The first-run setup, the account invitation and the artist picker are done: the page
        // itself is captured.
        Saved stored;
        stored.setup_done = true;
        stored.account_asked = true;
        stored.artists_picked = true;
        test::write_file(dir / "library.ron", *Saved::write_text(stored));
        net = std::make_unique<fakes::ScopedNetEnv>(fake);
        forget_fixes();
        forget_account_session_copy();
        store_account_session(std::nullopt);
        fake.on(accounts_host, "/fixes", fakes::Reply::json(R"({"fixes":{}})"));
        accounts = std::make_unique<fakes::FakeAccounts>(fake, accounts_host);
        accounts->add_user({"mira", "secret123", "mira@example.com", "Night drives & old synths", picture_link("avatar"),
                            1709251200});

        nlohmann::json songs = nlohmann::json::array();
        for (int i = 0; i < 8; ++i)
            songs.push_back({{"id", "dz:" + std::to_string(3135556 + i)},
                             {"title", "Mile " + std::to_string(i + 1)},
                             {"duration", 180 + 11 * i},
                             {"artist", {{"id", "27"}, {"name", "Daft Punk"}}},
                             {"album", {{"id", "302127"}, {"title", "Discovery"}}},
                             {"cover_small", picture_link("song" + std::to_string(i))}});
        songs.push_back({{"id", "local:/home/mira/private.mp3"}, {"title", "Private"}, {"duration", 100}});
        fakes::FakePublic road{"AbCdEf1234", "mira", "Road trip", songs};
        road.description = "Songs for the long drive north, with the windows down.";
        road.cover = picture_link("road");
        accounts->add_public(road);
        fakes::FakePublic late{"Zz9zZz9zZz", "mira", "Late night", nlohmann::json::array({songs[0], songs[1]})};
        late.cover = picture_link("late");
        accounts->add_public(late);
        accounts->add_public({"Qq1qQq1qQq", "mira", "No cover yet"});

        const std::vector<uint8_t> png = test::png_of(96, 96, false);
        for (const char* name : {"avatar", "road", "late", "song0", "song1", "song2", "song3", "song4", "song5",
                                 "song6", "song7"}) {
            fakes::Reply r = fakes::Reply::bytes(std::string(png.begin(), png.end()));
            r.content_type = "image/png";
            fake.on(pictures, "/images/cover/" + std::string(name) + "/250x250-000000-80-0-0.jpg", r);
        }
    }
    void TearDown() override {
        forget_fixes();
        store_account_session(std::nullopt);
        forget_account_session_copy();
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
        stbi_write_png(("test-artifacts/online_" + name + ".png").c_str(), int(img.width), int(img.height), 4,
                       img.rgba.data(), int(img.width * 4));
        return shot.image;
    }
};

std::array<int, 3> pixel(const painter::ColorImage& img, float x, float y) {
    const uint32_t px = static_cast<uint32_t>(x * img.width / 1280), py = static_cast<uint32_t>(y * img.height / 800);
    const uint8_t* p = img.rgba.data() + (size_t(py) * img.width + px) * 4;
    return {p[0], p[1], p[2]};
}

bool differs(const painter::ColorImage& img, float x, float y, Color c) {
    const auto p = pixel(img, x, y);
    return std::abs(p[0] - c.r) + std::abs(p[1] - c.g) + std::abs(p[2] - c.b) > 24;
}

// How many places of the page area (under the top bar, right of the sidebar) are drawn on.
size_t drawn_places(const painter::ColorImage& img, float top, float bottom) {
    const Color main = start_look().colors.main;
    size_t drawn = 0;
    for (float y = top; y < bottom; y += 8)
        for (float x = 320; x < 1240; x += 16)
            drawn += differs(img, x, y, main);
    return drawn;
}

size_t picture_requests(const fakes::FakeServer& fake, const std::string& name) {
    return fake.requests_to("/images/cover/" + name + "/250x250-000000-80-0-0.jpg").size();
}

TEST_F(OnlinePagesWindow, APublicPlaylistAndItsOwnersPage) {
    auto img = capture("public", Page::public_playlist("AbCdEf1234"));
    if (!img)
        GTEST_SKIP() << "no window could be opened";
    EXPECT_EQ(accounts->calls_to("GET", "/playlists/AbCdEf1234").size(), 1u);
    EXPECT_EQ(picture_requests(fake, "road"), 1u) << "the hero's cover";
    EXPECT_GE(picture_requests(fake, "song0"), 1u) << "the song rows' covers";
    EXPECT_GT(drawn_places(*img, 120, 640), 200u);

    img = capture("user", Page::user("mira"));
    ASSERT_TRUE(img);
    EXPECT_EQ(accounts->calls_to("GET", "/users/mira").size(), 1u);
    EXPECT_EQ(picture_requests(fake, "avatar"), 1u) << "the round picture of the hero";
    EXPECT_EQ(picture_requests(fake, "late"), 1u) << "a card's cover";
    EXPECT_GT(drawn_places(*img, 120, 640), 200u);
}

} // namespace
} // namespace vorna
