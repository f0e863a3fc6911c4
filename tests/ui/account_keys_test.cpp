// The account dialog and the setup's account step driven by the keyboard on the headless App: Tab
// and Shift+Tab walk each form's controls in order and never leave it, Enter in the last field
// submits as the form's button does, the field with the keyboard draws its outline, and a setup
// sign-in that must add an e-mail address gets a dialog the user can reach over the setup.
#include <gtest/gtest.h>

#include "dialogs_harness.h"
#include "fakes/fake_accounts.h"
#include "online/accounts/accounts.h"
#include "themes/look.h"
#include "ui/dialogs/account_dialog.h"
#include "ui/parts/dialog_seams.h"
#include "app/state/setup_state.h"

namespace vorna {
namespace {

constexpr int key_tab = 43;
const std::string host = "accounts.example.test";

class AccountKeys : public test::DialogsHarness {
protected:
    fakes::FakeServer web{{host}};
    fakes::ScopedNetEnv net{web};
    fakes::FakeAccounts accounts{web, host};
    ui::DialogSeams seams_before = ui::dialog_seams();

    AccountKeys() {
        env.set("VORNA_DEBUG_ACCOUNTS", "https://" + host);
        env.set("VORNA_DEBUG_SECRET_STORE", "memory");
        forget_account_session_copy();
        store_account_session(std::nullopt);
        accounts.add_user({"anna", "secret123", "anna@example.com", "", std::nullopt, 1700000000});
        accounts.add_user({"bob", "secret456", "", "", std::nullopt, 1700000000});
        // The account calls run at once against the fake, inside the frame that asked; nothing
        // else (the artists step's catalogue search) is started.
        options.start_job = [](std::string label, std::function<void()> body) {
            for (const char* run : {"setup-account", "sign in", "change email", "sign out"})
                if (label == run) {
                    body();
                    return true;
                }
            return false;
        };
        // The setup's own calls, as the program makes them.
        ui::DialogSeams& s = ui::dialog_seams();
        s.login = [](std::string_view user, std::string_view pass) { return accounts_login(user, pass); };
        s.signup = [](std::string_view user, std::string_view email, std::string_view pass, std::string_view date) {
            return accounts_signup(user, email, pass, date);
        };
        s.check_signup_age = [](std::string_view birthday, bool month_first) {
            return check_signup_age(birthday, month_first);
        };
        s.apply_sign_in = [](App& a, const Session& session, gui::Ctx& ctx) {
            a.apply_account_result(account_event::SignedIn{session}, ctx);
        };
    }
    ~AccountKeys() override {
        ui::dialog_seams() = seams_before;
        store_account_session(std::nullopt);
        forget_account_session_copy();
    }
    void library(bool fresh) {
        Saved s;
        s.account_asked = true;
        if (!fresh) {
            s.setup_done = true;
            s.intro_seen = true;
            s.artists_picked = true;
        }
        stored_library(s);
    }
    void tab(bool back = false) {
        const uint16_t mods = back ? gui::ModShift : gui::ModNone;
        runner->push(gui::Event::key(key_tab, true, mods));
        runner->push(gui::Event::key(key_tab, false, mods));
        frames(2);
    }
    void enter() { key(test::key_enter); }
    // The label of the control holding the keyboard focus (the last one drawn with its id).
    std::string focused() {
        const gui::Id id = ctx().focus().focused();
        const auto& log = ctx().access_log();
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (id != 0 && it->id == id)
                return it->label;
        return "";
    }
    std::string editing() {
        for (const gui::WidgetInfo& w : ctx().access_log())
            if (w.role == gui::Role::TextField && w.focused)
                return w.label;
        return "";
    }
    // Tab from the current control through the whole cycle: the labels met, up to the first again.
    std::vector<std::string> cycle(size_t most = 20) {
        std::vector<std::string> met{focused()};
        for (size_t i = 0; i < most; ++i) {
            tab();
            if (focused() == met.front())
                break;
            met.push_back(focused());
        }
        return met;
    }
    // The outline drawn around a field's frame: 1.5 points in the scheme's button colour.
    size_t focus_outlines() {
        size_t n = 0;
        for (const auto& s : ctx().shapes().shapes())
            n += s.kind == gui::ShapeKind::RectStroke && s.width == 1.5f && s.color == current_look().colors.button;
        return n;
    }
    // A fresh library's setup, signed in from its account step as "bob", whose account has no address.
    void sign_in_from_setup_without_an_address() {
        library(true);
        options.first_run_setup = true;
        begin();
        frames(3);
        ASSERT_TRUE(click("Get started"));
        frames(3);
        ASSERT_TRUE(click("Already have an account? Log in"));
        frames(2);
        ASSERT_TRUE(click("Username"));
        type("bob");
        tab();
        type("secret456");
        enter();
        frames(3);
    }
};

TEST_F(AccountKeys, TabWalksEachFormInOrderAndStaysInTheDialog) {
    library(false);
    begin();
    using M = AccountMode;
    struct Case {
        AccountMode mode;
        // from the first field round to it again; the footer's buttons as they stand, "Cancel" left
        std::vector<std::string> order;
    } cases[] = {
        {M::SignIn,
         {"Username or email", "Password", "Forgot password?", "New here? Create an account", "Cancel",
          "Sign in"}},
        {M::SignUp,
         {"Username", "Birthday", "Email", "Password", "Password again", "Privacy Policy",
          "Have an account? Sign in", "Cancel", "Create account"}},
        {M::ChangePassword, {"Current password", "New password", "Cancel", "Change password"}},
        {M::DeleteAccount, {"Your password", "Cancel", "Delete account"}},
        {M::ForgotPassword, {"Username or email", "Back to sign in", "Cancel", "Send code"}},
        {M::ResetPassword,
         {"Code", "New password", "New password again", "Send a new code", "Cancel", "Set password"}},
        {M::Email, {"Email", "Your password", "Cancel", "Save"}},
    };
    for (const Case& c : cases) {
        open_account_dialog(*app, c.mode);
        frames(3);
        // The forms without a first field that takes the keyboard start from the first Tab.
        if (focused() != c.order.front())
            tab();
        ASSERT_EQ(focused(), c.order.front()) << int(c.mode);
        EXPECT_EQ(cycle(), c.order) << int(c.mode);
        // Backwards from the first control: the last one, never a control behind the dialog.
        tab(true);
        EXPECT_EQ(focused(), c.order.back()) << int(c.mode);
        tab();
        EXPECT_EQ(focused(), c.order.front()) << int(c.mode);
        app->account_dialog.reset();
        frames(2);
    }
}

TEST_F(AccountKeys, TypedTabbedAndSentWithEnterFromTheLastField) {
    library(false);
    begin();
    open_account_dialog(*app, AccountMode::SignIn);
    frames(3);
    // The first field has the keyboard and draws its outline from the first frames on.
    EXPECT_EQ(editing(), "Username or email");
    EXPECT_EQ(focus_outlines(), 1u);
    type("anna");
    tab();
    EXPECT_EQ(editing(), "Password");
    EXPECT_EQ(focus_outlines(), 1u);
    type("secret");
    tab(true);
    EXPECT_EQ(editing(), "Username or email");
    // A field reached by Tab has its text selected: typing replaces it.
    tab();
    type("secret123");
    frame();
    ASSERT_TRUE(app->account_dialog);
    EXPECT_EQ(app->account_dialog->user, "anna");
    EXPECT_EQ(app->account_dialog->pass, "secret123");
    // Enter in a field that doesn't send the form only ends its editing.
    tab(true);
    enter();
    ASSERT_TRUE(app->account_dialog);
    EXPECT_EQ(editing(), "");
    EXPECT_TRUE(accounts.calls_to("POST", "/login").empty());
    tab(); // from no control: the first one
    tab();
    EXPECT_EQ(editing(), "Password");
    enter();
    frames(2);
    EXPECT_EQ(accounts.calls_to("POST", "/login").size(), 1u);
    EXPECT_FALSE(app->account_dialog);
    ASSERT_TRUE(load_account_session());
    EXPECT_EQ(load_account_session()->username, "anna");
}

TEST_F(AccountKeys, ADialogOpenFromTheFirstFrameGivesItsFirstFieldTheKeyboard) {
    library(false);
    env.set("VORNA_DEBUG_OPEN", "signin"); // opened while the App is made, before any frame
    begin();
    ASSERT_TRUE(app->account_dialog);
    frames(2);
    EXPECT_EQ(editing(), "Username or email");
    EXPECT_EQ(focus_outlines(), 1u);
    type("anna");
    EXPECT_EQ(app->account_dialog->user, "anna");
}

TEST_F(AccountKeys, EnterInTheLastFieldRunsTheFormsChecks) {
    library(false);
    begin();
    // Enter in the last field is the primary button: an empty form shows the first check's text.
    struct Case {
        AccountMode mode;
        int tabs; // from the first field to the last
        const char* error;
    } cases[] = {
        {AccountMode::SignUp, 4, "Enter your birthday."},
        {AccountMode::ResetPassword, 2, "Enter the 6-digit code from the email."},
        {AccountMode::DeleteAccount, 0, "Enter your password."},
    };
    for (const Case& c : cases) {
        open_account_dialog(*app, c.mode);
        frames(3);
        if (editing().empty())
            tab();
        for (int i = 0; i < c.tabs; ++i)
            tab();
        ASSERT_FALSE(editing().empty()) << int(c.mode);
        enter();
        ASSERT_TRUE(app->account_dialog) << int(c.mode);
        EXPECT_EQ(app->account_dialog->error, c.error) << int(c.mode);
        app->account_dialog.reset();
        frames(2);
    }
}

TEST_F(AccountKeys, TheSetupsAccountFieldsWalkInOrderAndEnterSends) {
    library(true);
    options.first_run_setup = true;
    begin();
    ASSERT_TRUE(app->setup);
    frames(3);
    ASSERT_TRUE(click("Get started"));
    frames(3);
    ASSERT_EQ(app->setup->step, setup_account);
    // Make an account: its five fields, then the link to the other form and the buttons; Tab never
    // reaches the page behind.
    // ("Get started" was clicked: its focus is not handed to the button in its place.)
    tab();
    const std::vector<std::string> sign_up = cycle();
    ASSERT_GE(sign_up.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(sign_up.begin(), sign_up.begin() + 5),
              (std::vector<std::string>{"Birthday (MM/DD/YYYY)", "Email", "Username", "Password", "Password again"}));
    EXPECT_EQ(std::vector<std::string>(sign_up.begin() + 5, sign_up.end()),
              (std::vector<std::string>{"Already have an account? Log in", "Skip",
                                        "Create account"})); // the buttons as they stand, left to right

    ASSERT_TRUE(click("Already have an account? Log in"));
    frames(2);
    ASSERT_TRUE(click("Username"));
    EXPECT_EQ(editing(), "Username");
    type("anna");
    tab();
    EXPECT_EQ(editing(), "Password");
    type("secret123");
    tab(true);
    EXPECT_EQ(editing(), "Username");
    tab();
    enter(); // in the last field: the form is sent
    frames(3);
    EXPECT_EQ(accounts.calls_to("POST", "/login").size(), 1u);
    ASSERT_TRUE(app->setup);
    EXPECT_EQ(app->setup->step, setup_artists);
    EXPECT_EQ(app->setup->signed_in_name, "anna");
    EXPECT_FALSE(app->account_dialog);
}

TEST_F(AccountKeys, ASetupSignInWithoutAnAddressAsksForItAboveTheSetup) {
    ASSERT_NO_FATAL_FAILURE(sign_in_from_setup_without_an_address());
    ASSERT_TRUE(app->setup);
    EXPECT_EQ(app->setup->step, setup_artists);
    ASSERT_TRUE(app->account_dialog);
    EXPECT_TRUE(app->account_dialog->needs_email);
    EXPECT_EQ(app->account_dialog->mode, AccountMode::Email);
    frames(3);
    EXPECT_TRUE(drew("Add your email"));
    // The dialog lies above the setup: its fields and buttons take the pointer, and Tab stays in it.
    ASSERT_TRUE(click("Email"));
    EXPECT_EQ(editing(), "Email");
    type("bob@example.com");
    tab();
    EXPECT_EQ(editing(), "Your password");
    type("secret456");
    const std::vector<std::string> order = cycle();
    EXPECT_EQ(order, (std::vector<std::string>{"Your password", "Sign out", "Save", "Email"}));
    // A click beside the dialog falls on its own backdrop: it stays open and the setup stays put.
    click_at(ImVec2(5, 5));
    ASSERT_TRUE(app->account_dialog);
    ASSERT_TRUE(click("Save"));
    frames(3);
    EXPECT_FALSE(app->account_dialog);
    ASSERT_TRUE(load_account_session());
    EXPECT_EQ(load_account_session()->email, "bob@example.com");
    EXPECT_EQ(accounts.calls_to("PUT", "/me/email").size(), 1u);
    // The setup goes on where it was, and takes the keys again.
    ASSERT_TRUE(app->setup);
    EXPECT_EQ(app->setup->step, setup_artists);
    EXPECT_TRUE(click("Skip"));
    EXPECT_EQ(app->setup->step, setup_settings);
}

TEST_F(AccountKeys, SigningOutFromTheAddressDialogOverTheSetup) {
    ASSERT_NO_FATAL_FAILURE(sign_in_from_setup_without_an_address());
    ASSERT_TRUE(app->account_dialog);
    ASSERT_TRUE(click("Sign out"));
    frames(3);
    EXPECT_FALSE(app->account_dialog);
    EXPECT_FALSE(load_account_session());
    ASSERT_TRUE(app->setup);
}

} // namespace
} // namespace vorna
