// The page router on the headless App: the page-data protocol, the arms drawn from the App's own
// state, and the pages' empty states.
#include <gtest/gtest.h>

#include "app/app.h"
#include "online/deezer/deezer_pages.h"
#include "router_harness.h"
#include "ui/pages/song_list.h"

namespace vorna {
namespace {

using K = Page::Kind;

// Adds nothing to the harness and only gives these tests a common name. GoogleTest builds a new
// fixture for each test, so harness members changed in one test do not carry over to the next.
class PagesRouter : public test::RouterHarness {};

TEST_F(PagesRouter, ALoadIsAskedForOncePerKeyAndShowsPlaceholdersMeanwhile) {
    start_router();
    app->navigate(Page::album("302127"), ctx());
    // Counted here rather than from zero, since the first page has put a job of its own in the
    // list. What matters is that five more frames over a loading entry add none.
    const size_t after_open = jobs.size();
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(jobs.size(), after_open);
    ASSERT_NE(entry("album:302127"), nullptr);
    EXPECT_TRUE(entry("album:302127")->loading());
    EXPECT_FALSE(drew("Something went wrong"));

    // A page with no entry at all asks for it from the router.
    app->page = Page::playlist("77");
    // Setting app->page directly goes round navigate, so only drawing can start this load. The
    // first frame adds one job, and the second finds the loading entry and adds nothing.
    frame();
    EXPECT_EQ(jobs.size(), after_open + 1);
    frame();
    EXPECT_EQ(jobs.size(), after_open + 1);
    EXPECT_TRUE(entry("playlist:77")->loading());
}

TEST_F(PagesRouter, AFailedLoadShowsTheErrorAndTryAgainStartsOneNewLoad) {
    loaders.album = [](std::string) { return PageOutcome(fail(std::string("Deezer is busy."))); };
    start_router();
    jobs.clear(); // the first page's home feed, not looked at here
    app->navigate(Page::album("5"), ctx());
    // Runs the queued album job, which leaves the job list empty. The failure shows only once the
    // next frame draws the entry.
    finish();
    frame();
    EXPECT_TRUE(drew("Something went wrong"));
    EXPECT_TRUE(drew("Deezer is busy."));
    ASSERT_NE(widget("Try again"), nullptr);
    // One more frame over the failed entry. If a failure were treated like a missing entry, each
    // frame would queue the load again and the error would be gone before anyone could read it.
    frame();
    EXPECT_TRUE(entry("album:5")->failed()) << "kept until the button is clicked";
    EXPECT_TRUE(jobs.empty());

    ASSERT_TRUE(click("Try again"));
    // By the time the click returns, the failed entry is a loading one with a single job. The
    // frame that follows must take it as already asked for, so the count stays at 1.
    EXPECT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(entry("album:5")->loading());
    frame();
    EXPECT_FALSE(drew("Something went wrong"));
    EXPECT_EQ(jobs.size(), 1u);
}

TEST_F(PagesRouter, DataOfAnotherVariantStaysInTheCacheUntouched) {
    start_router();
    jobs.clear(); // the first page's home feed, not looked at here
    auto data = std::make_shared<PageData>();
    // An album key that holds songs: the entry is ready, but not with what an album page draws.
    // The page must neither replace it nor ask for a load.
    data->value = PageData::Songs{};
    app->page_cache["album:9"] = PageEntry{PageEntry::Ready{data}};
    app->page = Page::album("9");
    frame();
    frame();
    ASSERT_TRUE(entry("album:9")->ready());
    // Compares addresses, not contents, so a reload that brought equal data would fail here too.
    EXPECT_EQ(entry("album:9")->data(), data.get());
    EXPECT_TRUE(jobs.empty());
}

TEST_F(PagesRouter, SongPages) {
    start_router();
    // A song id that is neither a catalogue id nor opened this run.
    open(Page::song("local:/music/a.mp3"));
    EXPECT_TRUE(drew("Song not found"));
    EXPECT_TRUE(drew("Open it again from a list."));
    // Opened through "Go to song": no error.
    app->song_page_tracks["local:/music/a.mp3"] = test::song("local:/music/a.mp3", "A");
    // The page is not opened again; only the map has gained a track. The error goes because the
    // song is looked up when drawing, not once on opening.
    frame();
    EXPECT_FALSE(drew("Song not found"));
    // A catalogue id follows the protocol; "dz:4a" has no key and draws nothing.
    open(Page::song("dz:42"));
    EXPECT_TRUE(entry("song:dz:42"));
    open(Page::song("dz:4a"));
    EXPECT_FALSE(drew("Song not found"));
    EXPECT_EQ(entry("song:dz:4a"), nullptr);
}

TEST_F(PagesRouter, OwnPlaylistsByIndex) {
    Saved saved;
    LocalPlaylist list;
    list.name = "Home"; // a name that is also a UI text: shown as typed
    // 100 + 200 seconds make 300, the "5 min" expected in the line under the title.
    list.tracks = {test::song("dz:1", "One", 100), test::song("dz:2", "Two", 200)};
    saved.playlists = {list};
    stored_library(saved);
    start_router();
    open(Page::local(0));
    EXPECT_TRUE(drew("Your playlist · 2 songs · 5 min"));
    EXPECT_TRUE(drew("Home"));
    EXPECT_TRUE(drew("PLAYLIST"));
    // Past the last playlist: an empty page area.
    open(Page::local(3));
    // Index 0 is the only valid one here. Index 3 must not fall back to another playlist, nor pass
    // for a playlist that exists but has no songs.
    EXPECT_FALSE(drew("Home"));
    EXPECT_FALSE(drew("It's quiet in here"));
}

TEST_F(PagesRouter, LikedSongsAreCopiedOnlyWhenTheListChanges) {
    Saved saved;
    saved.liked = {test::song("dz:1", "One")};
    stored_library(saved);
    start_router();
    open(Page(K::Liked));
    EXPECT_TRUE(drew("1 song"));
    const auto snapshot = app->liked_snapshot;
    ASSERT_TRUE(snapshot);
    frame();
    EXPECT_EQ(app->liked_snapshot, snapshot);

    app->saved.liked.insert(app->saved.liked.begin(), test::song("dz:2", "Two"));
    // The next frame finds no snapshot and copies saved.liked again, now with two songs.
    app->liked_snapshot.reset(); // what every change of the liked list does
    frame();
    EXPECT_TRUE(drew("2 songs"));
    EXPECT_EQ(app->liked_snapshot->size(), 2u);
}

TEST_F(PagesRouter, LocalFilesWhileTheFirstScanRuns) {
    start_router();
    // While a scan runs over an empty list, the page shows its title but does not yet claim that
    // there is no music, as the scan may still find some.
    app->local_scanning = true;
    open(Page(K::LocalFiles));
    EXPECT_TRUE(drew("Local Files"));
    EXPECT_FALSE(drew("It's quiet in here"));
    app->local_scanning = false;
    frame();
    EXPECT_TRUE(drew("It's quiet in here"));
    EXPECT_TRUE(drew("Put music files in your Music folder and they'll show up here."));
    app->local_tracks = {test::song("local:/m/a.flac", "Found")};
    // The scan flag counts only while the list is empty: with one song known, a running scan does
    // not hold back its row.
    app->local_scanning = true;
    frame();
    EXPECT_TRUE(drew("Found"));
}

// A page with nothing in it and the texts that must all be drawn there.
struct EmptyCase {
    Page page;
    std::vector<std::string> texts;
};

TEST_F(PagesRouter, EveryLibraryPageHasItsEmptyState) {
    Saved saved;
    LocalPlaylist empty;
    empty.name = "Nothing yet";
    // The playlist exists but has no songs, so Page::local(0) reaches the empty state and not the
    // blank area of an index past the end.
    saved.playlists = {empty};
    stored_library(saved);
    start_router();
    const std::vector<EmptyCase> cases = {
        {Page(K::Liked), {"Liked Songs", "It's quiet in here", "Tap the heart on any song to save it here."}},
        {Page(K::Recent), {"Recently Played", "Your last 50 songs, stored only on this computer",
                           "Songs you play will show up here."}},
        {Page::local(0), {"Nothing yet", "Right-click any song and choose “Add to playlist”.", "Delete playlist"}},
        {Page(K::LikedAlbums), {"Liked Albums", "No liked albums yet", "Tap the heart on an album's page to save it here."}},
        {Page(K::LikedPlaylists),
         {"Liked Playlists", "No liked playlists yet", "Tap the heart on a playlist's page to save it here."}},
        {Page(K::FollowedArtists), {"Your Artists", "You're not following anyone yet",
                                    "Press Follow on an artist's page or in search to see them here."}},
        {Page(K::Queue), {"Queue", "Nothing playing", "Pick a song and your queue will appear here."}},
    };
    for (const EmptyCase& c : cases) {
        open(c.page);
        for (const std::string& t : c.texts)
            EXPECT_TRUE(drew(t)) << page_debug_text(c.page) << ": " << t;
        // With nothing played yet, there is no history to clear, so even Recently Played must not
        // offer the button.
        EXPECT_FALSE(drew("Clear history"));
    }
}

TEST_F(PagesRouter, TheEmptyPlaylistsDeleteButtonOpensTheConfirmation) {
    Saved saved;
    LocalPlaylist a, b;
    a.name = "A";
    b.name = "B";
    saved.playlists = {a, b};
    stored_library(saved);
    start_router();
    // The second of two playlists is opened on purpose: a button that passed on a fixed 0 would go
    // unnoticed with the first.
    open(Page::local(1));
    ASSERT_TRUE(click("Delete playlist"));
    EXPECT_EQ(app->delete_playlist_confirm, std::optional<size_t>(1));
}

TEST_F(PagesRouter, TotalDuration) {
    struct Case {
        std::vector<std::pair<std::string, uint32_t>> songs;
        std::string text;
    };
    // Seconds left over are dropped, not rounded: 3599 gives 59 min, and 7325 = 2 × 3600 + 125
    // gives 2 hr 2 min. The minutes stay even at zero, as in "1 hr 0 min". The last case adds up
    // to 91 seconds, so 1 min.
    const std::vector<Case> cases = {
        {{}, "0 min"},
        {{{"local:a", 59}}, "0 min"},
        {{{"local:a", 3599}}, "59 min"},
        {{{"local:a", 3600}}, "1 hr 0 min"},
        {{{"local:a", 7325}}, "2 hr 2 min"},
        {{{"dz:1", 30}, {"local:b", 20}}, "0 min"}, // a preview without a cached full length adds 0
        {{{"dz:2", 31}, {"dz:3", 60}}, "1 min"},
    };
    for (const Case& c : cases) {
        std::vector<Track> songs;
        // The id serves as the title too. Its prefix matters to the sum, since a 30-second "dz:"
        // song is taken as a preview while a local file counts as it is.
        for (const auto& [id, d] : c.songs)
            songs.push_back(test::song(id, id, d));
        EXPECT_EQ(pages::total_duration_text(songs), c.text);
    }
}

} // namespace
} // namespace vorna
