// The play queue on the headless App: a real player on the capture output, load statuses set by
// hand, and link resolvers held until the test lets them go.
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app_harness.h"
#include "audio/audio_test_util.h"
#include "base/playback_log.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;

// Resolvers that wait until released, then fail; the songs asked for are recorded.
struct HeldResolvers : std::enable_shared_from_this<HeldResolvers> {
    std::mutex mutex; // guards everything below
    std::condition_variable changed;
    bool released = false;
    // Loaders now inside a resolver. One that has not got that far is not counted.
    int running = 0;
    std::vector<std::string> asked;

    // shared_from_this() needs the object to be owned by a shared_ptr already, as QueueTest::held
    // does; otherwise it throws.
    LinkResolver make(const LoadJob& job) {
        // A loader thread may start after the test ended: it keeps the record alive.
        return [self = shared_from_this(), id = job.song.id](const StatusCallback&) -> Result<ResolvedStream> {
            HeldResolvers& h = *self;
            std::unique_lock lock(h.mutex);
            // Recorded before the wait, so a test can see the request while the loader is still
            // held.
            h.asked.push_back(id);
            ++h.running;
            // released does not go back to false, so a loader arriving after the release passes
            // straight through.
            h.changed.wait(lock, [&] { return h.released; });
            --h.running;
            // Loaders and release_and_wait() sleep on the same condition variable. Waking just one
            // could pick another loader and leave the waiting destructor asleep until its timeout.
            h.changed.notify_all();
            return fail(std::string("held"));
        };
    }
    // Lets the loaders go and waits until those inside have left. The wait ends after 5 s at the
    // latest, so a stuck loader cannot hang the test run here.
    void release_and_wait() {
        std::unique_lock lock(mutex);
        released = true;
        changed.notify_all();
        changed.wait_for(lock, 5s, [&] { return running == 0; });
    }
    std::vector<std::string> asked_ids() {
        std::lock_guard lock(mutex);
        return asked;
    }
};

// Tests call App's queue methods directly and compare the queue, the recent list and the player's
// state before and after. Whether a song was started anew shows in the load generation, which
// rises with a new load and stays when the song plays on. The resolvers are held, so a started
// song stays in its loading stage until a test writes another status.
class QueueTest : public test::AppHarness {
protected:
    std::shared_ptr<HeldResolvers> held = std::make_shared<HeldResolvers>();
    // Bodies of the background jobs App asked for. They are kept and not run, so nothing they
    // would fetch arrives during a test.
    std::vector<std::function<void()>> jobs;

    QueueTest() {
        options.link_resolver = [h = held](LoadJob job) { return h->make(job); };
        options.start_job = [this](std::string, std::function<void()> body) {
            jobs.push_back(std::move(body));
            return true;
        };
        // A fixed seed gives the same shuffled order in every run, so a failure can be repeated.
        options.shuffle_seed = 11;
    }
    // The resolvers are released first: a held loader would keep its reference to the status slot,
    // and the wait for a use count of 1 could not succeed.
    ~QueueTest() override {
        held->release_and_wait();
        // The loader threads ask the runner for a repaint as they end: they must be gone first.
        if (app)
            test::eventually([&] { return app->player->load_status_slot.use_count() == 1; });
    }

    gui::Ctx& ctx() { return runner->ctx(); }

    // The artist id is "1" whatever the name, so songs made here differ in artist by name alone.
    // The test of early skips depends on that.
    static Track song(const std::string& id, const std::string& artist = "Someone") {
        Track t;
        t.id = id;
        t.title = "Song " + id;
        t.duration = 200;
        t.artist.id = "1";
        t.artist.name = artist;
        return t;
    }
    static std::vector<Track> songs(std::initializer_list<const char*> list) {
        std::vector<Track> out;
        for (const char* id : list)
            out.push_back(song(id));
        return out;
    }
    static std::vector<std::string> ids(const std::vector<Track>& list) {
        std::vector<std::string> out;
        for (const Track& t : list)
            out.push_back(t.id);
        return out;
    }
    template <typename C> static std::vector<std::string> ids_of(const C& list) {
        std::vector<std::string> out;
        for (const Track& t : list)
            out.push_back(t.id);
        return out;
    }

