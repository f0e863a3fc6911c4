/*
 * Builds the entries of a popup menu and fades the menu in. menu_popup_style sets the width limits
 * and the opacity on the menu's Ui, so it belongs before the entries. menu_row lays out and paints
 * an entry; menu_item adds closing on a click, and submenu_row adds an arrow and a nested popup.
 * The state that lasts between frames, such as the fade record, lives in the context's memory.
 */
#include "widgets/menu.h"

#include <algorithm>
#include <cmath>

#include "base/tr.h"
#include "gui/popup.h"
#include "widgets/focus.h"
#include "widgets/text.h"

namespace vorna {

namespace {
// When the menu opened, in context time, and the last frame that drew it.
struct FadeRecord {
    double opened = 0;
    uint64_t frame = 0;
};

Color destructive_text() {
    return Color{235, 105, 105, 255};
}

// Nine parts a to one part b, rounded to nearest: 200 and 105 give 190.5, which becomes 191.
uint8_t mix_byte(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>(std::clamp(0.9f * a + 0.1f * b + 0.5f, 0.0f, 255.0f));
}
} // namespace

// The test is on the leading letters and is case-sensitive: "Remove from queue" matches, "remove"
// does not. The label must still be English here, so menu_row tests it before translating.
bool is_destructive_label(std::string_view label) {
    return label.size() >= 6 && (label.substr(0, 6) == "Delete" || label.substr(0, 6) == "Remove");
}

void menu_popup_style(gui::Ui& ui) {
    ui.set_item_spacing_y(0);
    ui.set_min_width(170);
    ui.set_max_width(250);
    gui::Ctx& ctx = ui.ctx();
    gui::Id key = gui::make_id(ui.id(), "menu-fade");
    uint64_t frame = ctx.frame();
    double now = ctx.time();
    FadeRecord* rec = ctx.memory().get_transient<FadeRecord>(key, now);
    // A skipped frame means the menu was closed in between. If it was last drawn in frame 10,
    // frame 11 continues the fade and frame 12 starts a new one. The style must therefore be
    // applied in every frame the menu is shown.
    if (!rec || rec->frame + 1 < frame) {
        rec = &ctx.memory().get_or_transient<FadeRecord>(key, FadeRecord{}, now);
        // The record may be one left from an earlier opening, so the start time is set explicitly.
        rec->opened = now;
    }
    rec->frame = frame;
    double t = std::clamp((now - rec->opened) / 0.12, 0.0, 1.0);
    ctx.memory().set_rest(key, t >= 1.0);
    // The fade lasts 0.12 s and slows towards its end: halfway, at 0.06 s, the opacity is already
    // 1 - 0.5³ = 0.875. Each unfinished step asks for the next frame, and reduced motion shows the
    // menu at full opacity at once.
    if (t < 0.99999997 && !reduced_motion()) {
        float u = 1.0f - static_cast<float>(t);
        float a = std::clamp(1.0f - u * u * u, 0.0f, 1.0f);
        ui.multiply_opacity(a);
        ctx.request_repaint();
    }
}

gui::Response menu_row(gui::Ui& ui, std::string_view icon_text, MenuLabel label,
                       std::optional<std::string_view> trailing, bool highlighted) {
    const bool destructive = !label.user_text && is_destructive_label(label.text);
    std::string_view shown = label.user_text ? label.text : tr(label.text);
    const LookColors& c = look().colors;
    gui::Galley g = ellipsis_text(ui, shown, font(family_medium, 12.5f), c.text, 190);
    // The text starts 33 points in, after the icon. A label 100 wide asks for 150 points, or 166
    // with a trailing icon.
    float asked = g.size.x + 36 + (trailing ? 30 : 14);
    // Entries span the menu's width, so rows line up and the hover fill is even.
    float w = std::max(asked, ui.available_width());
    gui::Response r = ui.allocate(ImVec2(w, 27), gui::SenseClick | gui::SenseFocus);
    // A menu narrower than this entry is widened to fit it.
    if (ui.max_rect().GetWidth() < asked)
        ui.set_min_width(asked);
    report_button(ui, r, shown);
    focus_ring(ui, r);
    // Keyboard focus and an open submenu light the row even when hover effects are off.
    bool hot = (gui::menu_entry_hovered(ui, r) && hover_effects_on()) || r.has_focus || highlighted;
    float h = gui::animate_bool(ui.ctx(), gui::make_id(r.id, "hover"), hot, 0.08f);
    gui::Painter p = ui.painter();
    if (h > 0) {
        Color fill = destructive
                         ? Color{35, 11, 11, 41}
                         : Color{mix_byte(c.highlight.r, c.button.r), mix_byte(c.highlight.g, c.button.g),
                                 mix_byte(c.highlight.b, c.button.b), mix_byte(c.highlight.a, c.button.a)};
        p.rect_filled(r.rect, std::max<float>(look().radius_sm, 6), fill.scaled(h));
    }
    float cy = r.rect.GetCenter().y;
    Color icon_color = destructive ? destructive_text() : hot ? c.button_active : c.subtext;
    if (!icon_text.empty())
        p.icon_text(ImVec2(r.rect.Min.x + 16, cy), icon_text, font(family_proportional, 14.5f), icon_color);
    Color text_color = destructive ? destructive_text() : hot ? c.text : c.text.scaled(0.92f);
    p.text(ImVec2(r.rect.Min.x + 33, cy - g.size.y / 2), g, text_color);
    if (trailing)
        p.icon_text(ImVec2(r.rect.Max.x - 12, cy), *trailing, font(family_proportional, 11), c.subtext);
    hand_on_hover(ui, r);
    return r;
}

bool menu_item(gui::Ui& ui, std::string_view icon_text, MenuLabel label) {
    gui::Response r = menu_row(ui, icon_text, label, std::nullopt, false);
    if (gui::menu_entry_hovered(ui, r))
        gui::close_submenus(ui); // the pointer left the submenu's row for another entry
    if (!r.clicked)
        return false;
    // The menu is closed before the caller learns of the click and acts on it.
    gui::close_menu(ui);
    return true;
}

void menu_heading(gui::Ui& ui, std::string_view english) {
    ui.add_space(2);
    constexpr float interact_height = 18;
    ui.row(interact_height, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        row.add_space(10);
        gui::Galley g =
            ellipsis_text(row, tr(english), font(family_semibold, 11), look().colors.text_faint, 1e6f);
        ImRect r = row.reserve(g.size);
        row.painter().text(r.Min, g);
    });
    ui.add_space(2);
}

void menu_separator(gui::Ui& ui) {
    // Only 1 point wide, so a separator never widens the menu; the line itself is drawn across the
    // Ui's full width, less 6 points at each side.
    gui::Response r = ui.allocate(ImVec2(1, 7), gui::SenseHover);
    ImRect m = ui.max_rect();
    float y = r.rect.GetCenter().y;
    ui.painter().line(ImVec2(m.Min.x + 6, y), ImVec2(m.Max.x - 6, y), gui::Stroke{1, look().colors.border});
}

void submenu_row(gui::Ui& ui, std::string_view icon_text, MenuLabel label, std::string_view salt,
                 const std::function<void(gui::Ui&)>& contents) {
    gui::Id id = gui::make_id(ui.id(), salt);
    // Read before the row is drawn, as the row's highlight depends on it. The same id goes to
    // submenu below, so each submenu in a menu needs its own salt.
    bool open = gui::popup_open(ui, id);
    // Static because the row takes only a view of the text, which must not outlive its string.
    static const std::string arrow = icon(0xE13A);
    gui::Response row = menu_row(ui, icon_text, label, std::string_view(arrow), open);
    gui::submenu(ui, row, id, contents);
}

} // namespace vorna
