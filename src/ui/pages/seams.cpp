/*
 * Forwards a cover pick and a page title to the entry set in one process-wide table or, while that
 * entry is empty, to App::pick_picture and ui::page_title.
 */
#include "ui/pages/seams.h"

#include "app/app.h"
#include "ui/parts/helpers.h"

namespace vorna::pages {

PageSeams& page_seams() {
    static PageSeams seams;
    return seams;
}

void seam_pick_picture(App& app, size_t playlist, gui::Ctx& ctx) {
    if (page_seams().pick_picture)
        page_seams().pick_picture(app, playlist, ctx);
    else
        app.pick_picture(playlist, ctx);
}

void page_title(gui::Ui& ui, std::string_view title, std::optional<std::string_view> subtitle) {
    if (page_seams().page_title)
        page_seams().page_title(ui, title, subtitle);
    else
        ui::page_title(ui, title, subtitle);
}

} // namespace vorna::pages
