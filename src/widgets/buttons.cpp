/*
 * Draws the clickable controls in immediate mode: a call allocates its rect, reports the control
 * for accessibility, paints it from the response's hover and press state, and returns that
 * response. Allocation has to come first, since the focus ring, the animations and the tooltip all
 * hang on the id and rect it yields. Nothing about a control is kept here between frames;
 * animation progress lives in the gui context under ids derived from the response. The wrapping
 * row helper only places what its callback draws, so the widths given to it must agree with what
 * the pills really take.
 */
#include "widgets/buttons.h"

#include <algorithm>
#include <cmath>

#include "base/tr.h"
#include "widgets/focus.h"

namespace vorna {

namespace {
constexpr uint8_t click_focus = gui::SenseClick | gui::SenseFocus;

ImVec2 centre(const ImRect& r) {
    return r.GetCenter();
}
} // namespace

gui::Response round_play_button(gui::Ui& ui, float d, bool playing) {
    gui::Response r = ui.allocate(ImVec2(d, d), click_focus);
    report_button(ui, r, playing ? "Pause" : "Play");
    focus_ring(ui, r);
    gui::Ctx& ctx = ui.ctx();
    float h = gui::animate_bool(ctx, r.id, r.hovered && hover_effects_on(), gui::style_animation_time());
    // The press animation needs an id of its own, or it would share its progress with the hover
    // animation above.
    float p = gui::animate_bool(ctx, gui::make_id(r.id, "press"), r.pressed, reduced_motion() ? 0.0f : 0.08f);
    const PartLook& part = look().play_button;
    // Hover grows the disc by 5% and a press shrinks it by 8%: for d = 40 the radius is 20 at
    // rest, 21 hovered and 19.4 hovered and pressed. The allocated rect stays d × d, so neighbours
    // don't move.
    float radius = d / 2 * (1 + 0.05f * h - 0.08f * p);
    gui::Painter painter = ui.painter();
    painter.circle_filled(centre(r.rect), radius, part.fill.value_or(look().colors.button));
    if (part.stroke)
        painter.circle_stroke(centre(r.rect), radius, gui::Stroke{part.stroke->width, part.stroke->color});
    painter.icon_text(centre(r.rect), playing ? glyph_pause : glyph_play, font(family_phosphor_fill, 0.42f * d),
                      part.text_color.value_or(Color::rgb(255, 255, 255)));
    hand_on_hover(ui, r);
    return r;
}

// 28 is 14 points of padding on each side, and a glyph adds 22. A 50-point label thus gives 78, or
// 100 with a glyph. The text offsets of 14 and 36 in pill_button rely on these numbers.
float pill_width(gui::Ctx& ctx, std::string_view glyph, std::string_view label) {
    return gui::text_size(ctx, tr(label), font(family_medium, 13)).x + 28 + (glyph.empty() ? 0 : 22);
}

void pill_lines(gui::Ui& ui, float gap, std::span<const float> widths,
                const std::function<void(gui::Ui&, size_t)>& draw) {
    const ImVec2 at = ui.cursor();
    const float room = std::max(ui.available_width(), 1.0f);
    // One region for every line, so a pill keeps its id wherever the lines break.
    gui::Ui lines =
        ui.child(ImRect(at, ImVec2(at.x + room, at.y + pill_height)), gui::Dir::LeftToRight, false, "pills");
    lines.set_item_spacing(ImVec2(gap, 0));
    float x = 0, y = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        // The x > 0 test lets a pill wider than the room stay on the line it starts, instead of
        // leaving an empty line before it.
        if (x > 0 && x + widths[i] > room) {
            x = 0;
            y += pill_height + gap;
            lines.set_cursor(ImVec2(at.x, at.y + y));
        }
        draw(lines, i);
        // Mirrors how the region's own cursor advances, given the item spacing set above; if
        // `draw` takes another width, the breaks no longer match what is on screen.
        x += widths[i] + gap;
    }
    // Claims the height of all the lines in the parent at once, or none when there are no pills.
    ui.reserve(ImVec2(room, widths.empty() ? 0 : y + pill_height));
}

gui::Response pill_button(gui::Ui& ui, std::string_view glyph, std::string_view label) {
    std::string_view text = tr(label);
    // The huge width limit means the label is in practice not elided.
    gui::Galley g = gui::layout_elided(ui.ctx(), text, font(family_medium, 13), look().colors.text, 1e6f);
    // Takes the raw label, not `text`, because pill_width translates it itself.
    gui::Response r = ui.allocate(ImVec2(pill_width(ui.ctx(), glyph, label), pill_height), click_focus);
    report_button(ui, r, text);
    focus_ring(ui, r);
    const LookColors& c = look().colors;
    gui::Painter p = ui.painter();
    if (hover_effects_on() && r.hovered) {
        p.rect_filled(r.rect, 17, c.highlight);
        p.rect_stroke(r.rect, 17, gui::Stroke{1, c.subtext}, gui::StrokeKind::Inside);
    } else {
        p.rect_stroke(r.rect, 17, gui::Stroke{1, c.border}, gui::StrokeKind::Inside);
    }
    float cy = r.rect.GetCenter().y;
    if (!glyph.empty())
        p.icon_text(ImVec2(r.rect.Min.x + 22, cy), glyph, font(family_proportional, 15), c.text);
    float left = r.rect.Min.x + (glyph.empty() ? 14 : 36);
    p.text(ImVec2(left, cy - g.size.y / 2), g);
    hand_on_hover(ui, r);
    return r;
}

