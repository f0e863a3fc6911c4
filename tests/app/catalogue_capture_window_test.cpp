// The whole program window (shell and page) on each catalogue page, with its data and pictures from
// the fake api.deezer.com and picture host, captured to test-artifacts/catalog_*.png once the page has
// drawn its data for a while, and checked at a few places and for the requests the fake saw.
#include <cstdlib>
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "app/app.h"
#include "fakes/fake_server.h"
#include "gui/pictures.h"
#include "online/accounts/fixes.h"
#include "online/deezer/deezer_request.h"
#include "support/fake_catalogue.h"
#include "support/temp.h"
#include "support/window_capture.h"
#include "themes/look.h"

namespace vorna {
namespace {

// A fake server plays the catalogue, picture and accounts hosts, and the fixture fills it from
// saved replies before any window opens. The test then walks a table of pages, opening each in a
// window of its own through the capture helper. It checks that the page got its data, that a grid
// of sample points differs from the background, and that the request named in the table reached
// the fake. The catalogue cache and the fixes outlive a single test, so they are cleared on both
// sides of it.
const std::string deezer = "api.deezer.com";
const std::string pictures = "e-cdns-images.dzcdn.net";
const std::string accounts = "accounts.example.test";

class CataloguePagesWindow : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScopedEnv env;
    fakes::FakeServer fake{{deezer, pictures, accounts}};
    // Declared after the fake it is built from, so it is destroyed first. It stays empty when
    // SetUp skips.
    std::unique_ptr<fakes::ScopedNetEnv> net;

    void SetUp() override {
        if (auto why = test::window_unavailable())
            GTEST_SKIP() << *why;
        test::opened_page_env(env, dir.path(), "https://" + accounts);
        net = std::make_unique<fakes::ScopedNetEnv>(fake);
        reset_deezer_cache();
        forget_fixes();
        test::serve_no_fixes(fake, accounts);
        const std::vector<uint8_t> png = test::png_of(96, 96, false);
        const std::string picture_body(png.begin(), png.end());
        // A picture is registered under its path alone, which is the link's first group. The
        // host's dots are escaped for the pattern, since a bare dot would match any character.
        const auto on = [&](const std::string& path, const std::string& file) {
            const std::string body = test::deezer_fixture(file);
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
        // Both parts of the track list share one path and differ in the query, so a function picks
        // the reply: index=100 gets the second part, and anything else, a missing index included,
        // gets the first.
        fake.on(deezer, "/playlist/908622995/tracks", [](const fakes::RecordedRequest& r) {
            return fakes::Reply::json(test::deezer_fixture(r.query("index") == "100"
                                                               ? "playlist_paged_tracks_100.json"
                                                               : "playlist_paged_tracks_0.json"));
        });
    }
    // Runs after a skip in SetUp too, so it may not rely on what SetUp builds.
    void TearDown() override {
        reset_deezer_cache();
        forget_fixes();
    }

    std::shared_ptr<const painter::ColorImage> capture(const std::string& name, Page page) {
        const test::PageShot shot = test::capture_opened_page(env, page);
        EXPECT_TRUE(shot.had_data) << name << ": the page's data never arrived";
        if (!shot.image)
            return nullptr;
        test::keep_png(*shot.image, "catalog_" + name);
        return shot.image;
    }
};

// A distance of exactly 24 still counts as the background, so faint shading is not taken for
// content.
bool differs(const painter::ColorImage& img, float x, float y, Color c) {
    return test::distance(test::pixel(img, x, y, 1280, 800), c) > 24;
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
        // The grid has 65 rows and 58 columns, 3770 points in all, so more than 200 hits means
        // that over a twentieth of them show something.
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
