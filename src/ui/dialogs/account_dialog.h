#pragma once
// The account dialog: the one modal through which the user signs in or up, resets a password,
// adds or changes the e-mail address, changes the password, deletes the account and edits the
// public text. The App holds at most one AccountDialog; the dialogs host calls
// account_dialog_step every frame while it exists. Passwords and codes live only here and in the
// inputs of the job started with them: closing the dialog forgets them.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/state/account_dialog_state.h"
#include "gui/layers.h"
#include "gui/ui.h"

namespace vorna {
class App;

// What the body asks of the host in one frame.
struct AccountDialogFlags {
    bool submit = false;
    bool close = false;
    bool sign_out = false;
};

// The body inside the host's modal frame, drawn from the copies of mode, welcome and needs_email
// taken before drawing; the links write the dialog's own mode (shown from the next frame).
void account_dialog_ui(AccountDialog& dialog, AccountMode mode, bool welcome, bool needs_email, bool busy,
                       AccountDialogFlags& flags, gui::Ui& ui);

// One labelled field; the text box's id is made from ("account_field", id) in every mode.
gui::Response account_field(gui::Ui& ui, std::string_view label, std::string& text, bool masked,
                            std::string_view id, std::optional<std::string_view> hint);
// The same, asking for the keyboard focus when `request_focus` is set; the whole field result.
// At most max_chars characters, and only those `accept` takes (all when empty), as they are typed.
gui::TextFieldResult account_field_with_focus(gui::Ui& ui, std::string_view label, std::string& text, bool masked,
                                              std::string_view id, std::optional<std::string_view> hint,
                                              bool request_focus, size_t max_chars = 1000,
                                              std::function<bool(char32_t)> accept = {});

// The host's part, each frame while app.account_dialog exists: the modal of its own, the body, the
// submit step while no account job runs, "Sign out", and closing (the second button, Escape or an
// outside click, never with needs_email nor while a job runs). A closed start-up invitation opens
// the first-run profile editor when the local profile was never created nor skipped.
void account_dialog_step(App& app, gui::Ctx& ctx);

} // namespace vorna
