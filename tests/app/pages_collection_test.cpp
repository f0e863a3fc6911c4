// The collection pages and the queue page on the headless App, driven by clicks on their controls.
#include <fstream>

#include <gtest/gtest.h>

#include "app/app.h"
#include "gui/layers.h"
#include "router_harness.h"
#include "ui/pages/collection.h"
#include "ui/pages/collection_header.h"
#include "ui/pages/queue_page.h"

namespace vorna {
namespace {

using K = Page::Kind;
using test::song;

class PagesCollection : public test::RouterHarness {
protected:
    // Stores a library holding just these playlists. It belongs before start_router(), and a
    // list's position here is the index that Page::local() takes.
    void with_playlists(std::vector<LocalPlaylist> lists) {
        Saved saved;
        saved.playlists = std::move(lists);
        stored_library(saved);
    }
    // The added times are keyed by song id, so copies of one song share a single entry: 50 times
    // "dz:7" gives one time, not 50.
    static LocalPlaylist playlist(std::string name, std::vector<Track> songs) {
        LocalPlaylist p;
        p.name = std::move(name);
        p.tracks = std::move(songs);
        for (const Track& t : p.tracks)
            p.added[t.id] = 1000;
        return p;
    }
    // The row of a song, found by its accessible label.
    const gui::WidgetInfo* row(const Track& t) {
        // A row's label starts with the title and " by ", so matching both keeps "One" from
        // finding a longer title that begins the same way. The first match wins, and null means
        // that the row isn't drawn, which the filter tests rely on.
        for (const auto& w : ctx().access_log())
            if (w.label.starts_with(t.title + " by "))
                return &w;
        return nullptr;
    }
};

TEST_F(PagesCollection, ARowsNumberPlaysTheShownListFromThatSong) {
    const std::vector<Track> songs = {song("dz:1", "One"), song("dz:2", "Two"), song("dz:3", "Three")};
    with_playlists({playlist("Mix", songs)});
    start_router();
    open(Page::local(0));
    const gui::WidgetInfo* second = row(songs[1]);
    ASSERT_NE(second, nullptr);
    // A point 20 pixels in from the row's left edge lies on its number, which acts as the Play
    // control. The whole list is queued and the position is set to 1, so the song before it stays
    // reachable.
    click_at(ImVec2(second->rect.Min.x + 20, second->rect.GetCenter().y));
    EXPECT_EQ(test::ids_of(app->queue), (std::vector<std::string>{"dz:1", "dz:2", "dz:3"}));
    EXPECT_EQ(app->queue_pos, 1u);
    EXPECT_EQ(app->playing_page, std::optional<Page>(Page::local(0)));
}

TEST_F(PagesCollection, PlayAndShuffleStartTheShownList) {
    const std::vector<Track> songs = {song("dz:1", "Beta"), song("dz:2", "Alpha"), song("dz:3", "Gamma")};
    with_playlists({playlist("Mix", songs)});
    start_router();
    // Fixes the random pick at index 2, so that the result of Shuffle below can be foretold.
    app->page_frame_cache.random_index = [](size_t) { return size_t{2}; };
    open(Page::local(0));
    ASSERT_TRUE(click("Play"));
    EXPECT_EQ(test::ids_of(app->queue), (std::vector<std::string>{"dz:1", "dz:2", "dz:3"}));
    EXPECT_EQ(app->queue_pos, 0u);
    EXPECT_EQ(app->playing_page, std::optional<Page>(Page::local(0)));

    // Sorted by title, Play starts what the table shows.
    ASSERT_TRUE(click("Custom order"));
    ASSERT_TRUE(click("Title"));
    // The sort control is labelled with the order in use, so it is found as "Custom order" first
    // and as "Title" from the next frame on.
    EXPECT_EQ(app->collection_filter.sort, PlaylistSort::Title);
    frame();
    EXPECT_TRUE(drew("Title"));
    // With no current song, the next Play has to start the list anew. By title the order is Alpha,
    // Beta, Gamma, which is dz:2, dz:1, dz:3.
    app->now_playing.reset();
    frame();
    ASSERT_TRUE(click("Play"));
    EXPECT_EQ(test::ids_of(app->queue), (std::vector<std::string>{"dz:2", "dz:1", "dz:3"}));

    // Shuffle: on, from the random pick; a pick that is the song playing moves on by one, from the
    // last song round to the first.
    app->now_playing = songs[2];
    frame();
    // The pick of 2 is Gamma in the sorted table, and Gamma is playing. One further on is index 3,
    // which wraps round to 0: Alpha.
    ASSERT_TRUE(click("Shuffle"));
    EXPECT_TRUE(app->saved.shuffle);
    ASSERT_EQ(app->queue.size(), 3u);
    EXPECT_EQ(app->queue[0].id, "dz:2") << "Alpha, the first of the shown list";
}

TEST_F(PagesCollection, PlayWhenOpenedThroughAPlayButton) {
    with_playlists({playlist("Mix", {song("dz:1", "One")})});
    start_router();
    open(Page::local(0));
    EXPECT_TRUE(app->queue.empty()) << "a plain opening plays nothing";
    app->open_and_play(Page(K::Liked), ctx());
    frame();
    EXPECT_TRUE(app->queue.empty()) << "Liked Songs is empty: nothing shown, the marker waits";
    // A request for a page that has songs needs just one frame to fill the queue. The request for
    // Liked Songs before it has left nothing behind that gets in the way.
    app->open_and_play(Page::local(0), ctx());
    frame();
    EXPECT_EQ(test::ids_of(app->queue), (std::vector<std::string>{"dz:1"}));
    EXPECT_EQ(app->playing_page, std::optional<Page>(Page::local(0)));
}

TEST_F(PagesCollection, RemoveFromThisPlaylist) {
    // One song 50 times: every copy goes at once, with its added time.
    std::vector<Track> songs;
    // playlist() gives these 50 copies one added time between them, so the list starts with 51
    // songs and two times.
    for (int i = 0; i < 50; ++i)
        songs.push_back(song("dz:7", "Again"));
    songs.push_back(song("dz:8", "Other"));
    with_playlists({playlist("Loop", songs)});
    start_router();
    // Two copies of the removed song stand in the queue, at 1 and 3. Position 1 is playing and
    // must stay, so only the copy at 3 goes.
    app->queue = {song("dz:8", "Other"), song("dz:7", "Again"), song("dz:8", "Other"), song("dz:7", "Again")};
    app->queue_pos = 1; // playing a copy of the removed song
    app->playing_page = Page::local(0);
    app->unshuffled_queue = app->queue;
    pages::remove_from_playlist(*app, 0, "dz:7");
    EXPECT_EQ(test::ids_of(app->saved.playlists[0].tracks), (std::vector<std::string>{"dz:8"}));
    EXPECT_FALSE(app->saved.playlists[0].added.count("dz:7"));
    EXPECT_EQ(test::ids_of(app->queue), (std::vector<std::string>{"dz:8", "dz:7", "dz:8"}))
        << "the song playing and those before it stay";
    EXPECT_EQ(app->unshuffled_queue->size(), 4u)
        << "the song playing is one of them: the kept order keeps all";

    // Now dz:8 at position 0 is the current song, so no copy of dz:7 is protected any more. The
    // playlist itself lost the song in the first call, yet the second one still takes it out of
    // the queue's kept order.
    app->queue_pos = 0;
    pages::remove_from_playlist(*app, 0, "dz:7");
    EXPECT_EQ(test::ids_of(*app->unshuffled_queue), (std::vector<std::string>{"dz:8", "dz:8"}));
    // Out of range: nothing happens.
    pages::remove_from_playlist(*app, 5, "dz:8");
    EXPECT_EQ(app->saved.playlists[0].tracks.size(), 1u);
}

TEST_F(PagesCollection, RemoveCoverDeletesOnlyOwnCoverFiles) {
    namespace fs = std::filesystem;
    const fs::path data = dir / "d";
    fs::create_directories(data / "covers");
    // Creates the parent folders and a small file. The stream is a temporary, so the file is
    // written and closed before the path is returned.
    auto make = [](const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
        return p;
    };
    // This file meets every condition: it lies directly in the covers folder and its name starts
    // with "playlist-". Each path below breaks one of them: avatar.png the name, elsewhere the
    // folder, sub the depth, and the link by not being a file itself.
    const fs::path own = make(data / "covers" / "playlist-1.png");
    const fs::path other_name = make(data / "covers" / "avatar.png");
    const fs::path outside = make(dir / "elsewhere" / "playlist-2.png");
    const fs::path nested = make(data / "covers" / "sub" / "playlist-3.png");
    const fs::path link = data / "covers" / "playlist-link.png";
    fs::create_symlink(outside, link);
    // The same file as the first one, spelled with a detour through "..".
    const fs::path dotted = data / "covers" / ".." / "covers" / "playlist-1.png";

    EXPECT_FALSE(pages::remove_cover_file("/dev/zero", data));
    EXPECT_FALSE(pages::remove_cover_file(other_name, data));
    EXPECT_FALSE(pages::remove_cover_file(outside, data));
    EXPECT_FALSE(pages::remove_cover_file(nested, data));
    EXPECT_FALSE(pages::remove_cover_file(link, data));
    // Refusing the link must leave its target alone as well.
    EXPECT_TRUE(fs::exists(outside));
    // The path is judged by where it leads and not by its spelling, so the detour is accepted and
    // the file is gone afterwards.
    EXPECT_TRUE(pages::remove_cover_file(dotted, data));
    EXPECT_FALSE(fs::exists(own));
    EXPECT_TRUE(fs::exists(other_name));
    EXPECT_TRUE(fs::exists(nested));
}

TEST_F(PagesCollection, TheCoverAndTitleOfAnOwnPlaylist) {
    LocalPlaylist p = playlist("Road trip", {song("dz:1", "One")});
    // The playlist is given no picture of its own, so the recorded visit has to take this one.
    p.tracks[0].cover_big = "https://pics.example/1.jpg";
    with_playlists({p});
    start_router();
    open(Page::local(0));
    ASSERT_TRUE(click("Change cover"));
    // The request for a picture carries the playlist's index, here 0.
    EXPECT_EQ(pictures, (std::vector<size_t>{0}));
    ASSERT_TRUE(click("Rename: Road trip"));
    ASSERT_TRUE(app->rename_playlist_form);
    // The form holds the playlist's index and starts out with its present name.
    EXPECT_EQ(*app->rename_playlist_form, (std::pair<size_t, std::string>(0, "Road trip")));
    // The visit is recorded once, with the first song's picture.
    frame();
    ASSERT_FALSE(app->saved.visits.empty());
    // The visit names the playlist by its title, not by its index in the library.
    EXPECT_EQ(app->saved.visits[0].place, Place::yours("Road trip"));
    EXPECT_EQ(app->saved.visits[0].image, std::optional<std::string>("https://pics.example/1.jpg"));
    EXPECT_EQ(app->saved.visits[0].subtitle, "Playlist");
}

TEST_F(PagesCollection, TheMoreOptionsMenu) {
    // The second of two playlists is opened, so that an index of 1 in the dialogs can't be
    // mistaken for a default of 0.
    with_playlists({playlist("A", {song("dz:1", "One")}), playlist("B", {song("dz:2", "Two")})});
    start_router();
    open(Page::local(1));
    ASSERT_TRUE(click("More options"));
    ASSERT_TRUE(click("Delete playlist"));
    EXPECT_EQ(app->delete_playlist_confirm, std::optional<size_t>(1));
    // Choosing an entry closed the menu, so it has to be opened again for the next one.
    ASSERT_TRUE(click("More options"));
    ASSERT_TRUE(click("Rename"));
    EXPECT_EQ(app->rename_playlist_form->second, "B");
}

TEST_F(PagesCollection, TheDownloadControl) {
    start_router();
    // ids is the list on the page, downloaded becomes the keys of saved.downloads, and queued
    // fills the download queue.
    struct Case {
        std::vector<std::string> ids;
        std::vector<std::string> downloaded;
        std::vector<std::string> queued;
        pages::DownloadControl want;
    };
    using D = pages::DownloadControl;
    // Local files don't count: a list of nothing else has no control, and a file beside a
    // downloaded dz:1 reads as Downloaded. Having every song wins over a queued one, as in the
    // fourth case. Otherwise one queued song is enough for Downloading, and what is left is
    // Download, even if some songs are there already.
    const std::vector<Case> cases = {
        {{}, {}, {}, D::None},
        {{"local:/a.mp3", "local:/b.mp3"}, {}, {}, D::None},
        {{"local:/a.mp3", "dz:1"}, {"dz:1"}, {}, D::Downloaded},
        {{"dz:1", "dz:2"}, {"dz:1", "dz:2"}, {"dz:1"}, D::Downloaded},
        {{"dz:1", "dz:2"}, {}, {"dz:2"}, D::Downloading},
        {{"dz:1", "dz:2"}, {"dz:1"}, {}, D::Download},
        {{"local", "dz:1"}, {"dz:1"}, {}, D::Download}, // too short to be a file
    };
    for (const Case& c : cases) {
        std::vector<Track> songs;
        for (const auto& id : c.ids)
            songs.push_back(song(id, id));
        // All cases share one App, so each must start without the downloads and the queue of the
        // one before.
        app->saved.downloads.clear();
        for (const auto& id : c.downloaded)
            app->saved.downloads[id] = "/tmp/x";
        app->download_queue.clear();
        for (const auto& id : c.queued)
            app->download_queue.push_back(song(id, id));
        EXPECT_EQ(pages::download_control(*app, songs), c.want) << ::testing::PrintToString(c.ids);
    }
    // The last case left dz:1 marked as downloaded, which would distort the click on "Download"
    // below.
    app->saved.downloads.clear();
    app->download_queue.clear();

    // "Download" queues every song of the whole list that isn't a local file, whatever is shown.
    with_playlists({});
    // The App is already running, so the playlist is put straight into its library.
    app->saved.playlists = {
        playlist("P", {song("dz:1", "One"), song("local:/x.mp3", "File"), song("dz:2", "Two")})};
    open(Page::local(0));
    app->collection_filter.sort = PlaylistSort::Title;
    frame();
    ASSERT_TRUE(click("Download"));
    // A song may have moved from the queue to the running downloads by now, so both are gathered.
    // Sorting them makes the check independent of how many have started.
    std::vector<std::string> asked = test::ids_of({app->download_queue.begin(), app->download_queue.end()});
    for (const auto& running : app->active_downloads)
        asked.push_back(running.first.id);
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"dz:1", "dz:2"}));
}

