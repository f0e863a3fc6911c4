/*
 * Draws the keyboard-focus ring and fills in the accessibility reports for clickable widgets. A
 * widget allocates its region first, then passes the Response here, since both the ring and the
 * report are tied to that response. The short overloads fill in defaults and forward to the full
 * ones. report_button leaves the ring to its caller, while labelled_focus_ring does both.
 */
#include "widgets/focus.h"

#include <algorithm>
#include <cmath>

#include "base/perf.h"
#include "base/unicode.h"

namespace vorna {

std::string icon(char32_t code_point) {
    std::string s;
    append_utf8(s, code_point);
    return s;
}

bool reduced_motion() {
    // Relaxed order is enough for a lone flag, but a change seen here says nothing about other
    // memory.
    return motion_off.load(std::memory_order_relaxed);
}

void focus_ring(gui::Ui& ui, const gui::Response& r) {
    focus_ring(ui, r, RingLook{});
}

void focus_ring(gui::Ui& ui, const gui::Response& r, const RingLook& ring) {
    // A click leaves no ring: the pointer already shows where it is.
    if (!ui.ctx().focus().shown(r.id) || !ui.window_focused())
        return;
    const gui::Stroke stroke{2, ring.color.value_or(look().colors.button_active)};
    gui::Painter p = ui.painter();
    switch (ring.shape) {
    case RingShape::Outside: {
        const float side = 2 + ring.text_room;
        const ImRect around(r.rect.Min.x - side, r.rect.Min.y - 2, r.rect.Max.x + side, r.rect.Max.y + 2);
        // Concentric with the control's corners when they are known.
        const float radius =
            ring.radius ? *ring.radius + 2 : std::trunc(std::clamp(r.rect.GetHeight() / 2, 0.0f, 10.0f));
        // With no radius given, half the height is cut to a whole number and capped at 10: a
        // control 15 high gets 7, one 27 high gets 10.
        p.rect_stroke(around, radius, stroke, gui::StrokeKind::Outside);
        break;
    }
    case RingShape::Inset:
        p.rect_stroke(r.rect, ring.radius.value_or(0), stroke, gui::StrokeKind::Inside);
        break;
    case RingShape::Round:
        // The shorter side sets the circle, so a 42-point button gets a radius of 21 + 3 = 24.
        p.circle_stroke(r.rect.GetCenter(), std::min(r.rect.GetWidth(), r.rect.GetHeight()) / 2 + 3, stroke);
        break;
    }
}

void labelled_focus_ring(gui::Ui& ui, const gui::Response& r, bool selected, std::string_view label) {
    gui::WidgetInfo info;
    info.role = gui::Role::Checkbox;
    info.enabled = true;
    info.selected = selected;
    info.label = std::string(label);
    ui.widget_info(r, std::move(info));
    focus_ring(ui, r);
}

void report_button(gui::Ui& ui, const gui::Response& r, std::string_view label) {
    report_button(ui, r, label, true);
}

void report_button(gui::Ui& ui, const gui::Response& r, std::string_view label, bool enabled) {
    gui::WidgetInfo info;
    info.role = gui::Role::Button;
    info.enabled = enabled && ui.enabled();
    info.label = std::string(label);
    ui.widget_info(r, std::move(info));
}

void hand_on_hover(gui::Ui& ui, const gui::Response& r) {
    if (r.hovered)
        ui.set_hand_cursor();
}

} // namespace vorna
