// Buttons, chips, the toggle switch, the slim slider, the focus ring and the toolkit's combo box's
// open list on the headless runner.
#include <cmath>

#include <imgui/imgui_internal.h>

#include "base/perf.h"
#include "gui/controls.h"
#include "widget_harness.h"
#include "widgets/buttons.h"
#include "widgets/focus.h"
#include "widgets/toggle_slider.h"

namespace vorna {
namespace {

using test::Harness;

// Finds the focus ring by its look: a stroke of width 2 outside its rectangle in the active button
// colour. Null means that no ring was drawn in the latest frame.
const gui::Shape* ring(Harness& h) {
    for (const auto& s : h.shapes())
        if (s.kind == gui::ShapeKind::RectStroke && s.stroke == gui::StrokeKind::Outside &&
            s.color == test::test_look().colors.button_active && s.width == 2)
            return &s;
    return nullptr;
}

TEST(WidgetControls, SizesAndLabels) {
    // The responses are kept outside the lambda so that their rectangles can be measured after the
    // frame.
    gui::Response play, pill, pill_glyph, chip_r, heart, more, iconb;
    Harness h([&](gui::Ui& ui) {
        play = round_play_button(ui, 52, false);
        pill = pill_button(ui, "", "Try again");
        pill_glyph = pill_button(ui, icon(0xE036), "Try again");
        chip_r = chip(ui, "Rock", true);
        heart = library_heart_button(ui, false);
        more = more_button(ui, 24, "More");
        iconb = icon_button(ui, icon(0xE3D0), 20, test::test_look().colors.subtext, "");
    });
    h.frame();
    EXPECT_EQ(play.rect.GetSize().x, 52);
    EXPECT_EQ(pill.rect.GetHeight(), 34);
    // A glyph adds 22 points to the pill for itself and its gap, and the label keeps its width.
    EXPECT_FLOAT_EQ(pill_glyph.rect.GetWidth(), pill.rect.GetWidth() + 22);
    EXPECT_EQ(chip_r.rect.GetHeight(), 30);
    EXPECT_EQ(heart.rect.GetWidth(), 40);
    // The clickable area is larger than the size passed in: 24 + 12 = 36 here, and 20 + 12 = 32
    // for the icon button.
    EXPECT_EQ(more.rect.GetWidth(), 36);
    EXPECT_EQ(iconb.rect.GetWidth(), 32);
    ASSERT_NE(h.widget("Play"), nullptr);
    EXPECT_EQ(h.widget("Play")->role, gui::Role::Button);
    const gui::WidgetInfo* c = h.widget("Rock");
    ASSERT_NE(c, nullptr);
    // A chip reports its chosen state to accessibility tools, not just through its colour.
    EXPECT_EQ(c->selected, std::optional<bool>(true));
    const gui::WidgetInfo* lib = h.widget("Save to your library");
    ASSERT_NE(lib, nullptr);
    // The heart is a two-state control, so it is announced as a checkbox, and its state is
    // reported even while it is off.
    EXPECT_EQ(lib->role, gui::Role::Checkbox);
    EXPECT_EQ(lib->selected, std::optional<bool>(false));
    // An icon button without a tooltip reports an empty label.
    EXPECT_NE(h.widget(""), nullptr);
    // More button of size 24: dots of radius 2 at −6, 0 and +6.
    int dots = 0;
    for (const auto& s : h.shapes())
        if (s.kind == gui::ShapeKind::CircleFilled && s.radius == 2 &&
            std::fabs(s.rect.GetCenter().y - more.rect.GetCenter().y) < 0.01f)
            ++dots;
    EXPECT_EQ(dots, 3);
}

TEST(WidgetControls, RoundPlayButtonGrowsOnHoverAndShrinksWhilePressed) {
    gui::Response play;
    Harness h([&](gui::Ui& ui) { play = round_play_button(ui, 52, false); });
    const Color fill = test::test_look().colors.button;
    // The radius of the first circle in the button colour, or -1 when there is none, which no
    // expected value matches.
    auto radius = [&] {
        for (const auto& s : h.shapes())
            if (s.kind == gui::ShapeKind::CircleFilled && s.color == fill)
                return s.radius;
        return -1.0f;
    };
    EXPECT_FLOAT_EQ(radius(), 26);
    h.move(26, 26);
    // 0.24 s is enough for the growth to settle at 26 * 1.05 = 27.3.
    for (int i = 0; i < 12; ++i)
        h.frame(0.02);
    EXPECT_NEAR(radius(), 27.3f, 1e-3);
    // A press without a release keeps the button held. The size then settles at 26 * 0.97 = 25.22,
    // below the resting 26 even though the pointer is still over it.
    h.runner.push(gui::Event::press(0, true));
    for (int i = 0; i < 10; ++i)
        h.frame(0.02);
    EXPECT_NEAR(radius(), 25.22f, 1e-3);
}

TEST(WidgetControls, ChipHoverFollowsTheHoverRule) {
    Harness h([&](gui::Ui& ui) { chip(ui, "Jazz", false); });
    const LookColors& c = test::test_look().colors;
    EXPECT_EQ(h.count(gui::ShapeKind::RectFilled, c.highlight), 1u);
    h.move(10, 10);
    h.frame();
    EXPECT_EQ(h.count(gui::ShapeKind::RectFilled, c.highlight_elevated), 1u);
    // The pointer has not moved, so the chip is still hovered; the mode together with software
    // drawing is what brings the plain fill back.
    perf_set_mode(Mode::UltraLow, {});
    software_drawing = true;
    h.frame();
    EXPECT_EQ(h.count(gui::ShapeKind::RectFilled, c.highlight), 1u);
    // Both settings are global and would carry over into the tests that run after this one.
    software_drawing = false;
    perf_set_mode(Mode::Normal, {});
}

TEST(WidgetControls, ToggleSwitchFlipsInPlaceAndAnimates) {
    bool on = false;
    gui::Response r;
    // The switch writes the new state straight into the variable, so the caller has nothing to
    // copy back from the response.
    Harness h([&](gui::Ui& ui) { r = toggle_switch(ui, on, "Autoplay", Color::rgb(0, 200, 0), Color::rgb(50, 50, 50)); });
    h.click(10, 10);
    EXPECT_TRUE(on);
    const gui::WidgetInfo* w = h.widget("Autoplay");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->role, gui::Role::Checkbox);
    EXPECT_EQ(w->selected, std::optional<bool>(true));
    // The knob overshoots on its way right, then rests 3 px from the right edge.
    float max_left = 0;
    // The knob is the white filled rectangle; its left edge tells how far it has moved.
    auto knob_left = [&] {
        for (const auto& s : h.shapes())
            if (s.kind == gui::ShapeKind::RectFilled && s.color == Color::rgb(255, 255, 255))
                return s.rect.Min.x;
        return -1.0f;
    };
    for (int i = 0; i < 30; ++i) {
        h.frame(0.01);
        // The peak has to be recorded during the 0.3 s run, since the overshoot is gone once the
        // knob rests.
        max_left = std::max(max_left, knob_left());
    }
    // Track width 42, less the 3 px gap and the 18 px knob, gives 21.
    EXPECT_FLOAT_EQ(knob_left(), 42 - 3 - 18);
    // The peak must lie more than 1 px past the rest position, so a plain slide to the right would
    // fail.
    EXPECT_GT(max_left, knob_left() + 1.0f);
}

TEST(WidgetControls, ToggleDrawnOnFirstShowsNoAnimation) {
    bool on = true;
    Harness h([&](gui::Ui& ui) { toggle_switch(ui, on, "Shuffle", Color::rgb(0, 200, 0), Color::rgb(50, 50, 50)); });
    // Only the frame from the constructor has run. The full "on" colour and the knob at 21 must be
    // there already, or a page would open with its switches moving.
    EXPECT_EQ(h.count(gui::ShapeKind::RectFilled, Color::rgb(0, 200, 0)), 1u);
    bool at_right = false;
    for (const auto& s : h.shapes())
        at_right |= s.kind == gui::ShapeKind::RectFilled && s.color == Color::rgb(255, 255, 255) && s.rect.Min.x == 21;
    EXPECT_TRUE(at_right);
}

TEST(WidgetControls, SliderValuesFromPointerAndKeys) {
    std::optional<float> value;
    // This stays at 0.98 throughout: the slider reports a value and leaves it to the caller to
    // store it.
    float current = 0.98f;
    float width = 200;
    Harness h([&](gui::Ui& ui) {
        auto r = slim_slider(ui, width, current, true, 2.0f, "Volume");
        // Frames without input carry no value, so the last one set is kept until the test resets
        // it.
        if (r.value)
            value = r.value;
    });
    h.click(0, 8);
    ASSERT_TRUE(value);
    EXPECT_FLOAT_EQ(*value, 0.0f);
    // Dragging past the right end gives 1.
    value.reset();
    // The press lands at 100 and the drag then leaves the 200-wide track. The slider keeps
    // following the pointer outside itself and clamps the result, so 400 gives 1 and not 2.
    h.runner.push(gui::Event::moved(100, 8));
    h.runner.push(gui::Event::press(0, true));
    h.frame();
    h.move(150, 8);
    h.move(400, 8);
    EXPECT_FLOAT_EQ(*value, 1.0f);
    // Ends the drag, so that the values below can come from the keys alone.
    h.runner.push(gui::Event::press(0, false));
    h.frame();
    // Focused (it was clicked): one Right arrow at 0.98 gives 1; Left and Right together give none.
    value.reset();
    h.key(SDL_SCANCODE_RIGHT);
    ASSERT_TRUE(value);
    // Clamped as well: a step up from 0.98 stops at 1.
    EXPECT_FLOAT_EQ(*value, 1.0f);
    value.reset();
    // Both events are queued before the frame, so the slider sees the two keys together and they
    // cancel out.
    h.runner.push(gui::Event::key(SDL_SCANCODE_RIGHT, true));
    h.runner.push(gui::Event::key(SDL_SCANCODE_LEFT, true));
    h.frame();
    EXPECT_FALSE(value);
    const gui::WidgetInfo* w = h.widget("Volume");
    ASSERT_NE(w, nullptr);
    // Accessibility tools get a percentage: 0.98 is reported as 98.
    EXPECT_EQ(w->value, std::optional<double>(98));
    // A buffer above 1 fills the whole track.
    bool full = false;
    // The buffer passed in is 2.0. The bar in the faint colour must stop at the track's 200 points
    // instead of running on to 400.
    for (const auto& s : h.shapes())
        full |= s.kind == gui::ShapeKind::RectFilled && s.color == test::test_look().colors.text_faint &&
                s.rect.GetWidth() == 200;
    EXPECT_TRUE(full);
}

// With no width, the pointer's position cannot be divided by the track length, so a click has to
// give no value rather than an undefined one.
TEST(WidgetControls, SliderOfNoWidthSetsNoValue) {
    std::optional<float> value;
    Harness h([&](gui::Ui& ui) {
        auto r = slim_slider(ui, 0, 0.5f, false, 0, "Seek");
        if (r.value)
            value = r.value;
    });
    h.click(0, 8);
    EXPECT_FALSE(value);
}

TEST(WidgetControls, FocusRingGeometryAndWindowFocus) {
    gui::Response big, small;
    Harness h([&](gui::Ui& ui) {
        big = icon_button(ui, icon(0xE3D0), 28, test::test_look().colors.text, "Big");
        // A bare area that can take the focus but draws nothing, so focus_ring must be called for
        // it; the icon button draws its own ring.
        small = ui.allocate(ImVec2(30, 12), gui::SenseClick | gui::SenseFocus);
        focus_ring(ui, small);
    });
    // With nothing focused yet, Tab goes to the first widget that was laid out.
    h.key(SDL_SCANCODE_TAB);
    ASSERT_TRUE(big.has_focus);
    const gui::Shape* s = ring(h);
    ASSERT_NE(s, nullptr);
    // The button is 28 + 12 = 40 wide, and the ring adds 2 on either side.
    EXPECT_EQ(s->rect.GetWidth(), 44);
    EXPECT_EQ(s->radius, 10);
    h.key(SDL_SCANCODE_TAB);
    ASSERT_TRUE(small.has_focus);
    s = ring(h);
    ASSERT_NE(s, nullptr);
    // The corner radius shrinks with the widget: one 12 points high gets 6 where the larger button
    // gets 10.
    EXPECT_EQ(s->radius, 6);
    // A window in the background shows no ring.
    gui::ViewportInfo info = h.ctx().info();
    info.focused = false;
    h.runner.runtime().set_info(gui::main_viewport, info);
    h.frame();
    EXPECT_EQ(ring(h), nullptr);
    // Shift+Tab goes back; Space activates.
    info.focused = true;
    h.runner.runtime().set_info(gui::main_viewport, info);
    // The small widget kept its keyboard focus while the window was in the background, so
    // Shift+Tab moves from there to the button.
    h.key(SDL_SCANCODE_TAB, gui::ModShift);
    EXPECT_TRUE(big.has_focus);
    // The key press alone activates the button, with no release needed.
    h.runner.push(gui::Event::key(SDL_SCANCODE_SPACE, true));
    h.frame();
    EXPECT_TRUE(big.clicked);
    EXPECT_EQ(h.widget("Big")->event, gui::AccessEvent::Clicked);
}

TEST(WidgetControls, HeartPopsOnceWhenSaved) {
    bool saved = false;
    Harness h([&](gui::Ui& ui) { library_heart_button(ui, saved); });
    // The heart is a text glyph in the active colour. It is not found while unsaved, and the size
    // is then 0.
    auto heart_size = [&] {
        for (const auto& s : h.shapes())
            if (s.kind == gui::ShapeKind::Text && s.color == test::test_look().colors.button_active)
                return s.size;
        return 0.0f;
    };
    saved = true;
    // Draws the change with no time passed, so the pop starts here and the frames below measure
    // from its beginning.
    h.frame(0.0);
    for (int i = 0; i < 16; ++i)
        h.frame(0.01);
    // After 0.16 s the heart is at its peak, 24 * 1.4 = 33.6. Another 0.2 s later it is back at
    // its normal size.
    EXPECT_NEAR(heart_size(), 33.6f, 0.05f);
    for (int i = 0; i < 20; ++i)
        h.frame(0.01);
    EXPECT_FLOAT_EQ(heart_size(), 24);
}

} // namespace
} // namespace vorna

