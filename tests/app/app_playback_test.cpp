// The drain pass following the player: song ends, failures, hand-offs, the next song, resume
// positions, the radio result, the window title and the progress repaints.
#include <cmath>

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app_harness.h"
#include "audio/audio_test_util.h"
#include "base/problems.h"
#include "online/resolver/resolver.h"
#include "support/tone_wav.h"

namespace vorna {
namespace {

// Drives the drain pass by hand: a test writes the queue, the player's state and the load status,
// calls runner->step(), then reads what App made of them. Loaders started on the way block on the
// gate and jobs are accepted but not run, so no background answer changes a result between two
// steps. State shared with the player is touched under its own mutex, which is released before the
// next step.
class AppPlayback : public test::AppHarness {
protected:
    AppPlayback() {
        // Returning true tells App that the job was started, though its body is dropped. The radio
        // answers a test needs are sent through a channel by hand instead.
        options.start_job = [](std::string, std::function<void()>) { return true; };
        // The songs these tests start wait, off the network, until the test ends; the tests set
        // the load status themselves.
        options.link_resolver = [gate = gate](LoadJob) {
            // The gate is captured as a shared_ptr copy, so a loader still waiting keeps the mutex
            // and the condition variable alive by itself.
            return LinkResolver([gate](const StatusCallback&) -> Result<ResolvedStream> {
                std::unique_lock lock(gate->mutex);
                gate->cv.wait(lock, [&] { return gate->open; });
                return fail("ended");
            });
        };
    }
    // A derived destructor runs before its base's, so app and the runner still exist while the
    // loaders are let go. The gate has to open before the wait on the slot's use count: a held
    // loader would keep its reference, and the count would not fall to 1.
    ~AppPlayback() override {
        {
            // Set under the mutex, so a loader between testing the flag and going to sleep cannot
            // miss the wake-up.
            std::lock_guard lock(gate->mutex);
            gate->open = true;
        }
        gate->cv.notify_all();
        // The loader threads ask the runner for a repaint as they end: they must be gone first.
        if (app)
            test::eventually([&] { return app->player->load_status_slot.use_count() == 1; });
    }
    struct Gate {
        std::mutex mutex; // guards open
        std::condition_variable cv;
        bool open = false;
    };
    // This initialiser runs before the constructor's body, so the resolver captures a real gate
    // and not a null pointer.
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    // Title and artist follow from the id, so expected texts can be worked out: id "0" gives the
    // window title "T0 · Band — Vorna".
    static Track song(const std::string& id) {
        Track t;
        t.id = id;
        t.title = "T" + id;
        t.duration = 200;
        t.artist.name = "Band";
        return t;
    }
    // Fills the queue directly and not through play_list, so no load starts and the load
    // generation stays. pos must be below n, since queue[pos] is read unchecked. Other fields such
    // as fails_in_a_row and handed_next keep their values, so a test that calls this again resets
    // what matters to it.
    void queue_of(int n, size_t pos = 0) {
        app->queue.clear();
        for (int i = 0; i < n; ++i)
            app->queue.push_back(song(std::to_string(i)));
        app->queue_pos = pos;
        app->now_playing = app->queue[pos];
        app->playback_ended = false;
    }
    // Stamps the status with the current load generation, which makes the drain pass take it as
    // news of the song now loading. A status with another generation is ignored, as
    // AFailureOfAnOlderLoadShowsNothing checks.
    void status(LoadStatus::Kind kind, std::string text = {}) {
        std::lock_guard lock(app->player->load_status_slot->mutex);
        app->player->load_status_slot->value = {kind, std::move(text), app->player->load_generation->load()};
    }
    // The current song loaded, with nothing left to play in its sink.
    void finished_song() {
        {
            // The inner scope frees the state's mutex before status() takes the slot's, so the two
            // are not held together.
            std::lock_guard lock(app->player->state->mutex);
            app->player->state->state.current =
                CurrentSong{app->now_playing->id, std::chrono::seconds(200), nullptr, 0, nullptr};
        }
        status(LoadStatus::Kind::Ready);
    }
    std::string toast() const { return app->toast_slot ? app->toast_slot->text : ""; }
};

// Each row ends the song at pos and gives the outcome of one step. With three songs at position 2,
// Repeat::All wraps to 0 and Repeat::Off ends playback. With autoplay on, it ends as well unless a
// radio request is running: then App waits for the answer and does not count as ended.
TEST_F(AppPlayback, TheEndOfASong) {
    start();
    struct Case {
        Repeat repeat;
        int songs;
        size_t pos;
        bool autoplay;
        bool radio_running;
        size_t pos_after;
        bool ended;
        bool awaiting;
    } cases[] = {
        {Repeat::One, 3, 2, false, false, 2, false, false},
        {Repeat::Off, 3, 0, false, false, 1, false, false},
        {Repeat::All, 3, 2, false, false, 0, false, false},
        {Repeat::Off, 3, 2, false, false, 2, true, false},
        {Repeat::Off, 3, 2, true, false, 2, true, false},
        {Repeat::Off, 3, 2, true, true, 2, false, true},
    };
    for (const auto& c : cases) {
        queue_of(c.songs, c.pos);
        app->saved.repeat = c.repeat;
        app->saved.autoplay = c.autoplay;
        // The rows share one App, so what the row before left of the radio is cleared first.
        app->awaiting_radio = false;
        app->radio_rx.reset();
        if (c.radio_running)
            app->radio_rx = make_channel<AutoplayRadioMessage>().second;
        // Starts one short of the three failures that stop the queue, so the check for 0 shows
        // that a song played to its end clears the count.
        app->fails_in_a_row = 2;
        finished_song();
        runner->step();
        EXPECT_EQ(app->queue_pos, c.pos_after) << int(c.repeat) << c.pos;
        EXPECT_EQ(app->playback_ended, c.ended) << int(c.repeat) << c.pos;
        EXPECT_EQ(app->awaiting_radio, c.awaiting) << int(c.repeat) << c.pos;
        EXPECT_EQ(app->fails_in_a_row, 0u);
    }
}

// Failures 1 and 2 move from position 0 to 1 and then to 2; failure 3 leaves the queue at 2. The
// toast names the song that failed, hence n - 1 in its title. status() reads the generation anew
// in each turn, so it fits the load that the step before started.
TEST_F(AppPlayback, ThreeFailuresInARowStopMovingOn) {
    start();
    queue_of(6);
    for (uint32_t n = 1; n <= 3; ++n) {
        status(LoadStatus::Kind::Failed, "No stream.");
        runner->step();
        EXPECT_EQ(app->fails_in_a_row, n);
        EXPECT_EQ(toast(), "Couldn't play “T" + std::to_string(n - 1) + "”: No stream.");
    }
    EXPECT_EQ(app->queue_pos, 2u) << "the third failure does not move on";
    ASSERT_FALSE(recent_problems().empty());
    // Only the newest entry is searched, and for a part of its text, so what surrounds the message
    // may change freely.
    EXPECT_NE(recent_problems().back().find("Couldn't play: No stream."), std::string::npos);

    // The last song of the queue failing stops there.
    queue_of(2, 1);
    // Back to 0, so that it is the end of the queue, not the limit of three, that stops the move.
    app->fails_in_a_row = 0;
    status(LoadStatus::Kind::Failed, "Gone.");
    runner->step();
    EXPECT_EQ(app->queue_pos, 1u);
}

TEST_F(AppPlayback, AFailureOfAnOlderLoadShowsNothing) {
    start();
    queue_of(3);
    {
        std::lock_guard lock(app->player->load_status_slot->mutex);
        // Written directly, since status() would stamp the current generation. Off by 7, the
        // failure belongs to no current load, and neither the toast, the count nor the position
        // may change.
        app->player->load_status_slot->value =
            LoadStatus::failed("old", app->player->load_generation->load() + 7);
    }
    runner->step();
    EXPECT_EQ(toast(), "");
    EXPECT_EQ(app->fails_in_a_row, 0u);
    EXPECT_EQ(app->queue_pos, 0u);
}

// When the player goes over to the next song without App, it leaves that song's id in advanced_to.
// The drain pass then has to bring the queue, the recent list and the seek bar into line.
TEST_F(AppPlayback, ASongThePlayerStartedByItselfMovesTheQueue) {
    start();
    queue_of(4, 0);
    // Id "1" now stands at positions 1 and 3. From position 0 the expected next index is 1, which
    // has the right id and wins over the later copy.
    app->queue[3] = app->queue[1]; // the same song twice
    for (int i = 0; i < 60; ++i)
        app->saved.recent.push_back(song("r" + std::to_string(i)));
    // The list now has 61 entries. Afterwards it is cut to 50, with "1" in front and present once.
    app->saved.recent.push_back(song("1"));
    // A drag belongs to the song it began on, so the change of song has to end it.
    app->seek_drag = 0.5f;
    app->handed_next = std::optional<std::string>("1");
    {
        std::lock_guard lock(app->player->state->mutex);
        app->player->state->state.advanced_to = "1";
    }
    runner->step();
    EXPECT_EQ(app->queue_pos, 1u) << "the expected next index when it matches";
    EXPECT_EQ(app->now_playing->id, "1");
    EXPECT_FALSE(app->seek_drag);
    EXPECT_EQ(app->saved.recent.size(), 50u);
    EXPECT_EQ(app->saved.recent[0].id, "1");
    EXPECT_EQ(std::count_if(app->saved.recent.begin(), app->saved.recent.end(),
                            [](const Track& t) { return t.id == "1"; }),
              1);

    {
        std::lock_guard lock(app->player->state->mutex);
        app->player->state->state.advanced_to = "not queued";
    }
    runner->step();
    EXPECT_EQ(app->queue_pos, 1u) << "an id no longer queued is dropped";
}

TEST_F(AppPlayback, TheNextSongIsHandedOverOnce) {
    start();
    queue_of(3, 0);
    // ahead_generation goes up by one per hand-over, so comparing it with this value counts the
    // hand-overs.
    const uint64_t before = app->player->ahead_generation->load();
    runner->step();
    {
        // The block ends the lock before the next step: std::mutex cannot be taken twice by one
        // thread, and the drain pass needs the player's state.
        std::lock_guard lock(app->player->state->mutex);
        ASSERT_TRUE(app->player->state->state.next);
        EXPECT_EQ(app->player->state->state.next->id, "1");
        EXPECT_EQ(app->player->state->state.next->duration, std::chrono::seconds(200));
    }
    EXPECT_EQ(app->player->ahead_generation->load(), before + 1);
    runner->step();
    EXPECT_EQ(app->player->ahead_generation->load(), before + 1) << "unchanged next song: nothing handed";

    app->handed_next.reset(); // asked to hand again, but the player holds it already
    runner->step();
    EXPECT_EQ(app->player->ahead_generation->load(), before + 1);

    // With repeat off, position 0 of a queue of one has nothing after it, so the request the
    // player holds must be withdrawn.
    app->saved.repeat = Repeat::Off;
    app->queue.resize(1);
    runner->step();
    std::lock_guard lock(app->player->state->mutex);
    EXPECT_FALSE(app->player->state->state.next) << "no next song any more";
}

TEST_F(AppPlayback, ResumePositionsThatCannotBeASeekAreDropped) {
    start();
    // One value for each way to fail: negative, not a number, infinite, and finite but too large.
    // 1e30 s is far beyond the roughly 9.2e9 s that a signed 64-bit count of nanoseconds can hold.
    for (float bad : {-3.0f, std::nanf(""), INFINITY, 1e30f}) {
        queue_of(1);
        app->resume_at = std::pair{std::string("0"), bad};
        finished_song();
        app->saved.repeat = Repeat::One;
        runner->step();
        EXPECT_FALSE(app->resume_at);
    }
    queue_of(1);
    {
        std::lock_guard lock(app->player->state->mutex);
        app->player->state->state.current = CurrentSong{"0", std::chrono::seconds(200), nullptr, 0, nullptr};
    }
    status(LoadStatus::Kind::Ready);
    // A usable position is taken out in one step too, so it cannot be applied a second time.
    app->resume_at = std::pair{std::string("0"), 42.5f};
    app->saved.repeat = Repeat::One;
    runner->step();
    EXPECT_FALSE(app->resume_at);
}

TEST_F(AppPlayback, StaleRadioResultIsDropped) {
    start();
    queue_of(3, 1);
    app->saved.autoplay = true;
    app->radio_seed = "0"; // before the current position
    app->awaiting_radio = true;
    auto [tx, rx] = make_channel<AutoplayRadioMessage>();
    app->radio_rx = std::move(rx);
    // The answer is read and its receiver released even though the songs are dropped: seed "0"
    // lies behind position 1, so nothing reaches the pool.
    tx.send({song("0"), {{song("new"), std::string("dQw4w9WgXcQ")}}});
    runner->step();
    EXPECT_FALSE(app->radio_rx);
    EXPECT_FALSE(app->radio_seed);
    EXPECT_FALSE(app->awaiting_radio);
    EXPECT_TRUE(app->autoplay_pool.empty());

    app->radio_seed = "2";
    app->awaiting_radio = true;
    auto [tx2, rx2] = make_channel<AutoplayRadioMessage>();
    app->radio_rx = std::move(rx2);
    // Seed "2" is still ahead in the queue, so both songs are appended, 3 + 2 = 5, and the waiting
    // playback moves from 1 to 2. Only n1 comes with a video id, so only n1 enters
    // found_video_ids.
    tx2.send({song("2"), {{song("n1"), std::string("dQw4w9WgXcQ")}, {song("n2"), std::nullopt}}});
    runner->step();
    EXPECT_EQ(app->queue.size(), 5u);
    EXPECT_FALSE(app->awaiting_radio);
    EXPECT_EQ(app->queue_pos, 2u) << "playback went on";
    std::lock_guard lock(app->found_video_ids->mutex);
    EXPECT_EQ(app->found_video_ids->ids.count("n1"), 1u);
    EXPECT_EQ(app->found_video_ids->ids.count("n2"), 0u);
}

TEST_F(AppPlayback, WindowTitleFollowsPauseAndIsSentOncePerChange) {
    start();
    queue_of(1);
    status(LoadStatus::Kind::Stage, "Getting ready…");
    // Collects the title commands in the order they were sent. The five steps below give three
    // titles, because a step that changes nothing sends none.
    auto titles = [&] {
        std::vector<std::string> out;
        for (auto& [id, c] : runner->commands)
            if (c.kind == gui::ViewportCommand::Kind::Title)
                out.push_back(c.text);
        return out;
    };
    runner->step();
    runner->step();
    app->player->pause();
    runner->step();
    app->player->resume();
    runner->step();
    runner->step();
    EXPECT_EQ(titles(), (std::vector<std::string>{"T0 · Band — Vorna", "Vorna", "T0 · Band — Vorna"}));

    // Playing in the foreground repaints four times a second.
    ASSERT_TRUE(runner->next_repaint());
    EXPECT_GT(*runner->next_repaint(), runner->now());
    // The small extra allows for floating-point rounding in the sum.
    EXPECT_LE(*runner->next_repaint(), runner->now() + 0.25 + 1e-9);

    // Paused with no load in progress: no timed repaint.
    status(LoadStatus::Kind::Ready);
    app->player->pause();
    runner->step(5.0);
    runner->step(5.0);
    // Holds when no repaint is set, and also when the next one is at least a second away.
    EXPECT_FALSE(runner->next_repaint() && *runner->next_repaint() < runner->now() + 1.0);
}

TEST_F(AppPlayback, LoaderToastsAreShown) {
    start();
    {
        std::lock_guard lock(app->player->toast_text->mutex);
        app->player->toast_text->value = "Started in 1.2 s (found ahead of time)";
    }
    runner->step();
    EXPECT_EQ(toast(), "Started in 1.2 s (found ahead of time)");

    // The resolver's note shows on its own, and after the loader's text when both wait.
    (void)take_soundcloud_switch_note();
    // Wraps an empty callback: calling the result leaves the note for the drain pass to pick up,
    // and nothing is passed on.
    const ResolveStatus resolver = note_soundcloud_switch({});
    resolver("Switching to SoundCloud");
    runner->step();
    EXPECT_EQ(toast(), "Switching to SoundCloud");
    resolver("Switching to SoundCloud");
    {
        std::lock_guard lock(app->player->toast_text->mutex);
        app->player->toast_text->value = "Started in 3.0 s: search 2.5 s";
    }
    // With both waiting, one step shows one toast: the loader's text now, the note in the step
    // after.
    runner->step();
    EXPECT_EQ(toast(), "Started in 3.0 s: search 2.5 s");
    runner->step();
    EXPECT_EQ(toast(), "Switching to SoundCloud");
    EXPECT_FALSE(take_soundcloud_switch_note());
}

} // namespace
} // namespace vorna

