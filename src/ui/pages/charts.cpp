/*
 * Draws the charts page: a title, a genre picker and the chart's songs. app.chart_genre holds the
 * choice, with 0 for all genres, and the title, the picker and the request for data all start from
 * it. The picker may change it midway, so loading is asked for after the picker and before the
 * data is read.
 */
#include "ui/pages/charts.h"

#include "app/app.h"
#include "base/tr.h"
#include "gui/controls.h"
#include "online/deezer/deezer_pages.h"
#include "ui/pages/router.h"
#include "ui/pages/seams.h"
#include "widgets/focus.h"
#include "widgets/scaffold.h"

namespace vorna::pages {

std::string_view chart_genre_name(uint32_t number) {
    for (const ChartGenre& g : chart_genres)
        if (g.number == number)
            return g.name;
    // Covers 0 and also a number that the table does not have.
    return all_genres_name;
}

std::string charts_title(uint32_t number) {
    if (number == 0)
        return "Charts";
    return tr_fill("Charts · {}", chart_genre_name(number));
}

void charts_page(App& app, gui::Ui& ui) {
    page_title(ui, charts_title(app.chart_genre), "The 100 most popular songs right now");

    // The picker's rows: "All genres", then the table.
    const std::string preview = icon(0xE340) + "  " + std::string(chart_genre_name(app.chart_genre));
    std::optional<size_t> selected;
    if (app.chart_genre == 0) {
        selected = 0;
    } else {
        // Row 0 is "All genres", so table entry i sits in row i + 1. A number missing from the
        // table leaves no row selected.
        for (size_t i = 0; i < chart_genres.size(); ++i)
            if (chart_genres[i].number == app.chart_genre)
                selected = i + 1;
    }
    std::optional<size_t> picked;
    ui.row(28, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        picked = gui::combo(row, gui::make_id(0, "charts_genre"), 200, preview, chart_genres.size() + 1,
                            [](size_t i) {
                                return std::string(i == 0 ? all_genres_name : chart_genres[i - 1].name);
                            },
                            selected)
                     .picked;
    });
    // Undoes the shift by one: row 3 stands for table entry 2. The title and the preview were
    // formed earlier, so they show the new genre from the next frame on.
    if (picked)
        app.chart_genre = *picked == 0 ? 0 : chart_genres[*picked - 1].number;

    // A new choice starts loading in this very frame. A failed chart is not asked for again here
    // (the App drops a failed entry when asked): only "Try again" does that.
    if (const PageEntry* entry = app.current_page_entry(); !entry || !entry->failed())
        app.load_current_page(ui.ctx());
    ui.add_space(12);
    const PageDataBox data = page_data_step(app, ui);
    const PageData::Songs* chart = data ? data->get<PageData::Songs>() : nullptr;
    // Without a chart to show, the page ends here, below the title and picker, so another genre
    // can still be chosen.
    if (!chart)
        return;
    // A chart that arrived without songs gets a message of its own, and the play buttons and list
    // are left out.
    if (chart->tracks.empty()) {
        empty_state(ui, icon(0xE340), "Nothing here yet", "No chart for this genre right now.");
        return;
    }
    app.list_play_buttons(ui, chart->tracks);
    app.song_list(ui, "charts", chart->tracks, false, 0);
}

} // namespace vorna::pages