TEST_F(PagesCollection, ClearHistoryEmptiesRecentlyPlayed) {
    Saved saved;
    saved.recent = {song("dz:1", "One"), song("dz:2", "Two")};
    stored_library(saved);
    start_router();
    open(Page(K::Recent));
    EXPECT_TRUE(drew("Recently Played"));
    ASSERT_TRUE(click("Clear history"));
    EXPECT_TRUE(app->saved.recent.empty());
    frame();
    EXPECT_TRUE(drew("Songs you play will show up here."));
    // With nothing left to clear, the control goes away together with the songs.
    EXPECT_EQ(widget("Clear history"), nullptr);
}

TEST_F(PagesCollection, GenreChips) {
    std::vector<Track> songs;
    std::unordered_map<std::string, std::vector<std::string>> genres;
    // Sixteen songs on sixteen albums, 100 to 115, each with a genre of its own from G0 to G15.
    for (int i = 0; i < 16; ++i) {
        Track t = song("dz:" + std::to_string(i), "S" + std::to_string(i));
        t.album = AlbumRef{std::to_string(100 + i), "Album"};
        songs.push_back(t);
        genres[std::to_string(100 + i)] = {"G" + std::to_string(i)};
    }
    genres["100"].push_back("Rock");
    genres["101"].push_back("Rock");
    genres["102"].push_back("Pop");
    genres["103"].push_back("Pop");
    // There are 18 genres: Pop and Rock with two songs each and sixteen with one. The list is cut
    // at 15, most songs first, and G0 leads the single ones by name.
    const auto chips = pages::genre_chips(songs, genres);
    ASSERT_EQ(chips.size(), 15u);
    EXPECT_EQ(chips[0], "Pop"); // equal counts by name
    EXPECT_EQ(chips[1], "Rock");
    EXPECT_EQ(chips[2], "G0");

    Saved saved;
    saved.liked = songs;
    saved.album_genres = genres;
    stored_library(saved);
    start_router();
    open(Page(K::Liked));
    ASSERT_TRUE(click("Rock"));
    EXPECT_EQ(app->collection_filter.genre, std::optional<std::string>("Rock"));
    frame();
    // Song 0 is on album 100, which is tagged Rock; song 5 is on album 105, which has only G5. A
    // second click on the chosen chip takes the filter off again.
    EXPECT_NE(row(songs[0]), nullptr);
    EXPECT_EQ(row(songs[5]), nullptr);
    ASSERT_TRUE(click("Rock"));
    EXPECT_FALSE(app->collection_filter.genre);

    // The chips are counted again once an album's genres arrive...
    app->saved.liked.push_back(song("dz:90", "New"));
    app->saved.liked.back().album = AlbumRef{"190", "Album"};
    frame();
    // Ambient has a single song, like G0 to G15, but comes before them by name, so it is sure of a
    // place among the 15 chips.
    app->saved.album_genres["190"] = {"Ambient", "Pop"};
    frame();
    EXPECT_TRUE(drew("Ambient"));
    // ...and, for a list changed in place, a few seconds later.
    app->saved.liked.back().album = AlbumRef{"100", "Album"};
    frame();
    // Neither the number of songs nor the genre table has changed, so only the passing of time can
    // bring the new count. No liked song is on album 190 any more, and Ambient drops out.
    runner->step(6.0);
    frame();
    EXPECT_FALSE(drew("Ambient"));
}

