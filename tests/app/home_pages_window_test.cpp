// The real program under the test display with api.deezer.com, the picture host and the accounts
// server pointed at the fake HTTPS server: the home page for a new user and for one with a library,
// the charts and a search, each captured to test-artifacts/home_pages_*.png and checked for the
// requests the fake saw and a few regions of the picture.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fakes/fake_server.h"
#include "gui/pictures.h"
#include "library/saved.h"
#include "support/fake_catalogue.h"
#include "support/real_program.h"
#include "support/temp.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string deezer = "api.deezer.com";
const std::string pictures = "e-cdns-images.dzcdn.net";
const std::string accounts = "accounts.example.test";

std::string cover(int i) {
    return fmt::format("https://{}/images/cover/{}/250x250.png", pictures, i);
}

std::string track(int id, const std::string& title, int artist, const std::string& name, int pic) {
    return fmt::format(R"({{"id":{},"title":"{}","duration":{},"rank":{},"artist":{{"id":{},"name":"{}"}},)"
                       R"("album":{{"id":{},"title":"Album {}","cover_small":"{}","cover_big":"{}"}},"type":"track"}})",
                       id, title, 180 + id % 90, 900000 + id % 1000, artist, name, 300 + pic, pic, cover(pic), cover(pic));
}

// The songs every reply here uses.
std::vector<std::string> chart_tracks() {
    return {track(3135556, "Harder, Better, Faster, Stronger", 27, "Daft Punk", 1),
            track(3135553, "One More Time", 27, "Daft Punk", 2), track(916424, "Without Me", 13, "Eminem", 3),
            track(1109731, "Lose Yourself", 13, "Eminem", 4), track(67238735, "Back In Black", 115, "AC/DC", 5),
            track(2192917, "Around the World", 27, "Daft Punk", 6)};
}

class HomePagesWindow : public ::testing::Test {
protected:
    fakes::FakeServer fake{{deezer, pictures, accounts}};
    test::TempDir dir;

    void SetUp() override {
        if (auto why = test::real_program_unavailable())
            GTEST_SKIP() << *why;
        const std::string png = [] {
            auto bytes = test::png_of(64, 64, false);
            return std::string(bytes.begin(), bytes.end());
        }();
        for (int i = 1; i <= 12; ++i)
            fake.on(pictures, fmt::format("/images/cover/{}/250x250.png", i), fakes::Reply::bytes(png));
        std::string albums, artists, playlists;
        for (int i = 7; i <= 12; ++i) {
            albums += fmt::format(R"({}{{"id":{},"title":"Popular album {}","cover_medium":"{}","cover_big":"{}",)"
                                  R"("record_type":"album","artist":{{"id":{},"name":"Band {}"}}}})",
                                  albums.empty() ? "" : ",", 400 + i, i, cover(i), cover(i), 60 + i, i);
            artists += fmt::format(R"({}{{"id":{},"name":"Popular artist {}","picture_medium":"{}","picture_big":"{}"}})",
                                   artists.empty() ? "" : ",", 60 + i, i, cover(i), cover(i));
            playlists += fmt::format(R"({}{{"id":{},"title":"Playlist {}","nb_tracks":50,"picture_medium":"{}",)"
                                     R"("picture_big":"{}","user":{{"id":5,"name":"Deezer Charts"}}}})",
                                     playlists.empty() ? "" : ",", 900 + i, i, cover(i), cover(i));
        }
        fake.on(deezer, "/chart/0",
                fakes::Reply::json(
                    fmt::format(R"({{"tracks":{},"albums":{{"data":[{}]}},"artists":{{"data":[{}]}},)"
                                R"("playlists":{{"data":[{}]}}}})",
                                test::list_json(chart_tracks()), albums, artists, playlists)));
        fake.on(deezer, "/chart/0/tracks", fakes::Reply::json(test::list_json(chart_tracks())));
        fake.on(deezer, "/search/track", fakes::Reply::json(test::list_json(chart_tracks())));
        fake.on(deezer, "/artist/27/related", fakes::Reply::json(R"({"data":[]})"));
        test::serve_no_fixes(fake, accounts);
        fake.on(accounts, "/search", fakes::Reply::json(R"({"users":[]})"));
    }

