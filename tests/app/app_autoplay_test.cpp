// Autoplay with an injected radio: when a request starts, exactly what it is given, how its songs
// join the queue, and results that arrive too late.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app_harness.h"
#include "audio/audio_test_util.h"
#include "base/text.h"

namespace vorna {
namespace {

// Drives the App's autoplay by hand, with the radio and the job runner replaced by fakes. Starting
// a job only stores its body in jobs, so a test decides when, or whether, the radio answers. A
// typical run goes from play_list to autoplay_fill or play_next, which may store a job, and then
// through answer_radio, which runs it and passes the message to take_radio_result. The fake radio
// records what it was asked in requests and answers with whatever radio_songs holds at that
// moment. The tests then read the queue, the pool and the waiting flags straight from the App.
class AutoplayTest : public test::AppHarness {
protected:
    std::vector<std::function<void()>> jobs;
    std::vector<RadioRequest> requests;
    std::vector<std::pair<Track, std::optional<std::string>>> radio_songs;

    AutoplayTest() {
        // Resolving a link fails at once, so loads started by play_list end without a stream. The
        // tests look at the queue and the requests, not at sound.
        options.link_resolver = [](LoadJob) {
            return LinkResolver([](const StatusCallback&) -> Result<ResolvedStream> { return fail(std::string("no")); });
        };
        // Returning true reports the job as started although it has not run, which leaves the App
        // in the state of a radio still at work.
        options.start_job = [this](std::string, std::function<void()> body) {
            jobs.push_back(std::move(body));
            return true;
        };
        // The songs are copied when the job runs, not when the request starts, so a test may still
        // fill radio_songs between autoplay_fill and answer_radio.
        options.build_radio = [this](const RadioRequest& r) {
            requests.push_back(r);
            AutoplayRadioMessage m;
            m.songs = radio_songs;
            return m;
        };
    }
    ~AutoplayTest() override {
        // A load shares load_status_slot with the player. A use count of 1 means the loads have
        // let go of it, so the fixture isn't torn down under them. The app is null in a test that
        // never calls begin.
        if (app)
            test::eventually([&] { return app->player->load_status_slot.use_count() == 1; });
    }

