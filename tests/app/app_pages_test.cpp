// The page-data cache and loader on the headless App: jobs held by the test, loaders injected.
#include <gtest/gtest.h>

#include "app/pages/page_test_support.h"
#include "base/perf.h"
#include "base/problems.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using K = Page::Kind;

// Jobs wait in jobs until finish() runs one and files its answer, and loads lists what the loaders
// were asked for. Between the two steps a test can look at an entry that is still loading.
class AppPages : public test::PagesHarness {};

TEST_F(AppPages, AFailedPageIsLoadedAgainWhenOpenedButNotWhenHovered) {
    int calls = 0;
    // Fails on the first call and succeeds from then on, so a page that becomes ready proves that
    // its loader ran a second time.
    loaders.album = [&calls](std::string) -> PageOutcome {
        return ++calls == 1 ? PageOutcome(fail(std::string("Deezer is busy."))) : PageOutcome(PageDataBox{});
    };
    start_pages();
    app->navigate(Page::album("302127"), ctx());
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(entry("album:302127")->loading());
    finish();
    ASSERT_TRUE(entry("album:302127")->failed());
    EXPECT_EQ(*entry("album:302127")->error(), "Deezer is busy.");
    const auto problems = recent_problems();
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems.back().find("Couldn't load album:302127: Deezer is busy."), std::string::npos);

    app->navigate(Page(K::Home), ctx());
    // Removes whatever opening the home page started; a job found after the next line would come
    // from the prefetch.
    jobs.clear();
    app->prefetch_page(Page::album("302127"), ctx());
    EXPECT_TRUE(jobs.empty());
    EXPECT_TRUE(entry("album:302127")->failed());

    // Opening treats a failed entry as one to load again, so there is one new job although the key
    // is already in the cache.
    app->navigate(Page::album("302127"), ctx());
    ASSERT_EQ(jobs.size(), 1u);
    finish();
    EXPECT_TRUE(entry("album:302127")->ready());
    EXPECT_EQ(calls, 2);
}

TEST_F(AppPages, AtMostTwoPrefetchesAndNoneWhilePreloadingIsPaused) {
    start_pages();
    app->prefetch_page(Page::album("1"), ctx());
    app->prefetch_page(Page::album("2"), ctx());
    app->prefetch_page(Page::album("3"), ctx());
    EXPECT_EQ(jobs.size(), 2u);
    EXPECT_EQ(app->prefetches_running->load(), 2u);
    // A refused prefetch leaves no entry behind. A loading entry without a job would never end and
    // would keep the page from being loaded later.
    EXPECT_EQ(entry("album:3"), nullptr);

    finish(0);
    // The place is given back when the job ends, which lets album 3 in on the second try.
    EXPECT_EQ(app->prefetches_running->load(), 1u);
    app->prefetch_page(Page::album("3"), ctx());
    EXPECT_EQ(jobs.size(), 2u);
    // Prefetching never marks a page as shown.
    EXPECT_TRUE(app->page_used_at.empty());

    finish(0);
    finish(0);
    EXPECT_EQ(app->prefetches_running->load(), 0u);

    active_perf_flags.store(active_perf_flags.load() | perf::preloading);
    app->prefetch_page(Page::album("4"), ctx());
    EXPECT_TRUE(jobs.empty());
    // The flag stops prefetches only. A page the user opens is loaded as usual and takes none of
    // the prefetch places.
    app->navigate(Page::album("4"), ctx());
    EXPECT_EQ(jobs.size(), 1u);
    EXPECT_EQ(app->prefetches_running->load(), 0u);
}

TEST_F(AppPages, PrefetchAndOpenShareOneJob) {
    start_pages();
    app->prefetch_page(Page::playlist("9"), ctx());
    // The entry is already loading, so opening the page waits for the prefetch's job instead of
    // adding one.
    app->navigate(Page::playlist("9"), ctx());
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(entry("playlist:9")->loading());
    finish();
    EXPECT_TRUE(entry("playlist:9")->ready());
    EXPECT_EQ(loads, std::vector<std::string>{"playlist:9"});
    // The job still counts as a prefetch after the page was opened, and it gives its place back at
    // the end.
    EXPECT_EQ(app->prefetches_running->load(), 0u);
}

