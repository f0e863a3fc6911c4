/*
 * Maps a theme's colours and corner sizes onto the two style records the toolkit draws with. Both
 * functions only read the look and return a fresh value, so a caller has to ask again after the
 * look changes.
 */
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
    // Needs v.dark from above: a dark look gets black at alpha 140 of 255, about 55 %, a light one
    // 40, about 16 %.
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

gui::ControlLook look_controls(const ThemeLook& look) {
    const LookColors& c = look.colors;
    gui::ControlLook cl;
    cl.text = c.text;
    cl.subtext = c.subtext;
    cl.fill = c.highlight;
    cl.fill_hover = c.highlight_elevated;
    cl.fill_active = c.highlight_elevated;
    // Selection swaps the pair: the text colour fills the control and the main colour writes on
    // it.
    cl.selected = c.text;
    cl.selected_text = c.main;
    cl.accent = c.button;
    cl.border = c.border;
    cl.radius = look.radius_sm;
    return cl;
}

} // namespace vorna
