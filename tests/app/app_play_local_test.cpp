// End to end through the App: the music folder is scanned at start, its first song is heard on the
// capture output, the next button starts the second, and the third follows by the gapless
// hand-over without a gap.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app_harness.h"
#include "audio/audio_test_util.h"

namespace vorna {
namespace {

constexpr uint32_t rate = 48000;
constexpr size_t tick_frames = rate * 40 / 1000;

class PlayLocalTest : public test::AppHarness {
protected:
    PlayLocalTest() {
        options.start_job = [](std::string, std::function<void()> body) {
            body(); // the scan runs at once
            return true;
        };
        options.open_output = [] { return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(rate)); };
        env.set("USERPROFILE", std::nullopt);
        env.set("HOME", (dir / "home").string());
    }
    ~PlayLocalTest() override {
        if (app)
            test::eventually([&] { return app->player->load_status_slot.use_count() == 1; });
    }

    PlayerState& s() { return app->player->state->state; }

    // What the player thread does every 40 ms beside the output.
    void tick() {
        app->player->output()->advance(tick_frames);
        DspRecord settings = app->player->dsp->load();
        std::lock_guard lock(app->player->state->mutex);
        player_tick(*app->player->state, app->player->state, settings, app->player->dsp,
                    app->player->ahead_generation, app->player->next_opening_starter());
    }

    // A frame: the drain pass follows the player (the song it moved on to, the song after it).
    void follow() { runner->step(); }

    bool ready() { return app->player->load_status().kind == LoadStatus::Kind::Ready; }
    // The opening of the next song runs on a thread of its own: the output waits for it, as a
    // real device's few seconds of lead would.
    void wait_for_opening() {
        test::eventually([&] {
            std::lock_guard lock(app->player->state->mutex);
            return !s().next || s().ahead || s().pending;
        });
    }
};

TEST_F(PlayLocalTest, ScannedSongsPlayAndTheLastFollowsWithoutAGap) {
    // One 441 Hz tone cut into three 2 s songs, so that the joins are continuous only without a gap.
    const auto music = dir / "home" / "Music";
    std::filesystem::create_directories(music);
    const std::string tone = "sine=frequency=441:sample_rate=48000:duration=6";
    for (int i = 0; i < 3; ++i) {
        const std::string trim =
            fmt::format("atrim=start_sample={}:end_sample={}", i * 2 * rate, (i + 1) * 2 * rate);
        ASSERT_TRUE(test::run_ffmpeg({"-f", "lavfi", "-i", tone, "-af", trim, "-c:a", "flac",
                                      (music / fmt::format("Band - {}.flac", i + 1)).string()}));
    }
    Saved library;
    library.settings.show_local_files = true;
    library.autoplay = false;
    stored_library(library);
    start();

    ASSERT_TRUE(app->local_scan_rx);
    // The scan runs on its own thread: on a busy machine it may not be done yet.
    std::optional<std::vector<Track>> scanned;
    if (std::vector<Track> found; app->local_scan_rx->recv_timeout(found, std::chrono::seconds(60)) == RecvStatus::Value)
        scanned = std::move(found);
    ASSERT_TRUE(scanned);
    ASSERT_EQ(scanned->size(), 3u);
    app->local_tracks = std::move(*scanned);
    app->local_scanning = false;
    EXPECT_EQ(app->local_tracks[0].title, "1");
    EXPECT_EQ(app->local_tracks[2].artist.name, "Band");
    EXPECT_EQ(app->local_tracks[1].duration, 2u);

    // The first song is heard.
    app->play_list(app->local_tracks, 0, runner->ctx());
    ASSERT_TRUE(test::eventually([&] { return ready(); })) << app->player->load_status().text << " kind " << int(app->player->load_status().kind);
    for (int i = 0; i < 10; ++i)
        tick();
    const auto& heard = app->player->output()->captured();
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](float v) { return std::fabs(v) > 0.05f; }));

    // Next: the second song starts anew.
    app->play_next(runner->ctx());
    EXPECT_EQ(app->queue_pos, 1u);
    const size_t second_from = app->player->output()->captured().size() / 2;
    ASSERT_TRUE(test::eventually([&] { return ready(); }));

    // The third follows by itself.
    for (int i = 0; i < 200 && !(app->queue_pos == 2 && app->now_playing->id == app->local_tracks[2].id); ++i) {
        follow();
        tick();
        wait_for_opening();
    }
    EXPECT_EQ(app->queue_pos, 2u);
    ASSERT_TRUE(app->now_playing);
    EXPECT_EQ(app->now_playing->id, app->local_tracks[2].id);
    ASSERT_GE(app->saved.recent.size(), 3u);
    EXPECT_EQ(app->saved.recent[0].id, app->local_tracks[2].id);
    EXPECT_EQ(app->saved.recent[1].id, app->local_tracks[1].id);
    for (int i = 0; i < 60; ++i) {
        follow();
        tick();
    }

    // From the second song's first sound to the end of the third: the tone without a seam.
    const auto& out = app->player->output()->captured();
    size_t start = second_from;
    while (start * 2 < out.size() && std::fabs(out[start * 2]) < 1e-4f && std::fabs(out[start * 2 + 2]) < 1e-4f)
        ++start;
    ASSERT_GT(out.size() / 2, start + 4 * rate);
    const double slope = 0.125 * 2 * M_PI * 441.0 / rate;
    const double allowed = slope * 1.01 + 2.0 / 32768;
    for (size_t n = start; n + 1 < start + 4 * rate - 10; ++n)
        ASSERT_LE(std::fabs(out[(n + 1) * 2] - out[n * 2]), allowed) << "at " << n - start;
}

} // namespace
} // namespace vorna
