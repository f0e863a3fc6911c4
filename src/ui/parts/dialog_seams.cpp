/*
 * Fills the table of calls through which the dialogs reach the App, the accounts client and the
 * release page. dialog_seams builds it once from program_seams and hands out that same table on
 * every call. Entries that work on an App take it as an argument, so the table itself keeps no
 * reference to one.
 */
#include "ui/parts/dialog_seams.h"

#include "app/app.h"
#include "online/accounts/account_jobs.h"
#include "online/accounts/accounts.h"
#include "services/diag.h"
#include "services/update.h"

namespace vorna::ui {

namespace {

DialogSeams program_seams() {
    DialogSeams s;
    s.start_picture_chooser = [](App& app, const std::string& purpose, gui::Ctx& ctx) {
        ChooserRequest request;
        request.kind = ChooserKind::Open;
        request.purpose = purpose;
        request.filter = FileFilter{"Pictures", {"png", "jpg", "jpeg", "webp"}};
        return app.start_chooser(request, ctx);
    };
    s.send_report = [](App& app, bool is_problem, std::string_view message, std::string_view details,
                       gui::Ctx& ctx) { app.start_problem_report(is_problem, message, details, ctx); };
    s.report_in_flight = [](const App& app) { return app.report_rx.has_value(); };
    // The text is built on each call, so it shows the diagnostics as they stand at that moment.
    s.diagnostics_text = [](const App& app) { return diagnostics_report_text(app.diagnostics); };
    s.start_update_check = [](App& app, gui::Ctx& ctx) { app.start_update_check(ctx); };
    s.start_update_install = [](App& app, gui::Ctx& ctx) { app.start_update_install(ctx); };
    s.release_page = [](const ReleaseInfo& release) { return safe_release_page(release); };
    // The setup's account step: the accounts client, and the App taking the sign-in as the
    // account dialog's does.
    s.apply_sign_in = [](App& app, const Session& session, gui::Ctx& ctx) {
        app.apply_account_result(account_event::SignedIn{session}, ctx);
    };
    // The accounts calls take no App, since they run on the job's thread.
    s.login = [](std::string_view user, std::string_view password) { return accounts_login(user, password); };
    s.signup = [](std::string_view user, std::string_view email, std::string_view password, std::string_view birthdate) {
        return accounts_signup(user, email, password, birthdate);
    };
    s.check_signup_age = [](std::string_view birthday, bool month_first) {
        return check_signup_age(birthday, month_first);
    };
    return s;
}

} // namespace

DialogSeams& dialog_seams() {
    // Built on the first call and handed out by reference: an entry replaced by one caller stays
    // replaced for all later ones until it is put back.
    static DialogSeams seams = program_seams(); // UI thread only
    return seams;
}

} // namespace vorna::ui
