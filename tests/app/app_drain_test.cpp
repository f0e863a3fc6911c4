// The drain pass on the headless App: order within a frame, every copy of a song, the caps on
// running jobs, staleness rules and refused threads. Jobs are captured instead of started, so a
// test runs them (or not) when it wants.
#include <functional>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app_harness.h"
#include "base/perf.h"
#include "online/deezer/deezer_pages.h"

namespace vorna {
namespace {

// Checks how the App takes in results from background jobs during a frame and when it starts the
// next ones. The fixture's start_job hook stores a job as a label and a body instead of starting a
// thread, so a test chooses when, in which order or whether a body runs. Results arrive from such
// a body or are sent straight into a channel, and the next runner->step() applies them. Options
// and calls have to be set before start_app(), which hands them to the App, while the fixture
// flags and the fixed time are read through this and can change in mid-test.
struct Job {
    std::string label;
    std::function<void()> body;
};

// Adds job capture to the headless harness. Nothing here runs a job by itself: a step can only
// append to jobs, and a result appears after the test calls the body or sends the message itself.
class AppDrain : public test::AppHarness {
protected:
    std::vector<Job> jobs;
    // While true, start_job returns false and stores nothing, which is what the App sees when the
    // system can't start a thread.
    bool refuse_threads = false;
    bool tools_ready = true;
    JobCalls calls;
    uint64_t unix_time = 1'700'000'000;

    AppDrain() {
        options.start_job = [this](std::string label, std::function<void()> body) {
            if (refuse_threads)
                return false;
            jobs.push_back({std::move(label), std::move(body)});
            return true;
        };
        options.unix_now = [this] { return unix_time; };
        options.job_sleep = [](std::chrono::milliseconds) {};
        calls.youtube_tools_ready = [this] { return tools_ready; };
        // Sends no answer, so a look-up whose body is run stays pending until the test sends a
        // result through youtube_lookup_tx.
        calls.youtube_lookup = [](Sender<YoutubeLookupResult>, Track, const std::function<void()>&) {};
        options.job_calls = calls;
    }
    // The performance mode is set through a free function and outlives the App, so a test that
    // switches to Gaming or UltraLow would change the job caps of the tests after it.
    ~AppDrain() override { perf_set_mode(Mode::Normal, {}); }

    void start_app() {
        // Copies calls again because a test may have replaced a member, such as track_artists,
        // after the constructor made its copy.
        options.job_calls = calls;
        start();
    }
    // The window's first frames bake their font sizes and ask for frames of their own.
    void settle() {
        // Needed before a test reads next_repaint(): a frame still wanted by something else could
        // be earlier than the one under test.
        runner->run_until_idle();
        runner->step(20.0);
        runner->run_until_idle();
    }

    size_t count(const std::string& label) const {
        return std::count_if(jobs.begin(), jobs.end(), [&](const Job& j) { return j.label == label; });
    }
    // Runs the bodies with this label and puts the others back in their order. The list is moved
    // out first, because a body that started a job would otherwise grow the vector during the
    // loop. Jobs that ran are gone from count() afterwards.
    void run_jobs(const std::string& label) {
        auto taken = std::move(jobs);
        jobs.clear();
        for (auto& j : taken)
            if (j.label == label)
                j.body();
            else
                jobs.push_back(std::move(j));
    }

    static Track song(const std::string& id, std::string title = "") {
        Track t;
        t.id = id;
        t.title = title.empty() ? "Song " + id : std::move(title);
        t.duration = 200;
        t.artist.name = "Someone";
        return t;
    }

    std::optional<std::string> toast_text() const {
        return app->toast_slot ? std::optional<std::string>(app->toast_slot->text) : std::nullopt;
    }

