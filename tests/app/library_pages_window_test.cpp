// The real program under the test display on each library page, from a generated library.ron and a
// Music folder of tiny tagged files made with ffmpeg, with the picture host and the accounts server
// pointed at the fake HTTPS server. VORNA_DEBUG_CAPTURE waits for the page's pictures, so each
// capture (kept in test-artifacts/library_*.png) shows them; checked for the picture requests the
// fake saw and for the pictures' colours in the window.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/pages/page.h"
#include "audio/audio_test_util.h"
#include "base/picture.h"
#include "fakes/fake_server.h"
#include "library/saved.h"
#include "support/fake_catalogue.h"
#include "support/real_program.h"
#include "support/temp.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string pictures = "e-cdns-images.dzcdn.net";
const std::string accounts = "accounts.example.test";

// The served pictures are one colour each, easy to find in a capture.
constexpr std::array<int, 3> served_colour = {230, 40, 160};
constexpr std::array<int, 3> cover_file_colour = {40, 200, 90};

std::string solid_png(std::array<int, 3> c) {
    Pixels p{32, 32, 3, std::vector<uint8_t>(32 * 32 * 3)};
    for (size_t i = 0; i < p.data.size(); i += 3)
        for (size_t k = 0; k < 3; ++k)
            p.data[i + k] = static_cast<uint8_t>(c[k]);
    const auto bytes = encode_png(p).value();
    return std::string(bytes.begin(), bytes.end());
}

std::string picture(int i) {
    return fmt::format("https://{}/images/cover/{}/250x250.png", pictures, i);
}

Track song(int i, bool pictured) {
    Track t;
    t.id = fmt::format("dz:{}", 3135500 + i);
    t.title = i == 3 ? std::string("كل ما أريده هو أنت") : fmt::format("Song {}", i);
    t.duration = 150 + 17 * static_cast<uint32_t>(i % 9);
    t.artist = ArtistRef{std::to_string(50 + i % 4), fmt::format("Artist {}", i % 4), {}};
    t.album = AlbumRef{std::to_string(700 + i), fmt::format("Album {}", i)};
    if (pictured)
        t.cover_small = t.cover_big = picture(i);
    return t;
}

Saved generated_library(const fs::path& cover_file) {
    Saved s;
    s.setup_done = true;
    s.account_asked = true;
    s.intro_seen = true;
    s.settings.show_local_files = true;
    for (int i = 1; i <= 8; ++i)
        s.liked.push_back(song(i, i % 2 == 1));
    LocalPlaylist road, empty, night;
    road.name = "Road trip";
    road.cover = cover_file;
    for (int i = 10; i < 15; ++i)
        road.tracks.push_back(song(i, true));
    empty.name = "Empty one";
    night.name = "Night";
    night.tracks = {song(20, false), song(21, true), song(22, true)};
    s.playlists = {road, empty, night};
    for (int i = 0; i < 5; ++i) {
        AlbumInfo a;
        a.id = std::to_string(800 + i);
        a.title = fmt::format("Liked album {}", i);
        a.artist.name = fmt::format("Band {}", i);
        a.cover = picture(30 + i);
        s.liked_albums.push_back(a);
        PlaylistInfo p;
        p.id = std::to_string(900 + i);
        p.title = fmt::format("Saved playlist {}", i);
        p.picture = picture(40 + i);
        p.nb_tracks = 20;
        s.liked_playlists.push_back(p);
        ArtistInfo ar;
        ar.id = std::to_string(60 + i);
        ar.name = fmt::format("Followed artist {}", i);
        ar.picture = picture(50 + i);
        s.followed_artists.push_back(ar);
    }
    for (int i = 23; i < 27; ++i)
        s.recent.push_back(song(i, true));
    s.last_queue = {song(27, true), song(28, true), song(29, false)};
    s.last_queue_pos = 0;
    s.last_track = s.last_queue[0];
    return s;
}

class LibraryPagesWindow : public ::testing::Test {
protected:
    fakes::FakeServer fake{{pictures, accounts}};
    test::TempDir dir;
    fs::path data, home;