namespace vorna {
namespace {

TEST(WidgetControls, MotionStyleAndHoverTexts) {
    // The motion style is global, so the test sets it before building the harness and puts the
    // same values back at the end.
    gui::set_motion_style(false, true);
    EXPECT_FLOAT_EQ(gui::style_animation_time(), 1.0f / 12.0f);
    gui::Response r;
    test::Harness h([&](gui::Ui& ui) { r = more_button(ui, 24, "More"); });
    // The centre of the button, which is 24 + 12 = 36 points wide.
    h.move(18, 18);
    h.frame(0.1);
    EXPECT_TRUE(gui::shown_tooltips(h.ctx()).empty());
    // A pointer at rest sends no events, so the pending hover text must ask for a repaint itself
    // or it would not appear until the next input.
    EXPECT_TRUE(h.runner.next_repaint().has_value());
    for (int i = 0; i < 6; ++i)
        h.frame(0.1);
    EXPECT_EQ(gui::shown_tooltips(h.ctx()), std::vector<std::string>{"More"});
    // Motion off: no animation time; software drawing: hover texts at once.
    gui::set_motion_style(true, false);
    EXPECT_FLOAT_EQ(gui::style_animation_time(), 0.0f);
    // Leaving and coming back starts a new hover, so the text seen here is not left over from the
    // one before.
    h.move(300, 300);
    h.move(18, 18);
    EXPECT_EQ(gui::shown_tooltips(h.ctx()), std::vector<std::string>{"More"});
    gui::set_motion_style(false, true);
}

TEST(WidgetControls, AComboListIsAsWideAsItsBoxUnlessAnEntryNeedsMore) {
    const std::string long_label = "Traditional Mexicano de la Sierra Madre Occidental";
    struct Case {
        const char* what;
        float width;
        std::vector<std::string> labels;
        bool wider; // an entry needs more than the box
    } cases[] = {
        {"short entries", 150, {"Automatic", "Low", "Medium", "High"}, false},
        {"short entries, scrolling", 200, std::vector<std::string>(30, "Rock"), false},
        {"one long entry", 150, {"Low", long_label}, true},
        {"one long entry, scrolling", 150,
         [&] {
             std::vector<std::string> v(30, "Pop");
             v[3] = long_label;
             return v;
         }(),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gui::Response box;
        Harness h([&](gui::Ui& ui) {
            gui::Ui at =
                ui.child(ImRect(100, 100, 900, 600), gui::Dir::TopDown, false, "at"); // off the edges
            box = gui::combo(
                      at, gui::make_id(0, "picker"), c.width, "Pick", c.labels.size(),
                      [&](size_t i) { return c.labels[i]; }, 0)
                      .response;
        });
        h.frame();
        h.click(box.rect.GetCenter().x, box.rect.GetCenter().y);
        // A popup that sizes itself to its content needs to be laid out before its final size is
        // known, so a few frames pass before it is measured.
        for (int i = 0; i < 4; ++i)
            h.frame();
        ImRect list;
        {
            // GImGui must point at the harness's context while the popup stack is read. The
            // rectangle is copied out, so it can be used after the scope ends.
            gui::ContextScope scope(h.ctx().imgui());
            ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
            ImGuiWindow* w = GImGui->OpenPopupStack[0].Window;
            // A popup on the stack may have no window yet, or one that was not drawn in this
            // frame, and its rectangle would then mean nothing.
            ASSERT_TRUE(w && w->Active);
            list = w->Rect();
        }
        if (c.wider) {
            EXPECT_GT(list.GetWidth(), c.width + 0.5f);
            EXPECT_NE(h.text(long_label), nullptr) << "the long entry is cut";
        } else {
            EXPECT_NEAR(list.GetWidth(), c.width, 0.5f);
        }
        // Even when the list is wider than the box, its left edge stays aligned, so the extra
        // width goes to the right.
        EXPECT_NEAR(list.Min.x, box.rect.Min.x, 0.5f);
        // Every entry shows whole: its row holds its text and 10 px either side, inside the popup's
        // 6 px margin.
        for (const std::string& l : c.labels) {
            const gui::Shape* t = h.text(l);
            if (!t)
                continue; // scrolled out of view
            const gui::WidgetInfo* row = nullptr;
            for (const gui::WidgetInfo& w : h.ctx().access_log())
                if (w.label == l && w.role == gui::Role::RadioButton && w.rect.Contains(t->rect.GetCenter()))
                    row = &w;
            ASSERT_NE(row, nullptr) << l;
            EXPECT_GE(row->rect.Max.x - 10 + 0.5f, t->rect.Max.x) << "\"" << l << "\" is cut";
            EXPECT_LE(row->rect.Max.x, list.Max.x - 6 + 0.5f);
        }
    }
}

} // namespace
} // namespace vorna
