/*
 * Lays out and paints the pieces that the setup's steps are built from, one call per piece and
 * frame. Titles, subtitles and field labels share one wrapping helper, which reserves the height
 * of a line before painting it. The navigation row is made of the same button that can be used
 * alone, and reduces the two responses to a pair of flags. Nothing is kept here between frames:
 * the field and the switch row edit the caller's variable, and the caller acts on the returned
 * result in the same frame.
 */
#include "ui/setup/setup_blocks.h"

#include <cmath>

#include "base/tr.h"
#include "gui/modal.h"
#include "ui/parts/shell.h"
#include "widgets/focus.h"
#include "widgets/text.h"
#include "widgets/toggle_slider.h"

namespace vorna::ui {

namespace {
constexpr Color white{255, 255, 255, 255};
constexpr Color secondary_fill{14, 14, 14, 14};
constexpr Color secondary_line{30, 30, 30, 30};
constexpr Color field_fill{8, 6, 14, 120};
constexpr Color field_line{26, 26, 26, 26};

// Lines of text wrapped to the region's width, each centred when asked.
void wrapped(gui::Ui& ui, std::string_view text, const FontId& f, Color color, bool centred, float line_gap = 1.3f) {
    const float width = ui.available_width();
    for (const gui::Galley& g : wrapped_lines(ui.ctx(), text, f, color, width)) {
        // A line takes at least the font size times line_gap, so 14 at 1.3 gives 18.2; a taller
        // galley wins, so lines can't overlap.
        const ImRect r = ui.reserve(ImVec2(width, std::max(g.size.y, f.size * line_gap)));
        const float x = centred ? std::round(r.GetCenter().x - g.size.x / 2) : r.Min.x;
        ui.painter().text(ImVec2(x, r.Min.y), g);
    }
}
} // namespace

void setup_title(gui::Ui& ui, std::string_view text) {
    wrapped(ui, tr(text), font(family_bold, 26), setup_light, true, 1.25f);
}

void setup_subtitle(gui::Ui& ui, std::string_view text) {
    wrapped(ui, tr(text), font(family_proportional, 14), setup_muted, true);
}

gui::TextFieldResult setup_field(gui::Ui& ui, std::string_view label, std::string& value, bool masked,
                                 std::string_view id) {
    wrapped(ui, tr(label), font(family_medium, 13), setup_muted, false);
    ui.add_space(4);
    const FontId f = font(family_proportional, 14);
    // 36 high: the 9 taken off at the top and bottom below leaves 18 for text of size 14.
    const ImRect box = ui.reserve(ImVec2(ui.available_width(), 14 + 18 + 4));
    gui::Painter p = ui.painter();
    p.rect_filled(box, 12, field_fill);
    p.rect_stroke(box, 12, gui::Stroke{1, field_line}, gui::StrokeKind::Inside);
    const ImRect inner(box.Min.x + 12, box.Min.y + 9, box.Max.x - 12, box.Max.y - 9);
    gui::TextFieldOptions o;
    o.label = std::string(tr(label));
    o.font = f;
    o.hint_color = setup_muted;
    // Built from the caller's id, not from the label, so the field keeps its identity when the
    // language changes.
    const gui::Id fid = gui::make_id(ui.id(), id);
    gui::TextFieldResult r = masked ? gui::masked_field(ui, fid, inner, value, o) : gui::text_field(ui, fid, inner, value, o);
    ui.add_space(12);
    return r;
}

gui::Response setup_button(gui::Ui& ui, std::string_view text, bool main, bool enabled) {
    // What is painted and reported is the translated label; the id below is built from text as it
    // was passed in.
    const std::string_view label = tr(text);
    const FontId f = font(family_semibold, 14);
    // The huge width means the label is not cut; the button grows instead. A label 100 wide gives
    // a button of 140, one 60 wide stays at the least width of 120.
    const gui::Galley g = gui::layout_elided(ui.ctx(), label, f, main ? white : setup_light, 1e6f);
    // Named by its text: a step's button never inherits the focus of the one in its place before.
    // A disabled button takes no click, no key and no place in the Tab order.
    gui::Response r = ui.allocate(ImVec2(std::max(120.0f, g.size.x + 40), 40),
                                  enabled ? gui::SenseClick | gui::SenseFocus : gui::SenseHover,
                                  ui.make_id(std::string("setup-button-") + std::string(text)));
    gui::WidgetInfo info;
    info.role = gui::Role::Button;
    info.enabled = enabled;
    info.label = std::string(label);
    ui.widget_info(r, std::move(info));
    gui::Painter p = ui.painter();
    const float fade = enabled ? 1.0f : 0.45f;
    if (main) {
        p.rect_filled(r.rect, 20, setup_violet.scaled(fade));
    } else {
        p.rect_filled(r.rect, 20, secondary_fill.scaled(fade));
        p.rect_stroke(r.rect, 20, gui::Stroke{1, secondary_line}, gui::StrokeKind::Inside);
    }
    const ImVec2 c = r.rect.GetCenter();
    // The galley was laid out in the full colour, so the fade of a disabled button is applied
    // here, while painting.
    p.text(ImVec2(std::round(c.x - g.size.x / 2), std::round(c.y - g.size.y / 2)), g,
           std::optional<Color>((main ? white : setup_light).scaled(fade)));
    setup_focus_ring(ui, r, 20);
    // A disabled button still senses hovering, so enabled is tested too, or the hand would promise
    // a click.
    if (enabled && r.hovered)
        ui.set_hand_cursor();
    return r;
}

void setup_focus_ring(gui::Ui& ui, const gui::Response& r, float radius, float text_room) {
    focus_ring(ui, r, RingLook{RingShape::Outside, radius, setup_light, text_room});
}

NavClicks setup_nav_row(gui::Ui& ui, std::string_view main, bool main_enabled, std::optional<std::string_view> second) {
    NavClicks out;
    ui.add_space(22);
    // Filled from the right: the main button is placed first and sits at the right edge, the
    // second one to its left.
    ui.row(40, gui::Dir::RightToLeft, true, [&](gui::Ui& row) {
        row.set_item_spacing(ImVec2(10, row.item_spacing().y));
        out.main = setup_button(row, main, true, main_enabled).clicked && main_enabled;
        if (second)
            out.second = setup_button(row, *second, false, true).clicked;
    });
    return out;
}

bool setup_toggle_row(gui::Ui& ui, bool& value, std::string_view title, std::string_view description, float indent) {
    bool changed = false;
    // Snapped to 1/32 of a unit: an indent of 22 stays 22, and 22.01 becomes 22.
    const float pad = std::round(indent * 32) / 32;
    const float w = ui.available_width();
    const FontId title_font = font(family_semibold, indent > 0 ? 14 : 16);
    const FontId desc_font = font(family_proportional, 12.5f);
    // 70 is kept free on the right for the switch. With a width of 496 and an indent of 22, the
    // text gets 404.
    const float text_w = std::max(1.0f, w - pad - 70);
    const auto lines = wrapped_lines(ui.ctx(), tr(description), desc_font, setup_muted, text_w);
    // The description is wrapped first because the height depends on its line count: a title of 16
    // with two lines takes 20.8 + 32 = 52.8.
    const float h = std::max(24.0f, title_font.size * 1.3f + lines.size() * 16.0f);
    const ImRect row = ui.reserve(ImVec2(w, h));
    gui::Painter p = ui.painter();
    float y = row.Min.y;
    const gui::Galley t = gui::layout_elided(ui.ctx(), tr(title), title_font, setup_light, text_w);
    p.text(ImVec2(row.Min.x + pad, y), t);
    y += title_font.size * 1.3f;
    for (const gui::Galley& line : lines) {
        p.text(ImVec2(row.Min.x + pad, y), line);
        y += 16;
    }
    // Laid over the row reserved above, so the switch adds no height of its own.
    gui::Ui right = ui.child(row, gui::Dir::RightToLeft, true, std::string(title));
    // The switch works on a copy, and comparing it with value afterwards tells whether it was
    // flipped in this frame.
    bool v = value;
    toggle_switch(right, v, tr(title), setup_violet, setup_off);
    if (v != value) {
        value = v;
        changed = true;
    }
    ui.add_space(16);
    return changed;
}

} // namespace vorna::ui