TEST_F(PagesCollection, AQueryMatchingNothingKeepsTheHeader) {
    Saved saved;
    saved.liked = {song("dz:1", "One")};
    stored_library(saved);
    start_router();
    open(Page(K::Liked));
    // The query is set on the filter directly; the search box stays closed, and the filter applies
    // all the same.
    app->collection_filter.query = "zzzzz";
    frame();
    EXPECT_TRUE(drew("No songs match."));
    EXPECT_NE(widget("Play"), nullptr);
    ASSERT_TRUE(click("Play"));
    EXPECT_TRUE(app->queue.empty()) << "the view list is empty; the queue ignores it";
}

TEST_F(PagesCollection, SearchInPlaylist) {
    const std::vector<Track> songs = {song("dz:1", "Morning light"), song("dz:2", "Evening rain"),
                                      song("dz:3", "Night drive")};
    with_playlists({playlist("Mix", songs)});
    start_router();
    open(Page::local(0));
    ASSERT_TRUE(click("Search in playlist"));
    EXPECT_TRUE(app->library_search_open);
    // The click opens the box, and these frames draw it and give it the focus.
    frame();
    frame();
    EXPECT_TRUE(gui::text_field_active(ctx())) << "an opened search can be typed into at once";

    // Typing filters the table and clears a selection of its rows; Play starts what is shown.
    app->selection_list = "local";
    // Selected rows are positions in the shown table. Once "rain" leaves a single row, 0 and 2
    // would mean other songs or none, so the selection can't outlive the change.
    app->selected_rows = {0, 2};
    // The first frame takes the text into the query and the second draws the table filtered by it.
    runner->push(gui::Event::typed("rain"));
    frame();
    frame();
    EXPECT_EQ(app->collection_filter.query, "rain");
    EXPECT_TRUE(app->selected_rows.empty());
    EXPECT_NE(row(songs[1]), nullptr);
    EXPECT_EQ(row(songs[0]), nullptr);
    ASSERT_TRUE(click("Play"));
    EXPECT_EQ(test::ids_of(app->queue), (std::vector<std::string>{"dz:2"}));

    // A box holding text stays when it loses the focus; the magnifier closes and empties it.
    click_at(ImVec2(600, 690));
    EXPECT_EQ(app->collection_filter.query, "rain");
    EXPECT_TRUE(app->library_search_open);
    ASSERT_TRUE(click("Search in playlist"));
    EXPECT_FALSE(app->library_search_open);
    EXPECT_TRUE(app->collection_filter.query.empty());
    frame();
    EXPECT_NE(row(songs[0]), nullptr);

    // An empty box closes as soon as it loses the focus.
    ASSERT_TRUE(click("Search in playlist"));
    frame();
    frame();
    // The box must really hold the focus first, or the click elsewhere would take nothing from it.
    ASSERT_TRUE(gui::text_field_active(ctx()));
    // A point away from the search box, so the click only moves the focus off it.
    click_at(ImVec2(600, 690));
    EXPECT_FALSE(app->library_search_open);

    // Another page opens with the search closed and empty; Back keeps what the page shows.
    ASSERT_TRUE(click("Search in playlist"));
    frame();
    frame();
    runner->push(gui::Event::typed("night"));
    frame();
    EXPECT_EQ(app->collection_filter.query, "night");
    // Opening a page starts with a fresh filter, so the "night" typed for the playlist must not
    // hide songs here.
    open(Page(K::Liked));
    EXPECT_TRUE(app->collection_filter.query.empty());
    EXPECT_FALSE(app->library_search_open);
    app->collection_filter.sort = PlaylistSort::Title;
    app->go_back(ctx());
    frame();
    EXPECT_EQ(app->page, Page::local(0));
    EXPECT_EQ(app->collection_filter.sort, PlaylistSort::Title);
}

