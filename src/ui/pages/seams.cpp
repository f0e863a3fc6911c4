#include "ui/pages/seams.h"

#include "base/tr.h"
#include "widgets/focus.h"

namespace vorna::pages {

PageSeams& page_seams() {
    static PageSeams seams;
    return seams;
}

void seam_pick_picture(App& app, size_t playlist, gui::Ctx& ctx) {
    if (page_seams().pick_picture)
        page_seams().pick_picture(app, playlist, ctx);
}

void page_title(gui::Ui& ui, std::string_view title, std::optional<std::string_view> subtitle) {
    if (page_seams().page_title) {
        page_seams().page_title(ui, title, subtitle);
        return;
    }
    const LookColors& c = look().colors;
    ui.add_space(12);
    gui::Galley t = gui::layout_elided(ui.ctx(), tr(title), font(family_bold, 30), c.text, ui.available_width());
    ImRect r = ui.reserve(t.size);
    ui.painter().text(r.Min, t);
    if (subtitle) {
        ui.add_space(2);
        gui::Galley s =
            gui::layout_elided(ui.ctx(), tr(*subtitle), font(family_proportional, 13), c.subtext, ui.available_width());
        ImRect sr = ui.reserve(s.size);
        ui.painter().text(sr.Min, s);
    }
    ui.add_space(8);
}

} // namespace vorna::pages
