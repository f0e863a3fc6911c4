#include "themes/visuals.h"

namespace vorna {

gui::Visuals look_visuals(const ThemeLook& look) {
    const LookColors& c = look.colors;
    gui::Visuals v;
    v.dark = c.main.dark();
    v.text = c.text;
    v.panel_fill = c.main;
    v.window_fill = c.card;
    v.extreme_bg = c.card;
    v.faint_bg = c.card;
    v.hyperlink = c.button_active;
    v.selection_fill = c.button.scaled(0.45f);
    v.selection_stroke = c.button_active;
    v.window_stroke = c.border;
    v.window_radius = look.radius_lg;
    v.menu_radius = look.radius_md;
    v.shadow = Color{0, 0, 0, 255}.with_alpha(v.dark ? 140 : 40);
    v.cursor = c.button_active;
    v.noninteractive_text = c.subtext;
    const float sm = look.radius_sm;
    v.inactive = {c.card, c.subtext, sm};
    v.hovered = {c.highlight, c.text, sm};
    v.active = {c.highlight_elevated, c.text, sm};
    v.open = {c.highlight, c.text, sm};
    return v;
}

} // namespace vorna
