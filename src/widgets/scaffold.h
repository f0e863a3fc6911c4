#pragma once
// What pages put around their content: section headings with an optional link, the centred empty
// or failed state with an optional retry button, and placeholder rows while data loads.
#include <optional>
#include <string_view>

#include "gui/ui.h"

namespace vorna {

bool section_heading(gui::Ui& ui, std::string_view title, std::optional<std::string_view> link = std::nullopt);
bool empty_state(gui::Ui& ui, std::string_view glyph, std::string_view title, std::string_view message,
                 std::optional<std::string_view> button = std::nullopt);
void skeleton_rows(gui::Ui& ui, size_t n);
// The width of placeholder row i's title bar.
float skeleton_title_width(size_t i);

} // namespace vorna