TEST_F(PagesCollection, ImportedSongsAreMatchedTwentyFiveAtATime) {
    // The finished list has 32 entries but 30 different imported ids: song 0 stands twice, and the
    // catalogue song needs no match.
    std::vector<Track> songs;
    for (int i = 0; i < 30; ++i)
        songs.push_back(song("imp:spotify:" + std::to_string(i), "Imported " + std::to_string(i)));
    songs.insert(songs.begin() + 1, songs[0]); // standing twice: searched once
    songs.push_back(song("dz:9", "Catalogue"));
    // Only "Imported 3" is found. For the others the search succeeds with an empty answer, which
    // is not the same as a failed search.
    options.job_calls->search_track = [](const std::string&, const std::string& title,
                                         uint32_t) -> Result<std::optional<Track>> {
        if (title == "Imported 3")
            return std::optional<Track>(song("dz:333", "Imported 3"));
        return std::optional<Track>();
    };
    with_playlists({playlist("Imported", songs)});
    start_router();
    auto searches = [&] {
        return std::count_if(jobs.begin(), jobs.end(),
                             [](const Job& j) { return j.label == "track-search"; });
    };
    // Runs the first waiting search. The body is moved out and the entry erased before the call,
    // and the loop is left at once because the erase made the iterator invalid.
    auto run_search = [&] {
        for (auto it = jobs.begin(); it != jobs.end(); ++it)
            if (it->label == "track-search") {
                auto body = std::move(it->body);
                jobs.erase(it);
                body();
                return;
            }
    };
    open(Page::local(0));
    ASSERT_EQ(searches(), 1);
    // Ids 0 to 24 are in the first batch. If the second copy of song 0 counted too, the batch
    // would end at 23.
    EXPECT_EQ(app->import_asked.size(), 25u);
    EXPECT_TRUE(app->import_asked.count("imp:spotify:24"));
    EXPECT_FALSE(app->import_asked.count("imp:spotify:25"));
    frame();
    EXPECT_EQ(searches(), 1) << "one matching job at a time";

    run_search();
    frame();
    frame();
    // The match replaced the imported song and took its added time; the other five go next.
    const auto& tracks = app->saved.playlists[0].tracks;
    EXPECT_TRUE(std::any_of(tracks.begin(), tracks.end(), [](const Track& t) { return t.id == "dz:333"; }));
    // The added time is filed under the id, so it has to move to the new id along with the song.
    EXPECT_TRUE(app->saved.playlists[0].added.count("dz:333"));
    ASSERT_EQ(searches(), 1);
    // The 25 of the first batch plus the remaining 5. Ids stay in this set after their search,
    // found or not, which is what keeps them from being asked again.
    EXPECT_EQ(app->import_asked.size(), 30u);
    run_search();
    frame();
    frame();
    EXPECT_EQ(searches(), 0) << "each imported song is handed over once per run";

    EXPECT_FALSE(app->song_list_rx) << "the drain dropped the ended job's receiver";
    // The songs one job gets: in list order, not tried before, each id once.
    const std::unordered_set<std::string> tried = {"imp:a:1"};
    const std::vector<Track> list = {song("imp:a:1", "A"), song("dz:1", "B"), song("imp:a:2", "C"),
                                     song("imp:a:2", "C"), song("imp:a:3", "D")};
    // The first song was tried, dz:1 is no import, and the second imp:a:2 is a repeat, which
    // leaves two. With nothing tried and a limit of 1, the walk stops at the first import.
    EXPECT_EQ(test::ids_of(pages::imported_songs_to_match(list, tried, 25)),
              (std::vector<std::string>{"imp:a:2", "imp:a:3"}));
    EXPECT_EQ(test::ids_of(pages::imported_songs_to_match(list, {}, 1)),
              (std::vector<std::string>{"imp:a:1"}));
}

