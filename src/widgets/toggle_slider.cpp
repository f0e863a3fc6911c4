/*
 * Draws two controls in immediate mode: each call allocates its space, takes this frame's input,
 * reports itself for keyboard focus and accessibility, and then paints. The switch writes its new
 * state straight into the caller's bool, while the slider only proposes a value that the caller
 * must store. Input is handled before painting in both, so a change shows in the frame it was
 * made.
 */
#include "widgets/toggle_slider.h"

#include <algorithm>
#include <cmath>

#include "widgets/focus.h"

namespace vorna {

gui::Response toggle_switch(gui::Ui& ui, bool& on, std::string_view label, Color on_color, Color off_color) {
    gui::Response r = ui.allocate(ImVec2(42, 24), gui::SenseClick | gui::SenseFocus);
    if (r.clicked) {
        on = !on;
        r.mark_changed();
    }
    // Called after the flip, so that the state it is given is the new one; the visibility check
    // comes later still, so a switch out of view keeps its label and its click.
    labelled_focus_ring(ui, r, on, label);
    if (!ui.is_visible(r.rect))
        return r;
    gui::Ctx& ctx = ui.ctx();
    float P = gui::animate_bool(ctx, r.id, on, 0.22f);
    float m;
    if (on) {
        float u = P - 1;
        // The way on overshoots: m runs from 0 at P = 0 to about 1.09 at P = 0.59 and settles at
        // 1. The way off is a plain ease without overshoot.
        m = 1 + 2.6f * u * u * u + 1.6f * u * u;
    } else {
        m = P * P * (3 - 2 * P);
    }
    m = std::clamp(m, -0.1f, 1.1f);
    float q = gui::animate_bool(ctx, gui::make_id(r.id, "press"), r.pressed, 0.1f);
    // Colours follow P, not m, so the overshoot of the knob never reaches them.
    auto lerp = [P](uint8_t off, uint8_t onv) {
        return static_cast<uint8_t>(std::clamp(std::round(off + (onv - off) * P), 0.0f, 255.0f));
    };
    Color track{lerp(off_color.r, on_color.r), lerp(off_color.g, on_color.g), lerp(off_color.b, on_color.b),
                lerp(off_color.a, on_color.a)};
    gui::Painter p = ui.painter();
    p.rect_filled(r.rect, 12, track);
    float s = r.rect.GetHeight() - 6;
    float w = s + 4 * q;
    // The resting place at the right depends on w, so a pressed knob, 22 wide instead of 18, grows
    // inwards from either end and keeps its gap of 3.
    float x = m * (r.rect.Max.x - 3 - w) + (1 - m) * (r.rect.Min.x + 3);
    ImRect knob(x, r.rect.Min.y + 3, x + w, r.rect.Min.y + 3 + s);
    ImRect shadow(knob.Min.x, knob.Min.y + 1, knob.Max.x, knob.Max.y + 1);
    p.rect_filled(shadow, s / 2, Color{0, 0, 0, 40});
    p.rect_filled(knob, s / 2, Color::rgb(255, 255, 255));
    if (P > 0.5f) {
        // The tick fades in over the second half alone: P = 0.75 gives t = 0.5.
        float t = std::clamp(2 * (P - 0.5f), 0.0f, 1.0f);
        p.icon_text(knob.GetCenter(), icon(0xE182), font(family_proportional, 11), on_color.scaled(t));
    }
    hand_on_hover(ui, r);
    return r;
}

SliderResult slim_slider(gui::Ui& ui, float width, float value, bool show_buffer, float buffer,
                         std::string_view label) {
    SliderResult out;
    gui::Response& r = out.response;
    r = ui.allocate(ImVec2(width, 16), gui::SenseClick | gui::SenseDrag | gui::SenseFocus);
    gui::WidgetInfo info;
    info.role = gui::Role::Slider;
    info.enabled = true;
    info.value = std::round(100.0 * static_cast<double>(value));
    info.label = std::string(label);
    ui.widget_info(r, std::move(info));
    focus_ring(ui, r);
    bool active = (hover_effects_on() && r.hovered) || r.dragged || r.has_focus;
    float half = active ? 2.5f : 2.0f;
    float cy = r.rect.GetCenter().y;
    // A slider of no width has no position to take from the pointer.
    if (r.pointer && (r.dragged || r.clicked || r.drag_stopped) && !r.key_activated && width > 0 &&
        std::isfinite(width))
        out.value = std::clamp((r.pointer->x - r.rect.Min.x) / width, 0.0f, 1.0f);
    if (r.has_focus) {
        gui::InputFrame& in = ui.ctx().input();
        constexpr int left = 80, right = 79; // SDL scancodes
        // Counted before the loops below consume the presses. Several presses of one arrow in a
        // frame make one step of 0.05, and left with right cancel out.
        int lefts = in.count_pressed(left), rights = in.count_pressed(right);
        // The arrows belong to the slider while it has focus.
        while (in.consume_key(left)) {
        }
        while (in.consume_key(right)) {
        }
        float base = std::isfinite(value) ? value : 0.0f;
        if (rights > 0 && lefts == 0)
            out.value = std::clamp(base + 0.05f, 0.0f, 1.0f);
        else if (lefts > 0 && rights == 0)
            out.value = std::clamp(base - 0.05f, 0.0f, 1.0f);
        if ((rights > 0) != (lefts > 0))
            r.mark_changed();
    }
    // A value set in this frame wins over the caller's older one, so the bar does not lag behind
    // the pointer.
    float shown = std::clamp(out.value.value_or(std::isfinite(value) ? value : 0.0f), 0.0f, 1.0f);
    const LookColors& c = look().colors;
    gui::Painter p = ui.painter();
    float left = r.rect.Min.x;
    auto bar = [&](float to, Color col) { p.rect_filled(ImRect(left, cy - half, to, cy + half), 3, col); };
    bar(left + width, c.highlight_elevated);
    if (show_buffer)
        bar(left + std::clamp(std::isfinite(buffer) ? buffer : 0.0f, 0.0f, 1.0f) * width, c.text_faint);
    bar(left + shown * width, active ? c.button_active : c.text);
    if (active)
        p.circle_filled(ImVec2(left + shown * width, cy), 6.5f, c.text);
    hand_on_hover(ui, r);
    return out;
}

} // namespace vorna
