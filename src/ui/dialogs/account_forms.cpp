#include "ui/dialogs/account_forms.h"

#include "app/app.h"
#include "base/tr.h"
#include "base/unicode.h"
#include "online/accounts/account_jobs.h"
#include "online/accounts/accounts.h"

namespace vorna {

namespace {

std::string trimmed(const std::string& text) {
    return std::string(trim_white_space(text));
}

bool username_chars(const std::string& name) {
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.'))
            return false;
    return true;
}

std::optional<std::string> email_error(const std::string& email) {
    if (email.empty())
        return "Enter your email address.";
    if (!looks_like_email(email))
        return "That email address doesn't look right.";
    return std::nullopt;
}

std::optional<std::string> new_password_error(const std::string& password) {
    if (char_count(password) < 8)
        return "Passwords need at least 8 characters.";
    return std::nullopt;
}

} // namespace

std::optional<std::string> account_form_error(const AccountDialog& d, bool month_first) {
    const std::string user = trimmed(d.user);
    const std::string email = trimmed(d.email);
    switch (d.mode) {
    case AccountMode::SignIn:
        if (user.empty() || d.pass.empty())
            return "Enter your username or email, and your password.";
        return std::nullopt;
    case AccountMode::SignUp: {
        if (auto age = check_signup_age(d.birthday, month_first); !age)
            return age.error();
        if (user.size() < 3 || user.size() > 20)
            return "Usernames are 3 to 20 characters.";
        if (!username_chars(user))
            return "Usernames can use letters, numbers, _ and . only.";
        if (auto e = email_error(email))
            return e;
        if (auto e = new_password_error(d.pass))
            return e;
        if (d.pass != d.pass2)
            return "The two passwords don't match.";
        return std::nullopt;
    }
    case AccountMode::ChangePassword:
        return new_password_error(d.pass2);
    case AccountMode::DeleteAccount:
        if (d.pass.empty())
            return "Enter your password.";
        return std::nullopt;
    case AccountMode::PublicProfile:
        return std::nullopt;
    case AccountMode::ForgotPassword:
        if (user.empty())
            return "Enter your username or email address.";
        return std::nullopt;
    case AccountMode::ResetPassword:
        if (d.code.size() != 6)
            return "Enter the 6-digit code from the email.";
        if (auto e = new_password_error(d.pass))
            return e;
        if (d.pass != d.pass2)
            return "The two passwords don't match.";
        return std::nullopt;
    case AccountMode::Email:
        if (auto e = email_error(email))
            return e;
        if (d.pass.empty())
            return "Enter your password.";
        return std::nullopt;
    }
    return std::nullopt;
}

void account_forms_ui(App& app, gui::Ctx& ctx) {
    if (!app.account_dialog)
        return;
    AccountDialog& d = *app.account_dialog;
    d.notice.reset();
    const bool month_first = ui_language.load(std::memory_order_relaxed) == 0;
    if (auto error = account_form_error(d, month_first)) {
        d.error = std::move(*error);
        return;
    }
    const std::string user = trimmed(d.user);
    const std::string email = trimmed(d.email);
    using Body = std::function<void(AccountSender, std::function<void()>)>;
    Body body;
    const char* label = "account";
    switch (d.mode) {
    case AccountMode::SignIn:
        label = "sign in";
        body = [user, pass = d.pass](AccountSender tx, std::function<void()> r) {
            sign_in_thread(user, pass, std::move(tx), r);
        };
        break;
    case AccountMode::SignUp: {
        // Already checked above; the birthdate is the normalised form.
        const std::string birthdate = check_signup_age(d.birthday, month_first).value_or(std::string());
        label = "sign up";
        body = [user, email, pass = d.pass, birthdate](AccountSender tx, std::function<void()> r) {
            sign_up_thread(user, email, pass, birthdate, std::move(tx), r);
        };
        break;
    }
    case AccountMode::ChangePassword:
        label = "change password";
        body = [old = d.pass, fresh = d.pass2](AccountSender tx, std::function<void()> r) {
            change_password_thread(old, fresh, std::move(tx), r);
        };
        break;
    case AccountMode::DeleteAccount:
        label = "delete account";
        body = [pass = d.pass](AccountSender tx, std::function<void()> r) { delete_account_thread(pass, std::move(tx), r); };
        break;
    case AccountMode::PublicProfile: {
        std::optional<std::string> key;
        if (auto session = load_account_session())
            key = "user:" + session->username;
        label = "save profile";
        body = [bio = trimmed(d.bio), key](AccountSender tx, std::function<void()> r) {
            save_public_profile_thread(bio, key, std::move(tx), r);
        };
        break;
    }
    case AccountMode::ForgotPassword:
        label = "reset start";
        body = [user](AccountSender tx, std::function<void()> r) { reset_start_thread(user, std::move(tx), r); };
        break;
    case AccountMode::ResetPassword:
        label = "reset finish";
        body = [user, code = d.code, pass = d.pass](AccountSender tx, std::function<void()> r) {
            reset_finish_thread(user, code, pass, std::move(tx), r);
        };
        break;
    case AccountMode::Email:
        label = "change email";
        body = [email, pass = d.pass](AccountSender tx, std::function<void()> r) {
            change_email_thread(email, pass, std::move(tx), r);
        };
        break;
    }
    app.start_account_job(label, std::move(body), ctx);
}

} // namespace vorna
