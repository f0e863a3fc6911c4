// The App without a window: built on the headless runner with a capture audio output, a virtual
// monotonic clock and a counted working-set trim.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app_harness.h"
#include "base/tr.h"
#include "gui/artcache.h"
#include "gui/headless.h"
#include "gui/kvstore.h"
#include "library/winstate.h"
#include "library/writer.h"
#include "painter/frame_stats.h"
#include "support/temp.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the App frame by frame and checks what each frame changes: toasts, saves, trims, waits and
// the restored library. Two times run independently: runner->step(seconds) moves the frame time
// behind toasts and housekeeping, while adding to clock moves the one behind trimming and pacing.
// Options, environment and stored library have to be set before start(), because the App takes
// them in there. The window placement tests at the end need no App and work on a state shared by
// the whole process.
class AppTest : public test::AppHarness {
protected:
    void set_window(bool focused, bool minimized) {
        // Starts from the current info so that only the two flags change and the size and position
        // stay as they were.
        gui::ViewportInfo info = runner->ctx().info();
        info.focused = focused;
        info.minimized = minimized;
        runner->runtime().set_info(gui::main_viewport, info);
    }

    std::optional<std::string> toast_text() const {
        return app->toast_slot ? std::optional<std::string>(app->toast_slot->text) : std::nullopt;
    }

    static Track song(const std::string& id) {
        Track t;
        t.id = id;
        t.title = "Song " + id;
        t.duration = 200;
        t.artist.name = "Someone";
        return t;
    }
};

TEST_F(AppTest, StartUpMessagesNoDeviceThenTheLibraryMessage) {
    // Without the harness's own output the App has to open a real one, and a driver name that
    // doesn't exist makes that fail on every machine.
    options.open_output = {};
    env.set("SDL_AUDIODRIVER", "no-such-audio-driver");
    store->set(library_storage_key, "(broken");
    test::write_file(dir / "data" / "app.ron", "(vorna_state_v1: \"(broken\")");
    // library.ron is the only readable copy left, so the one liked song found after the start must
    // come from it.
    Saved spare;
    spare.liked.push_back(song("dz:1"));
    test::write_file(dir / "library.ron", *Saved::write_text(spare));
    start();

    EXPECT_FALSE(app->player->has_output());
    ASSERT_TRUE(toast_text());
    EXPECT_TRUE(toast_text()->starts_with("No audio output device found (")) << *toast_text();
    EXPECT_EQ(app->saved.liked.size(), 1u);

    // The library message waits for the audio message instead of replacing it, and the App asks for
    // the frame that shows it.
    const std::string audio = *toast_text();
    runner->step();
    EXPECT_EQ(toast_text(), audio);
    EXPECT_TRUE(app->pending_toast);
    ASSERT_TRUE(runner->next_repaint());
    runner->step(toast_lifetime(audio) / 2);
    EXPECT_EQ(toast_text(), audio);
    // Counted from the toast's own start, since the steps above have used up part of its life. The
    // frame 0.02 s past the end both drops the audio message and shows the waiting one.
    const double second = app->toast_slot->start + toast_lifetime(audio) + 0.02;
    runner->step(second - runner->now());
    EXPECT_EQ(
        toast_text(),
        std::string(tr("Your library file was damaged, so Vorna opened its spare copy. Nothing was lost.")));
    EXPECT_FALSE(app->pending_toast);
}

TEST_F(AppTest, ToastLifetimesAndTheRedrawThatRemovesThem) {
    start();
    for (int i = 0; i < 3; ++i) { // the first frames bake their font sizes; start-up toasts end
        runner->run_until_idle();
        runner->step(20.0);
    }
    // The number of shapes drawn without a toast; more than this means one is on screen, and the
    // count must return to it afterwards.
    const size_t window_alone = runner->last().viewports[0].primitives.size();
    struct Case {
        size_t chars;
        double life;
    } cases[] = {{70, 3.5}, {71, 3.56}, {500, 12.5}};
    // 71 characters last 0.06 s longer than 70. At that rate 500 would last 3.5 + 430 × 0.06 =
    // 29.3 s, so the 12.5 s expected shows that long texts are held back.
    for (const auto& c : cases) {
        runner->step(20.0); // earlier redraw deadlines have passed
        std::string text;
        // Seventy characters make 35 + 35 × 2 = 105 bytes, so a lifetime counted in bytes would
        // come out too long.
        for (size_t i = 0; i < c.chars; ++i)
            text += i % 2 ? "é" : "a"; // two-byte letters count once
        const double shown = runner->now();
        app->toast(text, runner->ctx());
        ASSERT_TRUE(runner->next_repaint());
        // An idle window draws no frame by itself; without this request, 0.1 s after the end, an
        // expired toast would stay on screen.
        EXPECT_NEAR(*runner->next_repaint(), shown + c.life + 0.1, 1e-6) << c.chars;
        runner->step(c.life / 2);
        EXPECT_GT(runner->last().viewports[0].primitives.size(), window_alone) << "the toast is drawn";
        // The steps add up to 1 ms before the end and then 1 ms after it, which pins the lifetime
        // from both sides.
        runner->step(c.life / 2 - 0.001);
        EXPECT_TRUE(toast_text()) << c.chars;
        runner->step(0.002);
        EXPECT_FALSE(toast_text()) << c.chars;
    }
    runner->step();
    EXPECT_EQ(runner->last().viewports[0].primitives.size(), window_alone) << "no toast is drawn";

    // A direct toast replaces the one on screen at once, unlike the start-up library message,
    // which waits its turn.
    app->toast("first", runner->ctx());
    app->toast("second", runner->ctx());
    EXPECT_EQ(toast_text(), "second");
}

