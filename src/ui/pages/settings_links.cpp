/*
 * Fills the table through which the settings page reaches the account dialog, themes, restore,
 * problem report, setup and updates. Most entries forward to a method of App; the others set state
 * on it or open a dialog.
 */
#include "ui/pages/settings_links.h"

#include "app/app.h"
#include "themes/theme.h"

namespace vorna::pages {

namespace {

// Keeps AccountMode out of the header, which has its own enum for callers. A value outside the
// enumerators opens the sign-in form.
AccountMode account_mode(AccountOpen open) {
    switch (open) {
    case AccountOpen::SignIn:
        return AccountMode::SignIn;
    case AccountOpen::SignUp:
        return AccountMode::SignUp;
    case AccountOpen::Email:
        return AccountMode::Email;
    case AccountOpen::ChangePassword:
        return AccountMode::ChangePassword;
    case AccountOpen::DeleteAccount:
        return AccountMode::DeleteAccount;
    }
    return AccountMode::SignIn;
}

SettingsLinks program_links() {
    SettingsLinks l;
    l.open_account = [](App& app, AccountOpen open, const std::string& email) {
        AccountDialog& dialog = open_account_dialog(app, account_mode(open));
        // Only the e-mail form starts with a text in its field.
        if (open == AccountOpen::Email)
            dialog.email = email;
    };
    l.sign_out = [](App& app, gui::Ctx& ctx) { app.sign_out(ctx); };
    l.themes = [](App& app) -> const std::vector<Theme>& { return app.themes; };
    l.apply_theme = [](App& app, gui::Ctx& ctx) { app.apply_theme(ctx); };
    l.restore = [](App& app, std::string label, Saved record) {
        // Only parks the record with its label; the library isn't replaced here.
        app.pending_restore = PendingRestore{std::move(label), std::make_shared<Saved>(std::move(record))};
    };
    l.open_report = [](App& app) { app.report_form = ReportForm{}; };
    l.run_setup_again = [](App& app) { app.restart_setup(); };
    l.start_update_check = [](App& app, gui::Ctx& ctx) { app.start_update_check(ctx); };
    l.start_update_install = [](App& app, gui::Ctx& ctx) { app.start_update_install(ctx); };
    return l;
}

} // namespace

SettingsLinks& settings_links() {
    // Built on the first call. Callers get a reference, so an entry replaced through it stays
    // replaced for later calls.
    static SettingsLinks links = program_links();
    return links;
}

} // namespace vorna::pages
