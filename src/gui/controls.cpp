/*
 * Draws immediate-mode controls: a call reserves a rectangle, applies this frame's input to the
 * caller's value, reports the result and paints only if the rectangle is visible. Input comes
 * before report and paint, so a flipped box or moved slider shows its new state in the same frame.
 * Colours and radius come from one shared look, read afresh at each call. Labels go through
 * text_at, which splits off a leading icon. The combo's open list is built inside a popup callback
 * that writes the picked row back into the result.
 */
#include "gui/controls.h"

#include <algorithm>
#include <cmath>

#include "base/unicode.h"
#include "gui/popup.h"

namespace vorna::gui {

namespace {

// The static is built on the first call with ControlLook's defaults, so controls can draw before a
// theme is set. Nothing here locks it: set it and draw on one thread.
ControlLook& look_slot() {
    static ControlLook look;
    return look;
}

FontId control_font() {
    return FontId{std::string(family_proportional), 13.0f};
}

constexpr int scancode_right = 79, scancode_left = 80;

// 2 to 4 px outside the control: the gap keeps the ring apart from a fill as light as the ring
// (a selected choice), which it would otherwise join.
void ring(Ui& ui, const Response& r) {
    // A pointer press turns shown() off until focus is moved by Tab or requested, so a plain click
    // leaves no ring. The 2 px added to the radius keep the ring's corners parallel to the
    // control's.
    if (ui.ctx().focus().shown(r.id) && ui.window_focused()) {
        const ImRect around(r.rect.Min.x - 2, r.rect.Min.y - 2, r.rect.Max.x + 2, r.rect.Max.y + 2);
        ui.painter().rect_stroke(around, control_look().radius + 2, Stroke{2, control_look().text},
                                 StrokeKind::Outside);
    }
}

// An unset selected means the control has no on/off state, which is different from false.
void report(Ui& ui, const Response& r, Role role, std::string_view label, std::optional<bool> selected = {},
            std::optional<double> value = {}) {
    WidgetInfo info;
    info.role = role;
    info.enabled = ui.enabled();
    info.selected = selected;
    info.label = std::string(label);
    info.value = value;
    ui.widget_info(r, std::move(info));
}

// The order of the tests decides: a disabled control keeps its base fill even under the pointer,
// and pressed wins over hovered.
Color fill_for(const Response& r, Color base) {
    const ControlLook& c = control_look();
    if (!r.enabled)
        return base;
    if (r.pressed)
        return c.fill_active;
    if (r.hovered && hover_effects_on())
        return c.fill_hover;
    return base;
}

// A label may lead with an icon ("icon, two spaces, name"): the icon is drawn from the icon font,
// which the text fonts lack, and the rest of the label after it. The icon's glyph, or "".
std::string_view leading_icon(std::string_view text) {
    // Icons are recognised by code point, U+E000 to U+F8FF, the private use area. next_char moves
    // after past the first character, so the result holds its whole byte sequence: 3 bytes for
    // U+E000 in UTF-8. Empty text counts as 0 and gives "".
    size_t after = 0;
    const char32_t first = text.empty() ? 0 : next_char(text, after);
    return first >= 0xE000 && first <= 0xF8FF ? text.substr(0, after) : std::string_view();
}

float icon_width(Ctx& ctx, std::string_view glyph) {
    return glyph.empty()
               ? 0
               : text_size(ctx, glyph, FontId{std::string(family_icon_regular), control_font().size}).x;
}

// The width the label takes drawn whole.
float label_width(Ctx& ctx, std::string_view text) {
    // Measured in the same two parts text_at draws, each in its own font; the spaces after the
    // icon belong to the second part.
    const std::string_view glyph = leading_icon(text);
    return icon_width(ctx, glyph) + text_size(ctx, text.substr(glyph.size()), control_font()).x;
}

// left_middle is the left edge at mid height. icon_text is given the glyph's centre, hence w / 2;
// then start and room both move on by w, so a 13 px icon in 100 px leaves 87 for the text.
void text_at(Ui& ui, ImVec2 left_middle, std::string_view text, float max_width, Color color) {
    if (const std::string_view glyph = leading_icon(text); !glyph.empty()) {
        const float w = icon_width(ui.ctx(), glyph);
        ui.painter().icon_text(ImVec2(left_middle.x + w / 2, left_middle.y), glyph, control_font(), color);
        left_middle.x += w;
        max_width -= w;
        text.remove_prefix(glyph.size());
    }
    // The icon may have used up all the room, so the width is held at 1 px or more.
    Galley g = layout_elided(ui.ctx(), text, control_font(), color, std::max(max_width, 1.0f));
    ui.painter().text(ImVec2(left_middle.x, left_middle.y - g.size.y / 2), g);
}

} // namespace

void set_control_look(const ControlLook& look) {
    look_slot() = look;
}

const ControlLook& control_look() {
    return look_slot();
}

ComboResult combo(Ui& ui, Id id, float width, std::string_view preview, size_t count,
                  const std::function<std::string(size_t)>& label, std::optional<size_t> selected,
                  float max_height) {
    ComboResult out;
    const ControlLook& c = control_look();
    // std::max alone would let a NaN width through, because comparisons with NaN are false.
    width = std::isfinite(width) ? std::max(width, 24.0f) : 24.0f;
    Response r = ui.allocate(ImVec2(width, 28), SenseClick | SenseFocus, id);
    report(ui, r, Role::Button, preview);
    ring(ui, r);
    if (ui.is_visible(r.rect)) {
        Painter p = ui.painter();
        p.rect_filled(r.rect, c.radius, fill_for(r, c.fill));
        // The 34 px are 10 on the left and 24 on the right; the caret's left corner is 18 px from
        // the edge, which leaves a 6 px gap.
        text_at(ui, ImVec2(r.rect.Min.x + 10, r.rect.GetCenter().y), preview, width - 34, c.text);
        // The caret: a small downward triangle.
        ImVec2 m(r.rect.Max.x - 14, r.rect.GetCenter().y);
        GradientVertex v[3] = {{ImVec2(m.x - 4, m.y - 2), c.subtext}, {ImVec2(m.x + 4, m.y - 2), c.subtext},
                               {ImVec2(m.x, m.y + 3), c.subtext}};
        uint32_t idx[3] = {0, 1, 2};
        p.mesh(v, idx);
    }
    if (r.hovered && r.enabled)
        ui.set_hand_cursor();
    out.response = r;
    constexpr float row_h = 26;
    // At least one row fits; a NaN or infinite limit also falls back to one row.
    max_height = std::isfinite(max_height) && max_height > row_h ? max_height : row_h;
    // The callback sets out.picked by reference, so it is read after popup_below returns.
    out.open = popup_below(ui, r, make_id(id, "list"), [&](Ui& menu) {
        const float list_h = std::min(max_height, row_h * static_cast<float>(count));
        // With the default limit of 420, 16 rows take 416 px and fit; 17 take 442 and scroll.
        const bool scrolls = row_h * static_cast<float>(count) > max_height;
        // The open list is as wide as the box, the popup's margins included; wider only for an entry
        // that would not show whole (10 px either side of its text), and never wider than the window.
        constexpr float text_margin = 10;
        float widest = 0;
        // label runs for each row here, visible or not, on every frame the list is built, so it
        // should be cheap and give the same text again further down.
        for (size_t i = 0; i < count; ++i)
            widest = std::max(widest, label_width(menu.ctx(), label(i)) + 2 * text_margin);
        const float bar = scrolls ? scroll_bar_room : 0;
        const float list_w = std::min(std::max(width - 2 * popup_padding, std::ceil(widest) + bar),
                                      std::max(1.0f, menu.ctx().info().width - 4 * popup_padding));
        // Inside the scroll area, rows draw into another Ui, but closing needs the popup's own.
        Ui* outer = &menu;
        auto rows = [&](Ui& list, float row_w) {
            list.set_item_spacing_y(0);
            for (size_t i = 0; i < count; ++i) {
                // Space is taken before the visibility test, so skipped rows still count towards
                // the scrolled height. Ids come from the index, so two equal labels stay separate
                // rows.
                Response row = list.allocate(ImVec2(row_w, row_h), SenseClick,
                                             make_id(id, static_cast<uint64_t>(i) + 1));
                const bool sel = selected && *selected == i;
                // Rows far outside the list's view are neither named nor painted.
                if (!list.is_visible(row.rect) && !row.clicked)
                    continue;
                const std::string text = label(i);
                report(list, row, Role::RadioButton, text, sel);
                Painter p = list.painter();
                if (sel || (row.hovered && hover_effects_on()))
                    p.rect_filled(row.rect, c.radius, sel ? c.fill_active : c.fill_hover);
                text_at(list, ImVec2(row.rect.Min.x + text_margin, row.rect.GetCenter().y), text,
                        row_w - 2 * text_margin, c.text);
                if (row.hovered)
                    list.set_hand_cursor();
                if (row.clicked) {
                    out.picked = i;
                    close_menu(*outer);
                }
            }
        };
        // A scrolling list asks for its own width, since the bar beside it takes part of list_w.
        if (scrolls)
            scroll_area(
                menu, make_id(id, "scroll"), ImVec2(list_w, list_h),
                [&](Ui& list) { rows(list, list.available_width()); }, ScrollBar::Beside);
        else
            rows(menu, list_w);
    });
    // Picking the row that was already selected counts as a change too; compare picked with
    // selected where that matters.
    if (out.picked)
        out.response.mark_changed();
    return out;
}

Response check_box(Ui& ui, bool& on, std::string_view label) {
    const ControlLook& c = control_look();
    const ImVec2 ts = text_size(ui.ctx(), label, control_font());
    Response r = ui.allocate(ImVec2(18 + 8 + ts.x, std::max(18.0f, ts.y)), SenseClick | SenseFocus);
    // Flipped before the report and the painting below, which both read on.
    if (r.clicked) {
        on = !on;
        r.mark_changed();
    }
    report(ui, r, Role::Checkbox, label, on);
    ring(ui, r);
    if (ui.is_visible(r.rect)) {
        Painter p = ui.painter();
        const float cy = r.rect.GetCenter().y;
        ImRect box(r.rect.Min.x, cy - 9, r.rect.Min.x + 18, cy + 9);
        p.rect_filled(box, 4, on ? c.accent : fill_for(r, c.fill));
        if (on) {
            p.line(ImVec2(box.Min.x + 4, cy), ImVec2(box.Min.x + 7.5f, cy + 3.5f), Stroke{2, c.selected_text});
            p.line(ImVec2(box.Min.x + 7.5f, cy + 3.5f), ImVec2(box.Max.x - 4, cy - 4), Stroke{2, c.selected_text});
        }
        // The extra pixel leaves slack for rounding, so a label given just its measured width is
        // not elided.
        text_at(ui, ImVec2(box.Max.x + 8, cy), label, ts.x + 1, c.text);
    }
    if (r.hovered && r.enabled)
        ui.set_hand_cursor();
    return r;
}

bool collapsing_header(Ui& ui, Id id, std::string_view label, bool open_at_first) {
    const ControlLook& c = control_look();
    // A reference into the context's memory: flipping it stores the new state. open_at_first
    // counts only while nothing is stored under this id.
    bool& open = ui.ctx().memory().get_or<bool>(make_id(id, "open"), open_at_first);
    Response r = ui.allocate(ImVec2(ui.available_width(), 28), SenseClick | SenseFocus, id);
    if (r.clicked) {
        open = !open;
        r.mark_changed();
    }
    report(ui, r, Role::Button, label, open);
    ring(ui, r);
    if (ui.is_visible(r.rect)) {
        Painter p = ui.painter();
        p.rect_filled(r.rect, c.radius, fill_for(r, c.fill));
        const ImVec2 m(r.rect.Min.x + 14, r.rect.GetCenter().y);
        GradientVertex v[3];
        // The arrow points down when open and right when closed.
        if (open)
            v[0] = {ImVec2(m.x - 4, m.y - 2), c.text}, v[1] = {ImVec2(m.x + 4, m.y - 2), c.text},
            v[2] = {ImVec2(m.x, m.y + 3), c.text};
        else
            v[0] = {ImVec2(m.x - 2, m.y - 4), c.text}, v[1] = {ImVec2(m.x + 3, m.y), c.text},
            v[2] = {ImVec2(m.x - 2, m.y + 4), c.text};
        uint32_t idx[3] = {0, 1, 2};
        p.mesh(v, idx);
        text_at(ui, ImVec2(r.rect.Min.x + 28, m.y), label, r.rect.GetWidth() - 36, c.text);
    }
    if (r.hovered && r.enabled)
        ui.set_hand_cursor();
    return open;
}

Response slider(Ui& ui, Id id, float width, float& value, float min, float max, float step, std::string_view label) {
    const ControlLook& c = control_look();
    width = std::isfinite(width) ? std::max(width, 1.0f) : 1.0f;
    // Also catches a NaN bound. An empty or reversed range becomes one unit long (5 to 5 becomes 5
    // to 6), so the divisions by max - min below do not divide by zero.
    if (!(max > min))
        max = min + 1;
    Response r = ui.allocate(ImVec2(width, 20), SenseClick | SenseDrag | SenseFocus, id);
    const float before = value;
    // Steps count from min, not from 0: with min 1 and step 2, 4.2 gives 1 + round(1.6) * 2 = 5.
    // The second clamp is for a range that is no multiple of the step: in 0 to 10 by 4, 10 rounds
    // to 12 and comes back to 10.
    auto snap = [&](float v) {
        v = std::isfinite(v) ? std::clamp(v, min, max) : min;
        if (step > 0)
            v = std::clamp(min + std::round((v - min) / step) * step, min, max);
        return v;
    };
    constexpr float knob = 7;
    const float track = std::max(width - 2 * knob, 1.0f);
    // The knob's centre travels from 7 px inside one end to 7 px inside the other. At width 114
    // the track is 100, and a pointer 57 px from the left gives t = 0.5. A click made by key is
    // left out, as the pointer's place says nothing about it.
    if (r.pointer && (r.dragged || r.clicked || r.drag_started) && !r.key_activated) {
        const float t = std::clamp((r.pointer->x - r.rect.Min.x - knob) / track, 0.0f, 1.0f);
        value = snap(min + t * (max - min));
    }
    if (r.has_focus) {
        InputFrame& in = ui.ctx().input();
        // Counted before the loops below consume the presses. Several in one frame add up: three
        // rights and one left move two steps.
        const int rights = in.count_pressed(scancode_right), lefts = in.count_pressed(scancode_left);
        while (in.consume_key(scancode_right)) {
        }
        while (in.consume_key(scancode_left)) {
        }
        // Without a step, a key press moves a twentieth of the range.
        const float by = step > 0 ? step : (max - min) / 20;
        if (rights != lefts)
            value = snap((std::isfinite(value) ? value : min) + by * static_cast<float>(rights - lefts));
    }
    // NaN differs from itself, so without the second test an untouched NaN value would report a
    // change every frame.
    if (value != before && !(std::isnan(value) && std::isnan(before)))
        r.mark_changed();
    // A value out of range is only shown clamped; the caller's variable is left alone until the
    // user moves the slider.
    const float shown = std::isfinite(value) ? std::clamp(value, min, max) : min;
    report(ui, r, Role::Slider, label, std::nullopt, static_cast<double>(shown));
    ring(ui, r);
    if (ui.is_visible(r.rect)) {
        Painter p = ui.painter();
        const float cy = r.rect.GetCenter().y;
        const float x = r.rect.Min.x + knob + (shown - min) / (max - min) * track;
        p.rect_filled(ImRect(r.rect.Min.x + knob, cy - 2, r.rect.Max.x - knob, cy + 2), 2, c.fill_hover);
        p.rect_filled(ImRect(r.rect.Min.x + knob, cy - 2, x, cy + 2), 2, c.accent);
        p.circle_filled(ImVec2(x, cy), knob, r.dragged || r.hovered ? c.selected : c.text);
    }
    if (r.hovered && r.enabled)
        ui.set_hand_cursor();
    return r;
}

Response text_button(Ui& ui, std::string_view label, const TextButtonStyle& style) {
    const ControlLook& c = control_look();
    const ImVec2 ts = text_size(ui.ctx(), label, control_font());
    const float h = std::isfinite(style.height) && style.height > 0 ? style.height : 28;
    Response r = ui.allocate(ImVec2(ts.x + 24, h), SenseClick | SenseFocus);
    // Unselected is reported as no state rather than false, so a plain button does not look like a
    // switched-off toggle.
    report(ui, r, Role::Button, label, style.selected ? std::optional<bool>(true) : std::nullopt);
    ring(ui, r);
    if (ui.is_visible(r.rect)) {
        Painter p = ui.painter();
        const Color base = style.selected ? c.selected : style.fill.value_or(c.fill);
        // A selected button keeps its fill when hovered or pressed.
        p.rect_filled(r.rect, style.radius.value_or(c.radius), style.selected ? base : fill_for(r, base));
        const Color tc = style.selected ? c.selected_text : style.text_color.value_or(c.text);
        text_at(ui, ImVec2(r.rect.Min.x + 12, r.rect.GetCenter().y), label, ts.x + 1, ui.enabled() ? tc : c.subtext);
    }
    if (r.hovered && r.enabled)
        ui.set_hand_cursor();
    return r;
}

} // namespace vorna::gui
