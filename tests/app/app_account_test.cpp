// The account jobs seen from the App on the headless runner: starting them, draining their results
// into the dialog or a toast, what each result does to the library, the check that uploads changed
// public playlists, the own-page store, the start-up steps, the sharing row and the profile page.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "fakes/fake_accounts.h"
#include "net/net.h"
#include "online/accounts/accounts.h"
#include "router_harness.h"
#include "ui/dialogs/account_forms.h"
#include "ui/pages/profile.h"
#include "ui/pages/profile_editor.h"
#include "ui/pages/public_panel.h"

namespace vorna {
namespace {

using namespace account_event;
using test::song;
// The fake server answers for this name and VORNA_DEBUG_ACCOUNTS points at it, so account calls
// made by the App end at the fake.
const std::string host = "accounts.example.test";

// Fixture for the account tests. `web` is declared first because `net` and `accounts` are built
// from it, and members are destroyed in reverse order, so it outlives both. Started jobs collect
// in the harness's `jobs` and run only when a test runs them, which lets a test look at the state
// between start and result.
class AppAccounts : public test::RouterHarness {
protected:
    fakes::FakeServer web{{host}};
    fakes::ScopedNetEnv net{web};
    fakes::FakeAccounts accounts{web, host};

    AppAccounts() {
        // Both variables are set before the first session call below, so that call already works
        // with the test's server and the in-memory store.
        env.set("VORNA_DEBUG_ACCOUNTS", "https://" + host);
        env.set("VORNA_DEBUG_SECRET_STORE", "memory");
        // Puts each test in the signed-out state first, whatever session an earlier test in the
        // same process held.
        forget_account_session_copy();
        store_account_session(std::nullopt);
        // Later tests rely on these values: the stalled sign-in types this password, and the bio
        // "about anna" must survive a profile update that timed out.
        accounts.add_user({"anna", "secret123", "anna@example.com", "about anna", std::nullopt, 1700000000});
    }
    ~AppAccounts() override {
        store_account_session(std::nullopt);
        forget_account_session_copy();
    }
    // Signs in without a login call: the fake issues the token, so it accepts calls that carry it.
    // No SignedIn result reaches the App, so this neither closes a dialog nor names the local
    // profile.
    void sign_in() { store_account_session(Session{accounts.issue_token("anna"), "anna", "anna@example.com"}); }
    // Runs the jobs started so far (and those they start), then a frame to drain them.
    void run_jobs() {
        // A body may start further jobs, which append to `jobs`. Moving the batch out first keeps
        // that from changing the vector being walked, and the clear is needed because a moved-from
        // vector has no guaranteed content.
        while (!jobs.empty()) {
            auto now = std::move(jobs);
            jobs.clear();
            for (auto& j : now)
                j.body();
        }
        frame();
    }
    static LocalPlaylist playlist(std::string name, std::vector<Track> songs) {
        LocalPlaylist p;
        p.name = std::move(name);
        p.tracks = std::move(songs);
        return p;
    }
    // `asked` defaults to true so that start-up doesn't open its invitation. An open dialog would
    // catch errors that many of these tests expect in a toast.
    void library(std::vector<LocalPlaylist> lists, bool asked = true) {
        Saved s;
        s.playlists = std::move(lists);
        s.account_asked = asked;
        stored_library(s);
    }
    // An empty result stands for no toast, so a comparison with a text fails plainly and doesn't
    // read an empty slot.
    std::string toast() const { return app->toast_slot ? app->toast_slot->text : ""; }
};

TEST_F(AppAccounts, DrainingCountsDownAndShowsErrorsWhereTheyBelong) {
    library({});
    start_router();
    gui::Ctx& c = ctx();
    // The count is set by hand because no job is started here. Two jobs are set against three
    // results, so the last one arrives when the count is already 0: 2, 1, 0, 0.
    app->account_jobs = 2;
    app->account_tx.send(fail("First."));
    frame();
    EXPECT_EQ(app->account_jobs, 1u);
    EXPECT_EQ(toast(), "First.");
    // From here errors belong to the open dialog. Both are drained in one frame, the later one
    // replaces the earlier, and the toast keeps its old text.
    open_account_dialog(*app, AccountMode::SignIn);
    app->account_tx.send(fail("Second."));
    app->account_tx.send(fail("Third."));
    frame();
    EXPECT_EQ(app->account_jobs, 0u); // never below 0
    EXPECT_EQ(app->account_dialog->error, "Third.");
    EXPECT_EQ(toast(), "First.");
    (void)c;
}

TEST_F(AppAccounts, ARefusedThreadFailsAtOnce) {
    library({});
    // Returning false tells the App that the job was refused. The body never runs, so the error
    // shown below has to come from the App itself.
    options.start_job = [](std::string, std::function<void()>) { return false; };
    start_router();
    app->report_playlist("Ab3dE5gH9k", ctx());
    // The refusal is queued as a result like that of a job that ran. The count therefore stays at
    // 1 until the next frame drains it.
    EXPECT_EQ(app->account_jobs, 1u);
    frame();
    EXPECT_EQ(app->account_jobs, 0u);
    EXPECT_EQ(toast(), "Couldn't start the request. Try again.");
}

// Results are handed straight to apply_account_result, without server, jobs or draining. The steps
// build on each other: ids given to the lists near the top are what the deleted account has to
// clear at the end.
TEST_F(AppAccounts, WhatEachResultDoes) {
    LocalPlaylist a = playlist("Road", {song("dz:1", "One")});
    LocalPlaylist b = playlist("Road", {song("dz:2", "Two")});
    a.public_id = "Ab3dE5gH9k";
    a.published = 5;
    library({a, b, playlist("Other", {})});
    start_router();
    gui::Ctx& c = ctx();

    // Published goes to the first same-named playlist without an id.
    app->apply_account_result(Published{42, "Road", "Zz9zZz9zZz", 0, {"dz:1"}}, c);
    // The result names position 0 and song dz:1, yet list 1 gets the id: list 0 already has one,
    // and a match by name doesn't compare songs.
    EXPECT_EQ(app->saved.playlists[1].public_id, "Zz9zZz9zZz");
    // The first field of the result is the fingerprint of what was published. It is stored so that
    // later changes can be told from what the server has.
    EXPECT_EQ(app->saved.playlists[1].published, 42u);
    EXPECT_EQ(c.clipboard_text(), "https://share.vorna.app/p.html?id=Zz9zZz9zZz");
    EXPECT_EQ(toast(), "Your playlist is public. Link copied.");
    EXPECT_TRUE(app->save_now);

    // Renamed while the call ran: the playlist at the start's position with the same songs.
    app->saved.playlists[2].name = "Renamed";
    // No list is called "Other" any more, so the search by name finds nothing. Position 2 together
    // with the song id dz:9 then identifies the list.
    app->saved.playlists[2].tracks = {song("dz:9", "Nine")};
    app->apply_account_result(Published{43, "Other", "Yy8yYy8yYy", 2, {"dz:9"}}, c);
    EXPECT_EQ(app->saved.playlists[2].public_id, "Yy8yYy8yYy");
    // Deleted meanwhile: nothing gets the id, the link is still copied.
    app->apply_account_result(Published{44, "Gone", "Xx7xXx7xXx", 7, {}}, c);
    // Position 7 lies past the three lists, so the fallback by position must cope with an index
    // out of range.
    EXPECT_EQ(c.clipboard_text(), "https://share.vorna.app/p.html?id=Xx7xXx7xXx");

    // The mark and the cached page are planted to show that a finished upload removes both: the
    // mark so the list can go up again, the page because it shows the old content.
    app->public_updates_in_flight.insert("Ab3dE5gH9k");
    app->page_cache["public:Ab3dE5gH9k"] = PageEntry{};
    app->save_now = false;
    app->apply_account_result(PublicUpdated{77, "Ab3dE5gH9k"}, c);
    EXPECT_EQ(app->saved.playlists[0].published, 77u);
    EXPECT_FALSE(app->public_updates_in_flight.count("Ab3dE5gH9k"));
    EXPECT_FALSE(app->page_cache.count("public:Ab3dE5gH9k"));
    // Unlike Published, a finished update doesn't ask for a save at once.
    EXPECT_FALSE(app->save_now);

    app->apply_account_result(Unpublished{"Ab3dE5gH9k"}, c);
    // The id and the fingerprint go together, since a fingerprint without an id would describe an
    // upload that no longer exists.
    EXPECT_FALSE(app->saved.playlists[0].public_id);
    EXPECT_EQ(app->saved.playlists[0].published, 0u);
    EXPECT_EQ(toast(), "Your playlist is private again");

    // Signing in without an e-mail asks for one; the first sign-in names the local profile.
    open_account_dialog(*app, AccountMode::SignIn).pass = "typed";
    app->apply_account_result(SignedIn{Session{"t", "anna", ""}}, c);
    ASSERT_TRUE(app->account_dialog);
    EXPECT_EQ(app->account_dialog->mode, AccountMode::Email);
    EXPECT_TRUE(app->account_dialog->needs_email);
    // The typed password must not be carried over into the form that follows the sign-in.
    EXPECT_EQ(app->account_dialog->pass, "");
    EXPECT_EQ(app->saved.profile.name, "anna");
    EXPECT_NE(app->saved.profile.created, 0u);
    EXPECT_EQ(toast(), "Signed in as @anna");
    // This session has an e-mail, so the dialog just closes. The profile already has a name, and
    // signing in as bob leaves it alone.
    app->apply_account_result(SignedIn{Session{"t", "bob", "b@example.com"}}, c);
    EXPECT_FALSE(app->account_dialog);
    EXPECT_EQ(app->saved.profile.name, "anna");

    // A refresh opens the e-mail form only when no dialog is open.
    open_account_dialog(*app, AccountMode::SignIn);
    app->apply_account_result(SessionRefreshed{Session{"t", "anna", ""}}, c);
    // The open sign-in form wins over the missing e-mail, so a refresh in the background can't
    // take away what the user is typing.
    EXPECT_EQ(app->account_dialog->mode, AccountMode::SignIn);
    app->account_dialog.reset();
    app->apply_account_result(SessionRefreshed{Session{"t", "anna", ""}}, c);
    EXPECT_EQ(app->account_dialog->mode, AccountMode::Email);

    // A code after the dialog closed is dropped; with a dialog it moves to the reset form.
    app->account_dialog.reset();
    app->apply_account_result(ResetCodeSent{"Sent."}, c);
    EXPECT_FALSE(app->account_dialog);
    AccountDialog& d = open_account_dialog(*app, AccountMode::ForgotPassword);
    d.user = "anna";
    // Code and error are filled in beforehand to show that the move to the reset form clears them,
    // while the user name is kept.
    d.code = "12";
    d.error = "old";
    app->apply_account_result(ResetCodeSent{"Sent."}, c);
    EXPECT_EQ(app->account_dialog->mode, AccountMode::ResetPassword);
    EXPECT_EQ(app->account_dialog->notice, "Sent.");
    EXPECT_EQ(app->account_dialog->user, "anna");
    EXPECT_EQ(app->account_dialog->code, "");
    EXPECT_FALSE(app->account_dialog->error);

    // The first field of Done is the key of the page to drop from the cache, so the profile is
    // loaded again with the saved changes.
    app->page_cache["user:anna"] = PageEntry{};
    app->apply_account_result(Done{"user:anna", "Profile saved"}, c);
    EXPECT_FALSE(app->account_dialog);
    EXPECT_FALSE(app->page_cache.count("user:anna"));
    EXPECT_EQ(toast(), "Profile saved");

    app->apply_account_result(AccountDeleted{}, c);
    // Lists 1 and 2 still carry the ids they got from the Published results above, so the loop
    // really has something to clear.
    for (const auto& p : app->saved.playlists) {
        EXPECT_FALSE(p.public_id);
        EXPECT_EQ(p.published, 0u);
    }
    EXPECT_EQ(toast(), "Your account was deleted");
}

TEST_F(AppAccounts, AStalledServerEndsEachJobWithItsTextAndChangesNothing) {
    using namespace std::chrono_literals;
    // The stall is for good; only the limit decides when each call ends.
    struct ShortLimits {
        // `saved` is initialised before the constructor body changes the limits, and the
        // destructor puts them back even when a failed ASSERT leaves the test early. The agent is
        // shared, so short limits would otherwise reach later tests.
        AgentLimits saved = api_agent().limits();
        ShortLimits() { api_agent().set_limits({1500ms, 0ms, 0ms}); }
        ~ShortLimits() { api_agent().set_limits(saved); }
    } limits;
    fakes::Reply silent = fakes::Reply::json("{}");
    silent.delay = fakes::forever;
    const std::string timed_out = "The request timed out. Check your internet connection.";
    library({playlist("Fine", {song("dz:3", "Three")})});
    start_router();
    jobs.clear(); // the home page's own load at start

    accounts.force("POST", "/login", silent);
    AccountDialog& d = open_account_dialog(*app, AccountMode::SignIn);
    d.user = "anna";
    d.pass = "secret123";
    // Takes the fields typed into the open dialog and starts the job that belongs to its mode,
    // here the sign-in.
    account_forms_ui(*app, ctx());
    EXPECT_EQ(app->account_jobs, 1u);
    run_jobs();
    EXPECT_EQ(app->account_jobs, 0u);
    ASSERT_TRUE(app->account_dialog);
    EXPECT_EQ(app->account_dialog->error, timed_out) << "shown in the dialog it came from";
    EXPECT_FALSE(load_account_session());
    // Where an error goes depends on whether a dialog is open. This one has to be closed so that
    // the next two calls report in a toast.
    app->account_dialog.reset();

    sign_in();
    // Kept for comparison: a time-out says nothing about the session, so it must not sign the user
    // out.
    const auto session = load_account_session();
    // Publishing and reporting start without a dialog, while the profile update opens one. The
    // table so covers both places where the text can appear, and `shown` reads whichever applies.
    const struct {
        const char* method;
        const char* path;
        std::function<void()> start;
    } calls[] = {
        {"POST", "/playlists", [&] { app->publish_playlist(0, ctx()); }},
        {"POST", "/report", [&] { app->report_playlist("Zz9zZz9zZz", ctx()); }},
        {"PUT", "/me", [&] {
             open_account_dialog(*app, AccountMode::PublicProfile).bio = "new words";
             account_forms_ui(*app, ctx());
         }},
    };
    for (const auto& c : calls) {
        accounts.force(c.method, c.path, silent);
        c.start();
        EXPECT_EQ(app->account_jobs, 1u) << c.path;
        run_jobs();
        EXPECT_EQ(app->account_jobs, 0u) << c.path;
        const std::string shown =
            app->account_dialog ? app->account_dialog->error.value_or("") : toast();
        EXPECT_EQ(shown, timed_out) << c.path;
        EXPECT_EQ(load_account_session(), session) << c.path;
        app->account_dialog.reset();
    }
    // Neither call left half a result: the list has no id, and the fake still holds the bio from
    // the fixture.
    EXPECT_FALSE(app->saved.playlists[0].public_id);
    EXPECT_EQ(accounts.user("anna")->bio, "about anna");
    // The stalled replies never end by themselves, so they are let go before the fixture takes the
    // server down.
    web.release_stalls();
}

TEST_F(AppAccounts, ChangedPublicPlaylistsGoUpEveryFourSecondsWhileSignedIn) {
    LocalPlaylist a = playlist("Road", {song("dz:1", "One")});
    a.public_id = "Ab3dE5gH9k";
    // A public list counts as unchanged while `published` equals its fingerprint. The test starts
    // from that state, so the first upload can only come from the edit below.
    a.published = a.fingerprint();
    LocalPlaylist bad = playlist("Restored", {song("dz:2", "Two")});
    bad.public_id = "../me"; // from an old backup: never sent anywhere
    library({a, bad});
    // The fake has to know the list and its owner, or the upload would be refused.
    accounts.add_public({"Ab3dE5gH9k", "anna", "Road"});
    start_router();
    auto puts = [&] { return accounts.calls_to("PUT", "/playlists/Ab3dE5gH9k").size(); };

    // A local file changes the fingerprint, though it is not sent.
    app->saved.playlists[0].tracks.push_back(song("local:/m/x.mp3", "Mine"));
    // Five seconds is past the interval, so being signed out is the only thing that holds the
    // upload back.
    runner->step(5.0);
    run_jobs();
    EXPECT_EQ(puts(), 0u) << "signed out";
    sign_in();
    // One second after signing in is enough, so the passes made while signed out must not start a
    // new four-second wait.
    runner->step(1.0);
    run_jobs();
    EXPECT_EQ(puts(), 1u);
    // The upload stores the new fingerprint, and the next check finds no difference to send.
    EXPECT_EQ(app->saved.playlists[0].published, app->saved.playlists[0].fingerprint());
    EXPECT_EQ(app->account_jobs, 0u);
    // Joined into a path, the id "../me" would give /playlists/../me, which resolves to /me, a
    // different endpoint.
    for (const auto& r : accounts.calls())
        EXPECT_EQ(r.path.find(".."), std::string::npos);

    // Within 4 s nothing; a failed upload is not tried again in this run.
    app->saved.playlists[0].name = "Road 2";
    runner->step(1.0);
    run_jobs();
    EXPECT_EQ(puts(), 1u);
    accounts.force("PUT", "/playlists/{id}", fakes::Reply::text("", 500));
    // With the second before it, this makes 5 s since the upload, so the renamed list is sent and
    // meets the forced error: two uploads in all.
    runner->step(4.0);
    run_jobs();
    EXPECT_EQ(puts(), 2u);
    EXPECT_EQ(toast(), "The accounts server returned an error (HTTP 500).");
    // The server would accept the list again from here, so a count that stays at 2 means no
    // attempt was made, not that one failed.
    accounts.clear_forced();
    runner->step(4.5);
    run_jobs();
    EXPECT_EQ(puts(), 2u);
    // The mark left behind by the failure is what blocks another attempt. Only a successful upload
    // takes the id out.
    EXPECT_TRUE(app->public_updates_in_flight.count("Ab3dE5gH9k"));
}

TEST(UserPageStoreRule, FreshForSixtySeconds) {
    UserPageStore store;
    // The store reads this variable through its clock, so the test moves time by hand and needn't
    // wait.
    auto now = std::chrono::steady_clock::time_point(std::chrono::hours(10));
    store.clock = [&] { return now; };
    std::vector<std::string> fetches;
    // Only records who was asked for. It never fills the store, so the test sets the page itself,
    // as a finished look-up would.
    auto fetch = [&](std::string n) { fetches.push_back(n); };
    EXPECT_FALSE(own_page_for_frame(store, "anna", fetch));
    EXPECT_EQ(fetches.size(), 1u);
    store.page = UserPage{User{"anna"}, {Listed{"Ab3dE5gH9k", "Mix"}}};
    now += std::chrono::seconds(59);
    EXPECT_TRUE(own_page_for_frame(store, "anna", fetch));
    EXPECT_EQ(fetches.size(), 1u);
    // Now exactly 60 s have passed since the first fetch. 59 s was still fresh and 60 is not, so
    // the limit itself already counts as stale.
    now += std::chrono::seconds(1);
    auto stale = own_page_for_frame(store, "anna", fetch);
    EXPECT_EQ(fetches.size(), 2u);
    ASSERT_TRUE(stale); // the old page stays while the new one loads
    // The clock hasn't moved since the second fetch, so only the expiry can cause the third.
    expire_profile_cache(&store);
    (void)own_page_for_frame(store, "anna", fetch);
    EXPECT_EQ(fetches.size(), 3u);
    // Another account: the old page goes at once.
    EXPECT_FALSE(own_page_for_frame(store, "bob", fetch));
    EXPECT_EQ(fetches.back(), "bob");
}

TEST_F(AppAccounts, StartUpRefreshesOrInvitesOnce) {
    library({}, false);
    start_router();
    ASSERT_TRUE(app->account_dialog);
    EXPECT_TRUE(app->account_dialog->welcome);
    EXPECT_EQ(app->account_dialog->mode, AccountMode::SignUp);
    // The flag is set when the invitation opens, not when it is answered, so leaving the dialog
    // unanswered still counts as asked.
    EXPECT_TRUE(app->saved.account_asked);
    // Copied before the runner is reset, then stored as the library for the second start, which
    // must stay without a dialog.
    Saved kept = app->saved;
    runner.reset();
    stored_library(kept);
    start_router();
    EXPECT_FALSE(app->account_dialog);

    sign_in();
    // The reply has no e-mail, which is what makes the refreshed session open the e-mail form.
    accounts.force("GET", "/me", fakes::Reply::json(R"({"user":{"username":"anna"}})"));
    runner.reset();
    start_router();
    // The refresh is only started at this point. Its request goes out when run_jobs runs the body.
    EXPECT_EQ(app->account_jobs, 1u);
    run_jobs();
    EXPECT_EQ(accounts.calls_to("GET", "/me").size(), 1u);
    EXPECT_EQ(app->account_jobs, 0u);
    ASSERT_TRUE(app->account_dialog);
    EXPECT_TRUE(app->account_dialog->needs_email);
}

TEST_F(AppAccounts, ThePublicPlaylistRow) {
    // The four lists cover the cases of the row by index: 0 has only local songs, 1 is public and
    // mixed, 2 is empty, 3 can be shared.
    LocalPlaylist local_only = playlist("Mine", {song("local:/m/a.mp3", "A")});
    LocalPlaylist shared = playlist("Shared", {song("dz:1", "One"), song("local:/m/b.mp3", "B")});
    shared.public_id = "Ab3dE5gH9k";
    library({local_only, shared, playlist("Empty", {}), playlist("Fine", {song("dz:3", "Three")})});
    start_router();
    open(Page::local(0));
    ASSERT_TRUE(widget("Make public"));
    EXPECT_FALSE(widget("Make public")->enabled);
    EXPECT_TRUE(drew("Songs from your computer can't be shared."));
    open(Page::local(2));
    // The button is off for the empty list too, but the text about local songs would be wrong
    // there and must not appear.
    EXPECT_FALSE(widget("Make public")->enabled);
    EXPECT_FALSE(drew("Songs from your computer can't be shared."));

    open(Page::local(1));
    EXPECT_TRUE(drew("1 songs from your computer aren't shared"));
    ASSERT_TRUE(click("Copy link"));
    EXPECT_EQ(ctx().clipboard_text(), "https://share.vorna.app/p.html?id=Ab3dE5gH9k");
    EXPECT_EQ(toast(), "Link copied");
    // Signed out, "Make private" still starts its job, which asks to sign in.
    ASSERT_TRUE(click("Make private"));
    run_jobs();
    EXPECT_EQ(toast(), "Please sign in first.");

    // Signed out, "Make public" offers the sign-up form and starts nothing.
    open(Page::local(3));
    ASSERT_TRUE(click("Make public"));
    ASSERT_TRUE(app->account_dialog);
    EXPECT_EQ(app->account_dialog->mode, AccountMode::SignUp);
    // `jobs` may also hold page loads, so the check looks at the labels and not at whether the
    // list is empty.
    for (const auto& j : jobs)
        EXPECT_NE(j.label, "publish playlist");
    EXPECT_EQ(app->account_jobs, 0u);
    app->account_dialog.reset();
    sign_in();
    // Fixes the id the fake hands out next, so the test can look for it in the library and on the
    // server.
    accounts.next_id = "Pq4rS5tU6v";
    ASSERT_TRUE(click("Make public"));
    EXPECT_EQ(app->account_jobs, 1u);
    // Draws one frame without running the job, which is the only way to see the row while
    // publishing is under way.
    frame();
    EXPECT_FALSE(widget("Make public")->enabled); // busy while it runs
    run_jobs();
    EXPECT_EQ(app->saved.playlists[3].public_id, "Pq4rS5tU6v");
    EXPECT_EQ(accounts.playlist("Pq4rS5tU6v")->name, "Fine");

    // Without an accounts server there is no row.
    env.set("VORNA_DEBUG_ACCOUNTS", "");
    open(Page::local(3));
    EXPECT_FALSE(widget("Copy link"));
}

TEST_F(AppAccounts, TheProfilePage) {
    Saved s;
    s.account_asked = true;
    // "ß" has the two-letter capital "SS", so the initial drawn on the page is longer than one
    // character.
    s.profile.name = "ßtefan";
    // East of UTC this moment already falls in 2025, so "Member since 2024" holds there only if
    // the year is taken in UTC.
    s.profile.created = 1735687800; // 2024-12-31 23:30 UTC
    s.playlists = {playlist("Road", {song("dz:1", "One")})};
    s.liked = {song("dz:5", "Five")};
    stored_library(s);
    accounts.add_public({"Ab3dE5gH9k", "anna", "Shared mix"});
    start_router();
    jobs.clear(); // the home page's own load at start
    open(Page(Page::Kind::Profile));
    EXPECT_TRUE(drew("ßtefan"));
    EXPECT_TRUE(drew("1 playlist · 1 liked songs · Member since 2024"));
    EXPECT_TRUE(drew("SS"));
    EXPECT_TRUE(drew("1 song"));
    // Signed out, the page offers no link and starts no look-up, even though the server already
    // has a public list by anna.
    EXPECT_FALSE(widget("Copy link"));
    EXPECT_FALSE(drew("Public playlists"));
    EXPECT_TRUE(jobs.empty());

    sign_in();
    // This frame notices the session and starts the look-up. run_jobs then runs and drains it, and
    // the frame after that draws the result.
    frame();
    run_jobs(); // the own page's look-up
    frame();
    EXPECT_TRUE(drew("Public playlists"));
    EXPECT_TRUE(drew("@anna"));
    ASSERT_TRUE(click("Copy link"));
    EXPECT_EQ(ctx().clipboard_text(), "https://share.vorna.app/u.html?name=anna");
    ASSERT_TRUE(click("Edit profile"));
    ASSERT_TRUE(app->profile_edit);
    EXPECT_EQ(app->profile_edit->name, "ßtefan");
    EXPECT_FALSE(app->profile_edit->first_run);
}

TEST_F(AppAccounts, ProfilePlaylistRowsOutOfViewKeepTheirPlaceUndrawn) {
    Saved s;
    s.account_asked = true;
    for (int i = 0; i < 60; ++i)
        s.playlists.push_back(playlist("List " + std::to_string(i), {song("dz:" + std::to_string(i), "One")}));
    // Gives the page a section below the playlists, whose position shows how much height the rows
    // took up.
    s.recent = {song("dz:900", "Heard")};
    stored_library(s);
    start_router();
    open(Page(Page::Kind::Profile));
    // Finds a text by its whole content, so "List 1" doesn't match "List 10". A row that wasn't
    // drawn has no shape and gives nullopt.
    const auto box_of = [&](const std::string& text) -> std::optional<ImRect> {
        for (const auto& shape : ctx().shapes().shapes())
            if (shape.kind == gui::ShapeKind::Text && shape.text == text)
                return shape.rect;
        return std::nullopt;
    };
    const auto top_of = [&](const std::string& text) -> std::optional<float> {
        const auto box = box_of(text);
        return box ? std::optional<float>(box->Min.y) : std::nullopt;
    };
    const auto first = top_of("List 0"), second = top_of("List 1");
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(top_of("List 59")) << "far below the window";
    // The section after the rows still starts below all sixty of them.
    const auto heading = top_of("Recently played");
    ASSERT_TRUE(heading);
    // The row height is the distance between the first two rows. With rows 50 px apart and the
    // first at 300, the heading must be at 3299 or lower; the 1 px allows for rounding.
    EXPECT_GE(*heading, *first + 60 * (*second - *first) - 1);
    // Skipping undrawn rows must not shift the indexes: the second row still opens list 1.
    click_at(box_of("List 1")->GetCenter());
    EXPECT_EQ(app->page, Page::local(1));
}

TEST(ProfileRules, SubtitleInitialAndNames) {
    EXPECT_EQ(profile_subtitle(0, 0, 0), "0 playlists · 0 liked songs");
    EXPECT_EQ(profile_subtitle(1, 1, 0), "1 playlist · 1 liked songs");
    EXPECT_EQ(profile_subtitle(2, 3, 1735687800), "2 playlists · 3 liked songs · Member since 2024");
    EXPECT_EQ(profile_initial("ßtefan"), "SS");
    EXPECT_EQ(profile_initial("émile"), "É");
    EXPECT_EQ(profile_initial(""), "");
    // The four escaped bytes form one UTF-8 character. The initial has to take it whole, since its
    // first byte alone would be invalid text.
    EXPECT_EQ(profile_initial("\xF0\x9F\x8E\xB5x"), "\xF0\x9F\x8E\xB5");
    // " a " is three characters long but fails the minimum of 2, so outer spaces don't count. 31
    // letters is one over the limit, and letters outside ASCII are allowed.
    struct Case {
        std::string name;
        std::optional<std::string> error;
    } cases[] = {
        {" a ", "Pick a name with at least 2 characters."},
        {"ab", std::nullopt},
        {std::string(31, 'x'), "Names can be up to 30 characters."},
        {"Ann-Marie_J. 2", std::nullopt},
        {"Zoë Ñandú", std::nullopt},
        {"名前", std::nullopt},
        {"Hi!", "Use letters, numbers, spaces, _ . or -"},
        {"", "Pick a name with at least 2 characters."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(check_display_name(c.name), c.error) << c.name;
}

TEST_F(AppAccounts, SavingTheProfile) {
    library({});
    start_router();
    gui::Ctx& c = ctx();
    const auto covers = dir.path() / "covers";
    const auto crop = dir.path() / "vorna-crop-1.png";
    std::ofstream(crop) << "png";
    // The spaces around name and bio are there to be trimmed, as the checks on the saved profile
    // show.
    ProfileEdit edit{"  Anna  ", "  bio ", crop, false};
    ASSERT_TRUE(app->save_profile_edit(edit, c));
    ASSERT_TRUE(app->saved.profile.picture);
    const auto first = *app->saved.profile.picture;
    EXPECT_EQ(first.parent_path(), covers);
    EXPECT_TRUE(first.filename().string().starts_with("profile-"));
    EXPECT_EQ(first.extension(), ".png");
    // A save uses up the crop file, which is why later steps write it anew.
    EXPECT_FALSE(std::filesystem::exists(crop));
    EXPECT_EQ(app->saved.profile.name, "Anna");
    EXPECT_EQ(app->saved.profile.bio, "bio");
    // Kept to show that a later save leaves the creation time as it was.
    const uint64_t created = app->saved.profile.created;
    EXPECT_NE(created, 0u);

    // A second picture in the same second gets a name of its own; the first one goes.
    std::ofstream(crop) << "png2";
    ASSERT_TRUE(app->save_profile_edit(ProfileEdit{"Anna", "bio", crop, false}, c));
    const auto second = *app->saved.profile.picture;
    EXPECT_NE(second, first);
    EXPECT_TRUE(std::filesystem::exists(second));
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_EQ(app->saved.profile.created, created);

    // Unchanged: nothing copied or removed. Removed: the file stays on disk.
    ASSERT_TRUE(app->save_profile_edit(ProfileEdit{"Anna", "bio", second, false}, c));
    // Handing back the stored path means no change. Treated as a new picture, the file could be
    // removed as the old one while the profile still points to it.
    EXPECT_EQ(app->saved.profile.picture, second);
    ASSERT_TRUE(app->save_profile_edit(ProfileEdit{"Anna", "bio", std::nullopt, false}, c));
    EXPECT_FALSE(app->saved.profile.picture);
    EXPECT_TRUE(std::filesystem::exists(second));

    // A stored picture outside the covers folder is never deleted.
    const auto own_photo = dir.path() / "my-photo.png";
    std::ofstream(own_photo) << "mine";
    // The path is set by hand to a file that the App didn't put in its covers folder. Replacing
    // the picture may then drop the path, but not the file.
    app->saved.profile.picture = own_photo;
    std::ofstream(crop) << "png3";
    ASSERT_TRUE(app->save_profile_edit(ProfileEdit{"Anna", "bio", crop, false}, c));
    EXPECT_TRUE(std::filesystem::exists(own_photo));

    // A picture that can't be copied keeps the editor's work: nothing changes.
    const Profile before = app->saved.profile;
    EXPECT_FALSE(app->save_profile_edit(ProfileEdit{"Other", "x", dir.path() / "missing.png", false}, c));
    // The whole profile is compared, so the new name and bio are refused along with the picture.
    EXPECT_EQ(app->saved.profile, before);
    // Only the start is compared, because the reason in the brackets can differ between platforms.
    EXPECT_TRUE(toast().starts_with("Couldn't copy the picture ("));

    // Signed in, a changed picture and bio go to the account.
    sign_in();
    std::ofstream(crop) << "png4";
    // The profile still has the picture from the earlier save, so nullopt is a removal and goes
    // out as a DELETE. The bio changed as well and takes a PUT of its own.
    ASSERT_TRUE(app->save_profile_edit(ProfileEdit{"Anna", "new bio", std::nullopt, false}, c));
    run_jobs();
    EXPECT_EQ(accounts.calls_to("DELETE", "/me/avatar").size(), 1u);
    EXPECT_EQ(accounts.calls_to("PUT", "/me").size(), 1u);
    EXPECT_EQ(accounts.user("anna")->bio, "new bio");
}

} // namespace
} // namespace vorna
