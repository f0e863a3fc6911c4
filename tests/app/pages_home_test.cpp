// The home page on the headless App: its two states, the greeting by the local hour, "Jump back in",
// the genre chips, the feed's sections and rows, and the page-data states.
#include <gtest/gtest.h>

#include <ctime>

#include "base/tr.h"
#include "home_pages_harness.h"
#include "ui/pages/charts.h"
#include "ui/pages/home.h"

namespace vorna {
namespace {

using K = Page::Kind;

class PagesHome : public test::TallRouterHarness {
protected:
    // What the feed loader answers with. The loader reads it when it runs, so a test has to fill
    // it before the load is carried out.
    PageData::Home feed;
    void serve_feed() {
        loaders.home = [this](HomeSeeds) { return data_of(feed); };
    }
    // One liked song is enough to take the home page out of its first-run state.
    Saved with_library() {
        Saved s;
        s.liked = {test::song("dz:1", "Liked one")};
        return s;
    }
};

TEST(HomeGreeting, ByTheLocalHour) {
    test::ScopedEnv env;
    env.set("TZ", "XYZ-3"); // three hours ahead of UTC
    // The C library keeps the zone it has read, so tzset must follow each change of TZ.
    tzset();
    // Midnight UTC, as a whole number of 86400-second days; the cases add their minutes to it.
    const uint64_t day = 20000ull * 86400;
    struct Case {
        uint64_t utc_minute;
        int hour;
        const char* greeting;
    };
    // The rows stand on both sides of the changes at 5, 12 and 18 o'clock. For example, 15 * 60
    // minutes is 15:00 UTC, which is 18:00 local and already evening; 14:59 UTC is 17:59 and still
    // afternoon. The third and the last row run past local midnight, so the hour has to wrap to 4
    // and 0 instead of reaching 28 and 24.
    const std::vector<Case> cases = {
        {9 * 60, 12, "Good afternoon"},     // 12:00 local
        {15 * 60, 18, "Good evening"},      // 18:00
        {(24 + 1) * 60 + 59, 4, "Good evening"}, // 04:59 the next day
        {2 * 60, 5, "Good morning"},        // 05:00
        {8 * 60 + 59, 11, "Good morning"},  // 11:59
        {14 * 60 + 59, 17, "Good afternoon"},
        {21 * 60, 0, "Good evening"},       // midnight
    };
    for (const Case& c : cases) {
        const int hour = pages::local_hour(day + c.utc_minute * 60);
        EXPECT_EQ(hour, c.hour) << c.utc_minute;
        EXPECT_EQ(pages::greeting_for_hour(hour), c.greeting) << c.utc_minute;
    }
    // TZ belongs to the whole process, so the zone is dropped again before later tests read local
    // time.
    env.set("TZ", std::nullopt);
    tzset();

    // An empty name leaves out the comma as well as the name.
    EXPECT_EQ(pages::greeting_text(9, ""), "Good morning");
    EXPECT_EQ(pages::greeting_text(20, "Ana"), "Good evening, Ana");
    // The language is a global: the expected text is translated while it is set, and it goes back
    // to 0 so that later tests see the default.
    ui_language = 1;
    EXPECT_EQ(pages::greeting_text(13, "Ana"), std::string(tr("Good afternoon")) + ", Ana");
    ui_language = 0;
}

TEST(HomeJumpBackIn, AlbumsWithAnArtistAfterEverySecondAlbum) {
    // Titles are the kind letter and the index, "a0" or "r0", which is how the expected orders
    // below name them.
    auto visits = [](char kind, size_t n) {
        std::vector<Visit> out;
        for (size_t i = 0; i < n; ++i) {
            Visit v;
            v.place = kind == 'a' ? Place::album(std::to_string(i)) : Place::artist(std::to_string(i));
            v.title = std::string(1, kind) + std::to_string(i);
            out.push_back(v);
        }
        return out;
    };
    auto titles = [](const std::vector<Visit>& list) {
        std::string out;
        for (const Visit& v : list)
            out += (out.empty() ? "" : " ") + v.title;
        return out;
    };
    struct Case {
        size_t albums, artists;
        std::string order;
    };
    // The first artist comes after the third album, a2, and then one after every two albums. Lists
    // stop at twelve entries, except that an artist due after the last album still follows it: ten
    // of each gives nine albums and four artists, thirteen in all.
    const std::vector<Case> cases = {
        {0, 0, ""},
        {4, 0, "a0 a1 a2 a3"},
        {0, 10, "r0 r1 r2 r3 r4 r5 r6 r7 r8 r9"},
        {0, 20, "r0 r1 r2 r3 r4 r5 r6 r7 r8 r9 r10 r11"},
        {10, 10, "a0 a1 a2 r0 a3 a4 r1 a5 a6 r2 a7 a8 r3"},
        // The albums run out: one artist per pass after them.
        {3, 5, "a0 a1 a2 r0 r1 r2 r3 r4"},
        // The artists run out: albums follow.
        {14, 1, "a0 a1 a2 r0 a3 a4 a5 a6 a7 a8 a9 a10"},
    };
    for (const Case& c : cases) {
        std::vector<Visit> albums = visits('a', c.albums), artists = visits('r', c.artists);
        EXPECT_EQ(titles(pages::jump_back_in(albums, artists)), c.order) << c.albums << "+" << c.artists;
    }
}

TEST(HomeWrap, LinesBreakWhenTheNextItemDoesNotFit) {
    // The result holds the index of the first item on each line, so no items give no lines.
    EXPECT_EQ(pages::wrap_lines({}, 100, 8), std::vector<size_t>{});
    // Two items and the gap take 40 + 8 + 40 = 88; a third would reach 136, past 100, so item 2
    // starts a new line.
    EXPECT_EQ(pages::wrap_lines({40, 40, 40}, 100, 8), (std::vector<size_t>{0, 2}));
    // 46 + 8 + 46 is exactly 100, and an exact fit stays on the line.
    EXPECT_EQ(pages::wrap_lines({46, 46, 46}, 100, 8), (std::vector<size_t>{0, 2}));
    EXPECT_EQ(pages::wrap_lines({46, 46}, 100, 8), (std::vector<size_t>{0}));
    // Wider than the line: a line of its own.
    EXPECT_EQ(pages::wrap_lines({30, 200, 30}, 100, 8), (std::vector<size_t>{0, 1, 2}));
}

TEST_F(PagesHome, FirstRunBannerUntilTheLibraryHasSomething) {
    Saved saved;
    saved.visits = {visit(Place::album("5"), "Visited album")}; // visits alone don't count
    stored_library(saved);
    start_tall();
    frame();
    EXPECT_TRUE(drew("Any song. Any artist."));
    EXPECT_TRUE(drew("Search anything and press play: full songs, with autoplay when your queue runs out."));
    EXPECT_FALSE(drew("Recents"));
    EXPECT_FALSE(drew("Visited album"));
    EXPECT_FALSE(drew("Discover"));
    EXPECT_TRUE(drew("Metal"));

    // A first own playlist switches to the library state in the next frame.
    LocalPlaylist mine;
    mine.name = "Mine";
    // The saved data is changed in place with no reload: the page picks its state anew from it on
    // each frame.
    app->saved.playlists = {mine};
    frame();
    EXPECT_FALSE(drew("Any song. Any artist."));
    EXPECT_TRUE(drew("Recents"));
    EXPECT_TRUE(drew("Discover"));
    EXPECT_TRUE(drew("Visited album"));
}

TEST_F(PagesHome, TheGreetingCarriesTheProfileName) {
    Saved saved = with_library();
    saved.profile.name = "Ana";
    stored_library(saved);
    // The clock is fixed at 09:00 UTC, and the zone is set to UTC below, so the greeting does not
    // depend on the machine's time or zone.
    options.unix_now = [] { return uint64_t{20000} * 86400 + 9 * 3600; };
    test::ScopedEnv tz;
    tz.set("TZ", "UTC0");
    tzset();
    start_tall();
    frame();
    EXPECT_TRUE(drew("Good morning, Ana"));
    app->saved.profile.name.clear();
    frame();
    EXPECT_TRUE(drew("Good morning"));
    tz.set("TZ", std::nullopt);
    tzset();
}

TEST_F(PagesHome, LoadingFailedAndTryAgain) {
    int calls = 0;
    // Counts its runs, so the test can tell a load that was queued from one that was carried out.
    loaders.home = [&](HomeSeeds) -> PageOutcome {
        ++calls;
        return fail(std::string("The catalogue didn't answer."));
    };
    start_tall();
    frame();
    // Held in flight: placeholders, the chips above them still there.
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(skeleton_rows_drawn(), 10u);
    EXPECT_TRUE(drew("Pop"));
    EXPECT_FALSE(drew("Top songs right now"));
    finish_all();
    EXPECT_TRUE(drew("Something went wrong"));
    EXPECT_TRUE(drew("The catalogue didn't answer."));
    EXPECT_TRUE(jobs.empty());
    frame();
    EXPECT_TRUE(jobs.empty()) << "a failed feed is not asked for again by itself";
    ASSERT_TRUE(click("Try again"));
    // The click only queues the load; the loader's second run comes with finish_all.
    EXPECT_EQ(jobs.size(), 1u);
    finish_all();
    EXPECT_EQ(calls, 2);
}

TEST_F(PagesHome, FeedWithArtistSections) {
    stored_library(with_library());
    feed.tracks = songs("Top ", 3);
    // More songs than a section shows, so that the cut after ten can be seen. The names count from
    // 1, which makes "Like 10" the last one drawn.
    HomeShelf::Songs like{"Seed song", songs("Like ", 25)};
    HomeShelf::Artists listeners{"Seed artist", {}};
    for (int i = 0; i < 4; ++i)
        listeners.artists.push_back(ArtistInfo{std::to_string(70 + i), "Related " + std::to_string(i)});
    feed.shelves = {HomeShelf{listeners}, HomeShelf{like}};
    AlbumInfo popular;
    popular.id = "9";
    popular.title = "Popular one";
    // The popular album is there on purpose: its absence from the page then comes from the
    // sections, not from an empty list.
    feed.albums = {popular};
    serve_feed();
    start_tall();
    finish_all();
    EXPECT_TRUE(drew("Listeners of Seed artist also listen to"));
    EXPECT_TRUE(drew("Related 3"));
    EXPECT_TRUE(drew("Songs like Seed song"));
    EXPECT_TRUE(drew("Like 10"));
    EXPECT_FALSE(drew("Like 11")) << "a section shows its first ten songs";
    EXPECT_TRUE(drew("Top songs right now"));
    EXPECT_TRUE(drew("Top 3"));
    // With sections the popular rows stay away, filled or not.
    EXPECT_FALSE(drew("Popular albums"));
    EXPECT_FALSE(drew("Popular one"));
}

TEST_F(PagesHome, FeedWithoutSectionsShowsThePopularRows) {
    stored_library(with_library());
    feed.tracks = {};
    // These names count from 0. With six columns, two rows hold twelve cards, so "Album 11" is the
    // last one drawn and "Album 12" the first left out.
    for (int i = 0; i < 20; ++i) {
        AlbumInfo a;
        a.id = std::to_string(500 + i);
        a.title = "Album " + std::to_string(i);
        feed.albums.push_back(a);
    }
    feed.artists = {ArtistInfo{"61", "Popular artist"}};
    PlaylistInfo p;
    p.id = "31";
    p.title = "Popular list";
    feed.playlists = {p};
    serve_feed();
    start_tall();
    finish_all();
    EXPECT_TRUE(drew("Top songs right now")) << "heading and table also for an empty chart";
    EXPECT_TRUE(drew("Popular albums"));
    EXPECT_TRUE(drew("Album 0"));
    // Two rows of six columns at 1200 points.
    const size_t columns = card_columns(width);
    EXPECT_TRUE(drew("Album " + std::to_string(2 * columns - 1)));
    EXPECT_FALSE(drew("Album " + std::to_string(2 * columns)));
    EXPECT_TRUE(drew("Popular artists"));
    EXPECT_TRUE(drew("Popular artist"));
    EXPECT_TRUE(drew("Popular playlists"));
    EXPECT_TRUE(drew("Popular list"));
    EXPECT_FALSE(drew("Songs like"));
}

TEST_F(PagesHome, GenreChipsAndSeeAllOpenTheCharts) {
    stored_library(with_library());
    feed.tracks = songs("Top ", 2);
    serve_feed();
    start_tall();
    finish_all();
    for (size_t i = 0; i < pages::home_genre_chips; ++i)
        EXPECT_NE(widget(std::string(pages::chart_genres[i].name)), nullptr) << pages::chart_genres[i].name;
    EXPECT_EQ(widget("Reggae"), nullptr) << "the chips show the first 14 genres";

    ASSERT_TRUE(click("Metal"));
    EXPECT_EQ(app->page, Page(K::Charts));
    EXPECT_EQ(app->chart_genre, 464u);

    open(Page(K::Home));
    // The Metal chip has left 464 in chart_genre, so the 0 below can only come from this click.
    ASSERT_TRUE(click("See all"));
    EXPECT_EQ(app->page, Page(K::Charts));
    EXPECT_EQ(app->chart_genre, 0u) << "See all shows every genre, whatever was chosen before";
}

TEST_F(PagesHome, JumpBackInAndRecents) {
    Saved saved = with_library();
    for (int i = 0; i < 3; ++i)
        saved.played_albums.push_back(visit(Place::album(std::to_string(i)), "Played album " + std::to_string(i)));
    saved.played_artists = {visit(Place::artist("27"), "Played artist", 3, 0)};
    for (int i = 0; i < 14; ++i)
        saved.visits.push_back(visit(Place::playlist(std::to_string(40 + i)), "Visit " + std::to_string(i)));
    stored_library(saved);
    start_tall();
    frame();
    EXPECT_TRUE(drew("Jump back in"));
    EXPECT_TRUE(drew("Played album 2"));
    EXPECT_TRUE(drew("Recents"));
    EXPECT_TRUE(drew("Visit 0"));
    // A card opens its place.
    const gui::WidgetInfo* card = nullptr;
    // A card's label goes on after its title, so it is matched by its beginning. The comma ends
    // the title, which keeps "Played album 1" from also matching a title such as "Played album
    // 10".
    for (const auto& w : ctx().access_log())
        if (w.label.rfind("Played album 1,", 0) == 0)
            card = &w;
    ASSERT_NE(card, nullptr);
    click_at(card->rect.GetCenter());
    EXPECT_EQ(app->page, Page::album("1"));
}

} // namespace
} // namespace vorna
