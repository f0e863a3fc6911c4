#pragma once
// The diagnostics page: facts about this computer and the helper programs, the service checks, what
// the data folder holds, the recent problems and the saved crash reports, with buttons that copy the
// report, open the problem form, run the checks, measure again and open folders. The slow work runs
// on jobs whose results the page takes in while it is drawn; its state lives in App::diagnostics.
#include <cstddef>
#include <string>
#include <string_view>

#include "gui/ui.h"

namespace vorna {
class App;
}

namespace vorna::pages {

inline constexpr float diag_label_width = 190;
inline constexpr float diag_page_width = 860;

// Drawn every frame while the page is current.
void diagnostics_page_ui(App& app, gui::Ui& ui);

// 24 points of space, the (translated) title in "bold" at 17 points, 8 points of space.
void diag_section_heading(gui::Ui& ui, std::string_view title);
// A cell at least width wide and 20 high holding one line, cut with "…" when it doesn't fit.
void diag_label_cell(gui::Ui& ui, float width, std::string_view label, const FontId& font, Color color);
// The label in its 190-point cell, the value wrapping beside it, then 3 points of space.
void diag_key_value_row(gui::Ui& ui, std::string_view label, std::string_view value);

// "No crash reports saved.", "1 crash report saved." or the count and "crash reports saved.".
std::string crash_reports_text(size_t count);

} // namespace vorna::pages
