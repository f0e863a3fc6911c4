// The pieces every dialog shares: the modal window and its frame, the title, the text, the buttons
// and the field.
#include "ui/parts/dialog_frame.h"

#include "gui/fonts.h"
#include "gui/input.h"
#include "ui/parts/shell.h"
#include "widgets/focus.h"
#include "widgets/text.h"

namespace vorna::ui {

namespace {
constexpr uint8_t click_focus = gui::SenseClick | gui::SenseFocus;
constexpr Color white{255, 255, 255, 255};
} // namespace

// Turns the frame kind into a ModalFrame and hands it to gui::modal with the body. The two kinds
// differ in fill, corner radius and margin (24 points against 8) and share the border. The look is
// read on every call, so no theme value is kept here between frames.
gui::ModalResponse dialog_modal(gui::Ctx& ctx, gui::Id id, DialogFrame frame, float width,
                                const std::function<void(gui::Ui&)>& body) {
    const ThemeLook& lk = look();
    gui::ModalFrame f;
    f.width = width;
    if (frame == DialogFrame::Standard) {
        f.fill = lk.colors.card;
        f.border = lk.colors.border;
        f.border_width = 1;
        f.radius = lk.radius_lg;
        f.margin = 24;
    } else {
        f.fill = lk.colors.highlight_elevated;
        f.border = lk.colors.border;
        f.border_width = 1;
        f.radius = lk.radius_md;
        f.margin = 8;
    }
    return gui::modal(ctx, id, f, body);
}

// Lays the title out before reserving, since the height to reserve comes from the laid-out text.
// It stays on one line: a title wider than the region is elided, not wrapped.
void dialog_title(gui::Ui& ui, std::string_view text, float size) {
    const gui::Galley g =
        gui::layout_elided(ui.ctx(), text, font(family_bold, size), look().colors.text, ui.available_width());
    const ImRect r = ui.reserve(ImVec2(ui.available_width(), g.size.y));
    ui.painter().text(r.Min, g);
}

// Each wrapped line reserves its own strip, at least 1.25 times the font size high: 16.25 points
// at size 13. A line that measures taller keeps its own height.
void dialog_text(gui::Ui& ui, std::string_view text, Color color, float size) {
    const FontId f = font(family_proportional, size);
    for (const gui::Galley& g : wrapped_lines(ui.ctx(), text, f, color, ui.available_width())) {
        const ImRect r = ui.reserve(ImVec2(ui.available_width(), std::max(g.size.y, size * 1.25f)));
        ui.painter().text(r.Min, g);
    }
}

namespace {
// Draws both kinds of button; `main` changes only the colours and whether there is a border. The
// place is allocated before painting because the fill depends on the hover state in the response.
gui::Response button_of(gui::Ui& ui, std::string_view label, bool enabled, bool main) {
    const LookColors& c = look().colors;
    const FontId f = font(family_semibold, 13);
    // The huge width keeps the label from being cut. The button grows with it instead, 16 points
    // at each side and never under 72 in all: a 30-point label gives 72, a 100-point one 132.
    const gui::Galley g = gui::layout_elided(ui.ctx(), label, f, main ? white : c.text, 1e6f);
    // A disabled button takes no click, no key and no place in the Tab order.
    gui::Response r =
        ui.allocate(ImVec2(std::max(g.size.x + 32, 72.0f), 34), enabled ? click_focus : gui::SenseHover);
    gui::WidgetInfo info;
    info.role = gui::Role::Button;
    info.enabled = enabled && ui.enabled();
    info.label = std::string(label);
    ui.widget_info(r, std::move(info));
    focus_ring(ui, r);
    gui::Painter p = ui.painter();
    // A disabled button still senses hover, so `enabled` is tested here to keep it from lighting
    // up.
    const bool hot = enabled && hover_effects_on() && r.hovered;
    Color fill = main ? (hot ? c.button_active : c.button) : (hot ? c.highlight_elevated : c.highlight);
    if (!enabled)
        fill = fill.scaled(0.5f);
    p.rect_filled(r.rect, look().radius_md, fill);
    if (!main)
        p.rect_stroke(r.rect, look().radius_md, gui::Stroke{1, c.border}, gui::StrokeKind::Inside);
    const ImVec2 centre = r.rect.GetCenter();
    // Rounding puts the text on whole points: a 45-point label centred on 100 starts at 78, not
    // 77.5. The label was laid out in its full colour, so the faded look comes from the colour
    // passed here.
    p.text(ImVec2(std::round(centre.x - g.size.x / 2), std::round(centre.y - g.size.y / 2)), g,
           enabled ? std::nullopt : std::optional<Color>((main ? white : c.text).scaled(0.5f)));
    if (enabled)
        hand_on_hover(ui, r);
    return r;
}
} // namespace

gui::Response dialog_main_button(gui::Ui& ui, std::string_view label, bool enabled) {
    return button_of(ui, label, enabled, true);
}

gui::Response dialog_button(gui::Ui& ui, std::string_view label, bool enabled) {
    return button_of(ui, label, enabled, false);
}

// 34 is also the height button_of gives its buttons; change both together.
void dialog_button_row(gui::Ui& ui, const std::function<void(gui::Ui&)>& buttons) {
    ui.row(34, gui::Dir::RightToLeft, true, buttons);
}

gui::TextFieldResult dialog_field(gui::Ui& ui, gui::Id id, std::string& text, std::string_view hint,
                                  bool request_focus, size_t char_limit) {
    const LookColors& c = look().colors;
    const FontId f = font(family_proportional, 14);
    // 34 points, as high as the dialog buttons. The 8-point insets below leave 18 for the 14-point
    // text.
    const float h = 14 + 16 + 4;
    const ImRect r = ui.reserve(ImVec2(ui.available_width(), h));
    gui::Painter p = ui.painter();
    // Fill and border are painted first so that the text field draws over them.
    p.rect_filled(r, look().radius_md, c.highlight);
    p.rect_stroke(r, look().radius_md, gui::Stroke{1, c.border}, gui::StrokeKind::Inside);
    gui::TextFieldOptions o;
    o.hint = std::string(hint);
    o.font = f;
    o.hint_color = c.text_faint;
    // Not while a button is held: the field would take the press from the button under it.
    // Only the topmost dialog's field takes the keyboard.
    o.request_focus = request_focus && !gui::pointer_busy() && gui::in_topmost_modal(ui);
    o.char_limit = char_limit;
    return gui::text_field(ui, id, ImRect(r.Min.x + 10, r.Min.y + 8, r.Max.x - 10, r.Max.y - 8), text, o);
}

bool dialog_escape(gui::Ui& ui) {
    return gui::modal_escape(ui);
}

bool dialog_enter(gui::Ui& ui) {
    return gui::modal_enter(ui);
}

} // namespace vorna::ui
