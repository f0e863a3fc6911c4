/*
 * Lays out section headings, the centred empty state and the pulsing placeholder rows of a page.
 * Headings and empty states translate their texts, place them from the top down, and return
 * whether their link or button was clicked in this frame, leaving the action to the caller. The
 * placeholder rows take no clicks and are drawn from the clock alone, without stored state.
 */
#include "widgets/scaffold.h"

#include <algorithm>
#include <cmath>

#include "base/tr.h"
#include "widgets/buttons.h"
#include "widgets/focus.h"
#include "widgets/text.h"

namespace vorna {

namespace {
constexpr float interact_height = 18;

// Reserves the text's size first, because the layout decides where the text goes.
ImRect place_label(gui::Ui& ui, const gui::Galley& g) {
    ImRect r = ui.reserve(g.size);
    ui.painter().text(r.Min, g);
    return r;
}
} // namespace

bool section_heading(gui::Ui& ui, std::string_view title, std::optional<std::string_view> link) {
    std::string_view t = tr(title);
    ui.add_space(18);
    bool clicked = false;
    const LookColors& c = look().colors;
    // The row keeps a right-to-left direction; any other, such as top-down, becomes left to right.
    gui::Dir dir = ui.dir() == gui::Dir::RightToLeft ? gui::Dir::RightToLeft : gui::Dir::LeftToRight;
    ui.row(interact_height, dir, true, [&](gui::Ui& row) {
        place_label(row, gui::layout_elided(row.ctx(), t, font(family_bold, 20), c.text, 1e6f));
        if (!link)
            return;
        ImRect rest = row.max_rect();
        // The link gets a child over the space the title left, filled from the right, which puts
        // it at the row's far end.
        gui::Ui right = row.child(rest, gui::Dir::RightToLeft, true, "link");
        gui::Galley g = gui::layout_elided(right.ctx(), tr(*link), font(family_semibold, 12.5f), c.subtext, 1e6f);
        gui::Response r = right.allocate(g.size, gui::SenseClick | gui::SenseFocus, gui::make_id(ui.id(), "heading-link"));
        report_button(right, r, g.text);
        focus_ring(right, r);
        gui::Painter p = right.painter();
        p.text(r.rect.Min, g);
        // Half a point up from the bottom edge, the 1-point underline stays within the text's
        // rectangle.
        if (hover_effects_on() && r.hovered)
            p.line(ImVec2(r.rect.Min.x, r.rect.Max.y - 0.5f), ImVec2(r.rect.Max.x, r.rect.Max.y - 0.5f),
                   gui::Stroke{1, c.subtext});
        hand_on_hover(right, r);
        clicked = r.clicked;
    });
    ui.add_space(8);
    return clicked;
}

bool empty_state(gui::Ui& ui, std::string_view glyph, std::string_view title, std::string_view message,
                 std::optional<std::string_view> button) {
    ui.add_space(60);
    const LookColors& c = look().colors;
    gui::Ctx& ctx = ui.ctx();
    // The column's height is not known yet, so it gets a practically endless area. Its left edge
    // is then moved from the cursor to the Ui's own edge, so that the content is centred over the
    // full width.
    ImRect area(ui.cursor(), ImVec2(ui.max_rect().Max.x, ui.cursor().y + 1e6f));
    area.Min.x = ui.max_rect().Min.x;
    gui::Ui col = ui.child(area, gui::Dir::TopDown, true, "empty-state");
    col.set_item_spacing_y(0);
    ImVec2 gs = gui::text_size(ctx, glyph, font(family_proportional, 44));
    // A fixed height of 44 keeps the title at the same distance whatever the glyph measures.
    ImRect g = col.reserve(ImVec2(std::max(gs.x, 44.0f), 44));
    col.painter().icon_text(g.GetCenter(), glyph, font(family_proportional, 44), c.text_faint);
    col.add_space(8);
    place_label(col, gui::layout_elided(ctx, tr(title), font(family_semibold, 17), c.text, 1e6f));
    col.add_space(2);
    place_label(col, gui::layout_elided(ctx, tr(message), font(family_proportional, 13), c.subtext, 1e6f));
    bool clicked = false;
    if (button) {
        col.add_space(12);
        clicked = pill_button(col, icon(0xE036), *button).clicked;
    }
    // The parent goes on below what the column placed.
    ImRect used = col.min_rect();
    // Only the column's real height is taken: with the cursor at 100 and the column ending at 260,
    // that is 160 points.
    ui.reserve(ImVec2(0, used.Max.y - ui.cursor().y));
    return clicked;
}

// Varies the bars without randomness, so a row keeps its width from frame to frame. Rows 0 to 3
// get 140, 177, 214 and 161, and the remainder keeps every width from 140 to 229.
float skeleton_title_width(size_t i) {
    return 140.0f + static_cast<float>((37 * i) % 90);
}

void skeleton_rows(gui::Ui& ui, size_t n) {
    float t = static_cast<float>(ui.ctx().time());
    // The strength swings between 0.55 and 1, about once a second, and all rows share it, so they
    // pulse together.
    float g = std::fabs(std::sin(3 * t)) * 0.45f + 0.55f;
    Color c = look().colors.highlight.scaled(g);
    gui::Painter p = ui.painter();
    for (size_t i = 0; i < n; ++i) {
        gui::Response r = ui.allocate(ImVec2(ui.available_width(), 56), gui::SenseHover);
        float x0 = r.rect.Min.x, cy = r.rect.GetCenter().y;
        float w = skeleton_title_width(i);
        p.rect_filled(ImRect(x0 + 48, cy - 20, x0 + 88, cy + 20), 5, c);
        p.rect_filled(ImRect(x0 + 100, cy - 13, x0 + 100 + w, cy - 3), 4, c);
        p.rect_filled(ImRect(x0 + 100, cy + 5, x0 + 100 + 0.55f * w, cy + 13), 4, c);
    }
    // Ten frames a second carry the pulse. With reduced motion or an unfocused window none are
    // requested, and the strength changes only when something else causes a frame.
    if (!reduced_motion() && ui.window_focused())
        ui.ctx().request_repaint_after(0.1);
}

} // namespace vorna