// A list found to hold nothing left to match is not walked again until it changes; what was found
// belongs to that App only.
TEST_F(PagesCollection, AListWithNothingLeftToMatchIsWalkedAgainOnceItChanges) {
    std::vector<Track> songs;
    for (int i = 0; i < 3; ++i)
        songs.push_back(song("imp:spotify:" + std::to_string(i), "Imported " + std::to_string(i)));
    // No song is ever found, so the list keeps its imported ids and only the record of what was
    // asked can end the searching.
    options.job_calls->search_track = [](const std::string&, const std::string&,
                                         uint32_t) -> Result<std::optional<Track>> {
        return std::optional<Track>();
    };
    with_playlists({playlist("Imported", songs)});
    auto searches = [&] {
        return std::count_if(jobs.begin(), jobs.end(),
                             [](const Job& j) { return j.label == "track-search"; });
    };
    auto run_searches = [&] {
        // Each pass runs one job and then draws two frames, in which the App takes in the answer
        // and may queue another. The inner loop breaks after the erase, and the outer one searches
        // the changed list from its start.
        while (searches() > 0)
            for (auto it = jobs.begin(); it != jobs.end(); ++it)
                if (it->label == "track-search") {
                    auto body = std::move(it->body);
                    jobs.erase(it);
                    body();
                    frame();
                    frame();
                    break;
                }
    };
    start_router();
    open(Page::local(0));
    ASSERT_EQ(searches(), 1);
    run_searches();
    EXPECT_EQ(app->import_asked.size(), 3u);
    EXPECT_TRUE(app->page_frame_cache.imports_done) << "nothing left in this list";

    // The flag is set at this point, so the new song is only found if the change to the list makes
    // the App look again.
    app->saved.playlists[0].tracks.push_back(song("imp:spotify:new", "Imported later"));
    frame();
    ASSERT_EQ(searches(), 1) << "the changed list is walked again";
    EXPECT_TRUE(app->import_asked.count("imp:spotify:new"));
    run_searches();
    // Only the new song was added to the three: the earlier ones were not searched a second time.
    EXPECT_EQ(app->import_asked.size(), 4u);

    // A new App over the same library starts from nothing tried.
    start_router();
    open(Page::local(0));
    EXPECT_EQ(searches(), 1);
    EXPECT_FALSE(app->import_asked.empty());
}