    // Every place that holds songs, with one copy of `s` in each.
    void hold_everywhere(const Track& s) {
        // The positions matter to copies(): the song is last in both playlists, second in the
        // queue and first in the unshuffled queue. The times 111, 222 and 333 differ so that a
        // test can tell which entry moved to a new id.
        app->saved.playlists.resize(2);
        app->saved.playlists[0].tracks = {song("dz:100"), s};
        app->saved.playlists[0].added[s.id] = 111;
        app->saved.playlists[1].tracks = {s};
        app->saved.playlists[1].added[s.id] = 222;
        app->saved.liked = {s};
        app->liked_ids = IdSet({s.id});
        app->saved.liked_added[s.id] = 333;
        app->saved.recent = {s};
        app->queue = {song("dz:101"), s};
        app->unshuffled_queue = std::vector<Track>{s, song("dz:101")};
        app->now_playing = s;
        app->playback_ended = true;
        auto page = std::make_shared<PageData>();
        PageData::Album album;
        album.tracks = {s};
        page->value = std::move(album);
        app->page_cache["album:9"].state = PageEntry::Ready{page};
    }

    // Returns eight pointers, one for each place filled by hold_everywhere(), which must have run
    // before because nothing is checked here. They point into the App's own vectors, so they are
    // fetched again after a step and not kept across one.
    std::vector<const Track*> copies() {
        std::vector<const Track*> out;
        for (auto& p : app->saved.playlists)
            out.push_back(&p.tracks.back());
        out.push_back(&app->saved.liked[0]);
        out.push_back(&app->saved.recent[0]);
        out.push_back(&app->queue[1]);
        out.push_back(&(*app->unshuffled_queue)[0]);
        out.push_back(&*app->now_playing);
        out.push_back(&app->page_cache["album:9"].data()->get<PageData::Album>()->tracks[0]);
        return out;
    }
};

TEST_F(AppDrain, ThreeResultsOfOneChannelAreAppliedInOneFrameInOrder) {
    start_app();
    app->queue = {song("dz:1")};
    // Stands for a look-up in progress, since the messages below come from the test and not from a
    // job. Applying a result has to clear it, or no further details job could start.
    app->details_busy = true;
    for (const char* name : {"A", "B", "C"})
        app->details_tx.send({"dz:1", std::vector<ArtistRef>{{"7", name, std::nullopt}}});
    runner->step();
    // One entry and not three: each result replaces the featured list of the song instead of
    // adding to it.
    ASSERT_EQ(app->queue[0].featured.size(), 1u);
    EXPECT_EQ(app->queue[0].featured[0].name, "C") << "the last of the three, applied after the others";
    EXPECT_TRUE(app->saved.featured_checked.contains("dz:1"));
    EXPECT_FALSE(app->details_busy);
}

// The three results build on each other. The match turns the imported id into dz:5, and the
// details and the video are addressed to dz:5, so they reach the copies in this single frame only
// if the match is applied before them.
TEST_F(AppDrain, AMatchDetailsAndAVideoForOneSongReachEveryCopyInOneFrame) {
    start_app();
    const Track imported = song("imp:spotify:abc", "Imported");
    hold_everywhere(imported);
    app->saved.downloads[imported.id] = dir / "offline" / "x.m4a";
    {
        // The lock ends with this block, before the frame that moves the entry to the new id.
        std::lock_guard lock(app->found_video_ids->mutex);
        app->found_video_ids->ids[imported.id] = "dQw4w9WgXcQ";
    }
    auto [tx, rx] = make_channel<SongListMessage>();
    app->song_list_rx = std::move(rx);
    Track matched = song("dz:5", "Matched");
    // The message holds the old id, the matched song and a cover, which is absent here. Destroying
    // the sender afterwards leaves the message readable and then reports the channel as closed,
    // which is how the App learns that the batch is over.
    tx.send({imported.id, matched, std::nullopt});
    { auto done = std::move(tx); } // the batch's job has ended
    app->details_tx.send({"dz:5", std::vector<ArtistRef>{{"8", "Guest", std::nullopt}}});
    app->youtube_lookups_pending.insert("dz:5");
    app->youtube_lookup_tx.send({"dz:5", std::string("abcdefghijk"), 1234});

    runner->step();
    for (const Track* t : copies()) {
        EXPECT_EQ(t->id, "dz:5");
        EXPECT_EQ(t->title, "Matched");
        ASSERT_EQ(t->featured.size(), 1u);
        // The cover comes from the video id in the look-up result, abcdefghijk, although the id
        // kept for the song further down is the one known before the match.
        EXPECT_EQ(t->cover_small, "https://i.ytimg.com/vi/abcdefghijk/mqdefault.jpg");
        EXPECT_EQ(t->cover_big, t->cover_small);
    }
    EXPECT_EQ(app->queue[0].id, "dz:101") << "other songs are left alone";
    EXPECT_TRUE(app->liked_ids.contains("dz:5"));
    EXPECT_FALSE(app->liked_ids.contains(imported.id));
    EXPECT_EQ(app->saved.playlists[0].added.at("dz:5"), 111u);
    EXPECT_EQ(app->saved.playlists[1].added.at("dz:5"), 222u);
    EXPECT_EQ(app->saved.liked_added.at("dz:5"), 333u) << "the liked time moves with the song";
    EXPECT_FALSE(app->saved.liked_added.contains(imported.id));
    EXPECT_TRUE(app->saved.downloads.contains("dz:5")) << "the downloaded file stays reachable";
    EXPECT_FALSE(app->song_list_rx) << "the ended batch's entry is gone";
    std::lock_guard lock(app->found_video_ids->mutex);
    EXPECT_EQ(app->found_video_ids->ids.at("dz:5"), "dQw4w9WgXcQ") << "the video known first stays";
    // The view count is stored with the time it was learned, here the fixed unix_time of the
    // fixture.
    EXPECT_EQ(app->saved.views.at("dz:5"), (std::pair<uint64_t, uint64_t>{1234, unix_time}));
}

TEST_F(AppDrain, CoverResultsOfImportedSongs) {
    start_app();
    // cover is what the job found and expect is what the song shows afterwards, starting from an
    // old cover. A found cover replaces the old one, and a missing one clears it for
    // imp:spotify:1. The imp:shared id and the imp:spotify id without a third part keep the old
    // cover when none was found.
    struct Case {
        const char* id;
        std::optional<std::string> cover;
        std::optional<std::string> expect;
    } cases[] = {
        {"imp:spotify:1", std::nullopt, std::nullopt},
        {"imp:spotify:2", std::string("https://c/2"), std::string("https://c/2")},
        {"imp:shared:a-b-c", std::nullopt, std::string("https://old")},
        {"imp:spotify", std::nullopt, std::string("https://old")},
    };
    for (const auto& c : cases) {
        Track t = song(c.id);
        t.cover_small = t.cover_big = "https://old";
        app->saved.liked = {t};
        // Each case gets a channel of its own, replacing the one before. The sender lives until
        // the end of the loop body, so the receiver must still be there after the step: one result
        // doesn't end a batch.
        auto [tx, rx] = make_channel<SongListMessage>();
        app->song_list_rx = std::move(rx);
        tx.send({c.id, std::nullopt, c.cover});
        runner->step();
        EXPECT_EQ(app->saved.liked[0].cover_small, c.expect) << c.id;
        EXPECT_EQ(app->saved.liked[0].cover_big, c.expect) << c.id;
        EXPECT_TRUE(app->song_list_rx) << "the job still runs";
    }
}

// Follows four numbers through the queue: 1 and 2 are looked up one after the other, then 3 and 4
// meet a refused thread.
TEST_F(AppDrain, DetailsRunOneJobAtATimeAndARefusedThreadCountsAsAFailedLookUp) {
    calls.track_artists = [](uint64_t n) -> Result<TrackArtists> {
        return TrackArtists{{"1", "Main", std::nullopt}, {{std::to_string(n + 10), "Guest", std::nullopt}}};
    };
    start_app();
    app->details_queue = {1, 2, 3};
    runner->step();
    EXPECT_EQ(count("track-details"), 1u);
    app->details_queue.push_back(4);
    runner->step();
    EXPECT_EQ(count("track-details"), 1u) << "a growing queue starts no second job";
    // Running the job removes it from jobs, so the count of 1 after the next step is a new job,
    // the one for number 2.
    run_jobs("track-details");
    runner->step();
    EXPECT_TRUE(app->saved.featured_checked.contains("dz:1"));
    EXPECT_EQ(count("track-details"), 1u) << "the next one starts in the frame that applied the result";

    run_jobs("track-details");
    refuse_threads = true;
    // This one frame applies the result for 2 and then tries 3 and 4. Each refusal marks its song
    // as failed and goes on to the next, so the queue empties and details_busy doesn't stay set
    // with no job to clear it.
    runner->step();
    EXPECT_TRUE(app->saved.featured_checked.contains("dz:2"));
    EXPECT_TRUE(app->details_failed.contains("dz:3"));
    EXPECT_TRUE(app->details_failed.contains("dz:4"));
    EXPECT_FALSE(app->details_busy);
    EXPECT_TRUE(app->details_queue.empty());
}

// A look-up that came back empty is remembered only if the tools were there to search with.
// Otherwise a song asked for before the tools were installed would count as having no video.
TEST_F(AppDrain, YoutubeLookupsRunThreeAtATimeOnlyWithTheTools) {
    tools_ready = false;
    start_app();
    std::vector<Track> list;
    for (int i = 0; i < 5; ++i)
        list.push_back(song("dz:" + std::to_string(i)));
    app->queue_youtube_lookups(list);
    runner->step();
    EXPECT_EQ(count("youtube-lookup"), 0u) << "nothing without yt-dlp and Deno";
    app->youtube_lookup_tx.send({"dz:0", std::nullopt, 0});
    runner->step();
    EXPECT_FALSE(app->youtube_lookups_empty.contains("dz:0")) << "no tools: not remembered as empty";

    tools_ready = true;
    app->queue_youtube_lookups(list); // dz:0 is asked again
    runner->step();
    // These bodies are never run, so the count only grows: three at first, then four once the
    // result for dz:1 has made room.
    EXPECT_EQ(count("youtube-lookup"), 3u);
    app->youtube_lookup_tx.send({"dz:1", std::nullopt, 0});
    runner->step();
    EXPECT_EQ(count("youtube-lookup"), 4u) << "a result frees a place in the same frame";
    EXPECT_TRUE(app->youtube_lookups_empty.contains("dz:1"));

    refuse_threads = true;
    app->youtube_lookup_tx.send({"dz:2", std::string("bad id with spaces"), 5});
    runner->step();
    EXPECT_FALSE(app->saved.views.contains("dz:2")) << "a malformed video id counts as none";
    EXPECT_TRUE(app->youtube_lookup_queue.empty());
    // Five ids were asked for. The answers for dz:1 and dz:2 took out two and the refused thread a
    // third, which leaves the two whose jobs are still out.
    EXPECT_EQ(app->youtube_lookups_pending.size(), 2u) << "a refused thread leaves the pending set";
}

// No step comes between queueing and the switch to UltraLow, so all five ids are waiting and none
// has a job. Emptying the queue alone wouldn't do: an id left in the pending set would look as if
// it were already being fetched, and the second queueing would pass it over.
TEST_F(AppDrain, PausedLookUpsFreeTheirPendingIdsSoTheyStartAgainLater) {
    start_app();
    std::vector<Track> list;
    for (int i = 0; i < 5; ++i)
        list.push_back(song("dz:" + std::to_string(i)));
    app->queue_youtube_lookups(list);
    app->details_queue = {1, 2};
    app->saved.settings.perf_mode = Mode::UltraLow;
    app->apply_motion(runner->ctx());
    EXPECT_TRUE(app->youtube_lookup_queue.empty());
    EXPECT_TRUE(app->youtube_lookups_pending.empty());
    EXPECT_TRUE(app->details_queue.empty());

    app->saved.settings.perf_mode = Mode::Normal;
    app->apply_motion(runner->ctx());
    app->queue_youtube_lookups(list);
    runner->step();
    EXPECT_EQ(count("youtube-lookup"), 3u);
}

// Walks eight downloads through the cap: dz:0 to dz:4 in Normal mode, then dz:5 to dz:7 in Gaming
// mode, where the last two also meet refused threads.
TEST_F(AppDrain, DownloadsRunThreeInNormalModeAndOneInGaming) {
    start_app();
    for (int i = 0; i < 5; ++i)
        app->download_queue.push_back(song("dz:" + std::to_string(i)));
    runner->step();
    EXPECT_EQ(app->active_downloads.size(), 3u);
    EXPECT_EQ(count("download"), 3u);
    // A failure and a success arrive together. Both free a place, so dz:3 and dz:4 join dz:2 and
    // three are active again with nothing left in the queue.
    app->download_tx.send({song("dz:0"), tl::unexpected(std::string("No match."))});
    app->download_tx.send({song("dz:1"), DownloadedFile{dir / "a.m4a", "dQw4w9WgXcQ"}});
    runner->step();
    EXPECT_EQ(toast_text(), "Couldn't download “Song dz:0”: No match.");
    EXPECT_EQ(app->saved.downloads.at("dz:1"), dir / "a.m4a");
    // Saved in that frame: a run killed before its next save still knows the file.
    app->finish_saves();
    // Reads the key-value store and not app->saved, because only the store shows that the new path
    // was written.
    const auto stored = store->get(library_storage_key);
    ASSERT_TRUE(stored);
    EXPECT_NE(stored->find((dir / "a.m4a").string()), std::string::npos);
    EXPECT_EQ(app->active_downloads.size(), 3u) << "both places refilled in the same frame";
    EXPECT_TRUE(app->download_queue.empty());

    perf_set_mode(Mode::Gaming, {});
    // Makes all places free without sending results, so that the next step shows the cap of the
    // new mode: dz:5 starts while dz:6 and dz:7 wait.
    app->active_downloads.clear();
    for (int i = 5; i < 8; ++i)
        app->download_queue.push_back(song("dz:" + std::to_string(i)));
    runner->step();
    EXPECT_EQ(app->active_downloads.size(), 1u);

    refuse_threads = true;
    app->active_downloads.clear();
    // Although only one download may run here, both waiting songs are used up in this frame, since
    // a refused start gives its place back at once. dz:6 fails first and dz:7 after it, so the
    // toast names dz:7.
    runner->step();
    EXPECT_TRUE(app->active_downloads.empty()) << "a refused thread frees its place";
    EXPECT_TRUE(app->download_queue.empty());
    EXPECT_EQ(toast_text(), "Couldn't download “Song dz:7”: The system couldn't start the download.");
}

TEST_F(AppDrain, OnlyTheNewerOfTwoArtistLookUpsApplies) {
    // Has to be set before start_app(), which passes the options to the App.
    options.find_artist_id = [](const std::string& name) -> std::optional<std::string> {
        return name == "First" ? "111" : "222";
    };
    start_app();
    // An artist without an id can't be opened directly, so the name is looked up first. The second
    // call replaces the receiver of the first, and the older job then has nobody to send to.
    app->open_artist({"", "First", std::nullopt}, runner->ctx());
    app->open_artist({"", "Second", std::nullopt}, runner->ctx());
    ASSERT_EQ(count("artist-lookup"), 2u);
    // Finishing in reverse order: the newer first, then the older.
    auto taken = std::move(jobs);
    jobs.clear();
    taken[1].body();
    taken[0].body();
    runner->step();
    EXPECT_EQ(app->page, Page::artist("222"));
    // The dropped answer leaves no trace: its id isn't remembered for the name either.
    EXPECT_EQ(app->saved.artist_ids.count("First"), 0u);
    EXPECT_FALSE(app->artist_lookup_rx);

    // No artist of that name: the search page for it.
    auto [tx, rx] = make_channel<std::optional<std::string>>();
    // The receiver is stored with the name it was asked for, as the answer itself carries only an
    // id or nothing.
    app->artist_lookup_rx.emplace("Nobody", std::move(rx));
    tx.send(std::nullopt);
    runner->step();
    EXPECT_EQ(app->page, Page::search("Nobody"));
    EXPECT_EQ(app->search_text, "Nobody");
}

// The id found for Band goes to artists of exactly that name whose stored id is empty or not a
// number. Song 2 keeps 55, and x1 stays because it belongs to another name, even though it isn't a
// number.
TEST_F(AppDrain, ResolvedArtistIdIsWrittenIntoStoredSongs) {
    start_app();
    Track named = song("imp:1");
    named.artist = {"", "Band", std::nullopt};
    Track numbered = song("dz:2");
    numbered.artist = {"55", "Band", std::nullopt};
    Track lettered = song("imp:3");
    lettered.artist = {"x1", "Other", std::nullopt};
    lettered.featured = {{"abc", "Band", std::nullopt}, {"", "band", std::nullopt}};
    app->saved.liked = {named, numbered, lettered};
    auto [tx, rx] = make_channel<std::optional<std::string>>();
    app->artist_lookup_rx.emplace("Band", std::move(rx));
    tx.send(std::string("999"));
    runner->step();
    EXPECT_EQ(app->saved.liked[0].artist.id, "999");
    EXPECT_EQ(app->saved.liked[1].artist.id, "55") << "a catalogue number stays";
    EXPECT_EQ(app->saved.liked[2].artist.id, "x1");
    EXPECT_EQ(app->saved.liked[2].featured[0].id, "999");
    EXPECT_EQ(app->saved.liked[2].featured[1].id, "") << "names are compared exactly";
    EXPECT_EQ(app->saved.artist_ids.at("Band"), "999");
    EXPECT_EQ(app->page, Page::artist("999"));
}

// Two things can make an answer stale: a newer request, which replaces the receiver, and a closed
// dialog, which clears credits_song while the receiver is still there.
TEST_F(AppDrain, CreditsOfTheNewestRequestOnlyAndNotAfterTheDialogClosed) {
    start_app();
    app->start_credits_lookup(song("dz:1"), runner->ctx());
    app->start_credits_lookup(song("dz:2"), runner->ctx());
    ASSERT_EQ(count("credits"), 2u);
    EXPECT_EQ(app->credits_song->id, "dz:2");
    EXPECT_TRUE(std::holds_alternative<App::CreditsLoading>(app->credits_state));
    auto taken = std::move(jobs);
    jobs.clear();
    taken[1].body(); // no credits call wired here: a failure text
    taken[0].body();
    runner->step();
    ASSERT_TRUE(std::holds_alternative<App::CreditsFailed>(app->credits_state));
    EXPECT_FALSE(app->credits_rx);

    app->start_credits_lookup(song("dz:3"), runner->ctx());
    app->credits_song.reset(); // the dialog closed
    run_jobs("credits");
    runner->step();
    // The state keeps its last value because the answer was taken from the channel and thrown
    // away. The receiver is released all the same.
    EXPECT_TRUE(std::holds_alternative<App::CreditsLoading>(app->credits_state)) << "dropped";
    EXPECT_FALSE(app->credits_rx);

    refuse_threads = true;
    app->start_credits_lookup(song("dz:4"), runner->ctx());
    // No step is needed: a refused thread is reported inside start_credits_lookup() itself, so the
    // dialog never waits for a job that doesn't exist.
    EXPECT_TRUE(std::holds_alternative<App::CreditsFailed>(app->credits_state));
    EXPECT_FALSE(app->credits_rx);
}

// Page results are filed under their cache key whatever page is open. Here Home is open, and both
// albums still get an entry, one ready and one holding its error text.
TEST_F(AppDrain, PageDataForAPageAlreadyLeftIsCachedAndFailuresAreRecorded) {
    start_app();
    app->page = Page(Page::Kind::Home);
    auto data = std::make_shared<PageData>();
    data->value = PageData::Album{};
    app->page_tx.send({"album:1", PageDataBox(data)});
    app->page_tx.send({"album:2", tl::unexpected(std::string("Not found."))});
    runner->step();
    EXPECT_TRUE(app->page_cache.at("album:1").ready());
    ASSERT_TRUE(app->page_cache.at("album:2").failed());
    EXPECT_EQ(*app->page_cache.at("album:2").error(), "Not found.");
    EXPECT_FALSE(toast_text()) << "a failed page shows no toast";
}

// A scan is current only while the App holds its receiver. Replacing the receiver drops the older
// scan, whose send() then returns false, and local_scanning stays set until the newer scan answers
// or ends.
TEST_F(AppDrain, OnlyTheNewerLocalScanApplies) {
    start_app();
    auto [old_tx, old_rx] = make_channel<LocalScanMessage>();
    app->local_scan_rx = std::move(old_rx);
    auto [tx, rx] = make_channel<LocalScanMessage>();
    app->local_scan_rx = std::move(rx); // a newer scan replaced it
    app->local_scanning = true;
    EXPECT_FALSE(old_tx.send({song("local:/old.mp3")}));
    runner->step();
    EXPECT_TRUE(app->local_scanning);
    tx.send({song("local:/new.mp3")});
    runner->step();
    ASSERT_EQ(app->local_tracks.size(), 1u);
    EXPECT_EQ(app->local_tracks[0].id, "local:/new.mp3");
    EXPECT_FALSE(app->local_scanning);

    auto [tx2, rx2] = make_channel<LocalScanMessage>();
    app->local_scan_rx = std::move(rx2);
    app->local_scanning = true;
    { auto gone = std::move(tx2); } // a scan that died without a list
    // A closed channel without a list ends the scanning state, which would otherwise last forever,
    // and isn't taken for an empty result.
    runner->step();
    EXPECT_FALSE(app->local_scanning);
    EXPECT_EQ(app->local_tracks.size(), 1u) << "the old list stays";
}

// A failed id sent twice is kept once, as ahead_failed is a set. The highlight part needs
// settle(), so that the next repaint found is the one asked for by the highlight.
TEST_F(AppDrain, FailedAheadIdsAndTheAlbumHighlight) {
    start_app();
    settle();
    app->ahead_tx.send("dz:1");
    app->ahead_tx.send("dz:1");
    app->album_highlight = "dz:1";
    app->album_highlight_at = runner->now();
    runner->step(1.0);
    EXPECT_EQ(app->ahead_failed, (std::unordered_set<std::string>{"dz:1"}));
    ASSERT_TRUE(runner->next_repaint());
    // The wake-up is asked for 4.05 s after the start, just past the end of the highlight. The
    // steps of 1.0 and 3.0 s reach 4.0 s, where it still shows, and another 0.1 s makes 4.1 s,
    // where it is gone.
    EXPECT_NEAR(*runner->next_repaint() - app->album_highlight_at, 4.05, 1e-6);
    runner->step(3.0);
    EXPECT_TRUE(app->album_highlight);
    runner->step(0.1);
    EXPECT_FALSE(app->album_highlight);
}

} // namespace
} // namespace vorna

namespace vorna {
namespace {

// Turns start_jobs back on, which the harness switches off. The test takes no step of its own, so
// starting the App is enough to ask for the data of Home.
TEST_F(AppDrain, TheFirstPagesDataIsAskedForAtStart) {
    options.start_jobs = true;
    options.page_loaders.reset(); // the program's own; the job is counted here, never run
    start_app();
    EXPECT_EQ(count("page-data"), 1u);
    // The entry exists before any data does, since the captured job hasn't run.
    EXPECT_TRUE(app->page_cache.contains("home"));
}

} // namespace
} // namespace vorna