    // Read before and after a call, this tells whether the call started a load.
    uint64_t generation() const { return app->player->load_generation->load(); }
    // Replaces the generation in the status given, so the 0 that callers pass to LoadStatus::ready
    // has no effect.
    void set_status(LoadStatus status) {
        std::lock_guard lock(app->player->load_status_slot->mutex);
        status.generation = generation();
        app->player->load_status_slot->value = status;
    }
    // The song is ready and `secs` into playing (a pending seek stands for the position).
    void playing_at(Duration position) {
        set_status(LoadStatus::ready(0));
        std::lock_guard lock(app->player->state->mutex);
        app->player->state->state.pending_seek = position;
    }
    std::optional<std::string> toast_text() const {
        return app->toast_slot ? std::optional<std::string>(app->toast_slot->text) : std::nullopt;
    }
    // Takes the state's mutex itself, so it must not be called with that lock held.
    bool paused() const {
        std::lock_guard lock(app->player->state->mutex);
        return app->player->state->state.paused;
    }
};

TEST_F(QueueTest, PlayListStartsTheSongAndRecordsIt) {
    start();
    const uint64_t before = generation();
    app->play_list(songs({"dz:1", "dz:2", "dz:3"}), 1, ctx());
    EXPECT_EQ(ids(app->queue), (std::vector<std::string>{"dz:1", "dz:2", "dz:3"}));
    EXPECT_EQ(app->queue_pos, 1u);
    ASSERT_TRUE(app->now_playing);
    EXPECT_EQ(app->now_playing->id, "dz:2");
    EXPECT_FALSE(app->playback_ended);
    EXPECT_EQ(generation(), before + 1);
    EXPECT_EQ(app->player->load_status().kind, LoadStatus::Kind::Stage);
    // The held resolver reports nothing, so this text comes from the start of the load itself.
    EXPECT_EQ(app->player->load_status().text, "Getting ready…");
    EXPECT_TRUE(playback_clock().has_value());
    // The loader asks from a thread of its own, hence the polling. An exact match shows that dz:2,
    // at index 1, was asked for and dz:1 was not.
    EXPECT_TRUE(test::eventually([&] { return held->asked_ids() == std::vector<std::string>{"dz:2"}; }));
    EXPECT_EQ(ids(app->saved.recent), (std::vector<std::string>{"dz:2"}));
    EXPECT_TRUE(app->playing_page && *app->playing_page == app->page);
    // An empty handed_next makes the next drain pass hand over the following song again, which a
    // new queue requires.
    EXPECT_FALSE(app->handed_next.has_value());
}

TEST_F(QueueTest, StartIndexIsClampedAndAnEmptyListDoesNothing) {
    start();
    app->play_list({}, 0, ctx());
    EXPECT_TRUE(app->queue.empty());
    EXPECT_FALSE(app->now_playing);
    // Index 9 in a list of two becomes 1, the last song.
    app->play_list(songs({"dz:1", "dz:2"}), 9, ctx());
    EXPECT_EQ(app->queue_pos, 1u);
    EXPECT_EQ(app->now_playing->id, "dz:2");
}

// Plays dz:1 and then asks for dz:1 again with another list. The second entry shows which queue
// won: dz:2 is the old one, dz:9 the new one. On the same page the request pauses, from another
// page it swaps the queue under the running song, and after a stop it starts the song even on the
// same page.
TEST_F(QueueTest, SameSongRule) {
    struct Case {
        const char* name;
        bool stopped;
        bool same_page;
        bool want_restart;
        bool want_pause;
        bool want_queue_replaced;
    } cases[] = {
        {"same page pauses", false, true, false, true, false},
        {"other page keeps playing, new queue", false, false, false, false, true},
        {"stopped starts anew", true, true, true, false, true},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the song of the row before, so that the first play_list below starts dz:1 and
        // does not itself fall under the rule.
        app->now_playing.reset();
        app->page = Page(Page::Kind::Liked);
        app->play_list(songs({"dz:1", "dz:2"}), 0, ctx());
        set_status(LoadStatus::ready(0));
        app->playback_ended = c.stopped;
        if (!c.same_page)
            app->page = Page(Page::Kind::Recent);
        const uint64_t before = generation();
        app->play_list(songs({"dz:1", "dz:9"}), 0, ctx());
        EXPECT_EQ(generation() != before, c.want_restart);
        EXPECT_EQ(paused(), c.want_pause);
        EXPECT_EQ(app->queue[1].id, c.want_queue_replaced ? "dz:9" : "dz:2");
        // The song plays on but another one now follows it, so the hand-over is due again and the
        // playing page becomes the one the new list came from.
        if (c.want_queue_replaced && !c.want_restart) {
            EXPECT_FALSE(app->handed_next.has_value());
            EXPECT_TRUE(*app->playing_page == Page(Page::Kind::Recent));
        }
        if (paused()) // resume for the next case
            app->play_list(songs({"dz:1", "dz:9"}), 0, ctx());
        EXPECT_FALSE(paused());
    }
}

