// The library pages drawn by the page router in a real window from a generated library, captured
// to test-artifacts/pages_*.png and checked at a few known places. Pictures come from a loader of
// "pic://" gradients.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/app.h"
#include "gui/pictures.h"
#include "support/temp.h"
#include "support/window_capture.h"
#include "themes/look.h"

namespace vorna {
namespace {

Track song(int i, bool picture) {
    Track t;
    t.id = "dz:" + std::to_string(1000 + i);
    // Song 3 has an Arabic title, so the liked page also draws a right-to-left row among the
    // others.
    t.title = i == 3 ? std::string("كل ما أريده هو أنت") : "Song " + std::to_string(i);
    t.duration = 150 + 17 * static_cast<uint32_t>(i);
    t.artist = ArtistRef{std::to_string(50 + i), "Artist " + std::to_string(i), {}};
    t.album = AlbumRef{std::to_string(700 + i), "Album " + std::to_string(i)};
    if (picture)
        t.cover_small = t.cover_big = "pic://cover" + std::to_string(i);
    return t;
}

// Each list takes its own range of numbers, 0 to 7 for liked songs, 10 to 14 and 20 for playlists
// and 30 to 33 for recent ones, so no song id occurs in two of them.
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
    // The order matters because Page::local names a playlist by position: the cases below open 0
    // for the one with songs and 1 for the empty one.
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

std::shared_ptr<const painter::ColorImage> capture(const std::string& name, Page page) {
    test::PageAreaScene scene;
    scene.prepare = [&page](App& app, gui::Ctx& ctx) {
        ctx.loaders().add(test::gradient_pictures());
        app.saved = generated_library();
        // The library has just been replaced, so a snapshot taken of the earlier liked songs must
        // not be used again.
        app.liked_snapshot.reset();
        app.queue = {song(40, true), song(41, true), song(42, false)};
        // The position and the playing song are set by hand and have to name the same entry of the
        // queue.
        app.queue_pos = 0;
        app.now_playing = app.queue[0];
        app.page = page;
    };
    auto img = test::capture_page_area("Vorna pages", 1000, 700, test::still_app_options(), scene);
    if (img)
        test::keep_png(*img, "pages_" + name);
    return img;
}

// The size must equal the one passed to capture_page_area above, or the places checked below would
// land elsewhere in the picture.
std::array<int, 3> pixel(const painter::ColorImage& img, float x, float y) {
    return test::pixel(img, x, y, 1000, 700);
}

bool differs(std::array<int, 3> a, Color b) {
    return test::distance(a, b) > 24;
}

class PagesWindow : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScopedEnv env;
    void SetUp() override {
        if (auto why = test::window_unavailable())
            GTEST_SKIP() << *why;
        test::window_test_env(env, dir.path());
    }
};

TEST_F(PagesWindow, EveryLibraryPage) {
    const Color main = start_look().colors.main;
    struct Case {
        const char* name;
        Page page;
        // True for pages with a coloured band and a cover at the top; liked albums and the queue
        // are not checked for one.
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
        // Both loops stop at the first place that differs from the background, so one drawn sample
        // among 12,075 is enough. The empty playlist passes through its empty state.
        for (float y = 260; y < 680 && !drawn; y += 4)
            for (float x = 40; x < 960 && !drawn; x += 8)
                drawn = differs(pixel(*img, x, y), main);
        EXPECT_TRUE(drawn) << c.name;
    }
}

} // namespace
} // namespace vorna
