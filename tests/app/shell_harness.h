#pragma once
// The App's whole window on the headless runner with its real player on the capture output: a
// window size, the start-up played through (intro gone, start-up toasts over), scripted clicks at
// controls by label, and songs generated at test time.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_harness.h"
#include "audio/audio_test_util.h"
#include "support/tone_wav.h"

namespace vorna::test {

class ShellHarness : public AppHarness {
protected:
    ~ShellHarness() override {
        // The loader threads ask the runner for a repaint as they end: they must be gone first.
        if (app)
            test::eventually([&] { return app->player->load_status_slot.use_count() == 1; });
    }
    void start_shell(float w = 1280, float h = 800) {
        start();
        set_size(w, h);
        app->intro.reset();
        runner->run_until_idle();
        runner->step(20.0); // start-up toasts end
        runner->run_until_idle();
    }
    void frame(double dt = 1.0 / 60.0) { runner->step(dt); }
    void click(float x, float y, int button = 0, gui::ViewportId v = gui::main_viewport) {
        runner->push(gui::Event::moved(x, y), v);
        frame();
        runner->push(gui::Event::press(button, true), v);
        frame();
        runner->push(gui::Event::press(button, false), v);
        frame();
    }
    const gui::WidgetInfo* widget(const std::string& label, gui::ViewportId v = gui::main_viewport) {
        return runner->ctx(v).find_widget(label);
    }
    void click_widget(const std::string& label, gui::ViewportId v = gui::main_viewport) {
        const gui::WidgetInfo* w = widget(label, v);
        ASSERT_TRUE(w) << label;
        const ImVec2 c = w->rect.GetCenter();
        click(c.x, c.y, 0, v);
    }
    // A song of a generated tone in the data folder.
    Track tone_song(const std::string& name, double seconds, uint32_t rate, double hz, double amplitude) {
        const std::filesystem::path path = dir / (name + ".wav");
        write_tone_wav(path, seconds, rate, hz, amplitude);
        Track t;
        t.id = "local:" + path.string();
        t.title = name;
        t.artist.name = "Tester";
        t.duration = static_cast<uint32_t>(seconds);
        return t;
    }
    // Plays queue[pos] by a click on Play and waits until the loader made it current.
    void play_at(std::vector<Track> songs, size_t pos) {
        app->queue = std::move(songs);
        app->queue_pos = pos;
        app->now_playing = app->queue[pos];
        app->playback_ended = true; // nothing loaded: play starts the song
        click_widget("Play");
        ASSERT_TRUE(
            test::eventually([&] { return app->player->load_status().kind == LoadStatus::Kind::Ready; }));
        frame();
    }
    double position() { return std::chrono::duration<double>(app->player->position()).count(); }
};

} // namespace vorna::test