// dz:2 plays on although its list is replaced, so it has to be the first entry of the shuffled
// queue: index 1 of the new list becomes position 0. The list as given is kept in unshuffled_queue
// for when shuffle is turned off.
TEST_F(QueueTest, SameSongOnAnotherPageWithShuffleComesFirst) {
    start();
    app->play_list(songs({"dz:1", "dz:2", "dz:3"}), 1, ctx());
    app->page = Page(Page::Kind::Recent);
    app->saved.shuffle = true;
    const uint64_t before = generation();
    app->play_list(songs({"dz:5", "dz:2", "dz:6", "dz:7"}), 1, ctx());
    EXPECT_EQ(generation(), before);
    EXPECT_EQ(app->queue_pos, 0u);
    EXPECT_EQ(app->queue[0].id, "dz:2");
    ASSERT_TRUE(app->unshuffled_queue);
    EXPECT_EQ(ids(*app->unshuffled_queue), (std::vector<std::string>{"dz:5", "dz:2", "dz:6", "dz:7"}));
}

// Everything left of an earlier radio is set by hand first. If any of it stayed, songs chosen for
// the old list could end up behind the new one.
TEST_F(QueueTest, PlayListResetsAutoplay) {
    start();
    app->autoplay_pool.push_back(song("dz:50"));
    app->autoplay_pool_seed = song("dz:1");
    app->radio_seed = "dz:1";
    auto [tx, rx] = make_channel<AutoplayRadioMessage>();
    // Moves the receiver into App, so that dropping radio_rx closes the channel, which the failing
    // send at the end shows.
    app->radio_rx = std::move(rx);
    app->awaiting_radio = true;
    app->play_list(songs({"dz:1"}), 0, ctx());
    EXPECT_TRUE(app->autoplay_pool.empty());
    EXPECT_FALSE(app->autoplay_pool_seed);
    EXPECT_FALSE(app->radio_seed);
    EXPECT_FALSE(app->radio_rx);
    EXPECT_FALSE(app->awaiting_radio);
    EXPECT_FALSE(tx.send({})); // the running request's answer is never read
}

TEST_F(QueueTest, RecentListKeepsOneEntryAndFifty) {
    start();
    std::vector<Track> list;
    for (int i = 0; i < 51; ++i)
        list.push_back(song("dz:" + std::to_string(i)));
    app->play_list(list, 0, ctx());
    app->play_list(list, 0, ctx()); // the same song again (not on the page: it restarts)
    EXPECT_EQ(app->saved.recent.size(), 1u);
    // Fifty steps play dz:1 to dz:50. With dz:0 that makes 51 different songs, one more than the
    // list keeps, so the oldest goes.
    for (int i = 1; i < 51; ++i)
        app->play_next(ctx());
    ASSERT_EQ(app->saved.recent.size(), 50u);
    EXPECT_EQ(app->saved.recent.front().id, "dz:50");
    EXPECT_EQ(app->saved.recent.back().id, "dz:1"); // dz:0 was pushed out
}

TEST_F(QueueTest, RecordsPlayedArtistAndAlbum) {
    start();
    Track t = song("dz:1");
    // Replaces the artist id "1" that song() gives, so the places checked below can come only from
    // this track.
    t.artist = ArtistRef{"27", "Daft Punk", std::nullopt};
    t.album = AlbumRef{"302127", "Discovery"};
    app->play_list({t}, 0, ctx());
    ASSERT_EQ(app->saved.played_artists.size(), 1u);
    EXPECT_EQ(app->saved.played_artists[0].place, Place::artist("27"));
    ASSERT_EQ(app->saved.played_albums.size(), 1u);
    EXPECT_EQ(app->saved.played_albums[0].place, Place::album("302127"));
}

// Presses next on the last of three songs. Only Repeat::All goes round, from 2 to 0, and starts a
// song; autoplay does not change that. With Repeat::One the button neither moves on nor starts the
// song again.
TEST_F(QueueTest, NextAtTheEndFollowsRepeat) {
    struct Case {
        Repeat repeat;
        bool autoplay;
        size_t want_pos;
        bool want_restart;
    } cases[] = {
        {Repeat::All, false, 0, true},
        {Repeat::Off, false, 2, false},
        {Repeat::One, false, 2, false},
        {Repeat::All, true, 0, true}, // autoplay only with repeat off
    };
    start();
    for (const Case& c : cases) {
        app->saved.repeat = c.repeat;
        app->saved.autoplay = c.autoplay;
        app->play_list(songs({"dz:1", "dz:2", "dz:3"}), 2, ctx());
        // Read after play_list, so that only a load started by play_next counts.
        const uint64_t before = generation();
        app->play_next(ctx());
        EXPECT_EQ(app->queue_pos, c.want_pos);
        EXPECT_EQ(generation() != before, c.want_restart);
    }
}

