// The settings page's account rows on the headless App against the fake accounts server: which
// form each button opens, what it starts with, and the sign-out job.
#include <algorithm>

#include <gtest/gtest.h>

#include "fakes/fake_accounts.h"
#include "net/account.h"
#include "router_harness.h"
#include "ui/dialogs/account_dialog.h"

namespace vorna::test {
namespace {

const std::string host = "accounts.example.test";

class SettingsAccounts : public RouterHarness {
protected:
    // Members are built in the order they are declared and destroyed in reverse. Both net and
    // accounts are given web, so web has to stay first.
    fakes::FakeServer web{{host}};
    fakes::ScopedNetEnv net{web};
    fakes::FakeAccounts accounts{web, host};

    SettingsAccounts() {
        env.set("VORNA_DEBUG_ACCOUNTS", "https://" + host);
        // Both variables are set before the first session call below, so that call already runs
        // under the test's settings.
        env.set("VORNA_DEBUG_SECRET_STORE", "memory");
        forget_account_session_copy();
        store_account_session(std::nullopt);
        accounts.add_user({"anna", "secret123", "anna@example.com", "", std::nullopt, 1700000000});
        // ben has no email, which gives the settings page its "Add email" case; anna covers
        // "Change email".
        accounts.add_user({"ben", "secret456", "", "", std::nullopt, 1700000000});
        Saved s;
        s.account_asked = true; // no start-up invitation over the page
        stored_library(s);
    }
    // The stored session is not a member of the fixture, so it is cleared here to keep one test's
    // sign-in from reaching the next.
    ~SettingsAccounts() override {
        store_account_session(std::nullopt);
        forget_account_session_copy();
    }

