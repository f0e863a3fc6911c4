#pragma once
// Widgets on the headless runner: a window-sized root region whose body is a lambda, the program's
// fonts, a look with one colour per role, the shape log on, and helpers for scripted input.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>
#include <imgui/imgui.h>

#include "gui/headless.h"
#include "gui/popup.h"
#include "gui/ui.h"
#include "themes/look.h"

namespace vorna::test {

// One colour per role, so a drawn colour names its role.
inline ThemeLook test_look() {
    ThemeLook look = start_look();
    LookColors& c = look.colors;
    c.main = Color::rgb(1, 0, 0);
    c.sidebar = Color::rgb(2, 0, 0);
    c.card = Color::rgb(3, 0, 0);
    c.highlight = Color::rgb(40, 40, 40);
    c.highlight_elevated = Color::rgb(60, 60, 60);
    c.border = Color::rgb(80, 80, 80);
    c.text = Color::rgb(240, 240, 240);
    c.subtext = Color::rgb(150, 150, 150);
    c.text_faint = Color::rgb(120, 120, 120);
    c.button = Color::rgb(100, 50, 200);
    c.button_active = Color::rgb(170, 140, 250);
    c.player = Color::rgb(4, 0, 0);
    return look;
}

class WidgetApp : public gui::AppHooks {
public:
    WidgetApp(gui::Ctx& ctx, std::function<void(gui::Ui&)> body) : body_(std::move(body)) {
        install_fonts(ctx);
        ctx.shapes().enable(true);
    }
    void ui(gui::Ctx& ctx) override {
        const ImGuiIO& io = ImGui::GetIO();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::Begin("##root", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                         ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoSavedSettings);
        ImGui::PopStyleVar(2);
        gui::Ui root = gui::Ui::root(ctx, "root");
        if (body_)
            body_(root);
        ImGui::End();
    }
    std::function<void(gui::Ui&)> body_;
};

struct Harness {
    explicit Harness(std::function<void(gui::Ui&)> body, float width = 1000, float height = 700,
                     ThemeLook look = test_look())
        : runner(options(width, height), [body](gui::Ctx& ctx, gui::KvStore*) {
              return std::make_unique<WidgetApp>(ctx, body);
          }) {
        set_current_look(look);
        runner.step(); // fonts baked, first layout
    }
    ~Harness() { set_current_look(start_look()); }

    static gui::HeadlessOptions options(float w, float h) {
        gui::HeadlessOptions o;
        o.window.width = w;
        o.window.height = h;
        o.start_time = 100.0;
        return o;
    }
    gui::Ctx& ctx() { return runner.ctx(); }
    void frame(double dt = 1.0 / 60.0) { runner.step(dt); }
    void move(float x, float y) {
        runner.push(gui::Event::moved(x, y));
        frame();
    }
    // Press and release at (x, y), one frame each.
    void click(float x, float y, int button = 0) {
        runner.push(gui::Event::moved(x, y));
        frame(); // the item under the pointer is known a frame later
        runner.push(gui::Event::press(button, true));
        frame();
        runner.push(gui::Event::press(button, false));
        frame();
    }
    void key(int scancode, uint16_t mods = 0) {
        runner.push(gui::Event::key(scancode, true, mods));
        frame();
        runner.push(gui::Event::key(scancode, false, mods));
        frame();
    }
    // Holds modifiers while clicking (Dear ImGui reads them from key events).
    void click_with(uint16_t mods, float x, float y) {
        int code = (mods & gui::ModCtrl) ? SDL_SCANCODE_LCTRL : SDL_SCANCODE_LSHIFT;
        runner.push(gui::Event::key(code, true, mods));
        click(x, y);
        runner.push(gui::Event::key(code, false, 0));
        frame();
    }
    const std::vector<gui::Shape>& shapes() { return ctx().shapes().shapes(); }
    const gui::WidgetInfo* widget(const std::string& label) { return ctx().find_widget(label); }
    // Shapes of a kind whose colour is c.
    size_t count(gui::ShapeKind kind, Color c) {
        size_t n = 0;
        for (const auto& s : shapes())
            n += s.kind == kind && s.color == c;
        return n;
    }
    const gui::Shape* text(const std::string& t) {
        for (const auto& s : shapes())
            if (s.kind == gui::ShapeKind::Text && s.text == t)
                return &s;
        return nullptr;
    }

    gui::HeadlessRunner runner;
};

} // namespace vorna::test
