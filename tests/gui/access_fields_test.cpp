// Text edits in the accessibility log: each single-line, masked and multi-line field is named by
// its label (or its hint) with the text role, a masked field never with its text, and the field
// being edited is marked; a test can click a field by its label and type into it.
#include <gtest/gtest.h>

#include "gui/access_log.h"
#include "gui/layers.h"
#include "gui/modal.h"
#include "widgets/widget_harness.h"

namespace vorna {
namespace {

constexpr int key_tab = 43;

struct Texts {
    std::string name = "Mira";
    std::string secret = "hunter22";
    std::string story;
    std::string unlabelled;
};

std::function<void(gui::Ui&)> form(Texts& t) {
    return [&t](gui::Ui& ui) {
        gui::TextFieldOptions o;
        o.font = FontId{std::string(family_proportional), 14};
        o.label = "Name";
        gui::text_field(ui, gui::make_id(0, "name"), ImRect(20, 20, 300, 44), t.name, o);
        o.label = "Password";
        gui::masked_field(ui, gui::make_id(0, "secret"), ImRect(20, 60, 300, 84), t.secret, o);
        o.label.clear();
        o.hint = "Search";
        gui::text_field(ui, gui::make_id(0, "plain"), ImRect(20, 100, 300, 124), t.unlabelled, o);
        ui.set_cursor(ImVec2(20, 140));
        gui::MultilineOptions m;
        m.label = "What happened";
        m.font = o.font;
        gui::multiline_edit(ui, gui::make_id(0, "story"), ImVec2(280, 100), t.story, m);
    };
}

const gui::WidgetInfo* field(test::Harness& h, const std::string& label) {
    const gui::WidgetInfo* w = h.widget(label);
    return w && w->role == gui::Role::TextField ? w : nullptr;
}

TEST(AccessFields, EveryTextEditIsNamedAndAMaskedOneNeverShowsItsText) {
    Texts t;
    test::Harness h(form(t));
    h.frame();
    struct Row {
        const char* label;
        std::optional<std::string> text;
    } rows[] = {{"Name", "Mira"}, {"Password", std::nullopt}, {"Search", ""}, {"What happened", ""}};
    for (const Row& r : rows) {
        const gui::WidgetInfo* w = field(h, r.label);
        ASSERT_NE(w, nullptr) << r.label;
        EXPECT_EQ(w->text, r.text) << r.label;
        EXPECT_FALSE(w->focused) << r.label;
        EXPECT_GT(w->rect.GetWidth(), 0) << r.label;
    }
    // The file names the fields and never holds what is typed, masked or not.
    const std::string log = gui::access_log_text(h.ctx());
    EXPECT_NE(log.find("text\tName\tenabled\t20\t20\t280\t24\n"), std::string::npos) << log;
    EXPECT_NE(log.find("text\tPassword\tenabled\t"), std::string::npos) << log;
    EXPECT_NE(log.find("text\tWhat happened\tenabled\t"), std::string::npos) << log;
    EXPECT_EQ(log.find("hunter22"), std::string::npos);
    EXPECT_EQ(log.find("Mira"), std::string::npos);
}

TEST(AccessFields, AFieldFoundByItsLabelTakesClicksAndTyping) {
    Texts t;
    test::Harness h(form(t));
    h.frame();
    for (const char* label : {"Password", "What happened", "Name"}) {
        const gui::WidgetInfo* w = field(h, label);
        ASSERT_NE(w, nullptr) << label;
        h.click(w->rect.GetCenter().x, w->rect.GetCenter().y);
        h.runner.push(gui::Event::typed("x"));
        h.frame();
        h.frame();
        w = field(h, label);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->focused) << label;
        EXPECT_NE(gui::access_log_text(h.ctx()).find(std::string("text\t") + label + "\tenabled,focused\t"),
                  std::string::npos)
            << label;
    }
    EXPECT_EQ(t.secret, "hunter22x");
    EXPECT_EQ(t.story, "x");
    EXPECT_EQ(t.name, "Mirax"); // a click past the text puts the caret at its end
    // The masked field's record stays without its text while it is edited.
    const gui::WidgetInfo* secret = field(h, "Password");
    ASSERT_NE(secret, nullptr);
    EXPECT_FALSE(secret->text);
}

TEST(AccessFields, TabWalksTheFieldsInOrderWhileEditing) {
    Texts t;
    test::Harness h(form(t));
    h.frame();
    const gui::WidgetInfo* name = field(h, "Name");
    ASSERT_NE(name, nullptr);
    h.click(name->rect.GetCenter().x, name->rect.GetCenter().y);
    const auto editing = [&]() -> std::string {
        for (const gui::WidgetInfo& w : h.ctx().access_log())
            if (w.role == gui::Role::TextField && w.focused)
                return w.label;
        return "";
    };
    ASSERT_EQ(editing(), "Name");
    for (const char* next : {"Password", "Search", "What happened", "Name"}) {
        h.key(key_tab);
        h.frame();
        EXPECT_EQ(editing(), next);
    }
    h.key(key_tab, gui::ModShift);
    h.frame();
    EXPECT_EQ(editing(), "What happened");
    // Typing lands in the field Tab reached, and only there.
    h.runner.push(gui::Event::typed("late"));
    h.frame();
    EXPECT_EQ(t.story, "late");
    EXPECT_EQ(t.name, "Mira");
}

TEST(AccessFields, TheMultiLineEditHoldsBackSingleKeyShortcuts) {
    Texts t;
    test::Harness h(form(t));
    h.frame();
    EXPECT_FALSE(gui::text_field_active(h.ctx()));
    const gui::WidgetInfo* story = field(h, "What happened");
    ASSERT_NE(story, nullptr);
    h.click(story->rect.GetCenter().x, story->rect.GetCenter().y);
    h.frame();
    EXPECT_TRUE(gui::text_field_active(h.ctx())); // typing "s" there must not toggle shuffle
}

} // namespace
} // namespace vorna
