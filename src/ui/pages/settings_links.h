#pragma once
// What the settings page calls of work that lands with other parts of the program: the account
// dialog and sign-out, the restore dialog, the problem report and the first-run setup, the update
// check and install, and the theme list with applying a theme. Each entry names what it stands for;
// the program's own versions fill the table once those parts are in (settings_links.cpp), and tests
// put recorders here.
#include <functional>
#include <string>
#include <vector>

#include "gui/ui.h"
#include "library/saved.h"

namespace vorna {
class App;
struct Theme;
} // namespace vorna

namespace vorna::pages {

enum class AccountOpen { SignIn, SignUp, Email, ChangePassword, DeleteAccount };

struct SettingsLinks {
    // open_account_dialog(app, mode), its `email` pre-filled.
    std::function<void(App&, AccountOpen, const std::string& email)> open_account;
    // App::sign_out: the sign-out job (one per click).
    std::function<void(App&, gui::Ctx&)> sign_out;
    // App::pending_restore := (label, record): the restore dialog asks the user.
    std::function<void(App&, std::string label, Saved record)> restore;
    // The problem report form, empty with its details ticked.
    std::function<void(App&)> open_report;
    // A fresh first-run setup state.
    std::function<void(App&)> run_setup_again;
    // App::start_update_check and App::start_update_install.
    std::function<void(App&, gui::Ctx&)> start_update_check;
    std::function<void(App&, gui::Ctx&)> start_update_install;
    // App::themes and App::apply_theme.
    std::function<const std::vector<Theme>&(App&)> themes;
    std::function<void(App&, gui::Ctx&)> apply_theme;
};

// The process-wide table (UI thread only), filled with the program's versions.
SettingsLinks& settings_links();

} // namespace vorna::pages