TEST_F(AppPages, ReloadWhileLoadingStartsASecondJobAndTheLastAnswerStays) {
    int call = 0;
    // The two answers differ, so the state of the entry tells which of them was filed last.
    loaders.mix = [&call](std::string) -> PageOutcome {
        return ++call == 1 ? PageOutcome(PageDataBox{}) : PageOutcome(fail(std::string("second")));
    };
    start_pages();
    app->navigate(Page::mix("27"), ctx());
    app->reload_page(ctx());
    ASSERT_EQ(jobs.size(), 2u);
    finish(0);
    EXPECT_TRUE(entry("mix:27")->ready());
    // The first job has left the list, so index 0 is now the reload's job. Its failure replaces
    // the ready page: answers are filed as they arrive.
    finish(0);
    EXPECT_TRUE(entry("mix:27")->failed());

    // A message for a key that is gone (trimmed or reloaded) makes its entry.
    app->page_cache.clear();
    // The reload puts a loading entry into the empty cache, and the second clear removes it while
    // its job is still waiting. The answer then has no entry to go to.
    app->reload_page(ctx());
    app->page_cache.clear();
    finish(0);
    ASSERT_NE(entry("mix:27"), nullptr);
}

TEST_F(AppPages, ASongNumberThatDoesNotReadFailsAtOnce) {
    start_pages();
    // After the prefix, "dz:7" is not a number, and 18446744073709551616 is 2^64, one more than a
    // uint64_t holds.
    for (const char* id : {"dz:dz:7", "dz:18446744073709551616"}) {
        app->navigate(Page::song(id), ctx());
        const auto key = std::string("song:") + id;
        ASSERT_NE(entry(key), nullptr) << id;
        ASSERT_TRUE(entry(key)->failed());
        EXPECT_EQ(*entry(key)->error(), "Not found on Deezer.");
    }
    EXPECT_TRUE(jobs.empty());
    app->navigate(Page::song("dz:+0042"), ctx()); // no key: nothing at all
    // Leading zeros are allowed and the loader gets the number itself, 42.
    app->navigate(Page::song("dz:0042"), ctx());
    ASSERT_EQ(jobs.size(), 1u);
    finish();
    EXPECT_EQ(loads, std::vector<std::string>{"song:42"});
}

TEST_F(AppPages, ALoaderThatThrowsOrIsMissingStillEndsTheLoad) {
    // The exception must be caught inside the job, or the entry would stay loading. The page shows
    // a fixed text, not the message of the exception.
    loaders.artist = [](std::string) -> PageOutcome { throw std::runtime_error("broken reply"); };
    loaders.user = nullptr;
    start_pages();
    app->navigate(Page::artist("27"), ctx());
    finish();
    ASSERT_TRUE(entry("artist:27")->failed());
    EXPECT_EQ(*entry("artist:27")->error(), page_job_failed_text);

    app->navigate(Page::user("mirae"), ctx());
    // A loader that is not set is noticed before a job is started, so the page has failed without
    // a call to finish().
    EXPECT_TRUE(jobs.empty());
    ASSERT_TRUE(entry("user:mirae")->failed());
    EXPECT_EQ(*entry("user:mirae")->error(), page_loader_missing_text);

    // No thread to be had: the load fails now and a prefetch gives its place back.
    options.start_job = [](std::string, std::function<void()>) { return false; };
    // Started again so that the App uses the hook that refuses each job.
    start_pages();
    app->prefetch_page(Page::album("5"), ctx());
    EXPECT_TRUE(entry("album:5")->failed());
    // If a refused job kept its place, two refusals would use up both places and end prefetching
    // for good.
    EXPECT_EQ(app->prefetches_running->load(), 0u);
}

TEST_F(AppPages, TextsFromHistoryAndSwitchesReachTheLoaderUnchanged) {
    // The catalogue loaders refuse texts that are not plain numbers; the cache hands every text on
    // as it stands and keys it exactly.
    start_pages();
    for (const std::string text : {"1/../../user/5", "27?x=1#y", "a b\r\nHost: x", "%2e%2e"}) {
        app->navigate(Page::album(text), ctx());
        // The key holds the text character for character, so two texts that differ anywhere have
        // separate entries.
        ASSERT_NE(entry("album:" + text), nullptr);
    }
    while (!jobs.empty())
        finish();
    EXPECT_EQ(loads, (std::vector<std::string>{"album:1/../../user/5", "album:27?x=1#y", "album:a b\r\nHost: x",
                                               "album:%2e%2e"}));
}

