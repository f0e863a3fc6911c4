// Navigation and its entry points on the headless App.
#include <gtest/gtest.h>

#include "app/pages/page_test_support.h"
#include "app/share_link.h"
#include "base/perf.h"
#include "net/account.h"
#include "platform/secret_store.h"

namespace vorna {

// Declared in vorna and not in the unnamed namespace, so that gtest finds it through the namespace
// of Page and prints readable pages when a comparison fails.
void PrintTo(const Page& page, std::ostream* os);

namespace {

using namespace std::chrono_literals;
using K = Page::Kind;

// Some tests sign in, and a session outlives the App that uses it. The constructor and destructor
// therefore both clear it, so no test starts signed in because of an earlier one.
class AppNavigate : public test::PagesHarness {
protected:
    AppNavigate() {
        env.set("VORNA_DEBUG_SECRET_STORE", "memory");
        forget_account_session_copy();
    }
    ~AppNavigate() override {
        // Erases the stored token as well as the copy held in the process. This body runs before
        // the base class is torn down, so env still exists and the erase goes to the store chosen
        // above.
        secret_erase(session_token_secret);
        forget_account_session_copy();
    }
    static Track song(std::string id, std::string album_id = "") {
        Track t;
        t.id = std::move(id);
        t.title = "T";
        t.artist.name = "A";
        // An empty id leaves the album unset, which is the case where open_song_album has no album
        // to open.
        if (!album_id.empty())
            t.album = AlbumRef{std::move(album_id), "Album"};
        return t;
    }
};

TEST_F(AppNavigate, HistoryBackForwardAndTheSamePage) {
    start_pages();
    app->navigate(Page::album("1"), ctx());
    app->navigate(Page::album("2"), ctx());
    // Leaving a page puts it at the end of back, so the start page comes first and the current
    // page is in neither list.
    EXPECT_EQ(app->back, (std::vector<Page>{Page(K::Home), Page::album("1")}));

    app->go_back(ctx());
    EXPECT_EQ(app->page, Page::album("1"));
    // Going back moves the page being left to forward instead of dropping it.
    EXPECT_EQ(app->forward, std::vector<Page>{Page::album("2")});
    // The same page again: no entry, the forward list stays.
    app->navigate(Page::album("1"), ctx());
    EXPECT_EQ(app->back, std::vector<Page>{Page(K::Home)});
    EXPECT_EQ(app->forward, std::vector<Page>{Page::album("2")});

    app->go_forward(ctx());
    EXPECT_EQ(app->page, Page::album("2"));
    EXPECT_TRUE(app->forward.empty());
    app->go_forward(ctx()); // nothing ahead
    EXPECT_EQ(app->page, Page::album("2"));

    app->go_back(ctx());
    app->navigate(Page(K::Queue), ctx());
    // Opening a different page drops what lay ahead: album 2 can no longer be reached by going
    // forward.
    EXPECT_TRUE(app->forward.empty());
    EXPECT_EQ(app->back, (std::vector<Page>{Page(K::Home), Page::album("1")}));

    app->back.clear();
    // With an empty history this does nothing, so the queue page stays.
    app->go_back(ctx());
    EXPECT_EQ(app->page, Page(K::Queue));
}

TEST_F(AppNavigate, SearchesTypedOnTheSearchPageReplaceItAndTheLastIsRemembered) {
    start_pages();
    app->navigate(Page(K::Liked), ctx());
    app->navigate(Page::search("first"), ctx());
    app->navigate(Page::search("second"), ctx());
    app->navigate(Page(K::Home), ctx());
    // "first" is missing from the history and from the remembered searches, because "second" took
    // its place while the search page was showing.
    EXPECT_EQ(app->back, (std::vector<Page>{Page(K::Home), Page(K::Liked), Page::search("second")}));
    EXPECT_EQ(app->saved.recent_searches, std::vector<std::string>{"second"});
}

TEST_F(AppNavigate, RememberedSearchesAreTrimmedUniqueAndTen) {
    start_pages();
    app->saved.recent_searches = {"Daft Punk", "abba", "Café"};
    // Trimmed to "DAFT punk", this matches "Daft Punk" without case. The old spelling goes and the
    // new one takes the front, so the count stays at three.
    app->remember_search("  DAFT punk \n");
    EXPECT_EQ(app->saved.recent_searches, (std::vector<std::string>{"DAFT punk", "abba", "Café"}));
    // É and é are different bytes outside ASCII, so this is a new entry beside "Café" and makes
    // four.
    app->remember_search("CAFÉ"); // only ASCII letters compare without case
    EXPECT_EQ(app->saved.recent_searches.size(), 4u);
    // Nothing is left after trimming, so nothing is stored.
    app->remember_search(" \t ");
    EXPECT_EQ(app->saved.recent_searches.size(), 4u);
    // Ten new texts on top of four would make 14. The list is cut at ten with the newest first, so
    // the four older ones fall off the end.
    for (int i = 0; i < 10; ++i)
        app->remember_search("s" + std::to_string(i));
    ASSERT_EQ(app->saved.recent_searches.size(), 10u);
    EXPECT_EQ(app->saved.recent_searches.front(), "s9");
    EXPECT_EQ(app->saved.recent_searches.back(), "s0");
}

TEST_F(AppNavigate, PerPageStateIsResetAndSettingsMeasureAgain) {
    start_pages();
    app->album_highlight = "dz:1";
    app->selected_rows = {1, 2};
    app->details_queue = {5, 6};
    app->youtube_lookup_queue = {song("dz:7")};
    // The pending set covers both queued and running look-ups. Emptying the queue must take dz:7
    // out of it too, while dz:8 keeps its mark because its job is still under way.
    app->youtube_lookups_pending = {"dz:7", "dz:8"}; // dz:8 is running
    app->cache_size = 123;
    app->navigate(Page(K::Liked), ctx());
    EXPECT_FALSE(app->album_highlight);
    EXPECT_TRUE(app->selected_rows.empty());
    EXPECT_TRUE(app->details_queue.empty());
    EXPECT_TRUE(app->youtube_lookup_queue.empty());
    EXPECT_EQ(app->youtube_lookups_pending, std::unordered_set<std::string>{"dz:8"});
    EXPECT_EQ(app->cache_size, 123u);
    app->navigate(Page(K::Settings), ctx());
    // An unset size stands for "not measured"; the visit to the liked songs above left the old
    // number alone.
    EXPECT_FALSE(app->cache_size);
}

TEST_F(AppNavigate, TheHiddenThemeIsFoundOnce) {
    start_pages();
    // The word is found inside a longer text and in mixed case. The search itself still opens as
    // typed.
    app->navigate(Page::search("my WobbleWobble mix"), ctx());
    EXPECT_TRUE(app->saved.settings.found_secret_theme);
    EXPECT_EQ(app->saved.settings.theme, "Wobble");
    EXPECT_TRUE(app->saved.settings.scheme.empty());
    EXPECT_TRUE(app->save_now);
    ASSERT_TRUE(app->toast_slot);
    EXPECT_NE(app->toast_slot->text.find("You found a secret theme."), std::string::npos);
    EXPECT_EQ(app->page, Page::search("my WobbleWobble mix"));

    app->toast_slot.reset();
    // The toast, the save request and the theme are put back but found_secret_theme stays set, so
    // a second unlock would show in the checks below.
    app->save_now = false;
    app->saved.settings.theme = "Default";
    app->navigate(Page::search("wobblewobble"), ctx());
    EXPECT_FALSE(app->toast_slot);
    EXPECT_EQ(app->saved.settings.theme, "Default");
    EXPECT_EQ(app->page, Page::search("wobblewobble"));
}

TEST_F(AppNavigate, RedirectsBeforeComparing) {
    start_pages();
    app->artist_redirects["Daft Punk"] = "27";
    app->navigate(Page::artist("Daft Punk"), ctx());
    EXPECT_EQ(app->page, Page::artist("27"));
    // The name becomes "27" before it is compared with the current page, so this counts as the
    // same page and back still holds just the start page.
    app->navigate(Page::artist("Daft Punk"), ctx());
    EXPECT_EQ(app->back.size(), 1u);

    // Signed out, a user page is that user's page; signed in as that user it is the profile.
    app->navigate(Page::user("alice"), ctx());
    EXPECT_EQ(app->page, Page::user("alice"));
    store_account_session(Session{"tok", "alice", ""});
    app->navigate(Page(K::Home), ctx());
    app->navigate(Page::user("alice"), ctx());
    EXPECT_EQ(app->page, Page(K::Profile));
    // User names are compared exactly: with "alice" signed in, "Alice" is somebody else's page.
    app->navigate(Page::user("Alice"), ctx());
    EXPECT_EQ(app->page, Page::user("Alice"));
}

TEST_F(AppNavigate, OpeningArtistsByIdByKnownNameOrAfterALookUp) {
    std::vector<std::string> asked;
    // Stands in for the online look-up and notes each name it is asked for. It can answer with a
    // plain id, with a text that is no id, or with no match.
    options.find_artist_id = [&asked](const std::string& name) -> std::optional<std::string> {
        asked.push_back(name);
        if (name == "Daft Punk")
            return "27";
        if (name == "Path")
            return "1/../2";
        return std::nullopt;
    };
    start_pages();
    app->open_artist(ArtistRef{"27", "Daft Punk", {}}, ctx());
    EXPECT_EQ(app->page, Page::artist("27"));
    app->saved.artist_ids["Justice"] = "3";
    // "local-artist" is no catalogue id, so the name decides. It is already in artist_ids, and no
    // look-up is made.
    app->open_artist(ArtistRef{"local-artist", "Justice", {}}, ctx());
    EXPECT_EQ(app->page, Page::artist("3"));
    // Neither the id nor the blank name is usable: the page stays and no look-up is left waiting.
    app->open_artist(ArtistRef{"x", " \t", {}}, ctx());
    EXPECT_EQ(app->page, Page::artist("3"));
    EXPECT_FALSE(app->artist_lookup_rx);
    // Drops the page loads started so far, so that indexes 0 and 1 below are the two look-ups.
    jobs.clear();

    // Two quick look-ups: only the second one's answer opens a page.
    app->open_artist(ArtistRef{"", "Nobody", {}}, ctx());
    app->open_artist(ArtistRef{"", "Daft Punk", {}}, ctx());
    EXPECT_EQ(app->page, Page::artist("3"));
    ASSERT_EQ(jobs.size(), 2u);
    // Run in the order they were started. Had the first answer counted, "Nobody" would have opened
    // a search page.
    jobs[0].body();
    jobs[1].body();
    jobs.clear();
    app->drain_channels(ctx());
    EXPECT_EQ(app->page, Page::artist("27"));
    // A found id is saved under the name, so opening this artist again takes the same short way as
    // "Justice" above.
    EXPECT_EQ(app->saved.artist_ids.at("Daft Punk"), "27");
    EXPECT_FALSE(app->artist_lookup_rx);

    // No match: a search for the name, kept in the search box.
    app->open_artist(ArtistRef{"", " Nobody ", {}}, ctx());
    finish();
    EXPECT_EQ(app->page, Page::search(" Nobody "));
    EXPECT_EQ(app->search_text, " Nobody ");

    // An answer that is no plain id is no match either.
    jobs.clear();
    // The look-up answers "1/../2" here. Such a text must not become an artist id, so the name is
    // searched for instead.
    app->open_artist(ArtistRef{"", "Path", {}}, ctx());
    finish();
    EXPECT_EQ(app->page, Page::search("Path"));
    // Neither the artist with id 27, nor "Justice", nor the blank name is listed: those three were
    // settled without a look-up.
    EXPECT_EQ(asked, (std::vector<std::string>{"Nobody", "Daft Punk", " Nobody ", "Path"}));
}

TEST_F(AppNavigate, ASongOpensItsAlbumOrItsOwnPageAndIsHighlighted) {
    start_pages();
    // Moves the clock on from its start, so that a highlight time that was never set would not
    // pass for the right one.
    runner->step(0.5);
    const double at = ctx().time();
    app->album_highlight = "old";
    app->open_song_album(song("dz:1", "302127"), ctx());
    EXPECT_EQ(app->page, Page::album("302127"));
    EXPECT_EQ(app->album_highlight, "dz:1");
    EXPECT_EQ(app->album_highlight_at, at);

    // "local-album:x" is not a catalogue album, so the song's own page opens instead and the track
    // is kept in song_page_tracks under its id.
    app->open_song_album(song("local:/a.mp3", "local-album:x"), ctx());
    EXPECT_EQ(app->page, Page::song("local:/a.mp3"));
    EXPECT_EQ(app->album_highlight, "local:/a.mp3");
    EXPECT_EQ(app->song_page_tracks.at("local:/a.mp3").title, "T");

    app->open_song_album(song("dz:2"), ctx());
    EXPECT_EQ(app->page, Page::song("dz:2"));
    // A catalogue song without an album also gets its own page, and the load for that page has
    // already begun.
    EXPECT_EQ(entry("song:dz:2")->loading(), true);
}

TEST_F(AppNavigate, PastedTextsOpenShareLinksOrSearch) {
    start_pages();
    // The spaces around the link are ignored. A link that opens a page empties the search box,
    // whereas a text that ends up as a search stays in it.
    app->search_text = std::string(" ") + std::string(share_site_base) + "p.html?id=AbCdE12345 ";
    app->open_pasted_link(ctx());
    EXPECT_EQ(app->page, Page::public_playlist("AbCdE12345"));
    EXPECT_TRUE(app->search_text.empty());
    EXPECT_NE(entry("public:AbCdE12345"), nullptr);

    // %72 is an escaped "r", so decoding would give "mirae". The name is not decoded: the link is
    // not accepted and the whole text is searched for.
    app->search_text = std::string(share_site_base) + "u.html?name=mi%72ae";
    app->open_pasted_link(ctx());
    EXPECT_EQ(app->page, Page::search(std::string(share_site_base) + "u.html?name=mi%72ae"));

    app->search_text = "  Daft Punk\n";
    app->open_pasted_link(ctx());
    EXPECT_EQ(app->page, Page::search("Daft Punk"));
    EXPECT_EQ(app->search_text, "  Daft Punk\n");

    const Page before = app->page;
    app->search_text = " \n";
    app->open_pasted_link(ctx());
    EXPECT_EQ(app->page, before);

    EXPECT_TRUE(app->parse_share_link(std::string(share_site_base) + "u.html?name=mirae", ctx()));
    EXPECT_EQ(app->page, Page::user("mirae"));
    // The result says whether the text was a share link; a bare user name is not one, though the
    // full link above it is.
    EXPECT_FALSE(app->parse_share_link("mirae", ctx()));
}

TEST_F(AppNavigate, OpenAndPlayMarksThePageAsPassed) {
    start_pages();
    app->artist_redirects["Daft Punk"] = "27";
    app->open_and_play(Page::album("5"), ctx());
    EXPECT_EQ(app->page, Page::album("5"));
    EXPECT_TRUE(app->take_play_marker(ctx()));
    // The marker is good for one start: taking it removes it, so a later call for the same page
    // does not play again.
    EXPECT_FALSE(app->take_play_marker(ctx())); // taken

    // A Play on a card of the page already shown plays it.
    app->open_and_play(Page::album("5"), ctx());
    // Opening the page already shown adds no history, yet it must still set a fresh marker or the
    // Play button would do nothing.
    EXPECT_EQ(app->back.size(), 1u);
    EXPECT_TRUE(app->take_play_marker(ctx()));

    // The marker names the page as passed in, before the redirect: it does not match.
    app->open_and_play(Page::artist("Daft Punk"), ctx());
    EXPECT_EQ(app->page, Page::artist("27"));
    EXPECT_FALSE(app->take_play_marker(ctx()));
    // A newer marker replaces it.
    app->open_and_play(Page::album("6"), ctx());
    EXPECT_TRUE(app->take_play_marker(ctx()));
}

TEST_F(AppNavigate, TrackLookUpsQueueTheFirstEightyCatalogueSongsOnce) {
    start_pages();
    std::vector<Track> list;
    for (int i = 1; i <= 200; ++i)
        list.push_back(song("dz:" + std::to_string(i)));
    app->queue_track_lookups(list);
    ASSERT_EQ(app->details_queue.size(), 80u);
    EXPECT_EQ(app->details_queue.front(), 1u);
    EXPECT_EQ(app->details_queue.back(), 80u);
    // The limit covers the first 80 songs of the list, not 80 for each call: the second call
    // neither repeats songs 1 to 80 nor moves on to 81.
    app->queue_track_lookups(list);
    EXPECT_EQ(app->details_queue.size(), 80u);

    app->details_queue.clear();
    Track featured = song("dz:9");
    featured.featured.push_back(ArtistRef{"1", "Guest", {}});
    app->saved.featured_checked.insert("dz:10");
    app->details_failed.insert("dz:11");
    // Two numbers survive. "+12" reads as 12, and the later dz:12 is a duplicate; 13 is new. The
    // others drop out because they have a guest already, are local, were checked or failed before,
    // or hold no valid number; 18446744073709551616 is one more than a uint64_t can hold.
    app->queue_track_lookups({song("dz:+12"), featured, song("local:/a.mp3"), song("dz:10"), song("dz:11"),
                              song("dz:"), song("dz:+"), song("dz:-5"), song("dz:dz:7"), song("dz:12"),
                              song("dz:18446744073709551616"), song("dz:13")});
    EXPECT_EQ(app->details_queue, (std::deque<uint64_t>{12, 13}));

    // A new page empties the queue; coming back queues the songs again.
    app->navigate(Page::album("1"), ctx());
    EXPECT_TRUE(app->details_queue.empty());
    app->queue_track_lookups({song("dz:13")});
    EXPECT_EQ(app->details_queue, std::deque<uint64_t>{13});

    app->details_queue.clear();
    // The flag is added with an or so that other flags stay as they are. While it is set, no song
    // is queued.
    active_perf_flags.store(active_perf_flags.load() | perf::lookups);
    app->queue_track_lookups({song("dz:13")});
    EXPECT_TRUE(app->details_queue.empty());
}

TEST_F(AppNavigate, LocalFilesSwitchedOffOnTheirPageGoHome) {
    start_pages();
    app->saved.settings.show_local_files = true;
    app->navigate(Page(K::LocalFiles), ctx());
    const Settings old = app->saved.settings;
    app->saved.settings.show_local_files = false;
    app->apply_settings(old, ctx());
    EXPECT_EQ(app->page, Page(K::Home));
    app->navigate(Page(K::Liked), ctx());
    // The same change of settings applied on another page leaves that page alone; only the local
    // files page has to be left.
    app->apply_settings(old, ctx());
    EXPECT_EQ(app->page, Page(K::Liked));
}

TEST_F(AppNavigate, TheStartSwitchChoosesTheFirstPageWithoutHistory) {
    struct Row {
        const char* open;
        Page page;
    };
    Saved lib;
    // "playlist:1" is a position in this list counted from zero, so two playlists are needed for
    // it to exist.
    lib.playlists.resize(2);
    stored_library(lib);
    for (const Row& row : std::vector<Row>{{"liked", Page(K::Liked)},
                                           {"search:a \"b\"", Page::search("a \"b\"")},
                                           {"artist:1/../x", Page::artist("1/../x")},
                                           {"user:mirae", Page::user("mirae")},
                                           {"playlist:1", Page::local(1)},
                                           {"nonsense", Page(K::Home)}}) {
        // Set before start_pages, since the first page is chosen while the App starts. Each row
        // starts the App anew.
        env.set("VORNA_DEBUG_OPEN", row.open);
        start_pages();
        EXPECT_EQ(app->page, row.page) << row.open;
        // The chosen page takes the place of the home page instead of being opened from it, so
        // there is nothing to go back to.
        EXPECT_TRUE(app->back.empty());
    }
}

TEST_F(AppNavigate, CopyingAShareCode) {
    Saved lib;
    lib.profile.name = "Mirae";
    lib.playlists.resize(1);
    lib.playlists[0].name = "Road";
    lib.playlists[0].tracks = {song("dz:42")};
    stored_library(lib);
    start_pages();
    // The library has one playlist, at index 0. Index 1 is past the end and must change neither
    // the clipboard nor the toast.
    app->copy_share_code(1, ctx());
    EXPECT_FALSE(app->toast_slot);
    EXPECT_TRUE(runner->clipboard_text.empty());
    app->copy_share_code(0, ctx());
    EXPECT_TRUE(runner->clipboard_text.starts_with("vorna1:"));
    ASSERT_TRUE(app->toast_slot);
    EXPECT_EQ(app->toast_slot->text, "Share code copied. Friends paste it into Import playlist.");
}

} // namespace
} // namespace vorna