    // Runs the program on the page until it has captured its window; the capture, or none.
    std::optional<fs::path> capture(const std::string& name, const std::string& open, const Saved* library) {
        const fs::path data = dir / name;
        fs::create_directories(data);
        // The first-run setup, the account invitation and the artist picker are done: the page
        // itself is captured (the capture waits for the page's data, when the picker would open).
        Saved stored = library ? *library : Saved{};
        stored.setup_done = true;
        stored.account_asked = true;
        stored.artists_picked = true;
        test::write_file(data / "library.ron", *Saved::write_text(stored));
        test::ProgramStart start;
        start.drop = {"VORNA_", "SDL_AUDIODRIVER=", "NO_PROXY=", "no_proxy="};
        start.env = test::fake_server_env(fake);
        start.env.push_back("VORNA_DATA_DIR=" + data.string());
        start.env.push_back("VORNA_DEBUG_OPEN=" + open);
        start.env.push_back("VORNA_DEBUG_ACCOUNTS=https://" + accounts);
        start.env.push_back("VORNA_DEBUG_SECRET_STORE=memory");
        return test::capture_program(start, dir / (name + ".png"), "home_pages_" + name + ".png", 90s);
    }
    // Pixels of the rect close to the colour.
    static size_t count(const test::PngImage& img, int x0, int y0, int x1, int y1, std::array<int, 3> c) {
        return img.count(x0, y0, x1, y1, c, 12);
    }
};

Saved library() {
    Saved s;
    Track t;
    t.id = "dz:3135556";
    t.title = "Harder, Better, Faster, Stronger";
    t.duration = 224;
    t.artist = ArtistRef{"27", "Daft Punk", {}};
    s.liked = {t};
    Visit artist;
    artist.place = Place::artist("27");
    artist.title = "Daft Punk";
    artist.image = cover(1);
    artist.count = 4;
    artist.last = 1700000000;
    s.played_artists = {artist};
    Visit album;
    album.place = Place::album("302127");
    album.title = "Discovery";
    album.image = cover(2);
    album.count = 2;
    album.last = 1700000000;
    s.played_albums = {album};
    s.visits = {album};
    s.profile.name = "Ana";
    return s;
}

TEST_F(HomePagesWindow, HomeChartsAndSearchFromTheFakeCatalogue) {
    const auto first_run = capture("home_first_run", "page:Home", nullptr);
    ASSERT_TRUE(first_run) << "the program did not draw and capture in time";
    const test::PngImage banner = test::load_png(*first_run);
    ASSERT_EQ(banner.w, 1280);
    ASSERT_EQ(banner.h, 800);
    EXPECT_FALSE(fake.requests_to("/chart/0").empty()) << "the home feed was asked for";
    // The welcome banner's own purple fills a wide band of the page area.
    EXPECT_GT(count(banner, 240, 60, 1280, 320, {28, 20, 52}), 18000u);

    const Saved lib = library();
    const auto home = capture("home_library", "page:Home", &lib);
    ASSERT_TRUE(home);
    const test::PngImage greeted = test::load_png(*home);
    EXPECT_EQ(count(greeted, 240, 60, 1280, 320, {28, 20, 52}), 0u) << "no banner with a library";
    EXPECT_FALSE(fake.requests_to("/artist/27/related").empty()) << "the played artist seeds a section";
    // The quick-access tiles fill the band under the greeting.
    const auto page = greeted.at(1200, 110);
    EXPECT_LT(count(greeted, 264, 134, 750, 190, page), 27000u / 4);

    const auto charts = capture("charts", "page:Charts", &lib);
    ASSERT_TRUE(charts);
    EXPECT_FALSE(fake.requests_to("/chart/0/tracks").empty());
    EXPECT_EQ(fake.requests_to("/chart/0/tracks").back().query("limit"), "100");
    // The round Play button above the list.
    const test::PngImage chart = test::load_png(*charts);
    EXPECT_LT(count(chart, 272, 196, 308, 230, chart.at(1200, 160)), 300u);

    const auto search = capture("search", "search:daft punk", &lib);
    ASSERT_TRUE(search);
    ASSERT_FALSE(fake.requests_to("/search/track").empty());
    EXPECT_EQ(fake.requests_to("/search/track").back().query("q"), "daft punk");
    // The top result card beside the songs: hardly any page background inside it.
    const test::PngImage found = test::load_png(*search);
    EXPECT_LT(count(found, 270, 220, 610, 430, found.at(1100, 650)), 340u * 210 / 10);
    // The covers came from the picture host.
    EXPECT_FALSE(fake.requests_to("/images/cover/1/250x250.png").empty());
}

} // namespace
} // namespace vorna
