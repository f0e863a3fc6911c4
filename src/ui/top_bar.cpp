// The top bar: back and forward, the search box with its clear button and shortcut hint, and the
// round buttons at its right end.
#include <algorithm>

#include <array>
#include <cmath>

#include "app/app.h"
#include "base/paths.h"
#include "base/perf.h"
#include "base/text.h"
#include "base/tr.h"
#include "gui/layers.h"
#include "themes/theme.h"
#include "ui/pages/profile.h"
#include "ui/parts/shell.h"
#include "ui/search.h"
#include "ui/top_bar.h"
#include "widgets/artwork.h"
#include "widgets/buttons.h"
#include "widgets/focus.h"

namespace vorna {

namespace ui {

// A fixed id, not one made from the layout, so other code can name the field without drawing it:
// the top bar asks for its focus before the field runs and ends its editing from the clear button.
gui::Id search_field_id() {
    return 0x73726368; // "srch"
}

// Walks the table of extras in order and collects the translated names of the paused ones, then
// joins name, heading and list. In Normal mode the flags and the drawing method play no part.
std::string gaming_tooltip(uint8_t mode, uint8_t flags, bool software) {
    if (static_cast<Mode>(mode) == Mode::Normal)
        return tr_fill("{} (Ctrl+G)", tr("Gaming Mode: pause the extras while you play"));
    // `software_too` marks an extra that counts as paused under software drawing even while its
    // own bit is clear.
    struct Extra {
        std::string_view text;
        PerfFlags bit;
        bool software_too;
    };
    static constexpr std::array<Extra, 5> extras{{
        {"Animations and moving backgrounds", perf::animations, true},
        {"Loading pages ahead", perf::preloading, false},
        {"Background lookups (view counts, featured artists)", perf::lookups, false},
        {"Smooth progress bar", perf::live_progress, true},
        {"Covers in song lists and the song-colored background", perf::list_artwork, false},
    }};
    // A value that is neither Normal nor Gaming gets the second name, so a new mode would need its
    // own case here.
    const std::string_view name =
        static_cast<Mode>(mode) == Mode::Gaming ? "Gaming Mode" : "Ultra-low resource";
    std::string text = tr_fill("{} (Ctrl+G)", tr(name));
    std::string paused;
    for (const Extra& e : extras) {
        // With only the lookups bit set, hardware drawing lists that one extra; software drawing
        // lists three: animations, lookups and the progress bar, in table order.
        if ((flags & e.bit) == 0 && !(software && e.software_too))
            continue;
        // Written between entries only; the first entry's bullet comes with the heading below.
        paused += paused.empty() ? "" : "\n• ";
        paused += tr(e.text);
    }
    // Keeping every extra leaves nothing to list: no heading over an empty bullet.
    if (paused.empty())
        return text;
    text += '\n';
    text += tr("Paused while it's on (music plays the same):");
    text += "\n• ";
    text += paused;
    return text;
}

// The result points into `theme.schemes` and is good only while that list stays unchanged. Going
// there and back need not end at the start: with schemes dark A, dark B, light C, the switch goes
// from B to C, and from C to A.
const ColorScheme* other_brightness(const Theme& theme, const ColorScheme& current) {
    const bool dark = current.main.dark();
    for (const ColorScheme& s : theme.schemes)
        if (s.main.dark() != dark)
            return &s;
    return nullptr;
}

// Testing the first scheme is enough: if none differs from it, all share its brightness. The empty
// check has to come first, as `front()` needs an element.
bool has_light_and_dark(const Theme& theme) {
    return !theme.schemes.empty() && other_brightness(theme, theme.schemes.front()) != nullptr;
}

} // namespace ui

namespace {

constexpr Color white = Color::rgb(255, 255, 255);

// The right-hand group: the avatar, a gap, then the round icon buttons.
constexpr float avatar_size = 34, avatar_gap = 6, icon_button_size = 38;

// Whether the group shows the light/dark switch: the theme has schemes of both brightnesses.
bool shows_light_switch(const App& app) {
    // A saved theme name that isn't found hides the switch.
    const Theme* theme = find_theme(app.themes, app.saved.settings.theme);
    return theme && ui::has_light_and_dark(*theme);
}

// A 38-point round icon button of the top bar's right-hand group.
gui::Response topbar_icon_button(gui::Ui& ui, std::string_view glyph, bool active, std::string_view tip) {
    const gui::Response r =
        ui.allocate(ImVec2(icon_button_size, icon_button_size), gui::SenseClick | gui::SenseFocus);
    // The reported name is the first line of the hover text. A tip starting "Gaming Mode (Ctrl+G)"
    // and followed by its list of pauses is reported without the list; with no line break, `find`
    // gives `npos` and the minimum keeps the whole text.
    std::string_view name = tip.substr(0, std::min(tip.find('\n'), tip.size()));
    // A line ending in CR LF would leave its CR at the end of the name.
    if (!name.empty() && name.back() == '\r')
        name.remove_suffix(1);
    report_button(ui, r, name);
    focus_ring(ui, r);
    // Runs between 0 and 1. With hover effects off the target is false, so the button settles at
    // its resting look.
    const float h =
        gui::animate_bool(ui.ctx(), r.id, r.hovered && hover_effects_on(), gui::style_animation_time());
    const LookColors& c = look().colors;
    const ImVec2 centre = r.rect.GetCenter();
    gui::Painter p = ui.painter();
    Color glyph_color = c.button_active;
    if (active) {
        p.circle_filled(centre, 19, c.highlight_elevated);
    } else {
        // The disc grows from radius 15 to 19 as it fades in, 17 at half way, and so ends at the
        // size of the active one.
        if (h > 0)
            p.circle_filled(centre, 15 + 4 * h, c.highlight.scaled(h));
        glyph_color = mix(c.subtext, c.text, h);
    }
    p.icon_text(centre, glyph, font(family_proportional, 19), glyph_color);
    gui::tooltip(ui, r, tip);
    hand_on_hover(ui, r);
    return r;
}

} // namespace

// `ui` has to run right to left, as `top_bar` sets it up: the avatar, placed first, is the
// rightmost, and the light/dark switch ends up leftmost. Anything added here must also be counted
// in the width that `top_bar` keeps free, or the search box runs under it.
void App::top_bar_buttons(gui::Ui& ui) {
    App& app = *this;
    gui::Ctx& ctx = ui.ctx();
    Saved& saved = app.saved;
    const LookColors& c = look().colors;

    const gui::Response avatar = ui.allocate(ImVec2(avatar_size, avatar_size), gui::SenseClick | gui::SenseFocus);
    paint_avatar(ui, avatar.rect, saved.profile);
    if (app.page.kind == Page::Kind::Profile || (hover_effects_on() && avatar.hovered))
        ui.painter().circle_stroke(avatar.rect.GetCenter(), 18, gui::Stroke{2, c.button_active});
    const std::string label = saved.profile.name.empty() ? std::string(tr("Profile")) : saved.profile.name;
    report_button(ui, avatar, label);
    gui::tooltip(ui, avatar, label);
    focus_ring(ui, avatar, RingLook{RingShape::Round, std::nullopt, std::nullopt}); // round as the picture
    hand_on_hover(ui, avatar);
    if (avatar.clicked) {
        // A `created` of 0 means there is no profile page to open yet, so the click starts the
        // profile editor instead.
        if (saved.profile.created != 0)
            app.navigate(Page(Page::Kind::Profile), ctx);
        else
            app.profile_edit = ProfileEdit{{}, {}, std::nullopt, true};
    }
    ui.add_space(avatar_gap);

    if (topbar_icon_button(ui, icon(0xE272), app.page.kind == Page::Kind::Settings, tr("Settings")).clicked)
        app.navigate(Page(Page::Kind::Settings), ctx);

    // The values are loaded one by one, so they may come from either side of a change. They only
    // choose this frame's text and highlight, which relaxed loads are enough for.
    const uint8_t mode = active_perf_mode.load(std::memory_order_relaxed);
    const std::string gaming = ui::gaming_tooltip(mode, active_perf_flags.load(std::memory_order_relaxed),
                                                  software_drawing.load(std::memory_order_relaxed));
    if (topbar_icon_button(ui, icon(0xE26E), static_cast<Mode>(mode) != Mode::Normal, gaming).clicked)
        app.toggle_gaming_mode(ctx);

    if (shows_light_switch(app)) {
        // Icon and hover text name the brightness the click leads to, not the present one.
        const bool light = saved.light_mode;
        if (topbar_icon_button(ui, icon(light ? 0xE330 : 0xE472), false,
                               tr(light ? "Switch to dark mode" : "Switch to light mode"))
                .clicked)
            toggle_light_mode(ctx);
    }
}

void App::toggle_light_mode(gui::Ctx& ctx) {
    App& app = *this;
    Saved& saved = app.saved;
    const Theme* theme = find_theme(app.themes, saved.settings.theme);
    if (!theme)
        return;
    const ColorScheme& current = find_scheme(*theme, saved.settings.scheme);
    // The other scheme is by definition of opposite darkness, so a dark `current` means the new
    // one is light. With no such scheme both settings stay, and the theme is simply applied again.
    if (const ColorScheme* other = ui::other_brightness(*theme, current)) {
        saved.settings.scheme = other->name;
        saved.light_mode = current.main.dark();
    }
    app.apply_theme(ctx);
}

void App::top_bar(gui::Ui& ui) {
    gui::Ctx& ctx = ui.ctx();
    const LookColors& c = look().colors;
    // An empty history only dims the icon; a click calls `go_back` all the same.
    if (icon_button(ui, icon(0xE138), 17, back.empty() ? c.text_faint : c.text, tr("Back")).clicked)
        go_back(ctx);
    if (icon_button(ui, icon(0xE13A), 17, forward.empty() ? c.text_faint : c.text, tr("Forward")).clicked)
        go_forward(ctx);
    ui.add_space(10);

    // The right-hand group keeps its place: in a narrow page (the lyrics panel open at the smallest
    // wide window) the search box gives up width rather than run under its buttons.
    const float icons = shows_light_switch(*this) ? 3 : 2;
    // With an item spacing of 8 and three icons this is 34 + 6 + 46 * 3 = 178, with two 132. The
    // icon count must agree with what `top_bar_buttons` draws.
    const float buttons = avatar_size + avatar_gap + (icon_button_size + ui.item_spacing().x) * icons;
    // With 178 for the buttons, 1000 points available give the full 560. At 400 the clamp gives
    // 240, but only 400 - 178 - 8 = 214 are free, so 214 wins. The floor of 1 keeps the width
    // positive when even the buttons don't fit.
    const float width = std::max(
        1.0f, std::min(std::clamp(ui.available().x - 200, 240.0f, 560.0f), ui.available().x - buttons - 8));
    const gui::Response box_r = ui.allocate(ImVec2(width, 40), gui::SenseClick);
    const ImRect box = box_r.rect;
    const gui::Id field_id = ui::search_field_id();
    // Read before the field runs, because the box must be painted beneath the text. A focus change
    // made by the field below shows here on the next pass.
    const bool focused = ctx.focus().has(field_id);
    gui::Painter p = ui.painter();
    if (focused) {
        p.shadow(ImRect(box.Min.x - 1, box.Min.y - 1, box.Max.x + 1, box.Max.y + 1), 21, 16,
                 c.button.scaled(0.3f));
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
    // A click anywhere in the box, such as on the magnifier, focuses the field. `focus_search` is
    // a one-time request: left set, it would ask for the focus again in each frame.
    fo.request_focus = box_r.clicked || focus_search;
    focus_search = false;
    // Leaves 42 points for the magnifier and 64 for the clear button or shortcut hint. In a box
    // under 107 points wide the right edge is held at 43, so the field stays at least one point
    // wide.
    const ImRect field(box.Min.x + 42, box.Min.y, std::max(box.Min.x + 43, box.Max.x - 64), box.Max.y);
    const gui::TextFieldResult f = gui::text_field(ui, field_id, field, search_text, fo);
    if (f.changed)
        paste_changed_at = ctx.time();
    // Has to run before Enter is handled: when it reports true, the same key press must not also
    // remember the text and open it as a link.
    const bool opened_row = ui::search_box(*this, ui, box, f);
    if (f.enter_pressed && !opened_row) {
        paste_changed_at.reset();
        remember_search(search_text);
        open_pasted_link(ctx);
    }

    // The right end has three states: the clear button while there is text, the shortcut hint
    // while the field is empty and unfocused, and nothing while it is empty and focused.
    if (!search_text.empty()) {
        const ImVec2 cc(box.Max.x - 24, box.GetCenter().y);
        const gui::Response r = ui.interact(ImRect(cc.x - 13, cc.y - 13, cc.x + 13, cc.y + 13),
                                            ui.make_id("search_clear"), gui::SenseClick | gui::SenseFocus);
        report_button(ui, r, "Clear search");
        focus_ring(ui, r);
        hand_on_hover(ui, r);
        const bool hl = r.hovered && hover_effects_on();
        if (hl)
            p.circle_filled(cc, 13, c.highlight_elevated);
        p.icon_text(cc, icon(0xE4F6), font(family_proportional, 14), hl ? c.text : c.subtext);
        if (r.clicked) {
            // Editing is ended before the text is changed from outside the field. The focus
            // request was already used up earlier in this frame, so setting it here brings the
            // cursor back on the next one.
            gui::end_text_editing(ui, field_id);
            search_text.clear();
            paste_changed_at.reset();
            focus_search = true;
        }
    } else if (!f.has_focus) {
        // The chip takes 44 points plus a margin of 14, together 58, and so fits in the 64 kept
        // free of the field.
        const ImRect chip(box.Max.x - 14 - 44, box.GetCenter().y - 11, box.Max.x - 14,
                          box.GetCenter().y + 11);
        p.rect_filled(chip, 6, c.highlight_elevated);
        p.rect_stroke(chip, 6, gui::Stroke{1, c.border}, gui::StrokeKind::Inside);
        p.line(ImVec2(chip.Min.x + 4, chip.Max.y - 1.5f), ImVec2(chip.Max.x - 4, chip.Max.y - 1.5f),
               gui::Stroke{1, c.border});
        p.icon_text(ImVec2(chip.GetCenter().x, chip.GetCenter().y - 0.5f), "Ctrl K",
                    font(family_medium, 10.5f), c.subtext);
    }

    const ImRect row = ui.max_rect();
    // In a very narrow page the cursor can lie beyond the row's end; without the limit the child's
    // rectangle would have its left edge to the right of its right one.
    const float left = std::min(ui.cursor().x, row.Max.x);
    gui::Ui right =
        ui.child(ImRect(left, row.Min.y, row.Max.x, row.Max.y), gui::Dir::RightToLeft, true, "buttons");
    top_bar_buttons(right);
}

} // namespace vorna
