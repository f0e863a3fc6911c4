// Song actions carried out by the headless App, and play/pause.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app_harness.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using namespace song_actions;

// Sends song actions through the App's menu handler and checks the queue, playlists, selection,
// clipboard and toast they leave behind. act() passes a batch of actions together with the rows
// the page shows, because some actions name a row and not a song. Jobs are recorded by label and
// never run, so a started job stays unfinished for the whole test. State carries over from one
// act() to the next within a test, so later expectations build on earlier ones.
class SongActions : public test::AppHarness {
protected:
    std::vector<std::string> job_labels;
    SongActions() {
        options.start_job = [this](std::string label, std::function<void()>) {
            job_labels.push_back(std::move(label));
            return true;
        };
        // A fixed time, so the stored "added" times can be compared with 1000.
        options.unix_now = [] { return uint64_t{1000}; };
    }
    static Track song(const std::string& id) {
        Track t;
        t.id = id;
        // Title and artist are predictable, which is where toast texts such as “TC” and the search
        // words in the share links come from.
        t.title = "T" + id;
        t.artist.name = "A b";
        return t;
    }
    static std::vector<Track> songs(std::initializer_list<const char*> ids) {
        std::vector<Track> out;
        for (const char* id : ids)
            out.push_back(song(id));
        return out;
    }
    std::vector<std::string> queue_ids() const {
        std::vector<std::string> out;
        for (const Track& t : app->queue)
            out.push_back(t.id);
        return out;
    }
    void act(std::vector<SongAction> actions, const std::vector<Track>& shown = {}) {
        app->song_menu_action(std::move(actions), shown, runner->ctx());
    }
    // Gives the toast still in the slot, or an empty string. An action that sets none leaves the
    // earlier text to be read.
    std::string toast() const { return app->toast_slot ? app->toast_slot->text : ""; }
};

