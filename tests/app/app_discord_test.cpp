// The App's Discord step with the real player on the capture output: the statuses handed to the
// presence follow what the player does.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app_harness.h"
#include "audio/audio_test_util.h"

namespace vorna {
namespace {

constexpr uint32_t rate = 48000;

class AppDiscord : public test::AppHarness {
protected:
    AppDiscord() {
        options.start_job = [](std::string, std::function<void()> body) {
            body();
            return true;
        };
        options.open_output = [] { return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(rate)); };
        env.set("USERPROFILE", std::nullopt);
        env.set("HOME", (dir / "home").string());
        env.set("VORNA_DEBUG_DISCORD_ID", "12345");
        // The status times come from this clock, so a slow machine cannot move them.
        options.unix_now_ms = [this] { return wall_ms; };
    }
    ~AppDiscord() override {
        if (app)
            test::eventually([&] { return app->player->load_status_slot.use_count() == 1; });
    }
    void tick() { app->player->output()->advance(rate / 25); }
    // The statuses handed over since the last call.
    std::vector<DiscordMessage> sent() {
        std::vector<DiscordMessage> out;
        while (rx && rx->try_recv(msg) == RecvStatus::Value)
            out.push_back(msg);
        return out;
    }
    std::optional<Receiver<DiscordMessage>> rx;
    DiscordMessage msg;
    int threads = 0;
    int64_t wall_ms = 1'700'000'000'000;
};

TEST_F(AppDiscord, StatusFollowsThePlayer) {
    const auto music = dir / "home" / "Music";
    std::filesystem::create_directories(music);
    ASSERT_TRUE(test::run_ffmpeg({"-f", "lavfi", "-i", "sine=frequency=441:sample_rate=48000:duration=30", "-c:a",
                                  "flac", (music / "Band - Tone.flac").string()}));
    Saved library;
    library.settings.show_local_files = true;
    library.autoplay = false;
    stored_library(library);
    start();
    app->discord.start_thread = [&](Receiver<DiscordMessage> r) {
        ++threads;
        rx = std::move(r);
    };
    ASSERT_TRUE(app->local_scan_rx);
    // The scan runs on its own thread: on a busy machine it may not be done yet.
    std::optional<std::vector<Track>> scanned;
    if (std::vector<Track> found; app->local_scan_rx->recv_timeout(found, std::chrono::seconds(60)) == RecvStatus::Value)
        scanned = std::move(found);
    ASSERT_TRUE(scanned && scanned->size() == 1);
    app->local_tracks = std::move(*scanned);
    app->local_scanning = false;

    // Off: nothing starts.
    runner->step();
    EXPECT_EQ(threads, 0);
    app->saved.settings.discord_status = true;

    // Nothing playing yet: the thread starts and clears the profile.
    runner->step();
    EXPECT_EQ(threads, 1);
    auto got = sent();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0]);

    // Playing: title, artists and times.
    app->play_list(app->local_tracks, 0, runner->ctx());
    ASSERT_TRUE(test::eventually([&] { return app->player->load_status().kind == LoadStatus::Kind::Ready; }));
    for (int i = 0; i < 10; ++i)
        tick();
    runner->step();
    got = sent();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_TRUE(got[0]);
    EXPECT_TRUE(got[0]->playing);
    EXPECT_EQ(got[0]->title, "Tone");
    EXPECT_EQ(got[0]->artists, "Band");
    EXPECT_EQ(got[0]->end - got[0]->start, 30'000);
    const int64_t first_start = got[0]->start;
    runner->step();
    EXPECT_TRUE(sent().empty()); // unchanged

    // Paused: no times.
    app->player->pause();
    runner->step();
    got = sent();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_TRUE(got[0]);
    EXPECT_FALSE(got[0]->playing);
    ASSERT_TRUE(runner->next_repaint());
    EXPECT_LE(*runner->next_repaint(), runner->now() + 121 + 1e-6);

    // Resumed 5 s later: the times move on with the clock; then a seek of 10 s gives one new status.
    wall_ms += 5000;
    app->player->resume();
    runner->step();
    got = sent();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0]->playing);
    EXPECT_NEAR(got[0]->start, first_start + 5000, 100);
    const double before_seek = std::chrono::duration<double, std::milli>(app->player->position()).count();
    app->player->seek(std::chrono::seconds(10));
    runner->step();
    got = sent();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0]->playing);
    EXPECT_NEAR(got[0]->start, first_start + 5000 - (10'000 - before_seek), 100);

    // 120 s of pause on the UI clock clears the profile.
    app->player->pause();
    runner->step();
    EXPECT_EQ(sent().size(), 1u);
    runner->step(60);
    EXPECT_TRUE(sent().empty());
    runner->step(61);
    got = sent();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0]);

    // Playback ended: nothing shown, and nothing more sent.
    app->player->resume();
    runner->step();
    EXPECT_EQ(sent().size(), 1u);
    app->player->stop();
    app->playback_ended = true;
    runner->step();
    got = sent();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0]);

    // Off again: the channel closes.
    app->saved.settings.discord_status = false;
    runner->step();
    EXPECT_FALSE(app->discord.sender);
    EXPECT_EQ(rx->try_recv(msg), RecvStatus::Disconnected);
    EXPECT_FALSE(app->presence_idle_since);
}

} // namespace
} // namespace vorna
