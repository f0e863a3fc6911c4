// Real page loads through the App and the Deezer client against the fake HTTPS server: canned
// api.deezer.com replies, the program's own loader table, page-data jobs run by the test.
#include <gtest/gtest.h>

#include "app_harness.h"
#include "base/problems.h"
#include "fakes/fake_server.h"
#include "online/accounts/fixes.h"
#include "online/deezer/deezer_pages.h"
#include "online/deezer/deezer_request.h"
#include "support/fake_catalogue.h"

namespace vorna {
namespace {

using K = Page::Kind;

const std::string deezer = "api.deezer.com";
const std::string accounts = "accounts.example.test";

// The artist's name follows from the number: artist 28 is called "Artist 28". Without a number the
// track belongs to artist 27.
std::string track_json(int id, const std::string& title, int artist = 27) {
    return test::track_json(id, title, artist, "Artist " + std::to_string(artist));
}

using test::list_json;

// Loads run in the test's own thread: start_job parks them and open() runs them. The constructor
// does not call start(), so each test can first register its replies and then start the App.
class AppDeezerPages : public test::AppHarness {
protected:
    // The order of these members matters. The two below use the server, so it must be built before
    // them and destroyed after them.
    fakes::FakeServer fake{{deezer, accounts}};
    fakes::ScopedNetEnv net{fake};
    test::FakeCatalogue catalogue{env, fake, accounts};
    std::vector<std::function<void()>> jobs;

    AppDeezerPages() {
        options.start_job = [this](std::string, std::function<void()> body) {
            jobs.push_back(std::move(body));
            return true;
        };
        options.page_loaders.reset(); // the program's own, home feed included
    }
    void on(const std::string& path, std::string body) { fake.on(deezer, path, fakes::Reply::json(std::move(body))); }

    // Opens the page, runs its job here and drains its answer.
    const PageEntry& open(Page page) {
        // Drops jobs left from before, so that the loop below runs just those this page starts.
        jobs.clear();
        // A page already showing, such as the home page after start(), is loaded in place instead
        // of being opened a second time.
        if (page == app->page)
            app->load_current_page(runner->ctx());
        else
            app->navigate(std::move(page), runner->ctx());
        for (auto& job : jobs)
            job();
        jobs.clear();
        app->drain_channels(runner->ctx());
        const PageEntry* entry = app->current_page_entry();
        EXPECT_NE(entry, nullptr);
        // Gives the reference something to refer to when no entry exists. The test then reads a
        // failed page instead of going through a null pointer.
        static const PageEntry none{PageEntry::Failed{"no entry"}};
        return entry ? *entry : none;
    }
};

TEST_F(AppDeezerPages, CataloguePagesFillFromTheirReplies) {
    on("/chart/0", test::deezer_fixture("chart.json"));
    on("/chart/132/tracks", list_json({track_json(1, "Chart one"), track_json(2, "Chart two")}));
    on("/album/302127", test::deezer_fixture("album_full.json"));
    on("/playlist/31", test::deezer_fixture("playlist.json"));
    on("/playlist/31/tracks", list_json({track_json(1, "A"), track_json(2, "B"), track_json(3, "C")}));
    on("/artist/27", test::deezer_fixture("artist.json"));
    on("/artist/27/top", list_json({track_json(5, "Top five"), track_json(6, "Top six")}));
    // The artist has no albums and no related artists in these replies; the page must be ready all
    // the same.
    on("/artist/27/albums", list_json({}));
    on("/artist/27/related", list_json({}));
    on("/artist/27/radio", list_json({track_json(7, "Radio seven", 28), track_json(8, "Radio eight", 29)}));
    on("/track/3135556", test::deezer_fixture("track.json"));
    start();

    const PageEntry& home = open(Page(K::Home));
    // error() gives null for a page that did not fail, so it is tested before its text is printed.
    ASSERT_TRUE(home.ready()) << (home.error() ? *home.error() : "");
    const auto* feed = home.data()->get<PageData::Home>();
    ASSERT_NE(feed, nullptr);
    ASSERT_EQ(feed->tracks.size(), 1u);
    EXPECT_EQ(feed->tracks[0].title, "Song One");

    // The genre is not part of the Page. It must be set before opening, because it goes into the
    // request path, /chart/132/tracks, and into the cache key, charts:132.
    app->chart_genre = 132;
    const PageEntry& charts = open(Page(K::Charts));
    ASSERT_TRUE(charts.ready()) << (charts.error() ? *charts.error() : "");
    const auto* chart_songs = charts.data()->get<PageData::Songs>();
    ASSERT_NE(chart_songs, nullptr);
    ASSERT_EQ(chart_songs->tracks.size(), 2u);
    EXPECT_EQ(chart_songs->tracks[0].id, "dz:1");
    EXPECT_NE(app->page_cache.find("charts:132"), app->page_cache.end());

    const PageEntry& album = open(Page::album("302127"));
    ASSERT_TRUE(album.ready()) << (album.error() ? *album.error() : "");
    const auto* discovery = album.data()->get<PageData::Album>();
    ASSERT_NE(discovery, nullptr);
    EXPECT_EQ(discovery->info.title, "Discovery");
    EXPECT_EQ(discovery->tracks.size(), 2u);

    const PageEntry& playlist = open(Page::playlist("31"));
    ASSERT_TRUE(playlist.ready()) << (playlist.error() ? *playlist.error() : "");
    const auto* top = playlist.data()->get<PageData::Playlist>();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->info.title, "Top Worldwide");
    EXPECT_EQ(top->tracks.size(), 3u);