gui::Response icon_button(gui::Ui& ui, std::string_view glyph, float size, Color color, std::string_view tip,
                          std::optional<IconToggle> toggle) {
    gui::Response r = ui.allocate(ImVec2(size + 12, size + 12), click_focus);
    // A toggle reports its own label and on state; a plain button is reported by its tip.
    if (toggle)
        labelled_focus_ring(ui, r, toggle->on, toggle->label);
    else {
        report_button(ui, r, tip);
        focus_ring(ui, r);
    }
    const LookColors& c = look().colors;
    gui::Painter p = ui.painter();
    Color glyph_color = color;
    if (hover_effects_on() && r.hovered) {
        p.circle_filled(centre(r.rect), r.rect.GetWidth() / 2, c.highlight);
        // Brightens just the neutral colour on hover, so a caller's accent colour, such as that of
        // a switched-on toggle, is kept.
        if (color == c.subtext)
            glyph_color = c.text;
    }
    p.icon_text(centre(r.rect), glyph, font(family_proportional, size), glyph_color);
    hand_on_hover(ui, r);
    if (!tip.empty())
        gui::tooltip(ui, r, tip);
    return r;
}

gui::Response more_button(gui::Ui& ui, float size, std::string_view tip) {
    gui::Response r = ui.allocate(ImVec2(size + 12, size + 12), click_focus);
    report_button(ui, r, tip);
    focus_ring(ui, r);
    const LookColors& c = look().colors;
    gui::Painter p = ui.painter();
    Color dots = c.subtext;
    if (hover_effects_on() && r.hovered) {
        p.circle_filled(centre(r.rect), r.rect.GetWidth() / 2, c.highlight);
        dots = c.text;
    }
    // The dots are laid out on a 24-point grid and scaled: size 24 puts them 6 apart with radius
    // 2, size 12 puts them 3 apart with radius 1.
    float k = size / 24;
    ImVec2 m = centre(r.rect);
    for (float dx : {-6 * k, 0.0f, 6 * k})
        p.circle_filled(ImVec2(m.x + dx, m.y), 2 * k, dots);
    gui::tooltip(ui, r, tip);
    hand_on_hover(ui, r);
    return r;
}

gui::Response chip(gui::Ui& ui, std::string_view label, bool selected) {
    std::string_view text = tr(label);
    FontId f = font(family_medium, 12.5f);
    ImVec2 size = gui::text_size(ui.ctx(), text, f);
    gui::Response r = ui.allocate(ImVec2(size.x + 26, 30), click_focus);
    // The report is filled in by hand here so that it can carry the selected state.
    gui::WidgetInfo info;
    info.role = gui::Role::Button;
    info.enabled = true;
    info.selected = selected;
    info.label = std::string(text);
    ui.widget_info(r, std::move(info));
    focus_ring(ui, r);
    const LookColors& c = look().colors;
    // Selection wins over hover, so a selected chip looks the same under the pointer.
    Color fill = selected ? c.text : (hover_effects_on() && r.hovered) ? c.highlight_elevated : c.highlight;
    gui::Painter p = ui.painter();
    p.rect_filled(r.rect, 15, fill);
    p.icon_text(centre(r.rect), text, f, selected ? c.main : c.text);
    hand_on_hover(ui, r);
    return r;
}

gui::Response library_heart_button(gui::Ui& ui, bool saved) {
    gui::Response r = ui.allocate(ImVec2(40, 40), click_focus);
    // The reported label stays the same while `saved` gives the state; the tooltip below names the
    // action a click would take instead.
    labelled_focus_ring(ui, r, saved, "Save to your library");
    float v = gui::animate_bool(ui.ctx(), gui::make_id(r.id, "pop"), saved, reduced_motion() ? 0.0f : 0.32f);
    float size = 24;
    // Half a sine wave: the heart swells from 24 to 33.6 at v = 0.5 and returns to 24, inside the
    // fixed 40-point rect. Unsaving skips this, as `saved` is already false.
    if (saved && v < 1)
        size = 24 * (1 + 0.4f * std::sin(static_cast<float>(M_PI) * v));
    const LookColors& c = look().colors;
    gui::Painter p = ui.painter();
    if (saved)
        p.icon_text(centre(r.rect), glyph_heart, font(family_phosphor_fill, size), c.button_active);
    else
        p.icon_text(centre(r.rect), glyph_heart, font(family_proportional, size),
                    hover_effects_on() && r.hovered ? c.text : c.subtext);
    gui::tooltip(ui, r, saved ? tr("Remove from your library") : tr("Save to your library"));
    hand_on_hover(ui, r);
    return r;
}

} // namespace vorna
