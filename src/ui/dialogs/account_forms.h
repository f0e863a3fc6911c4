#pragma once
// The account dialog's submit step: the checks of each mode in their order, then the mode's job.
#include <optional>
#include <string>

#include "gui/ui.h"
#include "ui/dialogs/account_dialog.h"

namespace vorna {
class App;

// The first failing check's text (English) for the dialog's mode, or none. SignUp's birthday is
// checked first, through check_signup_age with month_first = (UI language is English).
std::optional<std::string> account_form_error(const AccountDialog& dialog, bool month_first);

// Runs the checks; a failure sets the dialog's error, a pass starts the mode's account job (the
// common start steps included). Does nothing without a dialog.
void account_forms_ui(App& app, gui::Ctx& ctx);

} // namespace vorna