TEST_F(PagesCollection, TheSharingRowsCountOfShareableSongs) {
    LocalPlaylist p = playlist("P", {song("local:/a.mp3", "A"), song("dz:1", "One"), song("dz:2", "Two")});
    EXPECT_EQ(pages::shareable_songs(p), 1u) << "private: only whether any can be shared";
    // Having a public_id is what makes the playlist public. Two of its three songs can be shared,
    // so the full count leaves one out, where the private count stopped at 1.
    p.public_id = "Ab3dE5gH9k";
    EXPECT_EQ(pages::shareable_songs(p), 2u) << "public: the row tells how many are left out";
    p.public_id.reset();
    p.tracks = {song("local:/a.mp3", "A")};
    EXPECT_EQ(pages::shareable_songs(p), 0u);
}

// The queue page.

std::vector<Track> songs_of(std::initializer_list<const char*> ids) {
    // The id doubles as the title, so row() can find a song such as "A" by its label.
    std::vector<Track> out;
    for (const char* id : ids)
        out.push_back(song(id, id));
    return out;
}

TEST_F(PagesCollection, QueueSplit) {
    // next is the index after the current song and run is where autoplay's songs start. The songs
    // from next up to run are "Next up", and those from run to the end of the queue belong to
    // autoplay.
    struct Case {
        std::vector<Track> queue;
        size_t pos;
        bool autoplay;
        std::unordered_set<std::string> added;
        size_t next, run;
    };
    // In the first case Y and X at the end are autoplay's and C is not, so the run starts at 3.
    // With autoplay off the run is empty and starts at the queue's end, 3 in the fourth case. It
    // never reaches back to the current song, even one that autoplay added, and a position of 5 in
    // a queue of two is held to 2.
    const std::vector<Case> cases = {
        {songs_of({"A", "B", "C", "X", "Y"}), 0, true, {"X", "Y"}, 1, 3},
        {songs_of({"A", "X", "B"}), 0, true, {"X"}, 1, 3},      // X stands before a song the user queued
        {songs_of({"A", "X", "Y"}), 0, true, {"X", "Y"}, 1, 1}, // all of it is autoplay's
        {songs_of({"A", "X", "Y"}), 0, false, {"X", "Y"}, 1, 3},
        {songs_of({"A"}), 0, true, {"A"}, 1, 1},
        {songs_of({"A", "B"}), 5, true, {}, 2, 2},
    };
    for (const Case& c : cases) {
        const auto s = pages::split_queue(c.queue, c.pos, c.autoplay, c.added);
        EXPECT_EQ(s.next, c.next);
        EXPECT_EQ(s.autoplay, c.run);
        EXPECT_EQ(s.end, c.queue.size());
    }
}