    const PageEntry& artist = open(Page::artist("27"));
    ASSERT_TRUE(artist.ready()) << (artist.error() ? *artist.error() : "");
    const auto* daft = artist.data()->get<PageData::Artist>();
    ASSERT_NE(daft, nullptr);
    EXPECT_EQ(daft->artist.name, "Daft Punk");
    EXPECT_FALSE(daft->songs.empty());

    const PageEntry& mix = open(Page::mix("27"));
    ASSERT_TRUE(mix.ready()) << (mix.error() ? *mix.error() : "");
    const auto* mix_songs = mix.data()->get<PageData::Songs>();
    ASSERT_NE(mix_songs, nullptr);
    // Two top songs of artist 27 (5 and 6) and two songs from the artist's radio (7 and 8) make
    // four.
    EXPECT_EQ(mix_songs->tracks.size(), 4u);

    // The page keeps the "dz:" prefix of the track id; the request is made for the number alone,
    // /track/3135556.
    const PageEntry& song = open(Page::song("dz:3135556"));
    ASSERT_TRUE(song.ready()) << (song.error() ? *song.error() : "");
    const auto* song_page = song.data()->get<PageData::Song>();
    ASSERT_TRUE(song_page && song_page->page);
    EXPECT_EQ(song_page->page->track.title, "Harder, Better, Faster, Stronger");
}

TEST_F(AppDeezerPages, NotFoundAndBusyRepliesFailThePageAndAreRecorded) {
    // This one fails by its HTTP status. The two replies below carry an error object in the body
    // instead, and its code decides the text: 4 gives the busy text and 800 the not-found text.
    fake.on(deezer, "/album/404", fakes::Reply::json("{}", 404));
    on("/playlist/7", R"({"error":{"type":"Exception","message":"Quota limit exceeded","code":4}})");
    on("/track/10", R"({"error":{"code":800,"message":"no data"}})");
    start();

    const PageEntry& missing = open(Page::album("404"));
    ASSERT_TRUE(missing.failed());
    EXPECT_EQ(*missing.error(), "The server returned an error (HTTP 404).");
    // The record names the page by its cache key and repeats the text shown on the page. Only the
    // end of the line is compared.
    EXPECT_TRUE(recent_problems().back().ends_with("  Couldn't load album:404: The server returned an error (HTTP 404)."))
        << recent_problems().back();

    const PageEntry& busy = open(Page::playlist("7"));
    ASSERT_TRUE(busy.failed());
    EXPECT_EQ(*busy.error(), deezer_busy_text);
    EXPECT_TRUE(recent_problems().back().ends_with(std::string("  Couldn't load playlist:7: ") + deezer_busy_text));

    const PageEntry& song = open(Page::song("dz:10"));
    ASSERT_TRUE(song.failed());
    EXPECT_EQ(*song.error(), deezer_not_found_text);
}

TEST_F(AppDeezerPages, PageTextsNeverSteerTheRequestPath) {
    start();
    // Texts as history, visits and start switches may hand them over.
    for (const Page& page : {Page::album("1/../../user/5"), Page::playlist("31?x=1"), Page::mix("27 "),
                             Page::artist("27\r\nHost: x"), Page::album("%32")}) {
        // Each text is a number with something added or escaped: a path, a query, a space, a line
        // break, a percent code. Nothing is cut off or repaired; the page fails with the not-found
        // text.
        const PageEntry& entry = open(page);
        ASSERT_TRUE(entry.failed()) << page_debug_text(page);
        EXPECT_EQ(*entry.error(), deezer_not_found_text);
    }
    EXPECT_TRUE(fake.requests_to("/album/1").empty());
    // Checks every request, not just those for the paths above: the loaders must turn the text
    // down before anything is sent to Deezer. The home page cannot disturb this, since its load is
    // never run here.
    for (const auto& request : fake.requests())
        EXPECT_NE(request.host, deezer) << request.target;
}

} // namespace
} // namespace vorna
