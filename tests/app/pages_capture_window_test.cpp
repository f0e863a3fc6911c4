// The library pages drawn by the page router in a real window from a generated library, captured
// to test-artifacts/pages_*.png and checked at a few known places. Pictures come from a loader of
// "pic://" gradients.
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <imgui/imgui.h>
#include <stb_image_write.h>

#include "app/app.h"
#include "gui/fonts_data.h"
#include "gui/loaders.h"
#include "gui/pictures.h"
#include "gui/runner.h"
#include "support/temp.h"
#include "themes/look.h"

namespace vorna {
namespace {

bool fonts_there() {
    for (const char* k : {"Geist-Regular", "Geist-Bold", "phosphor", "phosphor-fill"})
        if (embedded_font(k).empty())
            return false;
    return true;
}

class PictureLoader : public gui::BytesLoader {
public:
    std::string_view id() const override { return "pictures"; }
    gui::BytesPoll load(std::string_view uri) override {
        if (uri.rfind("pic://", 0) != 0)
            return gui::BytesPoll::not_supported();
        return gui::BytesPoll::ready(test::png_of(64, 64, false));
    }
    void forget(std::string_view) override {}
    void forget_all() override {}
    void end_pass(uint64_t) override {}
    size_t byte_size() const override { return 0; }
    bool has_pending() const override { return false; }
};

Track song(int i, bool picture) {
    Track t;
    t.id = "dz:" + std::to_string(1000 + i);
    t.title = i == 3 ? std::string("كل ما أريده هو أنت") : "Song " + std::to_string(i);
    t.duration = 150 + 17 * static_cast<uint32_t>(i);
    t.artist = ArtistRef{std::to_string(50 + i), "Artist " + std::to_string(i), {}};
    t.album = AlbumRef{std::to_string(700 + i), "Album " + std::to_string(i)};
    if (picture)
        t.cover_small = t.cover_big = "pic://cover" + std::to_string(i);
    return t;
}

Saved generated_library() {
    Saved s;
    for (int i = 0; i < 8; ++i)
        s.liked.push_back(song(i, i % 2 == 0));
    LocalPlaylist a, b, c;
    a.name = "Road trip";
    for (int i = 0; i < 5; ++i)
        a.tracks.push_back(song(10 + i, true));
    b.name = "Empty one";
    c.name = "Night";
    c.tracks = {song(20, false)};
    s.playlists = {a, b, c};
    for (int i = 0; i < 6; ++i) {
        AlbumInfo al;
        al.id = std::to_string(800 + i);
        al.title = "Liked album " + std::to_string(i);
        al.artist.name = "Band " + std::to_string(i);
        al.cover = "pic://album" + std::to_string(i);
        s.liked_albums.push_back(al);
    }
    for (int i = 0; i < 4; ++i)
        s.recent.push_back(song(30 + i, true));
    return s;
}

struct Shot {
    std::shared_ptr<const painter::ColorImage> image;
    int frames = 0;
};

class PageApp : public gui::AppHooks {
public:
    PageApp(gui::Ctx& ctx, Shot& shot, Page page) : shot_(shot), page_(std::move(page)) {
        AppOptions options;
        options.start_jobs = false;
        options.start_player_thread = false;
        options.open_output = [] { return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000)); };
        options.start_job = [](std::string, std::function<void()>) { return false; };
        app_ = std::make_unique<App>(ctx, nullptr, options);
        ctx.loaders().add(std::make_shared<PictureLoader>());
        app_->saved = generated_library();
        app_->liked_snapshot.reset();
        app_->queue = {song(40, true), song(41, true), song(42, false)};
        app_->queue_pos = 0;
        app_->now_playing = app_->queue[0];
        app_->page = page_;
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
    Page page_;
    std::unique_ptr<App> app_;
};

std::shared_ptr<const painter::ColorImage> capture(const std::string& name, Page page) {
    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
    set_current_look(start_look());
    Shot shot;
    gui::RunOptions options;
    options.window.title = "Vorna pages";
    options.window.width = 1000;
    options.window.height = 700;
    options.window.resizable = false;
    auto ran = gui::run(options, [&](gui::Ctx& ctx, gui::KvStore*) { return std::make_unique<PageApp>(ctx, shot, page); });
    if (!ran || !shot.image)
        return nullptr;
    const auto& img = *shot.image;
    std::filesystem::create_directories("test-artifacts");
    stbi_write_png(("test-artifacts/pages_" + name + ".png").c_str(), int(img.width), int(img.height), 4,
                   img.rgba.data(), int(img.width * 4));
    return shot.image;
}

std::array<int, 3> pixel(const painter::ColorImage& img, float x, float y) {
    const uint32_t px = static_cast<uint32_t>(x * img.width / 1000), py = static_cast<uint32_t>(y * img.height / 700);
    const uint8_t* p = img.rgba.data() + (size_t(py) * img.width + px) * 4;
    return {p[0], p[1], p[2]};
}

bool differs(std::array<int, 3> a, Color b) {
    return std::abs(a[0] - b.r) + std::abs(a[1] - b.g) + std::abs(a[2] - b.b) > 24;
}

class PagesWindow : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScopedEnv env;
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        if (!fonts_there())
            GTEST_SKIP() << "the UI fonts were not there at build time";
        env.set("VORNA_DATA_DIR", dir.path().string());
        env.set("VORNA_DEBUG_OPEN", std::nullopt);
        env.set("VORNA_DEBUG_CAPTURE", std::nullopt);
    }
};

TEST_F(PagesWindow, EveryLibraryPage) {
    const Color main = start_look().colors.main;
    struct Case {
        const char* name;
        Page page;
        bool hero;
    };
    const std::vector<Case> cases = {
        {"liked", Page(Page::Kind::Liked), true},
        {"playlist", Page::local(0), true},
        {"empty_playlist", Page::local(1), true},
        {"recent", Page(Page::Kind::Recent), true},
        {"local_files", Page(Page::Kind::LocalFiles), true},
        {"liked_albums", Page(Page::Kind::LikedAlbums), false},
        {"queue", Page(Page::Kind::Queue), false},
    };
    for (const Case& c : cases) {
        auto img = capture(c.name, c.page);
        if (!img)
            GTEST_SKIP() << "no window could be opened";
        if (c.hero) {
            // The hero band's tint at its left edge, and the cover square inside it.
            EXPECT_TRUE(differs(pixel(*img, 30, 100), main)) << c.name << ": hero band";
            EXPECT_TRUE(differs(pixel(*img, 120, 100), main)) << c.name << ": cover";
        }
        // Something is drawn below the header area: rows, cards or the empty state.
        bool drawn = false;
        for (float y = 260; y < 680 && !drawn; y += 4)
            for (float x = 40; x < 960 && !drawn; x += 8)
                drawn = differs(pixel(*img, x, y), main);
        EXPECT_TRUE(drawn) << c.name;
    }
}

} // namespace
} // namespace vorna
