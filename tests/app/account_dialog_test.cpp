// The account dialog and the profile editor on the headless App: each form's checks in order, the
// focus, Enter, Escape and outside-click rules, the jobs a submit starts, and the editor's closing.
#include <gtest/gtest.h>
#include <imgui/imgui.h>

#include "fakes/fake_accounts.h"
#include "router_harness.h"
#include "ui/dialogs/account_dialog.h"
#include "ui/dialogs/account_forms.h"
#include "ui/pages/profile_editor.h"

namespace vorna {
namespace {

const std::string host = "accounts.example.test";
// SDL scancodes, as the runner's key events take them.
constexpr int key_enter = 40, key_escape = 41;

// Stands in for the window's own frame: it owns the App, draws the routed page and then both
// dialogs over it, in that order. The fixture keeps plain pointers to this object and to its App,
// which are good only as long as the runner that owns them.
class DialogHooks : public gui::AppHooks {
public:
    explicit DialogHooks(std::unique_ptr<App> app) : app_(std::move(app)) {}
    void logic(gui::Ctx& ctx) override { app_->logic(ctx); }
    void ui(gui::Ctx& ctx) override {
        app_->drain_channels(ctx);
        // The page area under the dialog, as the window has it.
        const ImGuiIO& io = ImGui::GetIO();
        // The page window fills the display and is kept from coming to the front when focused, so
        // a click that reaches it cannot raise it over a dialog.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("##pages", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                         ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoSavedSettings);
        gui::Ui area = gui::Ui::root(ctx, "page_area");
        app_->page_router(area);
        ImGui::End();
        account_dialog_step(*app_, ctx);
        // A true result is the editor's request for a picture. It is only counted, so no file
        // chooser opens in a test.
        if (profile_editor_step(*app_, ctx, false))
            ++chooses;
    }
    int chooses = 0;

private:
    std::unique_ptr<App> app_;
};

// Runs the dialogs against a fake accounts server with one user, anna. Jobs that the app starts
// wait in the harness's queue until run_jobs, so a test can look at the busy state in between. A
// test calls start_dialogs first, as app and hooks point to the right objects only after it.
class AccountDialogs : public test::RouterHarness {
protected:
    // Declared before net and accounts, which both refer to it: members are built in this order
    // and destroyed in reverse, so the server outlives its users.
    fakes::FakeServer web{{host}};
    fakes::ScopedNetEnv net{web};
    fakes::FakeAccounts accounts{web, host};
    DialogHooks* hooks = nullptr;