// A skip before 30 s counts against the artist, but only for a song that autoplay added. 29.9 s
// still counts and 30 s does not. Of the three songs in the pool, "the BAND" and "The Band" go, as
// case is ignored, and "Other" stays, which leaves 1.
TEST_F(QueueTest, EarlySkipOfAnAutoplaySongDropsItsArtistFromThePool) {
    struct Case {
        Duration position;
        bool autoplayed;
        size_t pool_left;
    } cases[] = {
        {10s, true, 1},
        {29s + 900ms, true, 1},
        {30s, true, 3},
        {10s, false, 3},
    };
    start();
    for (const Case& c : cases) {
        app->play_list(songs({"dz:1", "dz:2"}), 0, ctx());
        app->queue[0].artist.name = "The Band";
        // now_playing is a copy of the queue entry, so the name has to be changed in both.
        app->now_playing->artist.name = "The Band";
        if (c.autoplayed)
            app->autoplay_added.insert("dz:1");
        else
            app->autoplay_added.clear();
        app->autoplay_pool = {song("dz:7", "the BAND"), song("dz:8", "Other"), song("dz:9", "The Band")};
        // Comes after play_list, because starting a song clears pending_seek and takes a new
        // generation, which would make an earlier status stale.
        playing_at(c.position);
        app->play_next(ctx());
        EXPECT_EQ(app->autoplay_pool.size(), c.pool_left) << c.position.count();
        EXPECT_EQ(app->queue_pos, 1u);
    }
}

TEST_F(QueueTest, NoDeviceStillRecordsTheSong) {
    options.open_output = {};
    // Without open_output the real device would be opened. A driver name that SDL does not know
    // makes that fail on any machine.
    env.set("SDL_AUDIODRIVER", "no-such-audio-driver");
    start();
    ASSERT_FALSE(app->player->has_output());
    const uint64_t before = generation();
    app->play_list(songs({"dz:1", "dz:2"}), 0, ctx());
    EXPECT_EQ(app->now_playing->id, "dz:1");
    EXPECT_EQ(ids(app->saved.recent), (std::vector<std::string>{"dz:1"}));
    // With no output there is no load, so the generation stays, while the song is still shown as
    // current and entered in the recent list.
    EXPECT_EQ(generation(), before);
    EXPECT_TRUE(held->asked_ids().empty()); // no loader started
}

TEST_F(QueueTest, PlayCurrentPastTheEndDoesNothing) {
    start();
    app->play_list(songs({"dz:1"}), 0, ctx());
    // Position 1 in a queue of one is just past the end, where there is no entry to start.
    app->queue_pos = 1;
    const uint64_t before = generation();
    app->play_current(ctx());
    EXPECT_EQ(generation(), before);
}

// Fills the player with leftovers that the start of dz:2 has to clear: a song opened ahead, a
// request for the next one, a pause and a waiting seek.
TEST_F(QueueTest, PlayCurrentHandsOverTheSongOpenedAheadOnlyForItself) {
    start();
    app->play_list(songs({"dz:1", "dz:2"}), 0, ctx());
    {
        std::lock_guard lock(app->player->state->mutex);
        PlayerState& s = app->player->state->state;
        s.ahead.emplace();
        s.ahead->id = "dz:3";
        s.next = NextSong{"dz:2", 200s, nullptr};
        s.paused = true;
        s.pending_seek = 5s;
    }
    app->play_next(ctx());
    // Taken only after play_next, which needs this mutex itself.
    std::lock_guard lock(app->player->state->mutex);
    PlayerState& s = app->player->state->state;
    EXPECT_FALSE(s.ahead);      // opened for another song: dropped
    EXPECT_FALSE(s.next);       // the request was for this very song
    EXPECT_FALSE(s.paused);
    EXPECT_FALSE(s.pending_seek);
}

