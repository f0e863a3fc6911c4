#pragma once
// The open account dialog (App::account_dialog): the mode it shows and what the user typed.
// Passwords and codes live only here and in the inputs of the job started with them: closing the
// dialog forgets them.
#include <optional>
#include <string>

#include "app/start/switches.h"

namespace vorna {

struct AccountDialog {
    std::string user;
    std::string pass;
    std::string pass2;
    std::string bio;
    std::string email;
    std::string code; // digits only, at most 6
    std::string birthday;
    std::optional<std::string> error;  // English, translated when drawn
    std::optional<std::string> notice; // English, translated when drawn
    bool needs_email = false;          // the account has no e-mail address and must add one
    bool welcome = false;              // opened as the start-up invitation
    AccountMode mode = AccountMode::SignIn;
};

} // namespace vorna