TEST_F(AppTest, SaveNowWritesTheStoreAndTheLibraryFile) {
    start();
    app->saved.liked.push_back(song("dz:7"));
    app->now_playing = song("dz:7");
    app->queue = {song("dz:6"), song("dz:7")};
    app->queue_pos = 1;
    app->playback_ended = true;
    // Playback never began, so the player has no position to give; the 42.5 s must be carried over
    // from here or the next start would lose them.
    app->resume_at = std::pair{std::string("dz:7"), 42.5f};
    app->save_now = true;
    runner->step();
    EXPECT_FALSE(app->save_now);
    // The library file isn't sure to be complete when the step returns, so reading it without this
    // wait could find old or no content.
    wait_for_library_writes(5s);

    // A second store on the same path sees only what reached the disk, not what the App's own
    // store holds in memory.
    gui::KvStore reread(dir / "data" / "app.ron");
    ASSERT_TRUE(reread.load());
    auto stored = reread.get(library_storage_key);
    ASSERT_TRUE(stored);
    auto saved = Saved::parse(*stored);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->liked.size(), 1u);
    EXPECT_EQ(saved->last_queue_pos, 1u);
    EXPECT_FLOAT_EQ(saved->last_position, 42.5f) << "a song never started keeps its saved position";
    auto file = Saved::parse(test::read_file(dir / "library.ron"));
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, *saved);

    // Nothing changed: no new write, the spare copy is stored again all the same.
    const uint64_t generation = library_save_generation.load();
    // Removed so that finding the key again proves this save stored it; the unchanged generation
    // shows that library.ron was left alone.
    store->remove(library_storage_key);
    app->save_now = true;
    runner->step();
    app->finish_saves();
    EXPECT_EQ(library_save_generation.load(), generation);
    EXPECT_TRUE(store->get(library_storage_key));
}

// The rows share one running clock and trims is a running total. The first trim comes at 31 s, the
// next at 31 + 20 + 10 = 61 s; 90 s is one second too early and 91 s brings the third.
TEST_F(AppTest, MemoryIsTrimmedInTheBackgroundAtMostEvery30Seconds) {
    start();
    struct Step {
        bool focused, minimized;
        std::chrono::seconds advance;
        uint64_t trims;
    } steps[] = {
        {true, false, 31s, 0},  // in front: never
        {false, true, 0s, 1},   // minimised once 30 s have passed
        {false, true, 20s, 1},  // not again within 30 s
        {false, true, 10s, 2},  //
        {false, false, 29s, 2}, // unfocused but visible
        {false, false, 1s, 3},  //
        {true, false, 60s, 3},  // back in front
    };
    for (const auto& s : steps) {
        set_window(s.focused, s.minimized);
        clock += s.advance;
        runner->step();
        EXPECT_EQ(app->working_set_trims(), s.trims);
    }
}

TEST_F(AppTest, CoversNotDrawnForAMinuteAreForgottenEvery15Seconds) {
    start();
    // The marks are kept outside the App, so the temporary folder's name keeps these addresses
    // apart from those of other runs.
    const std::string idle = "https://covers.test/idle-" + dir.path().filename().string();
    const std::string fresh = "https://covers.test/fresh-" + dir.path().filename().string();
    const auto real_now = std::chrono::steady_clock::now();
    // Cover ages are measured on the real steady clock, not the virtual one, so the mark is dated
    // back 61 s instead of moving clock.
    art_mark_used(idle, real_now - 61s);
    art_mark_used(fresh, real_now);
    runner->step(10.0);
    EXPECT_TRUE(art_last_used(idle)) << "no housekeeping in the first 15 s";
    runner->step(6.0);
    EXPECT_FALSE(art_last_used(idle));
    EXPECT_TRUE(art_last_used(fresh));
    EXPECT_NEAR(app->housekeeping_at, runner->now(), 1e-9);
}

