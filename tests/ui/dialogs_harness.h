#pragma once
// The whole App on the headless runner for the dialogs: clicks and keys by the controls' labels,
// the shape log on, no intro.
#include <string>

#include "app/app_harness.h"
#include "gui/input.h"

namespace vorna::test {

inline constexpr int key_escape = 41, key_enter = 40;

class DialogsHarness : public AppHarness {
protected:
    gui::Ctx& ctx() { return runner->ctx(); }
    void begin() {
        start();
        ctx().shapes().enable(true);
        frame();
    }
    void frame() {
        ctx().shapes().clear();
        runner->step();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            frame();
    }
    // The last control of that label drawn (the topmost layer's, when the shell has one too).
    const gui::WidgetInfo* widget(const std::string& label) {
        const auto& log = ctx().access_log();
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->label == label)
                return &*it;
        return nullptr;
    }
    bool drew(const std::string& text) {
        for (const auto& s : ctx().shapes().shapes())
            if (s.kind == gui::ShapeKind::Text && s.text == text)
                return true;
        return false;
    }
    void click_at(ImVec2 at) {
        runner->push(gui::Event::moved(at.x, at.y));
        frame();
        runner->push(gui::Event::press(0, true));
        frame();
        runner->push(gui::Event::press(0, false));
        frame();
    }
    bool click(const std::string& label) {
        const gui::WidgetInfo* w = widget(label);
        if (!w)
            return false;
        click_at(w->rect.GetCenter());
        return true;
    }
    void key(int scancode) {
        runner->push(gui::Event::key(scancode, true));
        runner->push(gui::Event::key(scancode, false));
        frame();
        frame();
    }
    void type(const std::string& text) {
        runner->push(gui::Event::typed(text));
        frame();
    }
};

} // namespace vorna::test
