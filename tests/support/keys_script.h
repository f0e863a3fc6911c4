#pragma once
// Keyboard tests of the real App in a real window: the keys and clicks go through the test display,
// a script of steps runs one step a frame, and each Tab stop is recorded as the frame after the key
// drew it (its label, whether it is drawn, on the screen, whole in its scroll area's view, ringed).
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "gui/access.h"
#include "gui/runner.h"
#include "support/window_capture.h"
#include "support/x_display.h"

namespace vorna::test {

// One Tab stop as the frame after the key drew it.
struct Stop {
    std::string label;
    gui::Id id = 0;
    ImRect rect;
    bool enabled = true;
    bool drawn = false;     // the focused control is in the frame's accessibility log
    bool covered = false;   // ... under an overlay or a dialog's backdrop
    bool on_screen = false; // ... with its centre inside the window
    bool whole = false;     // ... with its ring inside the view of the scroll area it is in
    bool ring = false;      // the ring is drawn around it
    bool text_field = false;
    std::string typing_to; // a text field other than the focused control that is being edited
    unsigned area = 0;     // the scroll area it is in (the toolkit's window), 0 for none
    float scroll = 0;      // that area's offset in the frame
};

// The accessibility log of the frame being drawn, with the controls under another window (a
// dialog's backdrop) marked, as the runner marks them once the frame has ended.
std::vector<gui::WidgetInfo>& frame_log();

// What the focus is on in this frame.
Stop stop_of(gui::Ctx& ctx);

// The scroll area (the toolkit's child window) on whose view r, drawn in the window root, lies,
// and that view; none outside their views.
struct ScrollView {
    unsigned area = 0;
    ImRect view;
    float scroll = 0;
    bool at_top = true, at_bottom = true; // it can scroll no further that way
};
ScrollView scroll_view_of(gui::Ctx& ctx, const ImRect& r, unsigned root);

// The largest scroll area drawn this frame: the page's.
unsigned page_area(gui::Ctx& ctx);

// Playback as Space would change it: a song started, or a pause toggled.
std::pair<uint64_t, bool> playback(const App& app);

// The keys and clicks of one run, each step called once a frame until it says it is done.
using Step = std::function<bool(gui::Ctx&, App&)>;

// One key through the display: done two frames after the frame whose input held its press.
class KeyPress {
public:
    KeyPress(XDisplay& x, XDisplay::KeySymbol sym, int scancode, bool shift)
        : x_(x), sym_(sym), scancode_(scancode), shift_(shift) {}
    bool operator()(gui::Ctx& ctx);

private:
    XDisplay& x_;
    XDisplay::KeySymbol sym_;
    int scancode_;
    bool shift_;
    bool sent_ = false;
    int seen_ = -1;
};

// The App with a song to play, prepared by the test, then the script's steps.
class KeysHooks : public gui::AppHooks {
public:
    KeysHooks(gui::Ctx& ctx, XDisplay& x, const std::function<void(App&)>& prepare,
              const std::function<void(KeysHooks&)>& script);
    std::array<float, 4> clear_color() const override { return app_->clear_color(); }
    void logic(gui::Ctx& ctx) override { app_->logic(ctx); }
    void save(gui::KvStore&) override {}
    void ui(gui::Ctx& ctx) override;

    void then(Step s) { steps_.push_back(std::move(s)); }
    void wait(int frames);
    void now(std::function<void(gui::Ctx&, App&)> f);
    // Waits until the condition holds, at most `frames` frames.
    void until(std::function<bool(gui::Ctx&, App&)> done, int frames = 120);
    // The window takes the keyboard.
    void take_keys();
    void key(XDisplay::KeySymbol sym, int scancode, bool shift = false);
    void tab(bool shift = false);
    void space();
    // A click with the pointer at a point of the window.
    void click(std::function<std::optional<ImVec2>(gui::Ctx&)> where);
    void screenshot(std::function<void(std::shared_ptr<const painter::ColorImage>)> got);
    // Takes every capture that arrives from now on (for those a step asks for itself).
    void on_screenshot(std::function<void(std::shared_ptr<const painter::ColorImage>)> got) {
        now([this, got](gui::Ctx&, App&) { on_shot_ = got; });
    }
    XDisplay& x() { return x_; }

private:
    XDisplay& x_;
    std::unique_ptr<App> app_;
    std::deque<Step> steps_;
    std::function<void(std::shared_ptr<const painter::ColorImage>)> on_shot_;
    int frames_ = 0;
    int frame_limit_ = 20000;
};

// Tab (or Shift+Tab) once round: records where the focus is before the first press and after each
// one, until it comes back to the first control it reached, at most `most` presses.
void tab_around(KeysHooks& h, std::vector<Stop>& stops, bool shift, int most);

// Tab until the focus is on the control of that label, at most `most` presses.
void tab_to(KeysHooks& h, const std::string& label, int most);

// Tab, and give each stop to `settled` once it has held its place for 0.5 s (its list's scroll
// takes 0.3 s), until `settled` says it is done, at most `most` presses.
void tab_settled(KeysHooks& h, std::function<bool(gui::Ctx&, const Stop&)> settled, int most);

// The stops as a list of labels, with those not drawn or not ringed marked.
std::string labels(const std::vector<Stop>& stops);
// The stops from `from` on (the first is where the focus was before the first press) that a user
// could not see: each should be a control drawn in that frame, on the screen, not under a dialog's
// backdrop, whole in its scroll area's view, and ringed (a text field shows its caret instead), and
// no other control may be taking the typing meanwhile.
std::string unseen(const std::vector<Stop>& stops, size_t from = 1);
// Consecutive stops on one line (in the same scroll area, or outside any) that Tab walks from
// right to left.
std::string against_reading(const std::vector<Stop>& stops);

// A real-window keys test: skipped without a display, Xlib or XTest.
class KeysWindow : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped())
            return;
        if (!x.loaded() || !x.ok())
            GTEST_SKIP() << "no Xlib or XTest";
    }
    XDisplay x;
};

} // namespace vorna::test