// The stored queue is used only if the song at its position is the last song, dz:2; otherwise the
// queue is that song alone at position 0. A position of 5.1 s is kept for resuming, while 5.0 and
// 0 are not.
TEST_F(AppTest, LastSongAndQueueAreRestored) {
    struct Case {
        std::vector<std::string> queue;
        uint64_t pos;
        float position;
        size_t queue_size, queue_pos;
        bool resume;
    } cases[] = {
        {{"dz:1", "dz:2", "dz:3"}, 1, 5.1f, 3, 1, true},
        {{"dz:1", "dz:9", "dz:3"}, 1, 5.0f, 1, 0, false}, // another song at the position
        {{"dz:1", "dz:2"}, 7, 0.0f, 1, 0, false},         // position past the end
    };
    for (const auto& c : cases) {
        Saved s;
        for (const auto& id : c.queue)
            s.last_queue.push_back(song(id));
        s.last_track = song("dz:2");
        s.last_queue_pos = c.pos;
        s.last_position = c.position;
        stored_library(s);
        start();
        EXPECT_EQ(app->queue.size(), c.queue_size);
        EXPECT_EQ(app->queue_pos, c.queue_pos);
        EXPECT_TRUE(app->playback_ended);
        ASSERT_TRUE(app->now_playing);
        EXPECT_EQ(app->now_playing->id, "dz:2");
        EXPECT_EQ(app->resume_at.has_value(), c.resume);
        // Ends the run here, so that its last save can't overwrite the library the next case
        // stores.
        runner.reset();
    }
}

TEST_F(AppTest, StartAdjustments) {
    Saved s;
    s.light_mode = true;
    s.downloads["dz:1"] = dir / "gone.m4a";
    s.downloads["dz:2"] = dir / "kept.m4a";
    s.downloads["dz:3"] = dir.path(); // a folder is no file
    s.liked = {song("dz:1"), song("dz:2")};
    test::write_file(dir / "kept.m4a", "audio");
    stored_library(s);
    start();
    EXPECT_EQ(app->saved.settings.scheme, "Light");
    EXPECT_EQ(app->saved.downloads.size(), 1u);
    EXPECT_TRUE(app->saved.downloads.count("dz:2"));
    // Losing its downloaded file doesn't cost a song its like: dz:1 is still counted.
    EXPECT_EQ(app->liked_ids.size(), 2u);
    EXPECT_TRUE(fs::exists(dir / "themes" / "README.txt"));
    runner.reset();

    // light_mode is still true in this library; a scheme stored by name wins over it, and the old
    // flag only counts when there is none.
    s.settings.scheme = "Dark";
    stored_library(s);
    start();
    EXPECT_EQ(app->saved.settings.scheme, "Dark");
}

TEST_F(AppTest, InstallerHandOffSavesAndClosesTheWindow) {
    std::vector<fs::path> started;
    // Records the path and reports success, so no program is started and the App goes on as if the
    // installer were running.
    options.launch_installer = [&](const fs::path& installer,
                                   const std::optional<ReleaseInfo>&) -> Result<void> {
        started.push_back(installer);
        return {};
    };
    start();
    runner->step();
    auto [tx, rx] = make_channel<UpdateMessage>();
    // The test takes the sender's part: it puts its own channel in place, and the App finds the
    // finished download in its next frame.
    app->update.rx = std::move(rx);
    tx.send(UpdateDownloaded{fs::path("/somewhere/VornaSetup")});
    runner->step();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<update::Installing>(app->update.state));
    app->finish_saves();
    EXPECT_TRUE(store->get(library_storage_key)) << "saved in the same frame";
    // The frame that hands over to the installer only asks for the close; it is checked after one
    // more frame.
    runner->step();
    EXPECT_TRUE(runner->quit()) << "the main window closes";
}

TEST_F(AppTest, LighterPerformanceModeTrimsOnceAfterASecondAndAHalf) {
    start();
    runner->step();
    Settings old = app->saved.settings;
    app->saved.settings.perf_mode = Mode::UltraLow;
    app->apply_settings(old, runner->ctx());
    EXPECT_EQ(toast_text(), std::string(tr("Ultra-low resource mode on")));
    EXPECT_EQ(perf_mode(), Mode::UltraLow);
    // 1400 ms is still too early and 1400 + 100 = 1500 ms is just enough. The further step with no
    // trim shows that the pending change is used up.
    clock += 1400ms;
    runner->step();
    EXPECT_EQ(app->working_set_trims(), 0u);
    clock += 100ms;
    runner->step();
    EXPECT_EQ(app->working_set_trims(), 1u);
    runner->step();
    EXPECT_EQ(app->working_set_trims(), 1u);

    old = app->saved.settings;
    app->saved.settings.perf_mode = Mode::Gaming;
    app->apply_settings(old, runner->ctx());
    EXPECT_EQ(toast_text(), std::string(tr("Gaming Mode on: extras paused, music unchanged")));
    EXPECT_FALSE(app->mode_changed_at) << "a heavier mode trims nothing";
}

