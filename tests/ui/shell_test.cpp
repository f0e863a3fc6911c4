// The window shell on the headless runner: the App with its real player on the capture output,
// scripted input, and the accessibility records and shapes of each frame.
#include <cmath>
#include <filesystem>

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/app_harness.h"
#include "base/perf.h"
#include "gui/headless.h"
#include "themes/look.h"
#include "ui/shell.h"

namespace vorna {
namespace {

class ShellTest : public test::AppHarness {
protected:
    void start_shell(float w = 1280, float h = 800) {
        start();
        set_size(w, h);
        runner->step();
        app->intro.reset();
        runner->step();
    }
    void set_size(float w, float h) {
        gui::ViewportInfo info = runner->ctx().info();
        info.width = w;
        info.height = h;
        info.focused = true;
        runner->runtime().set_info(gui::main_viewport, info);
    }
    void frame(double dt = 1.0 / 60.0) { runner->step(dt); }
    void key(int scancode, uint16_t mods = 0) {
        runner->push(gui::Event::key(scancode, true, mods));
        frame();
        runner->push(gui::Event::key(scancode, false, mods));
        frame();
    }
    void click(float x, float y, int button = 0) {
        runner->push(gui::Event::moved(x, y));
        frame();
        runner->push(gui::Event::press(button, true));
        frame();
        runner->push(gui::Event::press(button, false));
        frame();
    }
    const gui::WidgetInfo* widget(const std::string& label) { return runner->ctx().find_widget(label); }
};

TEST_F(ShellTest, AnIdleWindowAsksForNoFrames) {
    start_shell();
    runner->run_until_idle();
    runner->step(0.5);
    const std::optional<double> next = runner->next_repaint();
    EXPECT_TRUE(!next || *next > runner->now() + 2.0) << (next ? *next - runner->now() : -1);
    for (const auto& c : runner->ctx().repaint_causes())
        ADD_FAILURE() << c.text();
}

} // namespace
} // namespace vorna
