// The lyrics view on the real playback clock: the App's real player on the capture output plays a
// generated song, the UI clock and the played audio move together, and the view's current line,
// its repaint requests, seeking by a click and the panel's follow pause are read from the frames.
#include <cmath>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/app_harness.h"
#include "audio/audio_test_util.h"
#include "base/perf.h"
#include "gui/headless.h"
#include "online/lyrics.h"
#include "online/lyrics_state.h"
#include "ui/lyrics_page.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;

// A quiet 16-bit stereo tone at a low rate, so a song of minutes stays small.
void write_wav(const fs::path& path, double seconds, uint32_t rate) {
    const auto frames = static_cast<uint32_t>(seconds * rate);
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    u32(36 + frames * 4);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    f.write("data", 4);
    u32(frames * 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto s = static_cast<int16_t>(3000 * std::sin(2 * M_PI * 220.0 * i / rate));
        u16(static_cast<uint16_t>(s));
        u16(static_cast<uint16_t>(s));
    }
}

class LyricsClock : public test::AppHarness {
protected:
    LyricsClock() {
        // Repaint requests keep the file that made them.
        env.set("VORNA_DEBUG_REPAINT", "1");
        options.start_job = [](std::string, std::function<void()>) { return true; };
    }
    ~LyricsClock() override {
        if (app)
            test::eventually([&] { return app->player->load_status_slot.use_count() == 1; });
    }
    void start_view() {
        start();
        gui::ViewportInfo info = runner->ctx().info();
        info.width = 1280;
        info.height = 800;
        info.focused = true;
        runner->runtime().set_info(gui::main_viewport, info);
        app->intro.reset();
        runner->run_until_idle();
        runner->step(20.0);
        runner->run_until_idle();
    }
    const gui::WidgetInfo* widget(const std::string& label) { return runner->ctx().find_widget(label); }
    bool current(const std::string& line) {
        const gui::WidgetInfo* w = widget(line);
        return w && w->selected && *w->selected;
    }
    void click(const std::string& label) {
        const gui::WidgetInfo* w = widget(label);
        ASSERT_TRUE(w) << label;
        const ImVec2 c = w->rect.GetCenter();
        runner->push(gui::Event::moved(c.x, c.y));
        runner->step(1.0 / 60);
        runner->push(gui::Event::press(0, true));
        runner->step(1.0 / 60);
        runner->push(gui::Event::press(0, false));
        runner->step(1.0 / 60);
    }
    // dt of UI time and, unless paused, as much played audio; one frame at the end. Whether the
    // frame answered a request of the lyrics view.
    bool advance(double dt) {
        if (!app->player->is_paused())
            app->player->output()->advance(static_cast<size_t>(dt * app->player->output()->sample_rate()));
        runner->step(dt);
        for (const gui::RepaintCause& c : runner->ctx().repaint_causes())
            if (c.file.ends_with("lyrics_page.cpp"))
                return true;
        return false;
    }
    double position() { return std::chrono::duration<double>(app->player->position()).count(); }
    Track song;
    void play_song() {
        const fs::path path = dir / "clock.wav";
        write_wav(path, 254, 8000);
        song.id = "local:" + path.string();
        song.title = "Clockwork";
        song.artist.name = "Tester";
        song.duration = 254;
        Lyrics l;
        l.synced = {{2, "first words"}, {5, "second words"}, {63.5f, "middle words"}, {200, "late words"}};
        app->lyrics_cache[song.id].state = LyricsState::Ready{std::make_shared<const Lyrics>(std::move(l))};
        app->queue = {song};
        app->queue_pos = 0;
        app->now_playing = song;
        app->playback_ended = true;
        click("Play");
        ASSERT_TRUE(test::eventually([&] { return app->player->load_status().kind == LoadStatus::Kind::Ready; }));
        runner->step(1.0 / 60);
        ASSERT_FALSE(app->player->is_paused());
    }
};

TEST_F(LyricsClock, TheCurrentLineFollowsThePlayerAndAsksOneFrameAtEachLineStart) {
    if (!debug_repaint_enabled())
        GTEST_SKIP() << "repaint tracing was fixed off earlier in this process; run the test alone";
    start_view();
    app->navigate(Page(Page::Kind::Lyrics), runner->ctx());
    runner->step(1.0 / 60);
    play_song();
    EXPECT_FALSE(current("first words")) << "before the first line";
    advance(2.5 - position());
    EXPECT_NEAR(position(), 2.5, 0.05);
    EXPECT_TRUE(current("first words"));
    // The requests made before land on the first frame past them; from here the next is at 5 s.
    advance(0.01);
    for (double dt : {0.5, 0.5, 0.5, 0.45}) {
        EXPECT_FALSE(advance(dt)) << "at " << position();
        EXPECT_TRUE(current("first words"));
    }
    ASSERT_LT(position(), 5.0);
    EXPECT_TRUE(advance(5.02 - position())) << "the frame at the next line's start was asked for";
    EXPECT_TRUE(current("second words"));
    EXPECT_FALSE(current("first words"));

    // Paused: no request from the view, however long the wait.
    click("Pause");
    ASSERT_TRUE(app->player->is_paused());
    advance(0.05);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(advance(3.0));
    EXPECT_TRUE(current("second words"));

    // A click on a line seeks to its time (63.5 s of 254: a quarter); it is current once the seek lands.
    click("Play");
    ASSERT_FALSE(app->player->is_paused());
    click("middle words");
    for (int i = 0; i < 20 && std::abs(position() - 63.5) > 0.5; ++i)
        advance(0.05);
    EXPECT_NEAR(position(), 63.5, 0.5);
    advance(0.02);
    EXPECT_TRUE(current("middle words"));
    EXPECT_FALSE(current("second words"));

    // The panel beside another page: a wheel turned over it pauses following, and the frame that
    // resumes it comes 4.05 s later by itself.
    app->navigate(Page(Page::Kind::Home), runner->ctx());
    app->saved.settings.lyrics_panel = true;
    advance(0.02);
    advance(0.02);
    const gui::WidgetInfo* line = widget("middle words");
    ASSERT_TRUE(line) << "the panel draws the lines";
    EXPECT_TRUE(current("middle words"));
    const ImVec2 at = line->rect.GetCenter();
    runner->push(gui::Event::moved(at.x, at.y));
    advance(0.02);
    gui::Event wheel;
    wheel.type = gui::Event::Type::Wheel;
    wheel.y = -1;
    runner->push(wheel);
    advance(0.02);
    // The pointer leaves, so nothing else keeps the panel's frames coming.
    runner->push(gui::Event::moved(300, 300));
    advance(0.02);
    EXPECT_FALSE(advance(3.9)) << "following stays paused";
    EXPECT_TRUE(advance(0.2)) << "the resume frame";
}

} // namespace
} // namespace vorna