TEST_F(SongActions, PlayOnTheQueuePageAndElsewhere) {
    start();
    app->queue = songs({"a", "b", "c", "d", "e"});
    app->now_playing = app->queue[0];
    app->page = Page(Page::Kind::Queue);
    // On the queue page rows count from the song after the current one: row 2 with position 0 is
    // queue index 0 + 1 + 2 = 3, song d.
    act({Play{2}});
    EXPECT_EQ(app->queue_pos, 3u);
    EXPECT_EQ(app->now_playing->id, "d");

    app->page = Page(Page::Kind::Liked);
    // On another page the row is an index into the shown songs, and those replace the whole queue.
    act({Play{1}}, songs({"x", "y"}));
    EXPECT_EQ(queue_ids(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(app->now_playing->id, "y");
}

TEST_F(SongActions, AddingToTheQueue) {
    start();
    app->queue = songs({"A", "B", "C", "D"});
    app->now_playing = app->queue[0];
    // Marks C and D as put there by autoplay. A song the user adds goes ahead of that tail, so N
    // lands between B and C.
    app->autoplay_added = {"C", "D"};
    act({AddToQueue{song("N")}});
    EXPECT_EQ(queue_ids(), (std::vector<std::string>{"A", "B", "N", "C", "D"}));
    EXPECT_EQ(toast(), "Added to queue");

    // Asking for C by hand puts a copy right after the current song and takes its id off the
    // autoplay set, which holds ids and not positions.
    act({PlayNext{song("C")}});
    EXPECT_EQ(queue_ids(), (std::vector<std::string>{"A", "C", "B", "N", "C", "D"}));
    EXPECT_FALSE(app->autoplay_added.contains("C"));
    EXPECT_EQ(toast(), "“TC” will play next");
    // Seen from the end, D is still an autoplay song but C no longer is, so M goes between them.
    act({AddToQueue{song("M")}});
    EXPECT_EQ(queue_ids(), (std::vector<std::string>{"A", "C", "B", "N", "C", "M", "D"}))
        << "the old autoplay copy no longer stops it";

    // An empty list is not the same as no list: once the optional is set, added songs are recorded
    // in the unshuffled order as well.
    app->unshuffled_queue = std::vector<Track>{};
    act({AddToQueue{song("U")}, PlayNext{song("V")}});
    ASSERT_EQ(app->unshuffled_queue->size(), 2u);
    EXPECT_EQ((*app->unshuffled_queue)[1].id, "V");
}

TEST_F(SongActions, NothingPlayingStartsTheAddedSong) {
    start();
    act({PlayNext{song("a")}});
    EXPECT_EQ(app->now_playing->id, "a");

    app->now_playing.reset();
    app->queue = songs({"q1", "q2"});
    app->queue_pos = 0;
    // Unlike the empty queue above, there are songs here already, so playback starts at position 0
    // with q1 and not with the added n.
    act({PlayNext{song("n")}});
    EXPECT_EQ(app->now_playing->id, "q1") << "play next starts the queue from its first song";

    app->now_playing.reset();
    // Add to queue differs from play next here: the added song itself starts, although others
    // stand before it.
    act({AddToQueue{song("z")}});
    EXPECT_EQ(app->now_playing->id, "z");
}

TEST_F(SongActions, MovingAndRemovingUpcomingSongs) {
    start();
    app->queue = songs({"cur", "1", "2", "3", "4", "5"});
    // Each case starts from the order the one before it left. Rows count from the first upcoming
    // song, and the second number is how far to move. A move past either end stops at that end, as
    // {0, 100} shows by taking 5 from first to last; row 9 does not exist and changes nothing.
    struct Case {
        SongAction action;
        std::vector<std::string> after;
    } cases[] = {
        {Move{0, -1}, {"cur", "1", "2", "3", "4", "5"}},
        {Move{4, 1}, {"cur", "1", "2", "3", "4", "5"}},
        {Move{4, -4}, {"cur", "5", "1", "2", "3", "4"}},
        {Move{9, -1}, {"cur", "5", "1", "2", "3", "4"}},
        {Move{0, 100}, {"cur", "1", "2", "3", "4", "5"}},
    };
    for (auto& c : cases) {
        act({c.action});
        EXPECT_EQ(queue_ids(), c.after);
    }
    app->unshuffled_queue = songs({"4", "x", "2", "4"});
    // The rows go from high to low, so a removal does not shift the ones still to come: row 3 is
    // 4, row 1 is 2, row 0 is 1, and row 9 is ignored. In the unshuffled list one entry goes per
    // removed song, so the second 4 stays; 1 is not in that list at all.
    act({RemoveFromQueue{3}, RemoveFromQueue{1}, RemoveFromQueue{0}, RemoveFromQueue{9}});
    EXPECT_EQ(queue_ids(), (std::vector<std::string>{"cur", "3", "5"}));
    std::vector<std::string> unshuffled;
    for (auto& t : *app->unshuffled_queue)
        unshuffled.push_back(t.id);
    EXPECT_EQ(unshuffled, (std::vector<std::string>{"x", "4"}));
    EXPECT_EQ(app->queue_pos, 0u);
}

TEST_F(SongActions, PlaylistsAndLikes) {
    start();
    app->saved.playlists.resize(1);
    app->saved.playlists[0].name = "Mix";
    act({AddToPlaylist{0, song("a")}});
    EXPECT_EQ(toast(), "Added to “Mix”");
    EXPECT_EQ(app->saved.playlists[0].added.at("a"), 1000u);
    // A value other than the fixed time shows that adding the song again does not refresh its
    // date.
    app->saved.playlists[0].added["a"] = 5;
    // Playlist 3 does not exist; that action is dropped and leaves the toast of the one before it
    // in place.
    act({AddToPlaylist{0, song("a")}, AddToPlaylist{3, song("b")}});
    EXPECT_EQ(toast(), "Already in “Mix”");
    EXPECT_EQ(app->saved.playlists[0].tracks.size(), 1u);
    EXPECT_EQ(app->saved.playlists[0].added.at("a"), 5u);

    // Liking l1 a second time neither takes the like away nor stores a second copy.
    act({Like{song("l1")}, Like{song("l2")}, Like{song("l1")}});
    ASSERT_EQ(app->saved.liked.size(), 2u);
    EXPECT_EQ(app->saved.liked[0].id, "l2");
    EXPECT_TRUE(app->liked_ids.contains("l1"));
    EXPECT_EQ(app->saved.liked_added.at("l1"), 1000u);

    act({NewPlaylistWithSongs{songs({"p", "q"})}});
    ASSERT_TRUE(app->new_playlist_dialog);
    EXPECT_EQ(app->new_playlist_dialog->second.size(), 2u);
    // A new request replaces the songs waiting in the dialog; it does not add to them.
    act({NewPlaylistWithSong{song("r")}});
    EXPECT_EQ(app->new_playlist_dialog->second.size(), 1u);
}

TEST_F(SongActions, RemovingFromAPlaylistGoesByTheShownRowsId) {
    start();
    app->saved.playlists.resize(1);
    // This reference stays valid only while the playlists vector is not resized.
    auto& p = app->saved.playlists[0];
    p.tracks = songs({"a", "b", "a", "c"});
    p.added = {{"a", 1}, {"b", 2}, {"c", 3}};
    app->page = Page::local(0);
    // The page shows the playlist sorted: c, b, a, a.
    const auto shown = songs({"c", "b", "a", "a"});
    // Both rows are looked up in the same shown list: row 3 is a and row 0 is c. By stored index,
    // row 3 would have been c and row 0 a, so the ids matter. One copy of a goes, the first in
    // stored order, which leaves b, a.
    act({RemoveFromPlaylist{3}, RemoveFromPlaylist{0}, ClearSelection{}}, shown);
    std::vector<std::string> ids;
    for (auto& t : p.tracks)
        ids.push_back(t.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(p.added.contains("a")) << "another copy of the song is still there";
    EXPECT_FALSE(p.added.contains("c"));
    // Row 2 is a as well. This removes the last copy, and only now does its added time go.
    act({RemoveFromPlaylist{2}}, shown);
    EXPECT_FALSE(p.added.contains("a"));
    // Row 7 is beyond the shown list and is ignored. Row 1 below is b, which is still stored, but
    // the Home page is not a playlist, so b stays.
    act({RemoveFromPlaylist{7}}, shown);
    app->page = Page(Page::Kind::Home);
    act({RemoveFromPlaylist{1}}, shown);
    EXPECT_EQ(p.tracks.size(), 1u);
}

TEST_F(SongActions, RowSelection) {
    start();
    // The first flag toggles a row, the second selects a range from the anchor. With neither set,
    // the row becomes the anchor.
    act({Select{3, "local", false, false}});
    act({Select{5, "local", false, true}});
    EXPECT_EQ(app->selected_rows, (std::unordered_set<size_t>{3, 4, 5}));
    // A range does not move the anchor: it is still 3, so rows 1 to 3 join the 3 to 5 already
    // selected.
    act({Select{1, "local", true, true}});
    EXPECT_EQ(app->selected_rows, (std::unordered_set<size_t>{1, 2, 3, 4, 5})) << "range and toggle add";
    // A toggle does move the anchor, even when it deselects the row. That is why the range to 6
    // after the clear starts at 4.
    act({Select{4, "local", true, false}});
    EXPECT_FALSE(app->selected_rows.contains(4));
    EXPECT_EQ(app->selection_anchor, 4u);
    act({ClearSelection{}});
    EXPECT_TRUE(app->selected_rows.empty());
    act({Select{6, "local", false, true}});
    EXPECT_EQ(app->selected_rows, (std::unordered_set<size_t>{4, 5, 6})) << "the anchor outlived the clear";
    // The anchor belongs to the other list, so this range has nothing to start from and selects
    // row 2 alone.
    act({Select{2, "q_next", false, true}});
    EXPECT_EQ(app->selection_list, "q_next");
    EXPECT_EQ(app->selected_rows, (std::unordered_set<size_t>{2})) << "another list starts afresh";
    act({SelectAll{3, "liked"}});
    EXPECT_EQ(app->selected_rows, (std::unordered_set<size_t>{0, 1, 2}));
    EXPECT_EQ(app->selection_anchor, 0u);
}

TEST_F(SongActions, ShareLinks) {
    start();
    {
        // The braces release the mutex before the actions run, leaving them free to lock it.
        std::lock_guard lock(app->found_video_ids->mutex);
        // Only the first value has the form of a YouTube video id. The other two must not end up
        // in a watch link, so those songs get a search link built from artist and title.
        app->found_video_ids->ids = {{"dz:1", "dQw4w9WgXcQ"}, {"dz:2", "sc:https://soundcloud.com/a/b"},
                                     {"dz:3", "bad&id=1#x"}};
    }
    // A Deezer track link needs digits alone after "dz:"; 5a and the local file fall back to a
    // search. The words are percent-encoded, so "A b Tdz:2" becomes A%20b%20Tdz%3A2 and the slash
    // of a local path becomes %2F.
    struct Case {
        const char* id;
        ShareService service;
        const char* link;
    } cases[] = {
        {"dz:1", ShareService::YouTube, "https://www.youtube.com/watch?v=dQw4w9WgXcQ"},
        {"dz:2", ShareService::YouTube, "https://www.youtube.com/results?search_query=A%20b%20Tdz%3A2"},
        {"dz:3", ShareService::YouTube, "https://www.youtube.com/results?search_query=A%20b%20Tdz%3A3"},
        {"dz:1", ShareService::Spotify, "https://open.spotify.com/search/A%20b%20Tdz%3A1"},
        {"dz:1", ShareService::Deezer, "https://www.deezer.com/track/1"},
        {"local:/a.mp3", ShareService::Deezer, "https://www.deezer.com/search/A%20b%20Tlocal%3A%2Fa.mp3"},
        {"dz:5a", ShareService::Deezer, "https://www.deezer.com/search/A%20b%20Tdz%3A5a"},
    };
    for (const auto& c : cases) {
        act({Share{c.service, song(c.id)}});
        EXPECT_EQ(runner->clipboard_text, c.link) << c.id;
        EXPECT_EQ(toast(), "Link copied");
    }
}

TEST_F(SongActions, RemoveDownloadDeletesOnlyAFileInsideTheOfflineFolder) {
    start();
    const fs::path offline = app->saved.settings.offline_folder();
    fs::create_directories(offline);
    const fs::path inside = offline / "a.m4a";
    const fs::path outside = dir / "precious.txt";
    const fs::path link = offline / "link.m4a";
    // The temporary stream closes at the end of the statement, so the file is complete before any
    // action runs.
    std::ofstream(inside) << "x";
    std::ofstream(outside) << "keep";
    // The link lies inside the offline folder but points out of it, so checking the stored path's
    // text alone would not tell the two apart.
    fs::create_symlink(outside, link);
    app->saved.downloads = {{"in", inside}, {"out", outside}, {"link", link}, {"gone", offline / "none.m4a"}};
    app->download_queue.push_back(song("queued"));
    app->download_queue.push_back(song("in"));

    act({RemoveDownload{song("queued")}});
    EXPECT_EQ(app->download_queue.size(), 1u);
    EXPECT_EQ(toast(), "") << "only queued: no toast";

    // The entry is forgotten in all four cases, whether or not a file is deleted: out and link
    // keep their files, and gone had none. The song "in" also leaves the download queue.
    act({RemoveDownload{song("in")}, RemoveDownload{song("out")}, RemoveDownload{song("link")},
         RemoveDownload{song("gone")}});
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_TRUE(fs::exists(outside)) << "a stored path outside the folder is never deleted";
    EXPECT_TRUE(fs::is_symlink(link)) << "nor through a symbolic link";
    EXPECT_TRUE(app->saved.downloads.empty());
    EXPECT_TRUE(app->download_queue.empty());
    EXPECT_EQ(toast(), "Remove download");
}

TEST_F(SongActions, CreditsHoverAndNavigation) {
    start();
    act({ViewCredits{song("dz:5")}, GoToSong{song("dz:6")}});
    // Counts one label only, since going to the song page may start jobs of its own.
    EXPECT_EQ(std::count(job_labels.begin(), job_labels.end(), "credits"), 1);
    EXPECT_EQ(app->credits_song->id, "dz:5");
    EXPECT_TRUE(app->song_page_tracks.contains("dz:6"));
    EXPECT_EQ(app->page, Page::song("dz:6"));
    act({GoToAlbum{"77"}});
    EXPECT_EQ(app->page, Page::album("77"));

    job_labels.clear();
    app->now_playing = song("dz:8");
    app->page = Page(Page::Kind::Settings);
    // The entry in downloads is what marks dz:9 as downloaded; the test creates no file for it.
    app->saved.downloads["dz:9"] = "/x";
    // None of the three needs a link looked up ahead: one is a local file, one is already playing
    // and one is downloaded.
    act({PrepareLink{song("local:/a.mp3")}, PrepareLink{song("dz:8")}, PrepareLink{song("dz:9")}});
    EXPECT_TRUE(job_labels.empty());
    // The first job never runs here, so dz:10 is still waiting when it is asked for again.
    act({PrepareLink{song("dz:10")}, PrepareLink{song("dz:10")}});
    EXPECT_EQ(job_labels, std::vector<std::string>{"hover-link"}) << "the same waiting song starts once";
}

TEST_F(SongActions, PlayPause) {
    start();
    // A filled queue is not enough: with no current song, play/pause starts nothing.
    app->queue = songs({"a", "b"});
    app->toggle_play_pause(runner->ctx());
    EXPECT_FALSE(app->now_playing) << "nothing was ever started";

    app->now_playing = song("a");
    app->playback_ended = false;
    {
        std::lock_guard lock(app->player->load_status_slot->mutex);
        // Carries the current load generation, so the status counts as that of the load under way.
        // Pausing and resuming have to work during this stage too.
        app->player->load_status_slot->value = LoadStatus::stage("Getting ready…", app->player->load_generation->load());
    }
    EXPECT_FALSE(app->player->is_paused());
    app->toggle_play_pause(runner->ctx());
    EXPECT_TRUE(app->player->is_paused());
    app->toggle_play_pause(runner->ctx());
    EXPECT_FALSE(app->player->is_paused());

    // The song has ended and the queue is empty, so there is nothing to resume. The current song
    // is put back as the only queue entry and started again.
    app->playback_ended = true;
    app->queue.clear();
    app->toggle_play_pause(runner->ctx());
    ASSERT_EQ(app->queue.size(), 1u);
    EXPECT_EQ(app->queue[0].id, "a");
    EXPECT_FALSE(app->playback_ended) << "played again from the start";
}

} // namespace
} // namespace vorna
