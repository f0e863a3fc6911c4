// Where Tab, a click and a vanishing control leave the keyboard focus, on the headless runner:
// three buttons, the middle one drawn only while `shown`, and optionally a dialog scope that holds
// the keys.
#include <optional>
#include <string>

#include "widget_harness.h"
#include "widgets/focus.h"

namespace vorna {
namespace {

using test::Harness;

struct Row {
    bool middle = true;
    bool dialog = false; // a scope holding the keys, with one button, drawn after the row
    gui::Response a, b, c, ok;
};

gui::Response button(gui::Ui& ui, const char* label) {
    const gui::Response r = ui.allocate(ImVec2(60, 20), gui::SenseClick | gui::SenseFocus, ui.make_id(label));
    report_button(ui, r, label);
    focus_ring(ui, r);
    return r;
}

void draw(gui::Ui& ui, Row& row) {
    row.a = button(ui, "A");
    row.b = row.middle ? button(ui, "B") : gui::Response{};
    row.c = button(ui, "C");
    if (row.dialog) {
        gui::FocusState& focus = ui.ctx().focus();
        focus.hold_tab_in(7);
        focus.push_scope(7);
        row.ok = button(ui, "OK");
        focus.pop_scope();
    }
}

bool ringed(Harness& h) {
    for (const auto& s : h.shapes())
        if (s.kind == gui::ShapeKind::RectStroke && s.stroke == gui::StrokeKind::Outside && s.width == 2)
            return true;
    return false;
}

// The focused control's label, or "" when none.
std::string focused(Harness& h) {
    for (const gui::WidgetInfo& w : h.ctx().access_log())
        if (h.ctx().focus().has(w.id))
            return w.label;
    return h.ctx().focus().any() ? "(not drawn)" : "";
}

TEST(FocusWalk, TabGoesOnFromThePlaceOfAControlThatIsNoLongerDrawn) {
    const struct {
        bool shift;
        const char* reaches;
    } cases[] = {{false, "C"}, {true, "A"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shift ? "Shift+Tab" : "Tab");
        Row row;
        Harness h([&](gui::Ui& ui) { draw(ui, row); });
        h.key(SDL_SCANCODE_TAB);
        h.key(SDL_SCANCODE_TAB);
        ASSERT_EQ(focused(h), "B");
        row.middle = false;
        h.frame();
        h.frame();
        EXPECT_EQ(focused(h), "") << "the focus stays on a control that isn't drawn";
        h.key(SDL_SCANCODE_TAB, c.shift ? gui::ModShift : 0);
        EXPECT_EQ(focused(h), c.reaches);
        EXPECT_TRUE(ringed(h));
    }
}

TEST(FocusWalk, AClickLeavesTheFocusUnshownAndTabGoesOnFromThere) {
    Row row;
    Harness h([&](gui::Ui& ui) { draw(ui, row); });
    h.frame();
    const ImVec2 b = h.widget("B")->rect.GetCenter();
    h.click(b.x, b.y);
    EXPECT_EQ(focused(h), "B");
    EXPECT_FALSE(ringed(h)) << "a click shows no ring";
    h.key(SDL_SCANCODE_TAB);
    EXPECT_EQ(focused(h), "C");
    EXPECT_TRUE(ringed(h));
    // A press of the pointer where nothing is hides the ring, and Tab still goes on from C.
    h.click(900, 600);
    EXPECT_FALSE(ringed(h));
    h.key(SDL_SCANCODE_TAB, gui::ModShift);
    EXPECT_EQ(focused(h), "B");
}

TEST(FocusWalk, ADialogThatHoldsTheKeysTakesTheFocusFromBehindIt) {
    Row row;
    Harness h([&](gui::Ui& ui) { draw(ui, row); });
    h.key(SDL_SCANCODE_TAB);
    ASSERT_EQ(focused(h), "A");
    row.dialog = true;
    h.frame();
    h.frame();
    EXPECT_EQ(focused(h), "") << "Space would press a control behind the dialog";
    h.runner.push(gui::Event::key(SDL_SCANCODE_SPACE, true));
    h.frame();
    EXPECT_FALSE(row.a.clicked);
    h.runner.push(gui::Event::key(SDL_SCANCODE_SPACE, false));
    h.frame();
    for (int i = 0; i < 3; ++i) {
        h.key(SDL_SCANCODE_TAB);
        EXPECT_EQ(focused(h), "OK");
    }
}

} // namespace
} // namespace vorna