    AccountDialogs() {
        // Both variables are set before the first session call below, so that the session code
        // already finds the test's settings when it runs.
        env.set("VORNA_DEBUG_ACCOUNTS", "https://" + host);
        env.set("VORNA_DEBUG_SECRET_STORE", "memory");
        forget_account_session_copy();
        store_account_session(std::nullopt);
        accounts.add_user({"anna", "secret123", "anna@example.com", "", std::nullopt, 1700000000});
        Saved s;
        s.account_asked = true;
        stored_library(s);
    }
    // The session is reached through free functions and belongs to no App, so it is cleared here
    // or the next test in the process would start signed in.
    ~AccountDialogs() override {
        store_account_session(std::nullopt);
        forget_account_session_copy();
    }
    // Replaces the harness's runner with one whose hooks also draw the dialogs. The old runner
    // goes first, so that two Apps never share the store at once. Any pointer taken from the
    // earlier App is dead afterwards.
    void start_dialogs() {
        runner.reset();
        runner = std::make_unique<gui::HeadlessRunner>(
            gui::HeadlessOptions{},
            [this](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
                auto made = std::make_unique<App>(ctx, kv, options);
                // Taken before the App is moved into the hooks; moving the unique_ptr leaves the
                // App at the same address, so the pointer stays good.
                app = made.get();
                ctx.shapes().enable(true);
                auto h = std::make_unique<DialogHooks>(std::move(made));
                hooks = h.get();
                return h;
            },
            store.get());
        frame();
    }
    // Press and release get a frame each, so the interface sees the key held in one frame and let
    // go in the next.
    void key(int scancode) {
        runner->push(gui::Event::key(scancode, true));
        frame();
        runner->push(gui::Event::key(scancode, false));
        frame();
    }
    // Runs the queued jobs on this thread until none is left, including those that a job starts
    // itself. The closing frame lets the app drain its channels and act on the results, so callers
    // can check the outcome at once.
    void run_jobs() {
        while (!jobs.empty()) {
            // The batch is moved out before it runs, as a body may queue another job and growing
            // the vector would break the loop over it.
            auto now = std::move(jobs);
            jobs.clear();
            for (auto& j : now)
                j.body();
        }
        frame();
    }
    // A few frames, so that a dialog whose height changed is centred again.
    void settle() {
        for (int i = 0; i < 3; ++i)
            frame();
    }
    const gui::WidgetInfo* field_focus() {
        for (const auto& w : ctx().access_log())
            if (w.event == gui::AccessEvent::FocusGained)
                return &w;
        return nullptr;
    }
};

// Needs no App: the checks run on a bare AccountDialog. Each case fills in just enough to pass the
// earlier checks and fail the one it names, which pins the order as well as the texts. A form
// without an error reads "ok".
TEST(AccountForms, ChecksInOrder) {
    test::TempDir dir;
    test::ScopedEnv env;
    env.set("VORNA_DATA_DIR", dir.path().string());
    auto err = [](AccountMode mode, std::function<void(AccountDialog&)> fill) {
        AccountDialog d;
        d.mode = mode;
        fill(d);
        return account_form_error(d, true).value_or("ok");
    };
    using M = AccountMode;
    // Birthday and email are valid here, so only the username and the passwords can decide the
    // result. The strings are captured by value, since the returned lambda outlives this call's
    // parameters.
    const auto signup = [](std::string user, std::string pass, std::string pass2) {
        return [=](AccountDialog& d) {
            d.birthday = "1990-01-01";
            d.user = user;
            d.email = "a@b.co";
            d.pass = pass;
            d.pass2 = pass2;
        };
    };
    // A username of spaces alone counts as empty, even with a password given.
    EXPECT_EQ(err(M::SignIn, [](auto& d) { d.user = "   "; d.pass = "x"; }),
              "Enter your username or email, and your password.");
    // 2001 was not a leap year, so the date has the right form but does not exist.
    EXPECT_EQ(err(M::SignUp, [](auto& d) { d.birthday = "2001-02-29"; }), "Enter your birthday.");
    // 2 and 21 characters lie just outside the allowed 3 to 20.
    EXPECT_EQ(err(M::SignUp, signup("ab", "12345678", "12345678")), "Usernames are 3 to 20 characters.");
    EXPECT_EQ(err(M::SignUp, signup(std::string(21, 'a'), "12345678", "12345678")), "Usernames are 3 to 20 characters.");
    EXPECT_EQ(err(M::SignUp, signup("an-na", "12345678", "12345678")), "Usernames can use letters, numbers, _ and . only.");
    // Long enough whether counted as 3 letters or as 6 UTF-8 bytes, so it is the alphabet that
    // refuses it.
    EXPECT_EQ(err(M::SignUp, signup("ééé", "12345678", "12345678")), "Usernames can use letters, numbers, _ and . only.");
    // Password length is counted in characters: seven "é" are 14 bytes in UTF-8 and still too
    // short, while eight pass.
    EXPECT_EQ(err(M::SignUp, signup("anna", "ééééééé", "ééééééé")), "Passwords need at least 8 characters.");
    EXPECT_EQ(err(M::SignUp, signup("anna", "éééééééé", "éééééééé")), "ok");
    // The trailing space makes them differ, so passwords are compared without trimming.
    EXPECT_EQ(err(M::SignUp, signup("anna", "password ", "password")), "The two passwords don't match.");
    // The passwords are empty too, but the email is asked for first.
    EXPECT_EQ(err(M::SignUp, [](auto& d) { d.birthday = "1990-01-01"; d.user = "anna"; }), "Enter your email address.");
    EXPECT_EQ(err(M::SignUp, [](auto& d) { d.birthday = "1990-01-01"; d.user = "anna"; d.email = "a@b"; }),
              "That email address doesn't look right.");
    // In this form pass2 holds the new password and pass the current one, so the length rule
    // applies to pass2: 8 characters pass and 7 do not.
    EXPECT_EQ(err(M::ChangePassword, [](auto& d) { d.pass2 = "12345678"; }), "ok"); // the current one may be empty
    EXPECT_EQ(err(M::ChangePassword, [](auto& d) { d.pass2 = "1234567"; }), "Passwords need at least 8 characters.");
    EXPECT_EQ(err(M::DeleteAccount, [](auto&) {}), "Enter your password.");
    EXPECT_EQ(err(M::PublicProfile, [](auto&) {}), "ok");
    EXPECT_EQ(err(M::ForgotPassword, [](auto& d) { d.user = " "; }), "Enter your username or email address.");
    EXPECT_EQ(err(M::ResetPassword, [](auto& d) { d.code = "12345"; }), "Enter the 6-digit code from the email.");
    // Six digits get past the code check and 8 characters past the length check, which leaves the
    // comparison to fail.
    EXPECT_EQ(err(M::ResetPassword, [](auto& d) { d.code = "123456"; d.pass = "12345678"; d.pass2 = "1234567"; }),
              "The two passwords don't match.");
    // The address is good, so the missing password is reported; the next case gives a password and
    // an address with nothing before the "@".
    EXPECT_EQ(err(M::Email, [](auto& d) { d.email = "a@b.co"; }), "Enter your password.");
    EXPECT_EQ(err(M::Email, [](auto& d) { d.email = "@b.co"; d.pass = "x"; }), "That email address doesn't look right.");
}

// Submits by calling account_forms_ui directly instead of clicking, and follows one sign-in
// through its states: refused, busy, done. The job's body waits in the queue until run_jobs, which
// is what makes the busy state last long enough to check.
TEST_F(AccountDialogs, SignInThroughTheDialog) {
    start_dialogs();
    open_account_dialog(*app, AccountMode::SignIn);
    frame();
    frame();
    EXPECT_TRUE(drew("Sign in to Vorna"));
    EXPECT_TRUE(widget("Sign in"));
    ASSERT_TRUE(widget("Cancel"));
    EXPECT_TRUE(widget("Cancel")->enabled);
    // An empty submit shows the first check's text and starts nothing.
    account_forms_ui(*app, ctx());
    frame();
    ASSERT_TRUE(app->account_dialog);
    EXPECT_EQ(app->account_dialog->error, "Enter your username or email, and your password.");
    EXPECT_TRUE(drew("Enter your username or email, and your password."));
    EXPECT_EQ(app->account_jobs, 0u);

    // The spaces around the name must not matter: the session at the end is for "anna".
    app->account_dialog->user = " anna ";
    app->account_dialog->pass = "secret123";
    // Planted so that the submit can be seen to clear it.
    app->account_dialog->notice = "old notice";
    account_forms_ui(*app, ctx());
    EXPECT_EQ(app->account_jobs, 1u);
    EXPECT_FALSE(app->account_dialog->error);
    EXPECT_FALSE(app->account_dialog->notice);
    frame();
    // Busy: the primary button is a spinner, the second is disabled (and says so), Escape leaves it open.
    EXPECT_FALSE(widget("Sign in"));
    ASSERT_TRUE(widget("Cancel"));
    EXPECT_FALSE(widget("Cancel")->enabled);
    key(key_escape);
    EXPECT_TRUE(app->account_dialog);
    run_jobs();
    EXPECT_FALSE(app->account_dialog);
    // The name is read back from the stored session, so this also shows that signing in saved one.
    EXPECT_EQ(load_account_session()->username, "anna");
    EXPECT_EQ(app->toast_slot->text, "Signed in as @anna");
}

// Escape closes an ordinary form, but not the email form once needs_email is set.
TEST_F(AccountDialogs, Escape) {
    start_dialogs();
    open_account_dialog(*app, AccountMode::SignUp);
    frame();
    key(key_escape);
    EXPECT_FALSE(app->account_dialog);

    // "Add your email": no way out but saving an address or signing out.
    store_account_session(Session{accounts.issue_token("anna"), "anna", ""});
    // The flag is set on the returned dialog before the next frame, so the form is never drawn
    // without it.
    open_account_dialog(*app, AccountMode::Email).needs_email = true;
    frame();
    key(key_escape);
    ASSERT_TRUE(app->account_dialog);
    EXPECT_TRUE(widget("Sign out"));
    EXPECT_TRUE(drew("Add your email"));
}

// Sets the fields from code instead of typing, to show that drawing a frame is enough to bring a
// value within its rules. The second half follows the welcome form into the first-run editor.
TEST_F(AccountDialogs, FieldsAndTheWelcome) {
    start_dialogs();
    AccountDialog& d = open_account_dialog(*app, AccountMode::ResetPassword);
    // The digits are 12345678, and the first six of them stay.
    d.code = "ab 12 34 5678";
    frame();
    EXPECT_EQ(app->account_dialog->code, "123456");
    EXPECT_TRUE(widget("Send a new code"));

    // Reached through the app again, not through d, since frames have run since the reference was
    // taken.
    app->account_dialog->mode = AccountMode::PublicProfile;
    app->account_dialog->bio = std::string(400, 'x');
    frame();
    EXPECT_EQ(app->account_dialog->bio.size(), 300u);

    // Closing the start-up invitation opens the first-run profile editor; "Later" puts it off.
    open_account_dialog(*app, AccountMode::SignUp).welcome = true;
    frame();
    frame();
    EXPECT_TRUE(drew("Welcome to Vorna"));
    EXPECT_TRUE(widget("Not now"));
    key(key_escape);
    EXPECT_FALSE(app->account_dialog);
    ASSERT_TRUE(app->profile_edit);
    EXPECT_TRUE(app->profile_edit->first_run);
    frame();
    EXPECT_TRUE(drew("Create profile"));
    // In the first-run form Escape does what "Later" does: it closes the editor and marks the
    // profile as skipped.
    key(key_escape);
    EXPECT_FALSE(app->profile_edit);
    EXPECT_TRUE(app->saved.profile.skipped);
}

// The counterpart with real input events: a focused text field holds text of its own while it is
// edited, so both the widget's text and the dialog's field are compared with the expected value.
TEST_F(AccountDialogs, FieldsKeepTheirRulesWhileTyped) {
    start_dialogs();
    // The Code field has the keyboard at once; what it refuses never shows, even while focused.
    AccountDialog& d = open_account_dialog(*app, AccountMode::ResetPassword);
    d.user = "anna";
    settle();
    // The digits in this are 123456789, of which six fit.
    runner->push(gui::Event::typed("a1 b2c3456789"));
    frame();
    ASSERT_TRUE(widget("Code"));
    EXPECT_TRUE(widget("Code")->focused);
    EXPECT_EQ(widget("Code")->text, std::optional<std::string>("123456"));
    EXPECT_EQ(app->account_dialog->code, "123456");
    // Enter in the last field sends the code as the field shows it.
    app->account_dialog->pass = "newsecret9";
    // Both passwords are set from code, so the click that follows only has to put the keyboard in
    // the last field for Enter to submit.
    app->account_dialog->pass2 = "newsecret9";
    ASSERT_TRUE(click("New password again"));
    key(key_enter);
    EXPECT_FALSE(app->account_dialog->error);
    EXPECT_EQ(app->account_jobs, 1u);
    run_jobs();
    EXPECT_FALSE(app->account_dialog) << "the fake takes only the right code";

    open_account_dialog(*app, AccountMode::PublicProfile);
    settle();
    ASSERT_TRUE(click("About you"));
    // All 400 characters arrive in a single event, so the limit of 300 has to cut within one
    // insertion.
    runner->push(gui::Event::typed(std::string(400, 'x')));
    frame();
    EXPECT_TRUE(widget("About you")->focused);
    EXPECT_EQ(app->account_dialog->bio, std::string(300, 'x'));
    EXPECT_EQ(widget("About you")->text, std::optional<std::string>(std::string(300, 'x')));
}

// Goes through real clicks at the places where widgets were last drawn. That is why frames are
// settled after every change of height: a rectangle from before the dialog was centred again would
// send the click elsewhere.
TEST_F(AccountDialogs, ClicksLandOnTheDialog) {
    start_dialogs();
    open_account_dialog(*app, AccountMode::SignIn);
    frame();
    frame();
    // The first field asks for the keyboard while empty; a click on the button still lands.
    ASSERT_TRUE(click("Sign in"));
    ASSERT_TRUE(app->account_dialog);
    EXPECT_EQ(app->account_dialog->error, "Enter your username or email, and your password.");
    EXPECT_EQ(app->account_jobs, 0u);

    settle(); // the error box makes the frame taller, and the frame is centred again
    ASSERT_TRUE(click("Forgot password?"));
    settle();
    EXPECT_EQ(app->account_dialog->mode, AccountMode::ForgotPassword);
    EXPECT_FALSE(app->account_dialog->error);

    // A click on the frame keeps the dialog; one beside it closes it.
    const gui::WidgetInfo* send = widget("Send code");
    ASSERT_NE(send, nullptr);
    click_at(ImVec2(send->rect.Max.x - 5, send->rect.Min.y - 8)); // the gap above the buttons
    ASSERT_TRUE(app->account_dialog);
    // The window's corner, well outside the centred dialog.
    click_at(ImVec2(5, 5));
    EXPECT_FALSE(app->account_dialog);
    settle();

    // Typed into (the first field has the keyboard; a click puts it in the password field just
    // above "Forgot password?"), then sent with the button.
    open_account_dialog(*app, AccountMode::SignIn);
    settle();
    runner->push(gui::Event::typed("anna"));
    frame();
    const gui::WidgetInfo* forgot = widget("Forgot password?");
    ASSERT_NE(forgot, nullptr);
    // The password field is found by its distance from the link below it: 60 to the right and 23
    // up from the link's top left corner. A change of the form's spacing has to be followed here.
    click_at(ImVec2(forgot->rect.Min.x + 60, forgot->rect.Min.y - 23));
    runner->push(gui::Event::typed("secret123"));
    settle();
    EXPECT_EQ(app->account_dialog->user, "anna");
    EXPECT_EQ(app->account_dialog->pass, "secret123");
    ASSERT_TRUE(click("Sign in"));
    EXPECT_EQ(app->account_jobs, 1u);
    run_jobs();
    EXPECT_FALSE(app->account_dialog);
    ASSERT_TRUE(load_account_session());
    EXPECT_EQ(load_account_session()->username, "anna");

    // "Cancel" closes; with "Add your email" there is no way out but "Sign out".
    open_account_dialog(*app, AccountMode::ChangePassword);
    frame();
    frame();
    ASSERT_TRUE(click("Cancel"));
    EXPECT_FALSE(app->account_dialog);
    // Anna is still signed in from the steps above, so "Sign out" has a session to end.
    open_account_dialog(*app, AccountMode::Email).needs_email = true;
    settle();
    click_at(ImVec2(5, 5));
    ASSERT_TRUE(app->account_dialog);
    ASSERT_TRUE(click("Sign out"));
    EXPECT_FALSE(app->account_dialog);
}

// Covers both forms of the editor with the mouse. The first has "Later" and ignores clicks beside
// it; the second saves what it holds.
TEST_F(AccountDialogs, ClicksLandOnTheProfileEditor) {
    start_dialogs();
    app->profile_edit = ProfileEdit{"", "", std::nullopt, true};
    frame();
    frame();
    // The empty name field asks for the keyboard; the picture and "Later" still take clicks.
    ASSERT_TRUE(click("Choose picture"));
    // Exactly one: the request is made in a single frame, although the click spans several.
    EXPECT_EQ(hooks->chooses, 1);
    ASSERT_TRUE(app->profile_edit);
    click_at(ImVec2(5, 5));
    ASSERT_TRUE(app->profile_edit) << "a click beside the editor leaves it open";
    ASSERT_TRUE(click("Later"));
    EXPECT_FALSE(app->profile_edit);
    EXPECT_TRUE(app->saved.profile.skipped);

    // Name and bio both differ from what is saved, so the checks after "Save" can only pass if
    // both were written.
    app->profile_edit = ProfileEdit{"Mira", "synths", std::nullopt, false};
    settle();
    ASSERT_TRUE(click("Save"));
    EXPECT_FALSE(app->profile_edit);
    EXPECT_EQ(app->saved.profile.name, "Mira");
    EXPECT_EQ(app->saved.profile.bio, "synths");
}

// Covers the edit form of an existing profile, where Escape drops the changes and, unlike in the
// first-run form, does not mark the profile as skipped.
TEST_F(AccountDialogs, TheProfileEditor) {
    start_dialogs();
    app->profile_edit = ProfileEdit{"Mira", "", std::nullopt, false};
    frame();
    frame();
    EXPECT_TRUE(drew("Edit profile"));
    EXPECT_TRUE(widget("Choose picture"));
    // "!" is outside the allowed characters, and the hint shows on the next frame without any
    // submit.
    app->profile_edit->name = "M!";
    frame();
    EXPECT_TRUE(drew("Use letters, numbers, spaces, _ . or -"));
    key(key_escape);
    EXPECT_FALSE(app->profile_edit);
    EXPECT_FALSE(app->saved.profile.skipped);
    EXPECT_EQ(app->saved.profile.name, "");
    (void)key_enter;
}

} // namespace
} // namespace vorna
