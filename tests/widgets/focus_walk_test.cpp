// Where Tab, a click and a vanishing control leave the keyboard focus, on the headless runner:
// three buttons, the middle one drawn only while `shown`, and optionally a dialog scope that holds
// the keys; a row laid out from its right end; and scroll areas whose controls lie below the view,
// drawn always or only in view.
#include <optional>
#include <string>
#include <vector>

#include "gui/controls.h"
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

TEST(FocusWalk, ARowLaidOutFromItsRightEndIsWalkedFromLeftToRight) {
    // Drawn right to left: "3" at the right end, then "2", then a group of two from the left.
    Harness h([&](gui::Ui& ui) {
        ui.row(24, gui::Dir::RightToLeft, true, [&](gui::Ui& row) {
            button(row, "3");
            button(row, "2");
            gui::Ui group = row.child(ImRect(ImVec2(row.max_rect().Min.x, row.max_rect().Min.y),
                                             ImVec2(row.max_rect().Min.x + 140, row.max_rect().Max.y)),
                                      gui::Dir::LeftToRight, true, "group");
            button(group, "0");
            button(group, "1");
        });
    });
    std::string walk, back;
    for (int i = 0; i < 4; ++i) {
        h.key(SDL_SCANCODE_TAB);
        walk += focused(h);
    }
    for (int i = 0; i < 3; ++i) {
        h.key(SDL_SCANCODE_TAB, gui::ModShift);
        back += focused(h);
    }
    EXPECT_EQ(walk, "0123");
    EXPECT_EQ(back, "210");
}

// Twelve rows of a line of text and two buttons in a scroll area 200 high; with `culled`, a row
// out of view is not drawn, as the long pages draw their sections.
struct ScrollRows {
    bool culled = false;
    ImRect view;
};

void scroll_rows(gui::Ui& ui, ScrollRows& s) {
    gui::scroll_area(ui, ui.make_id("rows"), ImVec2(300, 200), [&](gui::Ui& area) {
        s.view = area.clip_rect();
        for (int i = 0; i < 12; ++i) {
            const std::string name = std::to_string(i);
            const ImRect spot(area.cursor(), ImVec2(area.cursor().x + 300, area.cursor().y + 84));
            auto draw = [&] {
                area.add_space(50);
                area.row(28, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
                    row.add_space(8); // room for the ring
                    gui::text_button(row, name + "a");
                    gui::text_button(row, name + "b");
                });
            };
            if (!s.culled)
                draw();
            else if (!gui::culled_part(area, area.make_id(name), spot, draw))
                area.reserve(ImVec2(300, 78));
        }
        area.add_space(10); // room for the last ring
    });
}

TEST(FocusWalk, TabReachesEveryControlOfAScrollAreaAndScrollsItIntoViewWithItsRing) {
    for (bool culled : {false, true}) {
        SCOPED_TRACE(culled ? "rows drawn only in view" : "every row drawn");
        ScrollRows s;
        s.culled = culled;
        Harness h([&](gui::Ui& ui) { scroll_rows(ui, s); });
        std::vector<std::string> want;
        for (int i = 0; i < 12; ++i)
            for (const char* b : {"a", "b"})
                want.push_back(std::to_string(i) + b);
        auto visit = [&](uint16_t mods, const std::vector<std::string>& order) {
            std::string problems;
            for (const std::string& label : order) {
                h.key(SDL_SCANCODE_TAB, mods);
                for (int f = 0; f < 30; ++f) // the scroll's 0.3 s
                    h.frame();
                const gui::WidgetInfo* w = h.widget(focused(h));
                if (focused(h) != label || !w) {
                    problems += "wanted " + label + ", got " + focused(h) + "\n";
                    continue;
                }
                ImRect ring = w->rect;
                ring.Expand(3.5f);
                if (!s.view.Contains(ring))
                    problems += label + " is not whole in view\n";
                if (!ringed(h))
                    problems += label + " has no ring\n";
            }
            return problems;
        };
        EXPECT_EQ(visit(0, want), "");
        std::vector<std::string> back(want.rbegin() + 1, want.rend());
        EXPECT_EQ(visit(gui::ModShift, back), "");
    }
}

} // namespace
} // namespace vorna