TEST_F(AppPages, ASearchAlreadyCachedAsksForNoTasteProfile) {
    start_pages();
    app->navigate(Page::search("abba"), ctx());
    EXPECT_EQ(app->taste_requests(), 1u);
    finish();
    app->navigate(Page(K::Home), ctx());
    app->navigate(Page::search("abba"), ctx());
    // Still one: the profile is asked for when a search has to be loaded, and this one is in the
    // cache.
    EXPECT_EQ(app->taste_requests(), 1u);
    app->prefetch_page(Page::search("abba"), ctx());
    EXPECT_EQ(app->taste_requests(), 1u);
    app->navigate(Page::search("ABBA"), ctx());
    // Keys keep upper and lower case apart, so "ABBA" is a new search with its own load and its
    // own request.
    EXPECT_EQ(app->taste_requests(), 2u);
}

TEST_F(AppPages, ChartsFollowTheChosenGenre) {
    start_pages();
    app->chart_genre = 132;
    app->navigate(Page(K::Charts), ctx());
    finish();
    // The page stays the same while the genre changes. The load that follows uses the new genre's
    // key, so the first chart stays in the cache beside it.
    app->chart_genre = 0;
    app->load_current_page(ctx());
    finish();
    EXPECT_EQ(loads, (std::vector<std::string>{"charts:132", "charts:0"}));
    EXPECT_TRUE(entry("charts:132")->ready());
    EXPECT_TRUE(entry("charts:0")->ready());
}

TEST_F(AppPages, TrimKeepsTheCurrentTheTenNewestBackPagesAndLoadsAndDropsPrefetchedFirst) {
    start_pages();
    // Fourteen shown albums, oldest first, then the current page.
    for (int i = 0; i < 14; ++i) {
        app->navigate(Page::album(std::to_string(i)), ctx());
        // Gives each page its own time of showing. Without the steps there would be no telling
        // which album was shown longest ago.
        clock += 1s;
    }
    // Loading entries are never trimmed, so the albums must be finished before the limits below
    // can remove them.
    while (!jobs.empty())
        finish();
    // Two pages only prefetched, one loading.
    app->prefetch_page(Page::playlist("p1"), ctx());
    app->prefetch_page(Page::playlist("p2"), ctx());
    // Both prefetches have to end before the next one, since no more than two may run at once.
    finish(0);
    finish(0);
    app->prefetch_page(Page::playlist("loading"), ctx());
    // The history holds the home page and albums 0..12; the ten newest back pages are 3..12.
    ASSERT_EQ(app->back.size(), 14u);
    // Fourteen albums and three playlists. The home page is in the history but was never loaded,
    // so it has no entry.
    ASSERT_EQ(app->page_cache.size(), 17u);

    app->trim_page_cache(100);
    EXPECT_EQ(app->page_cache.size(), 17u);

    // Two entries must go. p1 and p2 were never shown and have no time in page_used_at, so they go
    // before any album.
    app->trim_page_cache(15);
    EXPECT_EQ(entry("playlist:p1"), nullptr);
    EXPECT_EQ(entry("playlist:p2"), nullptr);
    EXPECT_EQ(app->page_cache.size(), 15u);

    app->trim_page_cache(14);
    EXPECT_EQ(entry("album:0"), nullptr); // the least recently shown
    EXPECT_NE(entry("album:1"), nullptr);
    // The time goes together with the entry, so the map of times does not keep keys of pages that
    // are gone.
    EXPECT_EQ(app->page_used_at.count("album:0"), 0u);

    // The limit is a goal, not a promise: entries that must stay are kept even when more are left
    // than it allows.
    app->trim_page_cache(0);
    // Left: the current page, back pages 3..12 (ten) and the loading entry.
    EXPECT_EQ(app->page_cache.size(), 12u);
    EXPECT_NE(entry("album:13"), nullptr);
    EXPECT_NE(entry("album:3"), nullptr);
    EXPECT_EQ(entry("album:2"), nullptr);
    EXPECT_TRUE(entry("playlist:loading")->loading());
}

