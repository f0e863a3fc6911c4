// The top bar: back and forward, the search box with its clear button and shortcut hint, and the
// round buttons at its right end.
#include <algorithm>

#include "app/app.h"
#include "base/text.h"
#include "base/tr.h"
#include "gui/layers.h"
#include "ui/search.h"
#include "ui/shell.h"
#include "widgets/buttons.h"
#include "widgets/focus.h"

namespace vorna {

namespace ui {

gui::Id search_field_id() {
    return 0x73726368; // "srch"
}

} // namespace ui

void App::top_bar(gui::Ui& ui) {
    gui::Ctx& ctx = ui.ctx();
    const LookColors& c = look().colors;
    if (icon_button(ui, icon(0xE138), 17, back.empty() ? c.text_faint : c.text, tr("Back")).clicked)
        go_back(ctx);
    if (icon_button(ui, icon(0xE13A), 17, forward.empty() ? c.text_faint : c.text, tr("Forward")).clicked)
        go_forward(ctx);
    ui.add_space(10);

    const float width = std::clamp(ui.available().x - 200, 240.0f, 560.0f);
    const gui::Response box_r = ui.allocate(ImVec2(width, 40), gui::SenseClick);
    const ImRect box = box_r.rect;
    const gui::Id field_id = ui::search_field_id();
    const bool focused = ctx.focus().has(field_id);
    gui::Painter p = ui.painter();
    if (focused) {
        p.shadow(ImRect(box.Min.x - 1, box.Min.y - 1, box.Max.x + 1, box.Max.y + 1), 21, 16, c.button.scaled(0.3f));
        p.rect_filled(box, 20, c.highlight);
        p.rect_stroke(box, 20, gui::Stroke{1.5f, c.button_active}, gui::StrokeKind::Inside);
    } else if (hover_effects_on() && ui.pointer_in(box)) {
        p.rect_filled(box, 20, c.highlight);
        p.rect_stroke(box, 20, gui::Stroke{1, c.text_faint}, gui::StrokeKind::Inside);
    } else {
        p.rect_filled(box, 20, c.card);
        p.rect_stroke(box, 20, gui::Stroke{1, c.border}, gui::StrokeKind::Inside);
    }
    p.icon_text(ImVec2(box.Min.x + 21, box.GetCenter().y), icon(0xE30C), font(family_proportional, 17),
                focused ? c.text : c.subtext);

    gui::TextFieldOptions fo;
    fo.hint = std::string(tr("What do you want to listen to?"));
    fo.font = font(family_proportional, 14);
    fo.hint_color = c.text_faint;
    fo.request_focus = box_r.clicked || focus_search;
    focus_search = false;
    const ImRect field(box.Min.x + 42, box.Min.y, std::max(box.Min.x + 43, box.Max.x - 64), box.Max.y);
    const gui::TextFieldResult f = gui::text_field(ui, field_id, field, search_text, fo);
    if (f.changed)
        paste_changed_at = ctx.time();
    const bool opened_row = ui::search_box(*this, ui, box, f);
    if (f.enter_pressed && !opened_row) {
        paste_changed_at.reset();
        remember_search(search_text);
        open_pasted_link(ctx);
    }

    if (!search_text.empty()) {
        const ImVec2 cc(box.Max.x - 24, box.GetCenter().y);
        const gui::Response r = ui.interact(ImRect(cc.x - 13, cc.y - 13, cc.x + 13, cc.y + 13), ui.make_id("search_clear"),
                                            gui::SenseClick | gui::SenseFocus);
        report_button(ui, r, "Clear search");
        focus_ring(ui, r);
        hand_on_hover(ui, r);
        const bool hl = r.hovered && hover_effects_on();
        if (hl)
            p.circle_filled(cc, 13, c.highlight_elevated);
        p.icon_text(cc, icon(0xE4F6), font(family_proportional, 14), hl ? c.text : c.subtext);
        if (r.clicked) {
            gui::end_text_editing(ui, field_id);
            search_text.clear();
            paste_changed_at.reset();
            focus_search = true;
        }
    } else if (!f.has_focus) {
        const ImRect chip(box.Max.x - 14 - 44, box.GetCenter().y - 11, box.Max.x - 14, box.GetCenter().y + 11);
        p.rect_filled(chip, 6, c.highlight_elevated);
        p.rect_stroke(chip, 6, gui::Stroke{1, c.border}, gui::StrokeKind::Inside);
        p.line(ImVec2(chip.Min.x + 4, chip.Max.y - 1.5f), ImVec2(chip.Max.x - 4, chip.Max.y - 1.5f), gui::Stroke{1, c.border});
        p.icon_text(ImVec2(chip.GetCenter().x, chip.GetCenter().y - 0.5f), "Ctrl K", font(family_medium, 10.5f), c.subtext);
    }
}

} // namespace vorna
