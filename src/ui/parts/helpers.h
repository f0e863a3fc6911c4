#pragma once
// Drawing helpers that pages and dialogs share with the shell: the page title with its subtitle,
// release dates in words, the player bar's loading line and the rounded dialog button.
#include <optional>
#include <string>
#include <string_view>

#include "gui/ui.h"

namespace vorna::ui {

// English title and subtitle, translated here; wraps on narrow pages.
void page_title(gui::Ui& ui, std::string_view title, std::optional<std::string_view> subtitle = std::nullopt);
// "2021-03-05" → "Mar 5, 2021"; anything else unchanged.
std::string format_release_date(std::string_view text);
// "Loading…", with the stage text's trailing percentage word when it ends in one.
std::string loading_label(std::string_view stage);
// The label as given (callers translate); primary: white on `button`, else `text` on `highlight`.
gui::Response dialog_button(gui::Ui& ui, std::string_view label, bool primary, bool enabled);

} // namespace vorna::ui