TEST_F(PagesCollection, ClearThenAutoplayOffLeavesTheCurrentSong) {
    start_router();
    app->queue = songs_of({"A", "B", "C", "X", "Y"});
    app->queue_pos = 0;
    app->now_playing = app->queue[0];
    app->autoplay_added = {"X", "Y"};
    app->autoplay_pool_seed = song("A", "A");
    app->autoplay_pool_seed->artist.name = "Band";
    // The kept order differs from the queue, so removing songs by position would hit the wrong
    // ones; they have to be found by id.
    app->unshuffled_queue = songs_of({"C", "A", "X", "B", "Y"});
    app->saved.autoplay = true;
    app->awaiting_radio = true;
    open(Page(K::Queue));
    EXPECT_TRUE(drew("Now playing"));
    EXPECT_TRUE(drew("Next up"));
    EXPECT_TRUE(drew("Songs like “A” · Band"));
    // Clear takes B and C, the songs between the current one and autoplay's. X and Y stay.
    ASSERT_TRUE(click("Clear"));
    EXPECT_EQ(test::ids_of(app->queue), (std::vector<std::string>{"A", "X", "Y"}));
    // Shuffle's kept order loses them too, so turning shuffle off doesn't bring them back.
    EXPECT_EQ(test::ids_of(*app->unshuffled_queue), (std::vector<std::string>{"A", "X", "Y"}));
    frame();
    EXPECT_FALSE(drew("Next up")) << "empty with autoplay on: not drawn";

    ASSERT_TRUE(click("Autoplay"));
    EXPECT_FALSE(app->saved.autoplay);
    // Turning autoplay off takes its songs out of both orders, and drops the seed and the wait for
    // more songs with them.
    EXPECT_EQ(test::ids_of(app->queue), (std::vector<std::string>{"A"}));
    EXPECT_EQ(test::ids_of(*app->unshuffled_queue), (std::vector<std::string>{"A"}));
    EXPECT_FALSE(app->autoplay_pool_seed);
    EXPECT_FALSE(app->awaiting_radio);
    frame();
    // With autoplay off the empty "Next up" part is drawn with a hint, while it was left out above
    // with autoplay on.
    EXPECT_TRUE(drew("Nothing queued. Right-click a song → “Add to queue”."));
    EXPECT_TRUE(drew("Turn on to keep playing similar songs when your queue ends."));
    ASSERT_TRUE(click("Autoplay"));
    // Turning autoplay back on changes the setting and the text.
    EXPECT_TRUE(app->saved.autoplay);
    frame();
    EXPECT_TRUE(drew("Similar songs will play when your queue ends."));
}

