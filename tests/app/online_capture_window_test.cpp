// The whole program window on a public playlist's page and on a user's page, their data from the
// fake accounts server and their pictures from the fake picture host, captured to
// test-artifacts/online_*.png once the page has drawn its data for a while, and checked at a few
// places and for the requests the fake saw.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/app.h"
#include "fakes/fake_accounts.h"
#include "gui/pictures.h"
#include "library/saved.h"
#include "net/account.h"
#include "online/accounts/accounts.h"
#include "online/accounts/fixes.h"
#include "support/temp.h"
#include "support/window_capture.h"
#include "themes/look.h"

namespace vorna {
namespace {

// SetUp hands this name to the program as an https address and registers the fake's account
// replies under it. The fake answers for this host and the picture host, so a reply registered
// under a different host would not serve these pages.
const std::string accounts_host = "accounts.example.test";
const std::string pictures = "e-cdns-images.dzcdn.net";

// The path built here is spelled out again where SetUp registers the picture replies and where
// picture_requests counts them. Change all three together, or the covers find no reply and the
// counts stay at zero.
std::string picture_link(const std::string& name) {
    return "https://" + pictures + "/images/cover/" + name + "/250x250-000000-80-0-0.jpg";
}

class OnlinePagesWindow : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScopedEnv env;
    fakes::FakeServer fake{{accounts_host, pictures}};
    // Made in SetUp once the environment is prepared. It is declared after the fake, and members
    // are destroyed in reverse order, so it goes before the server it was given.
    std::unique_ptr<fakes::ScopedNetEnv> net;
    std::unique_ptr<fakes::FakeAccounts> accounts;

    void SetUp() override {
        if (auto why = test::window_unavailable())
            GTEST_SKIP() << *why;
        test::opened_page_env(env, dir.path(), "https://" + accounts_host);
        // The first-run setup, the account invitation and the artist picker are done: the page
        // itself is captured.
        Saved stored;
        stored.setup_done = true;
        stored.account_asked = true;
        stored.artists_picked = true;
        test::write_file(dir / "library.ron", *Saved::write_text(stored));
        net = std::make_unique<fakes::ScopedNetEnv>(fake);
        // The test starts signed out and with no fixes kept from before. TearDown resets the same
        // three things so that nothing of this test reaches the next one.
        forget_fixes();
        forget_account_session_copy();
        store_account_session(std::nullopt);
        fake.on(accounts_host, "/fixes", fakes::Reply::json(R"({"fixes":{}})"));
        accounts = std::make_unique<fakes::FakeAccounts>(fake, accounts_host);
        accounts->add_user({"mira", "secret123", "mira@example.com", "Night drives & old synths", picture_link("avatar"),
                            1709251200});

        // Eight songs with ids dz:3135556 to dz:3135563 and lengths from 180 to 257 seconds. Their
        // cover names, song0 to song7, must also be in the list of served pictures below.
        nlohmann::json songs = nlohmann::json::array();
        for (int i = 0; i < 8; ++i)
            songs.push_back({{"id", "dz:" + std::to_string(3135556 + i)},
                             {"title", "Mile " + std::to_string(i + 1)},
                             {"duration", 180 + 11 * i},
                             {"artist", {{"id", "27"}, {"name", "Daft Punk"}}},
                             {"album", {{"id", "302127"}, {"title", "Discovery"}}},
                             {"cover_small", picture_link("song" + std::to_string(i))}});
        // A ninth entry whose id is a path on a computer, without artist, album or cover, so the
        // playlist also holds a song from outside the catalogue.
        songs.push_back({{"id", "local:/home/mira/private.mp3"}, {"title", "Private"}, {"duration", 100}});
        fakes::FakePublic road{"AbCdEf1234", "mira", "Road trip", songs};
        road.description = "Songs for the long drive north, with the windows down.";
        road.cover = picture_link("road");
        accounts->add_public(road);
        fakes::FakePublic late{"Zz9zZz9zZz", "mira", "Late night", nlohmann::json::array({songs[0], songs[1]})};
        late.cover = picture_link("late");
        accounts->add_public(late);
        // A playlist with neither songs nor a cover link, so the user's page also has to draw a
        // card without a picture.
        accounts->add_public({"Qq1qQq1qQq", "mira", "No cover yet"});

        // The same 96 by 96 picture answers for every name, so the pixels cannot tell which cover
        // was fetched. Only the requested paths can, which is why the test counts requests.
        const std::vector<uint8_t> png = test::png_of(96, 96, false);
        for (const char* name : {"avatar", "road", "late", "song0", "song1", "song2", "song3", "song4", "song5",
                                 "song6", "song7"}) {
            fakes::Reply r = fakes::Reply::bytes(std::string(png.begin(), png.end()));
            // The paths end in .jpg but the bytes are PNG, so the reply names the type of its
            // bytes.
            r.content_type = "image/png";
            fake.on(pictures, "/images/cover/" + std::string(name) + "/250x250-000000-80-0-0.jpg", r);
        }
    }
    // googletest runs this even when SetUp skipped the test, while net and accounts are still
    // null, so neither is used here.
    void TearDown() override {
        forget_fixes();
        store_account_session(std::nullopt);
        forget_account_session_copy();
    }

    // Data that never arrived is a non-fatal failure, so the picture is still kept for a look. A
    // null result leaves it to the caller whether a missing image is a skip or a failure.
    std::shared_ptr<const painter::ColorImage> capture(const std::string& name, Page page) {
        const test::PageShot shot = test::capture_opened_page(env, page);
        EXPECT_TRUE(shot.had_data) << name << ": the page's data never arrived";
        if (!shot.image)
            return nullptr;
        test::keep_png(*shot.image, "online_" + name);
        return shot.image;
    }
};

// Takes x and y as places in a 1280 by 800 window. A distance of exactly 24 still counts as the
// same colour, so slight shifts of shade are not taken for drawing.
bool differs(const painter::ColorImage& img, float x, float y, Color c) {
    return test::distance(test::pixel(img, x, y, 1280, 800), c) > 24;
}

// How many places of the page area (under the top bar, right of the sidebar) are drawn on.
size_t drawn_places(const painter::ColorImage& img, float top, float bottom) {
    const Color main = start_look().colors.main;
    // Each sample adds 0 or 1. From 120 to 640 the grid has 65 rows and 58 columns, 3770 samples,
    // so the 200 asked for below is about one in nineteen.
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
    // The first capture has shown that a window opens here, so a missing image is now a failure
    // and not a skip.
    ASSERT_TRUE(img);
    EXPECT_EQ(accounts->calls_to("GET", "/users/mira").size(), 1u);
    // The fake's record runs on through both captures, so this count and the next cover the
    // playlist's page as well as the user's.
    EXPECT_EQ(picture_requests(fake, "avatar"), 1u) << "the round picture of the hero";
    EXPECT_EQ(picture_requests(fake, "late"), 1u) << "a card's cover";
    EXPECT_GT(drawn_places(*img, 120, 640), 200u);
}

} // namespace
} // namespace vorna
