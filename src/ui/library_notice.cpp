// The library banner: a warning icon, the message wrapped over as many lines as it needs (it names a
// file path), and a close button.
#include "ui/library_notice.h"

#include <algorithm>

#include "app/app.h"
#include "base/tr.h"
#include "ui/parts/shell.h"
#include "widgets/buttons.h"
#include "widgets/focus.h"
#include "widgets/text.h"

namespace vorna::ui {

void library_notice_ui(App& app, gui::Ui& outer) {
    if (!app.library_notice)
        return;
    const ThemeLook& lk = look();
    const LookColors& c = lk.colors;
    const FontId f = font(family_medium, 13.5f);
    const float line_h = 18, pad_x = 14, pad_y = 10, icon_w = 22 + 10, close_w = 28 + 10;
    const float w = outer.available_width();
    // What remains beside the padding, icon and close button: a 400 point banner leaves 302 for
    // text. The floor of 1 keeps the wrap width positive.
    const float text_w = std::max(1.0f, w - 2 * pad_x - icon_w - close_w);
    const std::vector<gui::Galley> lines = wrapped_lines(outer.ctx(), *app.library_notice, f, c.text, text_w);
    // The 30 point minimum makes room for the icon and button beside a short message. One line
    // gives 50 points in all, three lines give 74.
    const float h = std::max(30.0f, line_h * static_cast<float>(lines.size())) + 2 * pad_y;
    const ImRect frame = outer.reserve(ImVec2(w, h));
    gui::Painter p = outer.painter();
    p.rect_filled(frame, lk.radius_md, c.card);
    p.rect_stroke(frame, lk.radius_md, gui::Stroke{1, c.button}, gui::StrokeKind::Inside);
    p.icon_text(ImVec2(frame.Min.x + pad_x + 11, frame.Min.y + pad_y + 15), icon(0xE4E0),
                font(family_icon_regular, 18), c.button);
    // Centres text shorter than those 30 points: a single line starts 6 points lower, while two or
    // more start at the padding.
    float y = frame.Min.y + pad_y + std::max(0.0f, (30 - line_h * static_cast<float>(lines.size())) / 2);
    for (const gui::Galley& g : lines) {
        p.text(ImVec2(frame.Min.x + pad_x + icon_w, y + (line_h - g.size.y) / 2), g);
        y += line_h;
    }
    // Pinned to the top right corner, so the button stays put however many lines follow.
    gui::Ui right = outer.child(ImRect(frame.Max.x - pad_x - 28, frame.Min.y + pad_y + 1, frame.Max.x - pad_x,
                                       frame.Min.y + pad_y + 29),
                                gui::Dir::RightToLeft, true, "library_notice");
    // Reset only after the lines are drawn, since they are made from the notice.
    if (icon_button(right, icon(0xE4F6), 16, c.subtext, tr("Close")).clicked)
        app.library_notice.reset();
    outer.add_space(6);
}

} // namespace vorna::ui