    void SetUp() override {
        if (auto why = test::real_program_unavailable())
            GTEST_SKIP() << *why;
        data = dir / "data";
        home = dir / "home";
        fs::create_directories(data / "covers");
        fs::create_directories(home / "Music" / "Band");
        const std::string png = solid_png(served_colour);
        for (int i = 1; i <= 60; ++i) {
            fakes::Reply r = fakes::Reply::bytes(png);
            r.content_type = "image/png";
            fake.on(pictures, fmt::format("/images/cover/{}/250x250.png", i), r);
        }
        test::serve_no_fixes(fake, accounts);
        const fs::path cover = data / "covers" / "playlist-road.png";
        test::write_file(cover, solid_png(cover_file_colour));
        test::write_file(data / "library.ron", *Saved::write_text(generated_library(cover)));
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(test::run_ffmpeg({"-f", "lavfi", "-i", "sine=d=1", "-c:a", "libmp3lame", "-metadata",
                                          fmt::format("title=Local tune {}", i), "-metadata", "artist=Home Band",
                                          "-metadata", "album=Home Album",
                                          (home / "Music" / "Band" / fmt::format("{:02}.mp3", i)).string()}));
    }

    // Runs the program on the page until it has written its capture; the kept copy, or none.
    std::optional<fs::path> capture(const std::string& name, const Page& page) {
        test::ProgramStart start;
        start.drop = {"VORNA_", "SDL_AUDIODRIVER=", "NO_PROXY=", "no_proxy=", "HOME=", "USERPROFILE="};
        start.env = test::fake_server_env(fake);
        start.env.push_back("HOME=" + home.string());
        start.env.push_back("VORNA_DATA_DIR=" + data.string());
        start.env.push_back("VORNA_TOOLS_DIR=" + (dir / "tools").string());
        start.env.push_back("VORNA_DEBUG_OPEN=page:" + page_debug_text(page));
        start.env.push_back("VORNA_DEBUG_ACCOUNTS=https://" + accounts);
        start.env.push_back("VORNA_DEBUG_SECRET_STORE=memory");
        return test::capture_program(start, dir / (name + ".png"), "library_" + name + ".png", 90s);
    }

    bool fetched(int i) const {
        return !fake.requests_to(fmt::format("/images/cover/{}/250x250.png", i)).empty();
    }
};

struct PageCase {
    const char* name;
    Page page;
    std::vector<int> requested; // pictures the page asks the fake for
    size_t served_pixels;        // at least this many pixels of the served pictures' colour
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

// One program start per page, each its own test, so a slow machine's start-ups don't add up.
class LibraryPageWindow : public LibraryPagesWindow, public ::testing::WithParamInterface<PageCase> {};

TEST_P(LibraryPageWindow, DrawsThePageWithItsPictures) {
    const PageCase& c = GetParam();
    const auto png = capture(c.name, c.page);
    ASSERT_TRUE(png) << c.name << ": the program did not draw and capture in time";
    const test::PngImage img = test::load_png(*png);
    ASSERT_EQ(img.w, 1280) << c.name;
    ASSERT_EQ(img.h, 800) << c.name;
    for (int i : c.requested)
        EXPECT_TRUE(fetched(i)) << c.name << ": picture " << i << " was not asked for";
    EXPECT_GE(img.count(served_colour, 24), c.served_pixels)
        << c.name << ": the pictures are not in the capture";
    // Something is drawn across the page area, right of the sidebar and under the top bar.
    const auto background = img.at(1270, 700);
    EXPECT_LT(img.count(260, 80, 1280, 720, background, 24), size_t(1020) * 640 * 95 / 100) << c.name;
    if (std::string_view(c.name) == "playlist_cover_file")
        EXPECT_GT(img.count(cover_file_colour, 24), size_t(100 * 100)) << "the playlist's own cover file";
}

INSTANTIATE_TEST_SUITE_P(
    Library, LibraryPageWindow,
    ::testing::Values(PageCase{"liked", Page(Page::Kind::Liked), {1, 3, 5}, 3 * 24}, // song 7 lies below the window
                      PageCase{"playlist_cover_file", Page::local(0), {10, 11, 12}, 3 * 24},
                      PageCase{"playlist_empty", Page::local(1), {}, 0},
                      PageCase{"playlist_first_picture", Page::local(2), {21, 22}, 100 * 100},
                      PageCase{"recent", Page(Page::Kind::Recent), {23, 24}, 2 * 24},
                      PageCase{"local_files", Page(Page::Kind::LocalFiles), {}, 0}, // three scanned files, no pictures
                      PageCase{"liked_albums", Page(Page::Kind::LikedAlbums), {30, 31, 32}, 3 * 100 * 100},
                      PageCase{"liked_playlists", Page(Page::Kind::LikedPlaylists), {40, 41}, 2 * 100 * 100},
                      PageCase{"followed_artists", Page(Page::Kind::FollowedArtists), {50, 51}, 2 * 60 * 60},
                      PageCase{"queue", Page(Page::Kind::Queue), {27, 28}, 2 * 24}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorna
