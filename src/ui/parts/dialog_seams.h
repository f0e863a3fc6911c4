#pragma once
// What the dialogs call of work that lands with other issues: the desktop's file chooser, the
// problem-report sender and the update actions of the system services, and the App's handling of
// a sign-in. Each entry names what it stands for; tests put recorders here. An empty entry makes
// its control do nothing.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gui/ctx.h"
#include "net/account.h"
#include "services/update_state.h"
#include "gui/ui.h"

namespace vorna {
class App;
}

namespace vorna::ui {

struct DialogSeams {
    // Starts the desktop's file chooser for one picture (filter "Pictures": png, jpg, jpeg, webp,
    // case-blind) for `purpose` (picture_purpose); false when one is already open. Its answer is
    // handed to ui::picture_chosen in the frame it arrives.
    std::function<bool(App&, const std::string& purpose, gui::Ctx&)> start_picture_chooser;
    // App::start_problem_report: sends a report (a crash report when !is_problem) and keeps its receiver.
    std::function<void(App&, bool is_problem, std::string_view message, std::string_view details, gui::Ctx&)>
        send_report;
    // Whether a report is in flight (App::report_rx present).
    std::function<bool(const App&)> report_in_flight;
    // diagnostics_report_text of the App's diagnostics state.
    std::function<std::string(const App&)> diagnostics_text;
    // App::start_update_check and App::start_update_install.
    std::function<void(App&, gui::Ctx&)> start_update_check;
    std::function<void(App&, gui::Ctx&)> start_update_install;
    // The release's page when it is an https link, else the project's release page.
    std::function<std::string(const ReleaseInfo&)> release_page;
    // App::apply_account_result with a sign-in.
    std::function<void(App&, const Session&, gui::Ctx&)> apply_sign_in;
    // The accounts calls of the setup's account step (run on the job's thread).
    std::function<Result<Session>(std::string_view user, std::string_view password)> login;
    std::function<Result<Session>(std::string_view user, std::string_view email, std::string_view password,
                                  std::string_view birthdate)>
        signup;
    // The age gate: the birth date for the request, or the error text.
    std::function<Result<std::string>(std::string_view birthday, bool month_first)> check_signup_age;
};

// The process-wide table (UI thread only), filled with the program's own calls where they exist.
DialogSeams& dialog_seams();

} // namespace vorna::ui