TEST_F(AppTest, AdapterLineAndSoftwarePacing) {
    painter::AdapterInfo cpu;
    cpu.name = "llvmpipe (LLVM 15.0.6, 256 bits)";
    cpu.device_type = painter::DeviceType::Cpu;
    cpu.driver_info = "Mesa 22.3.6";
    options.adapter = cpu;
    start();
    runner->step();
    EXPECT_EQ(app->diagnostics.graphics,
              "llvmpipe (LLVM 15.0.6, 256 bits) (Vulkan, software drawing, driver Mesa 22.3.6)");
    EXPECT_TRUE(painter::frame_skip_enabled.load());
    EXPECT_TRUE(motion_off.load());

    // Idle frames wait until 66 ms have passed since the previous one; input does not wait.
    runner->step(); // the first paced frame has no previous one
    EXPECT_TRUE(sleeps.empty());
    runner->step();
    ASSERT_EQ(sleeps.size(), 1u);
    // The clock stands still between the two steps, so the whole 66 ms are waited; with 50 ms
    // gone, 66 − 50 = 16 ms remain below.
    EXPECT_EQ(sleeps[0], 66ms);
    clock += 50ms;
    runner->push(gui::Event::moved(10, 10));
    runner->step();
    ASSERT_EQ(sleeps.size(), 2u);
    EXPECT_EQ(sleeps[1], 16ms) << "pointer movement alone is idle";
    // The clock hasn't been moved since the previous step, so an idle frame would have to wait
    // here; only the key press lets it through.
    runner->push(gui::Event::key(4, true));
    runner->step();
    EXPECT_EQ(sleeps.size(), 2u) << "a key press is answered at once";
}

TEST_F(AppTest, HardwareAdapterNeverWaits) {
    painter::AdapterInfo gpu;
    gpu.name = "Radeon";
    gpu.device_type = painter::DeviceType::DiscreteGpu;
    options.adapter = gpu;
    start();
    // Three frames without any clock time between them would make the software adapter wait.
    for (int i = 0; i < 3; ++i)
        runner->step();
    EXPECT_EQ(app->diagnostics.graphics, "Radeon (Vulkan, hardware)");
    EXPECT_FALSE(painter::frame_skip_enabled.load());
    EXPECT_TRUE(sleeps.empty());
}

TEST(AppWindowPlacement, RecordedOnlyWhenAcceptable) {
    auto info = [](float x, float y, float w, float h) {
        gui::ViewportInfo i;
        i.position = std::pair{x, y};
        i.width = w;
        i.height = h;
        i.pixels_per_point = 1;
        return i;
    };
    {
        // The state belongs to the whole process, so whatever was recorded earlier is cleared,
        // under the same lock the reads below take.
        std::lock_guard lock(current_win_state_mutex);
        current_win_state = {};
    }
    auto now = [] {
        std::lock_guard lock(current_win_state_mutex);
        return current_win_state;
    };
    gui::ViewportInfo maximized = info(0, 0, 1920, 1080);
    maximized.maximized = true;
    track_window_state(maximized); // nothing recorded yet: 0,0 1280 × 800
    EXPECT_EQ(now().maximized, true);
    EXPECT_FLOAT_EQ(now().size[0], 1280);

    track_window_state(info(100, 50, 1300, 850));
    EXPECT_EQ(now().maximized, false);
    EXPECT_FLOAT_EQ(now().pos[0], 100);
    EXPECT_FLOAT_EQ(now().size[1], 850);

    track_window_state(maximized); // keeps the normal placement
    EXPECT_EQ(now().maximized, true);
    EXPECT_FLOAT_EQ(now().pos[0], 100);

    gui::ViewportInfo minimized = info(5, 5, 2000, 2000);
    minimized.minimized = true;
    track_window_state(minimized);
    track_window_state(info(100, 50, 979, 850)); // too small
    gui::ViewportInfo unknown = info(0, 0, 1300, 850);
    unknown.position.reset();
    track_window_state(unknown);
    // None of the three refused infos is maximized, so taking any of them would have cleared this
    // flag; the width is still that of the last normal placement.
    EXPECT_EQ(now().maximized, true);
    EXPECT_FLOAT_EQ(now().size[0], 1300);
}

} // namespace
} // namespace vorna
