// The search results page on the headless App: the artist rule and album kinds, every view of the
// filter chips, the top result card, "See all", profiles, and the empty and failed states.
#include <gtest/gtest.h>

#include "base/tr.h"
#include "home_pages_harness.h"
#include "ui/pages/search.h"

namespace vorna {
namespace {

using F = pages::SearchFilter;

ArtistInfo artist(std::string id, std::string name, uint64_t fans = 0, std::optional<std::string> picture = {}) {
    ArtistInfo a;
    a.id = std::move(id);
    a.name = std::move(name);
    a.fans = fans;
    a.picture = std::move(picture);
    return a;
}

// The type is passed on as given, so that tests can try an empty or oddly written one.
AlbumInfo album(std::string id, std::string title, std::string type) {
    AlbumInfo a;
    a.id = std::move(id);
    a.title = std::move(title);
    a.record_type = std::move(type);
    return a;
}

// Keeps the order of the list, so comparing names also checks that shown_artists does not reorder.
std::vector<std::string> names(const std::vector<ArtistInfo>& list) {
    std::vector<std::string> out;
    for (const auto& a : list)
        out.push_back(a.name);
    return out;
}

TEST(SearchArtistRule, WhichArtistsShow) {
    CatalogResults r;
    // Each entry tests one rule: the tribute band goes in spite of 90,000 fans, and 999 and 1,000
    // lie on either side of the fan limit for a top artist with 100,000, which fits one hundredth
    // of that artist's fans.
    r.artists = {artist("1", "Daft Punk", 100000), artist("2", "Daft Punk, Pharrell", 50000),
                 artist("3", "Daft Punk Tribute Band", 90000), artist("4", "Small", 999),
                 artist("5", "Big enough", 1000), artist("6", "Pharrell, Nile", 20)};
    // Without a top artist only cover versions go.
    EXPECT_EQ(names(pages::shown_artists(r)),
              (std::vector<std::string>{"Daft Punk", "Daft Punk, Pharrell", "Small", "Big enough", "Pharrell, Nile"}));
    r.top_artist = ArtistOverview{};
    // Written in another case than in the list. "Daft Punk, Pharrell" has fans enough to stay, so
    // it goes only as a joint credit with the top artist, found without regard to case.
    r.top_artist->artist = artist("1", "DAFT punk", 100000);
    EXPECT_EQ(names(pages::shown_artists(r)), (std::vector<std::string>{"Daft Punk", "Big enough"}));
    // 99 fans: none hidden by fans; the joint credit still goes.
    r.top_artist->artist.fans = 99;
    // "Pharrell, Nile" is back with 20 fans: a comma alone hides nobody, only a joint credit that
    // names the top artist.
    EXPECT_EQ(names(pages::shown_artists(r)),
              (std::vector<std::string>{"Daft Punk", "Small", "Big enough", "Pharrell, Nile"}));
    // The top artist itself stays even with a comma and few fans.
    r.artists = {artist("1", "Daft Punk, the duo", 0)};
    // The names differ, so the entry is known as the top artist by its id "1". Without that match,
    // its 0 fans and its comma would both count against it.
    r.top_artist->artist = artist("1", "Daft Punk", 100000);
    EXPECT_EQ(names(pages::shown_artists(r)), (std::vector<std::string>{"Daft Punk, the duo"}));
}

TEST(SearchAlbumKinds, ExactRecordTypes) {
    const std::vector<AlbumInfo> all = {album("1", "A", "album"), album("2", "E", "ep"), album("3", "S", "single"),
                                        album("4", "C", "compile"), album("5", "X", ""), album("6", "U", "EP")};
    // Joins the one-letter titles, so a single string checks both which albums are kept and their
    // order.
    auto titles = [](const std::vector<AlbumInfo>& l) {
        std::string s;
        for (const auto& a : l)
            s += a.title;
        return s;
    };
    // Albums takes whatever is not exactly "ep" or "single": the compilation, the empty type and
    // even "EP" in capitals land here, so no release drops out of all three kinds.
    EXPECT_EQ(titles(pages::albums_of_kind(all, F::Albums)), "ACXU");
    EXPECT_EQ(titles(pages::albums_of_kind(all, F::Eps)), "E");
    EXPECT_EQ(titles(pages::albums_of_kind(all, F::Singles)), "S");
}

// A test fills results, calls serve, starts the app with start_tall and then searches. Results may
// be changed between searches without calling serve again.
class PagesSearch : public test::TallRouterHarness {
protected:
    CatalogResults results;
    void serve() {
        // The copy is made when a load runs, not when serve is called, so each load gets the
        // results of that moment and later changes do not reach data already handed over.
        loaders.search = [this](std::string, std::shared_ptr<const TasteProfile>) {
            return data_of(PageData::Search{std::make_shared<const CatalogResults>(results)});
        };
    }
    // Returns with the load finished and the results drawn. A test that wants to see the
    // placeholders calls open alone.
    void search(const std::string& q) {
        open(Page::search(q));
        finish_all();
    }
    // The click sets the filter, but the view changes only with the next frame. A failed ASSERT
    // leaves just this helper, and the calling test goes on.
    void choose(const std::string& chip) {
        ASSERT_TRUE(click(chip)) << chip;
        frame();
    }
};

TEST_F(PagesSearch, SongsInEachView) {
    // Enough to pass each limit of the "All" view: S1 to S4 go at the top, S5 to S10 under "More
    // songs", and S11 onwards wait for the Songs chip.
    results.songs = songs("S", 25);
    serve();
    start_tall();
    search("daft");
    EXPECT_TRUE(drew("Results for “daft”"));
    EXPECT_TRUE(drew("Top result"));
    EXPECT_TRUE(drew("More songs"));
    for (int i = 1; i <= 10; ++i)
        EXPECT_TRUE(drew("S" + std::to_string(i))) << i;
    EXPECT_FALSE(drew("S11"));
    // Rows of "More songs" are numbered from 5.
    EXPECT_TRUE(drew("5"));
    choose("Songs");
    EXPECT_EQ(pages::search_filter(ctx()), F::Songs);
    EXPECT_TRUE(drew("S25"));
    EXPECT_FALSE(drew("Top result"));
    EXPECT_FALSE(drew("More songs"));

    // The filter stays for the next search.
    results.songs = songs("T", 7);
    search("other");
    EXPECT_TRUE(drew("T7"));
    EXPECT_FALSE(drew("More songs"));
    choose("All");
    EXPECT_TRUE(drew("More songs"));
    EXPECT_TRUE(drew("T5"));
    EXPECT_TRUE(drew("T7"));

    // Four songs just fill the top part, so the "More songs" heading must go rather than stand
    // over nothing.
    results.songs = songs("U", 4);
    search("four");
    EXPECT_TRUE(drew("U4"));
    EXPECT_FALSE(drew("More songs"));
}

TEST_F(PagesSearch, TopArtistCardAndTheArtistsRow) {
    results.top_artist = ArtistOverview{};
    results.top_artist->artist = artist("27", "Daft Punk", 100000, "https://cdn.example/dp.jpg");
    // results.songs stays empty in this test, so the songs on the page can come only from this
    // list.
    results.top_artist->similar_songs = songs("Similar ", 3);
    results.artists = {artist("27", "Daft Punk", 100000), artist("28", "Justice", 200000),
                       artist("29", "Tiny namesake", 10)};
    serve();
    start_tall();
    search("daft punk");
    // The top card is labelled "name, Artist" and the cards in the artists row "name, fans". That
    // difference lets the checks below tell which of the two is drawn.
    ASSERT_NE(widget("Daft Punk, Artist"), nullptr);
    EXPECT_FALSE(drew("More songs"));
    EXPECT_TRUE(drew("Songs like Daft Punk"));
    EXPECT_TRUE(drew("Similar 3"));
    // In "All" the top artist's card is not repeated among the artists.
    EXPECT_NE(widget("Justice, 200K fans"), nullptr);
    EXPECT_EQ(widget("Daft Punk, 100K fans"), nullptr);
    EXPECT_EQ(widget("Tiny namesake, 10 fans"), nullptr);

    // "See all" switches to the Artists view from the next frame on; it lists the top artist.
    ASSERT_TRUE(click("See all"));
    EXPECT_EQ(pages::search_filter(ctx()), F::Artists);
    frame();
    EXPECT_NE(widget("Daft Punk, 100K fans"), nullptr);
    EXPECT_FALSE(drew("Songs like Daft Punk"));
    choose("All");

    // Play opens and plays the artist's mix; the card opens the artist.
    ASSERT_TRUE(click("Play Daft Punk"));
    EXPECT_EQ(app->page, Page::mix("27"));
    // The mix's load has not been finished here, so the click leaves a marker that the mix is to
    // be played.
    EXPECT_TRUE(app->take_play_marker(ctx()));
    // The click on Play has left the results page. Opening the same query again needs no
    // finish_all, since its results are already loaded.
    open(Page::search("daft punk"));
    ASSERT_TRUE(click("Daft Punk, Artist"));
    EXPECT_EQ(app->page, Page::artist("27"));
}

TEST_F(PagesSearch, TopSongCardPlaysTheWholeList) {
    // Six songs spread over both the top part and "More songs", so the queue check shows that Play
    // takes in the two together, starting at position 0.
    results.songs = songs("S", 6);
    serve();
    start_tall();
    search("s");
    ASSERT_NE(widget("S1, Song"), nullptr);
    ASSERT_TRUE(click("Play S1"));
    EXPECT_EQ(test::ids_of(app->queue), test::ids_of(results.songs));
    EXPECT_EQ(app->queue_pos, 0u);
    ASSERT_TRUE(click("S1, Song"));
    // The songs helper numbers its ids from 101, so this is S1.
    EXPECT_EQ(app->page, Page::song("dz:101"));
}

TEST_F(PagesSearch, AlbumKindsAndTheStickyFilter) {
    results.songs = songs("S", 2);
    results.albums = {album("1", "Long player", "album"), album("2", "Short one", "ep"), album("3", "Hit", "single")};
    PlaylistInfo list;
    list.id = "31";
    list.title = "Found list";
    results.playlists = {list};
    serve();
    start_tall();
    search("x");
    for (const char* t : {"Albums", "EPs", "Singles", "Playlists", "Long player", "Short one", "Hit", "Found list"})
        EXPECT_TRUE(drew(t)) << t;
    choose("EPs");
    EXPECT_TRUE(drew("Short one"));
    EXPECT_FALSE(drew("Long player"));
    EXPECT_FALSE(drew("Found list"));
    EXPECT_FALSE(drew("S1"));

    // A search without EPs: only the title and the chips, the EPs chip hidden, until another chip.
    results.albums = {album("1", "Long player", "album")};
    search("y");
    EXPECT_EQ(pages::search_filter(ctx()), F::Eps);
    EXPECT_EQ(widget("EPs"), nullptr);
    // The chips are the way out of a view with nothing in it, so "All" must be there although the
    // chosen filter's own chip is hidden.
    EXPECT_NE(widget("All"), nullptr);
    EXPECT_FALSE(drew("Long player"));
    EXPECT_FALSE(drew("S1"));
    choose("Playlists");
    EXPECT_TRUE(drew("Found list"));
    EXPECT_FALSE(drew("Long player"));
    // Nothing is checked afterwards, but choose itself fails if the chip cannot be clicked.
    choose("All");
}

TEST_F(PagesSearch, ProfilesAndTheLikeSongSection) {
    // One song is needed for the page to count as having results; with profiles alone it would say
    // "No results".
    results.songs = songs("S", 1);
    // Two more than the page shows. Names count from 0, so the eighth and last pill is user7.
    for (int i = 0; i < 10; ++i) {
        User u;
        u.username = "user" + std::to_string(i);
        results.users.push_back(u);
    }
    results.radio = std::pair<std::string, std::vector<Track>>{"Around the World", {}};
    serve();
    start_tall();
    search("s");
    EXPECT_TRUE(drew("Profiles"));
    EXPECT_NE(widget("@user7"), nullptr);
    EXPECT_EQ(widget("@user8"), nullptr) << "eight pills at most";
    EXPECT_TRUE(drew("Songs like Around the World")) << "shown even without songs";
    ASSERT_TRUE(click("@user3"));
    EXPECT_EQ(app->page, Page::user("user3"));
}

TEST_F(PagesSearch, EmptyFailedAndLoading) {
    User u;
    u.username = "only";
    results.users = {u};
    serve();
    start_tall();
    // open without finish_all leaves the load waiting, so the placeholder rows can be counted
    // under the title.
    open(Page::search("nothing"));
    EXPECT_EQ(skeleton_rows_drawn(), 10u);
    EXPECT_TRUE(drew("Results for “nothing”"));
    finish_all();
    // Profiles alone are no results.
    EXPECT_TRUE(drew("No results"));
    EXPECT_TRUE(drew("Try different words or check the spelling."));
    EXPECT_FALSE(drew("Profiles"));

    int calls = 0;
    loaders.search = [&](std::string, std::shared_ptr<const TasteProfile>) -> PageOutcome {
        ++calls;
        return fail(std::string("Search failed here."));
    };
    // The app is started a second time, and the failing loader is handed to it through the
    // options.
    options.page_loaders = loaders;
    start_tall();
    search("broken");
    EXPECT_TRUE(drew("Something went wrong"));
    EXPECT_TRUE(drew("Search failed here."));
    ASSERT_TRUE(click("Try again"));
    // The retry is queued but has not run, so calls is still 1. finish_all then brings it to 2:
    // the first load and one retry.
    EXPECT_EQ(jobs.size(), 1u);
    finish_all();
    EXPECT_EQ(calls, 2);
}

TEST_F(PagesSearch, TheQueryGoesIntoTheTranslatedTitleUntranslated) {
    results.songs = songs("S", 1);
    serve();
    start_tall();
    ui_language = 1;
    // "Charts" is itself a UI text; the query is shown as typed.
    search("Charts");
    EXPECT_TRUE(drew(fill_template(tr("Results for “{}”"), "Charts"))) << std::string(tr("Results for “{}”"));
    // This and the line above can both hold only if the language has its own word for "Charts";
    // with the same word in both, they would contradict each other.
    EXPECT_FALSE(drew(fill_template(tr("Results for “{}”"), tr("Charts"))));
    // The language is not part of the fixture, so it is put back by hand for later tests. The
    // checks above are EXPECTs, which let the test run on to this line after a failure.
    ui_language = 0;
}

} // namespace
} // namespace vorna