TEST_F(QueueTest, SeekFractionClampsAndIgnoresNan) {
    start();
    app->play_list(songs({"dz:1"}), 0, ctx()); // 200 s
    {
        // Loaded, nothing downloaded yet: every seek waits as a pending one.
        std::lock_guard lock(app->player->state->mutex);
        app->player->state->state.current = CurrentSong{"dz:1", 200s, nullptr, 0, nullptr};
    }
    struct Case {
        // Fractions of the 200 s song: 0.5 gives 100 s, 2.0 is cut to the end and -1.0 to the
        // start.
        float fraction;
        Duration want;
    } cases[] = {{0.5f, 100s}, {2.0f, 200s}, {-1.0f, 0s}};
    for (const Case& c : cases) {
        app->seek_fraction(c.fraction);
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(app->player->position()),
                  std::chrono::duration_cast<std::chrono::milliseconds>(c.want));
    }
    app->seek_fraction(0.25f);
    // Clamping does not catch NaN, because comparisons with it are false, so it must be refused
    // separately. The position stays at 0.25 * 200 = 50 s.
    app->seek_fraction(std::nanf(""));
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(app->player->position()), 50s);
    // After the end of playback a seek is ignored: 0.75 would give 150 s, but the position stays
    // at 50 s.
    app->playback_ended = true;
    app->seek_fraction(0.75f);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(app->player->position()), 50s);
}

TEST_F(QueueTest, ShuffleOnAndOffKeepsTheCurrentSongAndAutoplaySongs) {
    start();
    app->play_list(songs({"dz:1", "dz:2", "dz:3", "dz:4", "dz:5"}), 2, ctx());
    const uint64_t before = generation();
    app->toggle_shuffle();
    EXPECT_TRUE(app->saved.shuffle);
    // The current song moves from index 2 to the front, so the other four all come after it.
    EXPECT_EQ(app->queue_pos, 0u);
    EXPECT_EQ(app->queue[0].id, "dz:3");
    EXPECT_EQ(app->queue.size(), 5u);
    // Autoplay appends to both orders.
    app->autoplay_pool = {song("dz:8"), song("dz:9")};
    EXPECT_EQ(app->append_from_autoplay_pool(), 2u);
    // Only the position is changed; now_playing is still dz:3. Turning shuffle off therefore has
    // to find its place by the entry at queue_pos.
    app->queue_pos = 3; // some shuffled song plays now
    const std::string current = app->queue[3].id;
    app->toggle_shuffle();
    EXPECT_FALSE(app->saved.shuffle);
    // The order before the shuffle, with the two autoplay songs at its end, since they were added
    // to both orders.
    EXPECT_EQ(ids(app->queue), (std::vector<std::string>{"dz:1", "dz:2", "dz:3", "dz:4", "dz:5", "dz:8", "dz:9"}));
    EXPECT_EQ(app->queue[app->queue_pos].id, current);
    EXPECT_FALSE(app->unshuffled_queue);
    EXPECT_EQ(generation(), before); // the song went on playing
}

TEST_F(QueueTest, ShuffleWithNothingCurrentShufflesEverything) {
    start();
    app->play_list(songs({"dz:1", "dz:2", "dz:3", "dz:4", "dz:5", "dz:6"}), 0, ctx());
    // A position equal to the size means that no song is current. Shuffling has none to move to
    // the front and leaves the position at 6.
    app->queue_pos = app->queue.size();
    app->toggle_shuffle();
    EXPECT_EQ(app->queue_pos, 6u);
    EXPECT_EQ(app->queue.size(), 6u);
    app->toggle_shuffle();
    EXPECT_EQ(app->queue_pos, 0u); // no current song to find
    // With an empty queue only the switch changes.
    app->queue.clear();
    app->queue_pos = 0;
    app->toggle_shuffle();
    EXPECT_TRUE(app->saved.shuffle);
    EXPECT_FALSE(app->unshuffled_queue);
}

TEST_F(QueueTest, LoadJobCarriesTheDownloadAndTheSharedTables) {
    int prewarms = 0;
    options.ytdlp_prewarm = [&](Quality) { ++prewarms; };
    start();
    app->saved.downloads["dz:1"] = "/music/one.m4a";
    LoadJob job = app->load_job_of(song("dz:1"));
    EXPECT_EQ(job.download, std::filesystem::path("/music/one.m4a"));
    // The job has to point to App's own tables, not to copies, so that what one loader finds can
    // be used by the others.
    EXPECT_EQ(job.links_ahead, app->ready_links);
    EXPECT_EQ(job.lookups_running, app->links_in_progress);
    EXPECT_EQ(job.video_ids, app->found_video_ids);
    // A song without an entry in downloads gets no path, so it has to be resolved.
    EXPECT_FALSE(app->load_job_of(song("dz:2")).download);
    EXPECT_TRUE(dynamic_cast<ResolverOpener*>(app->make_load_job(song("dz:2")).get()));
    // Three jobs for online songs were built so far: dz:1 once and dz:2 twice, as make_load_job
    // prepares one as well.
    EXPECT_EQ(prewarms, 3);
    app->load_job_of(song("local:/music/a.mp3")); // a local song needs no yt-dlp
    EXPECT_EQ(prewarms, 3);
}

} // namespace
} // namespace vorna
