// The lyrics view on the real playback clock: the App's real player on the capture output plays a
// generated song, the UI clock and the played audio move together, and the view's current line,
// its repaint requests, seeking by a click and the panel's follow pause are read from the frames.
#include <cmath>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/shell_harness.h"
#include "audio/audio_test_util.h"
#include "base/perf.h"
#include "gui/headless.h"
#include "online/lyrics/lyrics.h"
#include "online/lyrics/lyrics_state.h"
#include "ui/pages/lyrics_page.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;

class LyricsClock : public test::ShellHarness {
protected:
    LyricsClock() {
        // Repaint requests keep the file that made them.
        env.set("VORNA_DEBUG_REPAINT", "1");
        options.start_job = [](std::string, std::function<void()>) { return true; };
    }
    bool current(const std::string& line) {
        const gui::WidgetInfo* w = widget(line);
        return w && w->selected && *w->selected;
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
    Track song;
    void play_song() {
        // A quiet tone at a low rate, so a song of minutes stays small.
        song = tone_song("clock", 254, 8000, 220, 3000);
        song.title = "Clockwork";
        Lyrics l;
        l.synced = {{2, "first words"}, {5, "second words"}, {63.5f, "middle words"}, {200, "late words"}};
        app->lyrics_cache[song.id].state = LyricsState::Ready{std::make_shared<const Lyrics>(std::move(l))};
        play_at({song}, 0);
        ASSERT_FALSE(app->player->is_paused());
    }
};

TEST_F(LyricsClock, TheCurrentLineFollowsThePlayerAndAsksOneFrameAtEachLineStart) {
    if (!debug_repaint_enabled())
        GTEST_SKIP() << "repaint tracing was fixed off earlier in this process; run the test alone";
    start_shell();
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
    click_widget("Pause");
    ASSERT_TRUE(app->player->is_paused());
    advance(0.05);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(advance(3.0));
    EXPECT_TRUE(current("second words"));

    // A click on a line seeks to its time (63.5 s of 254: a quarter); it is current once the seek lands.
    click_widget("Play");
    ASSERT_FALSE(app->player->is_paused());
    click_widget("middle words");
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