TEST_F(AppPages, HomeSeedsFollowPlayScoreTheDayAndUniqueArtists) {
    HomeSeeds seen;
    loaders.home = [&seen](HomeSeeds seeds) {
        seen = std::move(seeds);
        return PageOutcome(PageDataBox{});
    };
    // One hour into day 20000. The day is the whole number of 86400-second spans, so the extra
    // hour does not change it.
    const uint64_t now = 20000 * 86400ull + 3600;
    options.unix_now = [now] { return now; };
    Saved lib;
    auto visit = [](Place place, std::string title, uint32_t count, uint64_t last) {
        Visit v;
        v.place = std::move(place);
        v.title = std::move(title);
        v.count = count;
        v.last = last;
        return v;
    };
    // Scores: 10 plays 28 days ago = 3.33; 4 plays today = 4; 9 plays 14 days ago = 4.5.
    lib.played_artists = {visit(Place::artist("100"), "Old", 10, now - 28 * 86400),
                          visit(Place::artist("local-name"), "No id", 50, now),
                          visit(Place::artist("200"), "Today", 4, now),
                          visit(Place::album("300"), "An album", 99, now),
                          visit(Place::artist("400"), "Half", 9, now - 14 * 86400)};
    stored_library(lib);
    start_pages();
    app->load_current_page(ctx());
    finish();
    // The score is plays / (1 + days / 14), as in 9 / 2 = 4.5 and 10 / 3 = 3.33. Two artists are
    // kept, so "Old" loses. "No id" and the album have more plays but are not artists with a
    // catalogue id.
    EXPECT_EQ(seen.artists, (std::vector<std::pair<std::string, std::string>>{{"400", "Half"}, {"200", "Today"}}));

    // One played artist: the followed artists fill up from the day's position, skipping the seed.
    lib.played_artists = {visit(Place::artist("400"), "Half", 9, now)};
    // Five followed artists, so the day counts modulo 5. "400" repeats the played seed and "x" is
    // no catalogue id, so neither can be used to fill up.
    for (const char* id : {"1", "400", "x", "3", "4"})
        lib.followed_artists.push_back(ArtistInfo{id, std::string("F") + id, {}, {}, 0, 0});
    // Recent songs: no artist id, the seed's artist, two of one artist, then another.
    auto track = [](std::string id, std::string artist) {
        Track t;
        t.id = std::move(id);
        t.artist.id = std::move(artist);
        return t;
    };
    lib.recent = {track("dz:1", ""), track("dz:2", "400"), track("dz:3", "7"), track("dz:4", "7"),
                  track("dz:5", "8"), track("dz:6", "9")};
    stored_library(lib);
    start_pages();
    app->load_current_page(ctx());
    finish();
    // Day 20000 % 5 = 0: start at "1". (Day 20001 would start at "400", already a seed, then "x".)
    EXPECT_EQ(seen.artists, (std::vector<std::pair<std::string, std::string>>{{"400", "Half"}, {"1", "F1"}}));
    // One song for each artist, and two songs in all: dz:6 would qualify by its artist but comes
    // too late.
    ASSERT_EQ(seen.songs.size(), 2u);
    EXPECT_EQ(seen.songs[0].id, "dz:3");
    EXPECT_EQ(seen.songs[1].id, "dz:5");

    lib.played_artists.clear();
    stored_library(lib);
    // Day 20003 % 5 = 3, the fourth of the followed artists. With no played artist, both places
    // are filled from there: "3", then "4".
    options.unix_now = [now] { return now + 3 * 86400; }; // start at "3"
    start_pages();
    app->load_current_page(ctx());
    finish();
    EXPECT_EQ(seen.artists, (std::vector<std::pair<std::string, std::string>>{{"3", "F3"}, {"4", "F4"}}));
}

TEST_F(AppPages, JobsRunOnTheirOwnThreadsByDefault) {
    // Without a hook the App starts real threads, so the answer arrives at a moment the test does
    // not control.
    options.start_job = {};
    start_pages();
    app->navigate(Page::album("1"), ctx());
    // Waits up to 500 times 10 ms, about five seconds, and stops as soon as the load ends. The
    // drain belongs in the loop, because the entry changes only when the answer is taken from the
    // channel.
    for (int i = 0; i < 500 && entry("album:1")->loading(); ++i) {
        std::this_thread::sleep_for(10ms);
        app->drain_channels(ctx());
    }
    EXPECT_TRUE(entry("album:1")->ready());
}

} // namespace
} // namespace vorna