    // Stores a session with a token issued by the fake server, without going through the sign-in
    // form. Call it before start_settings, so the App starts with the session in place.
    void sign_in(const std::string& user, const std::string& email) {
        store_account_session(Session{accounts.issue_token(user), user, email});
    }
    // Works like start_router, but with a window 9000 high, so the account rows fit on the page
    // without scrolling and click can reach them. It can be called repeatedly in one test; each
    // call starts a new App.
    void start_settings() {
        options.page_loaders = loaders;
        // The runner owns the App through its hooks, so the old App is gone before the new one is
        // made. Pointers and references into the old App, such as a dialog's, are invalid from
        // here on.
        runner.reset();
        gui::HeadlessOptions ho;
        ho.window.width = 1100;
        ho.window.height = 9000;
        runner = std::make_unique<gui::HeadlessRunner>(
            ho,
            [this](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
                auto made = std::make_unique<App>(ctx, kv, options);
                app = made.get();
                ctx.shapes().enable(true);
                return std::make_unique<RouterHooks>(std::move(made));
            },
            store.get());
        frame();
        run_jobs(); // the start-up session refresh, when signed in
        open(Page(Page::Kind::Settings));
    }
    // Runs held jobs on the test's thread until none are left, including those queued by other
    // jobs, then draws two frames so the page shows the results.
    void run_jobs() {
        while (!jobs.empty()) {
            // The list is moved out first because a job may add to jobs while it runs, which would
            // invalidate the loop's iterators. The clear gives the moved-from list a known state.
            auto now = std::move(jobs);
            jobs.clear();
            for (auto& j : now)
                j.body();
        }
        frame();
        frame();
    }
    // Counts only sign-outs still waiting, since run_jobs takes jobs off the list before running
    // them.
    size_t sign_out_jobs() const {
        return static_cast<size_t>(
            std::count_if(jobs.begin(), jobs.end(), [](const Job& j) { return j.label == "sign out"; }));
    }
    std::string toast() const { return app->toast_slot ? app->toast_slot->text : std::string(); }
    // A dialog left open with typed text and an error, as a row click must replace it.
    void leave_dialog_open(AccountMode mode) {
        AccountDialog& d = open_account_dialog(*app, mode);
        d.user = "typed";
        d.pass = "typed";
        d.email = "typed@example.com";
        d.error = std::string("Wrong password.");
    }
    // Only the email may be filled in beforehand. Empty name and password fields and no error show
    // that nothing from leave_dialog_open survived.
    void expect_fresh(AccountMode mode, const std::string& email) {
        // A failed ASSERT returns from this helper only, which is enough to guard the dereference
        // below; the calling test goes on.
        ASSERT_TRUE(app->account_dialog);
        const AccountDialog& d = *app->account_dialog;
        EXPECT_EQ(d.mode, mode);
        EXPECT_EQ(d.email, email);
        EXPECT_EQ(d.user, "");
        EXPECT_EQ(d.pass, "");
        EXPECT_FALSE(d.error);
        EXPECT_FALSE(d.notice);
        EXPECT_FALSE(d.needs_email);
        EXPECT_FALSE(d.welcome);
    }
};

TEST_F(SettingsAccounts, NoSectionWithoutAnAccountsServer) {
    env.set("VORNA_DEBUG_ACCOUNTS", "");
    // A session is stored all the same, so the checks below cover both the signed-in and the
    // signed-out buttons.
    sign_in("anna", "anna@example.com");
    start_settings();
    for (const char* label : {"Sign in", "Create account", "Sign out", "Your profile", "Change email",
                              "Change password", "Delete account"})
        EXPECT_FALSE(widget(label)) << label;
    EXPECT_FALSE(drew("Account"));
    EXPECT_TRUE(accounts.calls().empty());
}

TEST_F(SettingsAccounts, SignedOutButtonsReplaceAnOpenDialog) {
    start_settings();
    EXPECT_TRUE(drew("Vorna account"));
    EXPECT_FALSE(widget("Sign out"));
    // The last case opens the mode that is already open: the form must still be emptied, not
    // merely kept because the mode matches.
    const struct {
        const char* button;
        AccountMode left_open;
        AccountMode opens;
    } cases[] = {
        {"Sign in", AccountMode::SignUp, AccountMode::SignIn},
        {"Create account", AccountMode::SignIn, AccountMode::SignUp},
        {"Sign in", AccountMode::SignIn, AccountMode::SignIn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        leave_dialog_open(c.left_open);
        ASSERT_TRUE(click(c.button));
        expect_fresh(c.opens, "");
    }
    EXPECT_TRUE(accounts.calls().empty()); // opening a form sends nothing
}

TEST_F(SettingsAccounts, SignedInButtonsOpenTheirForms) {
    const struct {
        const char* user;
        const char* email;
        const char* button;
        AccountMode opens;
        const char* starts_with;
    } cases[] = {
        {"anna", "anna@example.com", "Change email", AccountMode::Email, "anna@example.com"},
        {"ben", "", "Add email", AccountMode::Email, ""},
        {"anna", "anna@example.com", "Change password", AccountMode::ChangePassword, ""},
        {"anna", "anna@example.com", "Delete account", AccountMode::DeleteAccount, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Replaces the session of the case before, and the App is then rebuilt to start from it.
        // With ben after anna, the page must show ben's name and no email.
        sign_in(c.user, c.email);
        start_settings();
        EXPECT_TRUE(drew(std::string("Signed in as @") + c.user));
        // The first character of an empty string is the terminating zero, so ben's case expects
        // the hint, while anna's expects the address itself.
        EXPECT_TRUE(drew(*c.email ? c.email : "None yet. Add one so you can reset your password."));
        EXPECT_FALSE(widget(*c.email ? "Add email" : "Change email"));
        leave_dialog_open(AccountMode::SignUp);
        ASSERT_TRUE(click(c.button));
        expect_fresh(c.opens, c.starts_with);
        EXPECT_TRUE(load_account_session()); // nothing here signs out or deletes
        EXPECT_TRUE(accounts.calls_to("DELETE", "/me").empty());
    }
}

TEST_F(SettingsAccounts, YourProfileOpensTheProfilePage) {
    sign_in("anna", "anna@example.com");
    start_settings();
    ASSERT_TRUE(click("Your profile"));
    // click draws a frame each for the move, the press and the release, so the page has already
    // changed when it returns.
    EXPECT_EQ(app->page.kind, Page::Kind::Profile);
}

TEST_F(SettingsAccounts, SignOutTwiceRunsTwoJobsAndLeavesTheDialogOpen) {
    sign_in("anna", "anna@example.com");
    start_settings();
    AccountDialog& d = open_account_dialog(*app, AccountMode::ChangePassword);
    d.pass = "typed";
    d.error = std::string("Wrong password.");
    ASSERT_TRUE(click("Sign out"));
    // At once, without asking: the job is under way and the error box is gone, the dialog stays.
    EXPECT_EQ(sign_out_jobs(), 1u);
    // The counter covers jobs started but not finished: 1 after the first click, 2 after the
    // second, and 0 once run_jobs has run both.
    EXPECT_EQ(app->account_jobs, 1u);
    ASSERT_TRUE(app->account_dialog);
    EXPECT_FALSE(app->account_dialog->error);
    EXPECT_EQ(app->account_dialog->pass, "typed");
    ASSERT_TRUE(click("Sign out"));
    EXPECT_EQ(sign_out_jobs(), 2u);
    EXPECT_EQ(app->account_jobs, 2u);
    EXPECT_TRUE(accounts.calls_to("POST", "/logout").empty()); // nothing sent from the UI thread

    run_jobs();
    EXPECT_EQ(app->account_jobs, 0u);
    EXPECT_EQ(accounts.calls_to("POST", "/logout").size(), 1u); // the second found no session to end
    EXPECT_FALSE(load_account_session());
    EXPECT_EQ(toast(), "Signed out");
    // The next frames draw the signed-out row.
    frame();
    EXPECT_TRUE(widget("Sign in"));
    EXPECT_FALSE(widget("Sign out"));
    EXPECT_FALSE(drew("Signed in as @anna"));
}

TEST_F(SettingsAccounts, SignOutSendsTheSessionsToken) {
    sign_in("anna", "anna@example.com");
    // Read before signing out, because the stored session is gone once the job has run.
    const std::string token = load_account_session()->token;
    start_settings();
    ASSERT_TRUE(click("Sign out"));
    run_jobs();
    const auto calls = accounts.calls_to("POST", "/logout");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].header("authorization"), "Bearer " + token);
}

} // namespace
} // namespace vorna::test
