#pragma once
// The modal window the account dialog and the profile editor are shown in: the window behind
// dimmed with black at alpha 100 (taking every click beside the dialog), the frame centred with the
// card fill, a 1-point border, the large corner radius and 24 points inside. Stands in for the
// dialogs host's modal until the two share one.
#include <functional>
#include <string_view>

#include "gui/ui.h"

namespace vorna {

struct AccountModal {
    bool outside_click = false; // a click on the dimmed window beside the frame
    bool escape = false;        // Escape without modifiers, taken from the frame's input
};

AccountModal account_modal(gui::Ctx& ctx, std::string_view name, float width,
                           const std::function<void(gui::Ui&)>& body);

// Text wrapped to the region's width in one font, taking its height.
void wrapped_text(gui::Ui& ui, std::string_view text, const FontId& font, Color color);

} // namespace vorna