namespace vorna {
namespace {

// Local files that cannot be played, as users have them: after the failure toast the controls
// show the stopped state at once, and Play starts the song again.
class LocalFailure : public test::AppHarness {};

// Uses the harness without held resolvers, so the real loader opens the files and fails. The list
// has one song, so there is nothing to move on to and playback ends.
TEST_F(LocalFailure, ControlsShowStoppedAtOnce) {
    start();
    test::write_tone_wav(dir / "tone.wav", 0.5, 44100, 440, 0.3);
    const std::string tone = test::read_file(dir / "tone.wav");
    struct Case {
        std::string name, bytes;
    } cases[] = {
        {"empty.mp3", ""},
        {"cut.wav", tone.substr(0, 30)},
        {"noise.flac", std::string(2048, '\x5a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "music" / c.name;
        test::write_file(path, c.bytes);
        Track t;
        t.id = "local:" + path.string();
        t.title = c.name;
        t.artist.name = "Me";
        app->play_list({t}, 0, runner->ctx());
        ASSERT_TRUE(test::eventually([&] {
            runner->step(0.1);
            // Only the start is compared, since the reason after it differs from file to file.
            return app->toast_slot && app->toast_slot->text.starts_with("Couldn't play “" + c.name + "”");
        }));
        // Checked without another step: the toast and the stopped state have to arrive together.
        EXPECT_TRUE(app->playback_ended);
        EXPECT_FALSE(app->list_is_playing({t}));
        runner->step(0.1);
        EXPECT_EQ(app->window_title, "Vorna");
        // Play tries the song again.
        app->toggle_play_pause(runner->ctx());
        // The flag falls as soon as Play is pressed, before the new load has had its result. The
        // file is as broken as before, so the flag comes back once that load fails too.
        EXPECT_FALSE(app->playback_ended);
        ASSERT_TRUE(test::eventually([&] {
            runner->step(0.1);
            return app->playback_ended;
        }));
    }
}

} // namespace
} // namespace vorna