    gui::Ctx& ctx() { return runner->ctx(); }
    // The flags are set after start() because app doesn't exist before it.
    void begin() {
        start();
        app->saved.autoplay = true;
        app->saved.repeat = Repeat::Off;
    }
    // The artist's id comes from the name, so an empty artist still has the id "a-". The request
    // test counts on that key. An empty title becomes "Song " plus the id, which keeps the titles
    // of different songs distinct.
    static Track song(const std::string& id, const std::string& artist = "Band", const std::string& title = "") {
        Track t;
        t.id = id;
        t.title = title.empty() ? "Song " + id : title;
        t.duration = 200;
        t.artist = ArtistRef{"a-" + artist, artist, std::nullopt};
        return t;
    }
    static std::vector<std::string> ids(const std::vector<Track>& list) {
        std::vector<std::string> out;
        for (const Track& t : list)
            out.push_back(t.id);
        return out;
    }
    // Runs the radio job and hands its answer to the App, as the drain pass does.
    void answer_radio() {
        // The job is moved out and the list emptied before it runs, so whatever is in jobs
        // afterwards was started by handling the answer. A failed ASSERT here leaves only this
        // helper, not the calling test.
        ASSERT_EQ(jobs.size(), 1u);
        auto job = std::move(jobs[0]);
        jobs.clear();
        job();
        ASSERT_TRUE(app->radio_rx);
        auto got = app->radio_rx->try_recv();
        ASSERT_TRUE(got);
        app->take_radio_result(std::move(*got), ctx());
    }
    std::optional<std::string> toast_text() const {
        return app->toast_slot ? std::optional<std::string>(app->toast_slot->text) : std::nullopt;
    }
};

TEST_F(AutoplayTest, NothingWithRepeatOrAutoplayOffOrBeforeTheEnd) {
    struct Case {
        Repeat repeat;
        bool autoplay;
        size_t start;
        bool want_request;
    } cases[] = {
        {Repeat::Off, true, 1, true},
        {Repeat::All, true, 1, false},
        {Repeat::One, true, 1, false},
        {Repeat::Off, false, 1, false},
        {Repeat::Off, true, 0, false}, // not at the last song yet
    };
    begin();
    for (const Case& c : cases) {
        jobs.clear();
        // Each case plays the same two songs, so the one left playing by the previous case has to
        // be forgotten first.
        app->now_playing.reset(); // not the same-song toggle
        app->saved.repeat = c.repeat;
        app->saved.autoplay = c.autoplay;
        app->play_list({song("dz:1"), song("dz:2")}, c.start, ctx());
        app->autoplay_fill(ctx());
        EXPECT_EQ(!jobs.empty(), c.want_request) << int(c.repeat) << c.autoplay << c.start;
        // The first case leaves its request unanswered, so the later cases also show that its
        // receiver is gone once a list is started anew.
        EXPECT_EQ(app->radio_rx.has_value(), c.want_request);
    }
}

// Blank means whitespace too: two spaces as the artist or a tab as the title are enough to hold
// the request back. The first song's artist does have an id, but that doesn't stand in for the
// name here.
TEST_F(AutoplayTest, NoRequestForASongWithoutTitleOrArtist) {
    begin();
    app->play_list({song("dz:1", "  ")}, 0, ctx());
    app->autoplay_fill(ctx());
    EXPECT_TRUE(jobs.empty());
    Track t = song("dz:2");
    t.title = "\t";
    app->play_list({t}, 0, ctx());
    app->autoplay_fill(ctx());
    EXPECT_TRUE(jobs.empty());
}

TEST_F(AutoplayTest, TheRequestsExactInputs) {
    begin();
    // Recent is ordered newest first, so r0 is the newest of these. Odd numbers are by Ölga, even
    // ones have no artist name.
    for (int i = 0; i < 55; ++i)
        app->saved.recent.push_back(song("dz:r" + std::to_string(i), i % 2 ? "Ölga" : "", "Old " + std::to_string(i)));
    app->saved.recent[4].artist.id = "77"; // no name: counted by its id
    // Two spellings of one artist must add up under a single key. The third name is blank and must
    // add no weight at all.
    app->saved.liked = {song("dz:l1", "A$AP Rocky"), song("dz:l2", "a$ap rocky"), song("dz:l3", "   ")};
    LocalPlaylist pl;
    pl.tracks = {song("dz:p1", "Zed")};
    app->saved.playlists.push_back(pl);
    ArtistInfo followed;
    followed.id = "5";
    followed.name = "Zed";
    app->saved.followed_artists.push_back(followed);
    Visit played;
    played.place = Place::artist("9");
    played.title = "Heavy";
    played.count = 12;
    app->saved.played_artists.push_back(played);
    {
        // The map of found videos is guarded by its own mutex. The block ends the lock before
        // play_list and autoplay_fill run, as they may need it themselves.
        std::lock_guard lock(app->found_video_ids->mutex);
        app->found_video_ids->ids["dz:q2"] = "vid-q2";
    }
    std::vector<Track> list = {song("dz:q1", "Band", "First (Live)"), song("dz:q2", "Band", "Second feat. X")};
    app->play_list(list, 1, ctx()); // dz:q2 goes to the front of recent
    app->autoplay_fill(ctx());
    ASSERT_EQ(jobs.size(), 1u);
    jobs[0]();
    ASSERT_EQ(requests.size(), 1u);
    const RadioRequest& r = requests[0];
    EXPECT_EQ(r.seed.id, "dz:q2");
    EXPECT_EQ(r.seed_video, "vid-q2");

    // The 50 newest played songs (dz:q2 first, then r0..r48) and the queue.
    std::unordered_set<std::string> want_ids = {"dz:q1", "dz:q2"};
    // r0 to r48 are 49 songs, which with dz:q2 make the 50 newest. dz:q1 is excluded only for
    // being in the queue.
    for (int i = 0; i < 49; ++i)
        want_ids.insert("dz:r" + std::to_string(i));
    EXPECT_EQ(r.exclude_ids, want_ids);
    EXPECT_EQ(r.exclude_keys.size(), 51u); // the two queue songs, q2 once, r0..r48
    EXPECT_TRUE(r.exclude_keys.contains("first|band"));
    EXPECT_TRUE(r.exclude_keys.contains("second|band"));
    // After dz:q2 was put in front, recent[1] is r0.
    EXPECT_TRUE(r.exclude_keys.contains(radio_dedupe_key(app->saved.recent[1])));
    EXPECT_FALSE(r.exclude_keys.contains(radio_dedupe_key(song("dz:r49", "", "Old 49"))));

    // The 20 newest played songs by artist key: match_key, else the artist's id.
    std::unordered_map<std::string, uint32_t> want_recent = {{"band", 1}, {"olga", 9}, {"a-", 9}, {"77", 1}};
    // The 20 are dz:q2 and r0 to r18. The odd ones from 1 to 17 give Ölga 9. The even ones from 0
    // to 18 are 10, of which r4 counts under "77", leaving 9 for "a-".
    EXPECT_EQ(r.recent_artists, want_recent);

    // The two liked spellings give 2. Zed gets 3 from one playlist song and being followed
    // together. The 12 plays of Heavy weigh only 5.
    std::unordered_map<std::string, uint32_t> want_weights = {{"asaprocky", 2}, {"zed", 3}, {"heavy", 5}};
    EXPECT_EQ(r.artist_weights, want_weights);
}

// The request is still made for such a song, only with seed_video left empty.
TEST_F(AutoplayTest, SoundCloudVideoIsNotSentAsTheSeeds) {
    begin();
    {
        std::lock_guard lock(app->found_video_ids->mutex);
        app->found_video_ids->ids["dz:1"] = "sc:123";
    }
    app->play_list({song("dz:1")}, 0, ctx());
    app->autoplay_fill(ctx());
    jobs.at(0)();
    EXPECT_FALSE(requests.at(0).seed_video);
}

// The second fill comes while the radio is still out, the third after an empty answer. Neither may
// ask again, or a song without similar ones would start a new job on each fill.
TEST_F(AutoplayTest, OneRequestPerSong) {
    begin();
    app->play_list({song("dz:1")}, 0, ctx());
    app->autoplay_fill(ctx());
    app->autoplay_fill(ctx());
    EXPECT_EQ(jobs.size(), 1u);
    answer_radio(); // nothing found
    app->autoplay_fill(ctx());
    EXPECT_TRUE(jobs.empty()); // asked for this song already
}

TEST_F(AutoplayTest, PoolFeedsEightAtATimeSkippingKnownSongs) {
    begin();
    app->play_list({song("dz:1"), song("dz:2")}, 1, ctx());
    // Added behind the App's back after play_list, so this song is in the history but not in the
    // queue.
    app->saved.recent.push_back(song("dz:recent"));
    radio_songs.push_back({song("dz:2"), std::nullopt});      // queued already
    radio_songs.push_back({song("dz:recent"), std::nullopt}); // just heard
    for (int i = 0; i < 20; ++i)
        radio_songs.push_back({song("dz:p" + std::to_string(i)), "v" + std::to_string(i)});
    app->autoplay_fill(ctx());
    answer_radio();
    // Of 22 songs 2 are known, leaving 20. Eight join the 2 queued songs, making 10, and 12 stay
    // in the pool.
    EXPECT_EQ(app->queue.size(), 10u);
    EXPECT_EQ(app->queue[2].id, "dz:p0");
    EXPECT_EQ(app->queue[9].id, "dz:p7");
    EXPECT_EQ(app->autoplay_pool.size(), 12u);
    EXPECT_TRUE(app->autoplay_added.contains("dz:p7"));
    ASSERT_TRUE(app->autoplay_pool_seed);
    EXPECT_EQ(app->autoplay_pool_seed->id, "dz:2");
    {
        std::lock_guard lock(app->found_video_ids->mutex);
        // p12 is still waiting in the pool, so the video ids are stored for the whole answer when
        // it arrives, not as songs are queued.
        EXPECT_EQ(app->found_video_ids->ids.at("dz:p12"), "v12");
    }
    // At the last appended song the pool gives the next eight, with no new request.
    app->queue_pos = 9;
    // Position and song are set together to stand in for playback having reached the end, without
    // loading anything. The fill then takes 8 of the 12, giving 18 queued and 4 left.
    app->now_playing = app->queue[9];
    app->autoplay_fill(ctx());
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(app->queue.size(), 18u);
    EXPECT_EQ(app->autoplay_pool.size(), 4u);
}

// When the pool runs dry on an autoplayed song, the next request is seeded with dz:1 again and not
// with dz:p1, so the picks don't drift from song to song.
TEST_F(AutoplayTest, AChainKeepsItsFirstSongAsTheSeed) {
    begin();
    app->play_list({song("dz:1")}, 0, ctx());
    radio_songs = {{song("dz:p1"), std::nullopt}};
    app->autoplay_fill(ctx());
    answer_radio();
    app->queue_pos = 1;
    app->now_playing = app->queue[1]; // an autoplayed song, pool empty
    app->autoplay_fill(ctx());
    ASSERT_EQ(jobs.size(), 1u);
    jobs[0]();
    EXPECT_EQ(requests.back().seed.id, "dz:1");
}

TEST_F(AutoplayTest, WaitingForTheRadioThenTheNextSongStarts) {
    begin();
    app->play_list({song("dz:1")}, 0, ctx());
    // There is no next song yet, so the request starts here and the position stays until the
    // answer comes.
    app->play_next(ctx());
    EXPECT_TRUE(app->awaiting_radio);
    EXPECT_EQ(toast_text(), "Finding songs like this one…");
    EXPECT_EQ(app->queue_pos, 0u);
    radio_songs = {{song("dz:p1"), std::nullopt}};
    // A higher generation afterwards shows that a load of the new song was really started, not
    // just that the queue position moved.
    const uint64_t before = app->player->load_generation->load();
    answer_radio();
    EXPECT_FALSE(app->awaiting_radio);
    EXPECT_EQ(app->queue_pos, 1u);
    EXPECT_EQ(app->now_playing->id, "dz:p1");
    EXPECT_GT(app->player->load_generation->load(), before);
}

// An empty answer has to end the wait as well, otherwise the App would stay in awaiting_radio with
// nothing left to arrive.
TEST_F(AutoplayTest, WaitingForARadioThatFindsNothingStops) {
    begin();
    app->play_list({song("dz:1")}, 0, ctx());
    app->play_next(ctx());
    ASSERT_TRUE(app->awaiting_radio);
    answer_radio();
    EXPECT_FALSE(app->awaiting_radio);
    EXPECT_TRUE(app->playback_ended);
    EXPECT_EQ(app->queue_pos, 0u);
}

TEST_F(AutoplayTest, StaleResultsAreDropped) {
    begin();
    app->play_list({song("dz:1")}, 0, ctx());
    app->autoplay_fill(ctx());
    // The body is kept alive outside jobs so that it can finish after the list it was started for
    // has been replaced.
    auto old_job = std::move(jobs.at(0));
    jobs.clear();
    radio_songs = {{song("dz:p1"), std::nullopt}};
    app->play_list({song("dz:5")}, 0, ctx()); // another list while the radio runs
    old_job();                                // its answer has no receiver
    EXPECT_TRUE(app->autoplay_pool.empty());
    EXPECT_EQ(app->queue.size(), 1u);
    app->autoplay_fill(ctx()); // the new list's end asks anew
    ASSERT_EQ(jobs.size(), 1u);
    jobs.clear();

    // A result for a song that has left the queue: dropped, and the current song is asked for.
    AutoplayRadioMessage late;
    // The message names a song that is still queued, so it is radio_seed, set to a missing song
    // below, that gets the result dropped.
    late.seed = song("dz:5");
    late.songs = {{song("dz:p2"), std::nullopt}};
    app->radio_seed = "dz:gone";
    app->take_radio_result(std::move(late), ctx());
    EXPECT_TRUE(app->autoplay_pool.empty());
    EXPECT_EQ(app->queue.size(), 1u);
    // dz:5 was asked for earlier, but radio_seed no longer named it, so a new request is allowed.
    EXPECT_EQ(app->radio_seed, "dz:5");
    EXPECT_EQ(jobs.size(), 1u);
}

// The key is title, bar, artist, in lower case and without accents, so different releases of one
// song compare equal. No App is needed for this.
TEST_F(AutoplayTest, DedupeKeyCutsFeaturingAndAdditions) {
    EXPECT_EQ(radio_dedupe_key(song("1", "Beyoncé", "Halo (feat. Someone)")), "halo|beyonce");
    EXPECT_EQ(radio_dedupe_key(song("1", "Band", "Song - Remastered 2011")), "song|band");
    EXPECT_EQ(radio_dedupe_key(song("1", "Band", "Song [Live]")), "song|band");
    // song() would leave "a-" as the id, so it is replaced to show that the id stands in for a
    // missing name.
    Track nameless = song("1", "", "X");
    nameless.artist.id = "42";
    EXPECT_EQ(radio_dedupe_key(nameless), "x|42");
}

} // namespace
} // namespace vorna