TEST_F(PagesCollection, QueueRowsActWithIndicesFromTheSongAfterTheCurrentOne) {
    start_router();
    app->queue = songs_of({"A", "B", "C", "X", "Y"});
    app->queue_pos = 0;
    app->now_playing = app->queue[0];
    app->autoplay_added = {"X", "Y"};
    app->saved.autoplay = true;
    open(Page(K::Queue));
    // The current song's row toggles pause.
    const gui::WidgetInfo* now = row(app->queue[0]);
    ASSERT_NE(now, nullptr);
    click_at(ImVec2(now->rect.Min.x + 20, now->rect.GetCenter().y));
    EXPECT_EQ(app->queue_pos, 0u) << "the current song's Play toggles pause instead";
    // The second autoplay row plays as row 3 of the songs after the current one: position 4, the
    // songs in between stay behind it.
    const gui::WidgetInfo* y = row(app->queue[4]);
    ASSERT_NE(y, nullptr);
    click_at(ImVec2(y->rect.Min.x + 20, y->rect.GetCenter().y));
    // Y is row 1 of its own section. Counted from there instead of from the song after the current
    // one, the click would play position 2, which is C.
    EXPECT_EQ(app->queue_pos, 4u);
    EXPECT_EQ(test::ids_of(app->queue), (std::vector<std::string>{"A", "B", "C", "X", "Y"}));
}

} // namespace
} // namespace vorna

namespace vorna {
namespace {

class PagesAlbumGenres : public test::RouterHarness {};

TEST_F(PagesAlbumGenres, BatchesOfFortyAndAJobThatEndsEarly) {
    // Starts from an empty set of calls, so the genre lookup is the only one given here.
    options.job_calls = JobCalls{};
    // Album 540 is the only one with an answer. It lies in the second batch, so that batch shows a
    // success and failures side by side.
    options.job_calls->album_genres = [](const std::string& id) -> Result<std::vector<std::string>> {
        if (id == "540")
            return std::vector<std::string>{"Rock"};
        return fail(std::string("no genres"));
    };
    Saved saved;
    // Albums 500 to 544, one song each: the first batch takes 500 to 539 and leaves five.
    for (int i = 0; i < 45; ++i) {
        Track t = song("dz:" + std::to_string(i), "S" + std::to_string(i));
        t.album = AlbumRef{std::to_string(500 + i), "Album"};
        saved.liked.push_back(t);
    }
    // Never looked up: no album, an album id that is not a catalogue number, an album seen before.
    saved.liked.push_back(song("dz:100", "No album"));
    Track local = song("local:/a.mp3", "Local");
    local.album = AlbumRef{"local-album:x", "Mine"};
    saved.liked.push_back(local);
    // Another song on album 500. Albums are asked for, not songs, so it must not take a place in
    // the batch.
    Track again = saved.liked[0];
    again.id = "dz:101";
    saved.liked.push_back(again);
    stored_library(saved);
    start_router();
    auto genre_jobs = [&] {
        return std::count_if(jobs.begin(), jobs.end(),
                             [](const Job& j) { return j.label == "album-genres"; });
    };
    open(Page(Page::Kind::Liked));
    ASSERT_EQ(genre_jobs(), 1);
    EXPECT_EQ(app->album_genres_pending.size(), 40u);
    EXPECT_TRUE(app->album_genres_pending.count("500"));
    frame();
    EXPECT_EQ(genre_jobs(), 1) << "one job at a time";

    // The job ends without answering: its 40 albums are failed for this run, and the rest start.
    std::erase_if(jobs, [](const Job& j) { return j.label == "album-genres"; });
    // The job was dropped without running its body. This one frame both gives up its albums and
    // queues the next batch.
    frame();
    EXPECT_TRUE(app->album_genres_failed.count("500"));
    // 500 and 539 are the first and last albums of the batch. Being marked as failed keeps them
    // from filling the next batch again ahead of 540.
    EXPECT_TRUE(app->album_genres_failed.count("539"));
    ASSERT_EQ(genre_jobs(), 1) << "the next batch starts at once";
    EXPECT_EQ(app->album_genres_pending,
              (std::unordered_set<std::string>{"540", "541", "542", "543", "544"}));

    for (auto it = jobs.begin(); it != jobs.end(); ++it)
        if (it->label == "album-genres") {
            auto body = std::move(it->body);
            jobs.erase(it);
            // The body runs after its entry is gone from the list, and the break follows because
            // the iterator is no longer valid.
            body();
            break;
        }
    frame();
    EXPECT_EQ(app->saved.album_genres["540"], std::vector<std::string>{"Rock"});
    EXPECT_TRUE(app->album_genres_failed.count("541"));
    EXPECT_TRUE(app->album_genres_pending.empty());
    // All 45 albums are now either stored or failed, so a further frame finds no reason to queue a
    // job.
    frame();
    EXPECT_EQ(genre_jobs(), 0) << "nothing left to ask";
}

} // namespace
} // namespace vorna
