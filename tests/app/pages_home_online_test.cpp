// The home, charts and search pages drawn by the router with the program's own loaders against the
// fake HTTPS server: canned api.deezer.com replies from tests/fixtures/deezer/, the page-data jobs
// run by the test, and what the pages show and do with the answers, good and bad.
#include <gtest/gtest.h>

#include "fakes/fake_server.h"
#include "home_pages_harness.h"
#include "online/accounts/fixes.h"
#include "online/deezer/deezer_request.h"
#include "support/fake_catalogue.h"

namespace vorna {
namespace {

using K = Page::Kind;

const std::string deezer = "api.deezer.com";
const std::string accounts = "accounts.example.test";

class PagesHomeOnline : public test::TallRouterHarness {
protected:
    fakes::FakeServer fake{{deezer, accounts}};
    fakes::ScopedNetEnv net{fake};
    test::FakeCatalogue catalogue{env, fake, accounts};

    PagesHomeOnline() { fake.on(accounts, "/search", fakes::Reply::json(R"({"users":[]})")); }
    void on(const std::string& path, fakes::Reply reply) { fake.on(deezer, path, std::move(reply)); }
    void start_program_loaders() {
        options.page_loaders.reset();
        start_window();
    }
    size_t requests(const std::string& path) { return fake.requests_to(path).size(); }
};

TEST_F(PagesHomeOnline, HomeShowsTheChartAndItsRows) {
    on("/chart/0", fakes::Reply::json(test::deezer_fixture("chart.json")));
    start_program_loaders();
    frame();
    EXPECT_TRUE(drew("Any song. Any artist."));
    EXPECT_EQ(skeleton_rows_drawn(), 10u);
    finish_all();
    EXPECT_TRUE(drew("Top songs right now"));
    EXPECT_TRUE(drew("Song One"));
    EXPECT_TRUE(drew("Popular albums"));
    EXPECT_TRUE(drew("Album One"));
    EXPECT_TRUE(drew("Popular playlists"));
    EXPECT_TRUE(drew("Top Worldwide"));
    EXPECT_EQ(requests("/chart/0"), 1u);
    // A popular playlist's card opens its page.
    const gui::WidgetInfo* card = nullptr;
    for (const auto& w : ctx().access_log())
        if (w.label.rfind("Top Worldwide,", 0) == 0)
            card = &w;
    ASSERT_NE(card, nullptr);
    click_at(ImVec2(card->rect.Min.x + 30, card->rect.Min.y + 30));
    EXPECT_EQ(app->page, Page::playlist("31"));
}

TEST_F(PagesHomeOnline, ChartsOfTwoGenresAndAFailedOne) {
    on("/chart/0/tracks", fakes::Reply::json(test::deezer_fixture("chart_0_tracks.json")));
    on("/chart/152/tracks", fakes::Reply::json(test::deezer_fixture("chart_152_tracks.json")));
    on("/chart/464/tracks", fakes::Reply::json("{}", 500));
    start_program_loaders();
    open(Page(K::Charts));
    finish_all();
    EXPECT_TRUE(drew("Harder, Better, Faster, Stronger"));
    EXPECT_TRUE(drew("Without Me")) << "a song without pictures or rank is shown";
    EXPECT_EQ(fake.requests_to("/chart/0/tracks").at(0).query("limit"), "100");

    app->chart_genre = 152;
    frame();
    finish_all();
    EXPECT_TRUE(drew("Charts · Rock"));
    EXPECT_TRUE(drew("Lose Yourself"));

    app->chart_genre = 464;
    frame();
    finish_all();
    EXPECT_TRUE(drew("Something went wrong"));
    const size_t failed_requests = requests("/chart/464/tracks");
    EXPECT_GE(failed_requests, 1u);
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_TRUE(jobs.empty());
    ASSERT_TRUE(click("Try again"));
    finish_all();
    EXPECT_EQ(requests("/chart/464/tracks"), 2 * failed_requests) << "one new load";

    // The error object and a reply that is no JSON fail the page with the loader's text.
    on("/chart/464/tracks", fakes::Reply::json(R"({"error":{"type":"DataException","message":"no data","code":800}})"));
    ASSERT_TRUE(click("Try again"));
    finish_all();
    EXPECT_TRUE(drew("Something went wrong"));
    EXPECT_TRUE(drew(deezer_not_found_text));
    on("/chart/464/tracks", fakes::Reply::text("<html><body>Bad gateway</body></html>"));
    ASSERT_TRUE(click("Try again"));
    finish_all();
    EXPECT_TRUE(drew("Something went wrong"));
    EXPECT_FALSE(drew("Lose Yourself"));
}

TEST_F(PagesHomeOnline, SearchResultsPlayFromARow) {
    on("/search/track", fakes::Reply::json(test::deezer_fixture("chart_0_tracks.json")));
    start_program_loaders();
    open(Page::search("daft punk"));
    finish_all();
    EXPECT_TRUE(drew("Results for “daft punk”"));
    ASSERT_TRUE(drew("One More Time")) << "the search's songs are shown";
    ASSERT_NE(widget("Songs"), nullptr);
    ASSERT_TRUE(click("Songs"));
    frame();
    // A click on a row's number plays the search's list from that song.
    const gui::Shape* row = text_shape("One More Time");
    ASSERT_NE(row, nullptr);
    click_at(ImVec2(16, row->rect.GetCenter().y + 8));
    ASSERT_FALSE(app->queue.empty());
    EXPECT_EQ(app->queue[app->queue_pos].title, "One More Time");
}

} // namespace
} // namespace vorna
