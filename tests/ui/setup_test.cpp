// The first-run setup on the whole headless App: when it starts, its steps, the account job's
// answer and its end.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dialogs_harness.h"
#include "themes/theme_list.h"
#include "ui/parts/dialog_seams.h"
#include "ui/setup/setup_wizard.h"

namespace vorna {
namespace {

// Starts the App with the first-run setup switched on. The options and the environment are set in
// the constructor because each test calls begin() itself, some of them several times.
class Setup : public test::DialogsHarness {
protected:
    Setup() {
        options.first_run_setup = true;
        env.set("VORNA_DEBUG_ACCOUNTS", std::string()); // no online features
    }
    // The seams outlive a test. One test puts in a lambda that refers to its own local vector,
    // which must not be left behind for the next.
    ~Setup() override { ui::dialog_seams() = {}; }
};

TEST_F(Setup, StartsOnlyForAFreshLibrary) {
    // Each case changes one thing in an otherwise fresh library, so a failure names the single
    // sign that was missed. The lambdas capture nothing, which lets them convert to plain function
    // pointers.
    struct Case {
        const char* what;
        void (*change)(Saved&);
        bool starts;
    } cases[] = {
        {"fresh", [](Saved&) {}, true},
        {"intro seen", [](Saved& s) { s.intro_seen = true; }, false},
        {"profile made", [](Saved& s) { s.profile.created = 5; }, false},
        {"an artist followed", [](Saved& s) { s.followed_artists.push_back(ArtistInfo{}); }, false},
        {"setup done", [](Saved& s) { s.setup_done = true; }, false},
    };
    for (const Case& c : cases) {
        Saved saved;
        c.change(saved);
        // The library has to be stored before begin(), as the choice to start the setup is made
        // from what the App loads.
        stored_library(saved);
        begin();
        EXPECT_EQ(app->setup.has_value(), c.starts) << c.what;
        if (c.starts) {
            // Starting the setup marks the separate account, artist and profile questions as dealt
            // with, while setup_done waits for the end.
            EXPECT_TRUE(app->saved.account_asked && app->saved.artists_picked && app->saved.profile.skipped);
            EXPECT_FALSE(app->saved.setup_done);
        } else {
            // A library that is already in use is marked as done straight away, so the setup won't
            // start for it later either.
            EXPECT_TRUE(app->saved.setup_done) << c.what;
        }
    }
}

TEST_F(Setup, WalksToTheEndAppliesTheSettingsAndNeverReturns) {
    begin();
    ASSERT_TRUE(app->setup);
    frames(3);
    EXPECT_TRUE(drew("Welcome to Vorna!"));
    key(test::key_enter); // without an accounts server the account step is skipped
    ASSERT_TRUE(app->setup);
    EXPECT_EQ(app->setup->step, setup_artists);
    frames(3);
    // Skipping the artists still leads to the settings step; it doesn't end the setup.
    ASSERT_TRUE(click("Skip"));
    EXPECT_EQ(app->setup->step, setup_settings);
    frames(3);
    // The frames between the clicks let the page be drawn in its new state before the next button
    // is looked for.
    ASSERT_TRUE(click("Gaming Mode"));
    EXPECT_EQ(app->saved.settings.perf_mode, Mode::Gaming);
    frames(2);
    ASSERT_TRUE(click("Ultra-Gaming Mode"));
    EXPECT_EQ(app->saved.settings.perf_mode, Mode::UltraLow);
    frames(2);
    // Ultra-Gaming builds on Gaming, so one click here goes from UltraLow right to Normal, not
    // back to Gaming.
    ASSERT_TRUE(click("Gaming Mode")); // off ends Ultra-Gaming too
    EXPECT_EQ(app->saved.settings.perf_mode, Mode::Normal);
    // The mode changes made in the setup leave no toast behind.
    EXPECT_FALSE(app->toast_slot);
    frames(2);
    ASSERT_TRUE(click("Continue"));
    EXPECT_EQ(app->setup->step, setup_theme);
    frames(3);
    ASSERT_TRUE(click("Finish"));
    EXPECT_EQ(app->setup->step, setup_done_step);
    // The last step closes by itself as time passes. The limit of 200 steps of 0.05 s, ten seconds
    // in all, keeps a setup that never ends from hanging the test.
    for (int i = 0; i < 200 && app->setup; ++i)
        runner->step(0.05);
    EXPECT_FALSE(app->setup);
    EXPECT_TRUE(app->saved.setup_done);
    // The intro comes after the setup, once it has closed.
    EXPECT_TRUE(app->intro);
}

TEST_F(Setup, ArtistStepPicksInThePickerViewAndThemeCardsShowTheirOwnColours) {
    std::vector<std::string> started;
    // Takes the place of the job launcher: it notes the label, reports success and never runs the
    // job, so no artists arrive unless the test adds them.
    options.start_job = [&started](std::string label, std::function<void()>) {
        started.push_back(std::move(label));
        return true;
    };
    begin();
    frames(2);
    key(test::key_enter);
    ASSERT_EQ(app->setup->step, setup_artists);
    frames(2);
    ASSERT_TRUE(app->setup->picker);
    EXPECT_EQ(started, (std::vector<std::string>{"pick artists"})) << "through the App's job launcher";
    PickArtists& picker = *app->setup->picker;
    // Stands in for the job's answer: loading is over and nothing more is awaited, so the picker
    // shows the artists put in below.
    picker.loading = false;
    picker.receiver.reset();
    for (const char* id : {"7", "8", "9"}) {
        ArtistInfo a;
        a.id = id;
        a.name = std::string("Artist ") + id;
        picker.found_artists.push_back(a);
    }
    frames(2);
    // The picker's own round cards, in its grid.
    ASSERT_TRUE(click("Artist 9"));
    ASSERT_TRUE(click("Artist 7"));
    frames(2);
    ASSERT_TRUE(widget("Artist 9") && widget("Artist 9")->selected);
    EXPECT_TRUE(*widget("Artist 9")->selected);
    // With two artists picked the button names how many are still needed and stays disabled; the
    // third pick turns it into "Continue".
    ASSERT_TRUE(widget("Pick 1"));
    EXPECT_FALSE(widget("Pick 1")->enabled);
    ASSERT_TRUE(click("Artist 8"));
    frames(2);
    ASSERT_TRUE(click("Continue"));
    ASSERT_EQ(app->setup->step, setup_settings);
    std::vector<std::string> ids;
    for (const ArtistInfo& a : app->saved.followed_artists)
        ids.push_back(a.id);
    // The artists are followed in the order they were clicked, 9, 7, 8, not in the order of the
    // list.
    EXPECT_EQ(ids, (std::vector<std::string>{"9", "7", "8"}));

    frames(3);
    ASSERT_TRUE(click("Continue"));
    ASSERT_EQ(app->setup->step, setup_theme);
    for (int i = 0; i < 4; ++i)
        runner->step(0.25); // past the card's fade
    frame();
    size_t cards = 0;
    for (const Theme& t : app->themes) {
        if (!t.builtin || t.name == hidden_theme)
            continue;
        ++cards;
        const gui::WidgetInfo* card = widget(t.name);
        ASSERT_TRUE(card) << t.name;
        // The preview's window and its sidebar, in the theme's first scheme, at the card's corner.
        bool main = false, sidebar = false;
        for (const gui::Shape& sh : ctx().shapes().shapes()) {
            // The window and the sidebar of a preview both start at the card's top left corner, so
            // position picks out the candidates, and colour with width tells the two apart: full
            // card width or 44 px.
            if (sh.kind != gui::ShapeKind::RectFilled || sh.rect.Min.x != card->rect.Min.x || sh.rect.Min.y != card->rect.Min.y)
                continue;
            main |= sh.color == t.schemes.front().main && sh.rect.GetWidth() == card->rect.GetWidth();
            sidebar |= sh.color == t.schemes.front().sidebar && sh.rect.GetWidth() == 44;
        }
        EXPECT_TRUE(main && sidebar) << t.name;
    }
    // Without this the loop would also pass if there were no cards to look at.
    EXPECT_GE(cards, 2u);
    EXPECT_FALSE(widget(std::string(hidden_theme)));
}

TEST(SetupRules, PerfModeGreetingAndUsernames) {
    // The first argument is Gaming and the second Ultra-Gaming. Ultra-Gaming alone counts for
    // nothing, which is why switching Gaming off ends both.
    EXPECT_EQ(ui::setup_perf_mode(false, true), Mode::Normal);
    EXPECT_EQ(ui::setup_perf_mode(true, false), Mode::Gaming);
    EXPECT_EQ(ui::setup_perf_mode(true, true), Mode::UltraLow);
    // The values fit a linear fade in over 0.4 s and a fade out over the last 0.5 s: 1.45 is
    // halfway between 1.2 and 1.7.
    EXPECT_FLOAT_EQ(ui::setup_greeting_opacity(0), 0);
    EXPECT_FLOAT_EQ(ui::setup_greeting_opacity(0.2), 0.5f);
    EXPECT_FLOAT_EQ(ui::setup_greeting_opacity(1.0), 1);
    EXPECT_FLOAT_EQ(ui::setup_greeting_opacity(1.45), 0.5f);
    EXPECT_FLOAT_EQ(ui::setup_greeting_opacity(1.7), 0);
    // The width depends on the step and shrinks with the window, but not below 380, even when the
    // window is only 300 wide.
    EXPECT_EQ(ui::setup_card_width(2, 2000), 760);
    EXPECT_EQ(ui::setup_card_width(0, 2000), 560);
    EXPECT_EQ(ui::setup_card_width(4, 300), 380);
    // A name has 3 to 20 characters, and this list holds both near misses, 2 and 21 letters. Dots
    // and underscores are accepted; spaces, "@" and "-" are not.
    for (const char* bad : {"ab", "abcdefghijklmnopqrstu", "a b", "a@b", "a-b", ""})
        EXPECT_FALSE(ui::setup_username_ok(bad)) << bad;
    for (const char* good : {"abc", "a.b_c9", "abcdefghijklmnopqrst"})
        EXPECT_TRUE(ui::setup_username_ok(good)) << good;
}

// The sign-up form in a low window and a tall one, with no error and with one of two rows: its
// buttons and the rings Tab gives them (4 px out) stay inside the card, and its fields keep apart.
TEST_F(Setup, TheSignUpFormKeepsItsButtonsAndTheirRingsInsideTheCard) {
    struct Case {
        float w, h;
        const char* error;
    } cases[] = {{980, 620, nullptr},
                 {980, 620, "That username is taken, and this line goes on and on, well past the width of the card, until it takes a second row."},
                 {1280, 800, nullptr},
                 {1280, 800, "That username is taken, and this line goes on and on, well past the width of the card, until it takes a second row."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.w)) + "x" + std::to_string(int(c.h)) + (c.error ? " with an error" : ""));
        begin();
        set_size(c.w, c.h);
        ASSERT_TRUE(app->setup);
        // The step is set directly, since without an accounts server the walk from the welcome
        // page passes it by.
        app->setup->step = setup_account;
        app->setup->log_in = false;
        if (c.error)
            app->setup->error = c.error;
        frames(40); // past the step's slide and the card's height settling
        // The card has no widget of its own to ask for, so it is found by its corner radius of 22;
        // the last such shape counts.
        std::optional<ImRect> card;
        for (const gui::Shape& s : ctx().shapes().shapes())
            if (s.kind == gui::ShapeKind::RectFilled && s.radius == 22)
                card = s.rect;
        ASSERT_TRUE(card) << "no card";
        std::vector<ImRect> fields;
        for (const char* label : {"Create account", "Skip", "Already have an account? Log in", "Email", "Username",
                                  "Password", "Password again"}) {
            const gui::WidgetInfo* w = widget(label);
            ASSERT_TRUE(w) << label;
            ImRect ring = w->rect;
            // From here on the rectangle includes the focus ring. As both neighbours grow by 4 px,
            // controls less than 8 px apart count as overlapping below.
            ring.Expand(4);
            EXPECT_TRUE(card->Contains(ring)) << label << " at " << w->rect.Min.y << "–" << w->rect.Max.y
                                              << " reaches past the card's " << card->Min.y << "–" << card->Max.y;
            fields.push_back(ring);
        }
        // Compares each pair once. The numbers in a failure are positions in the list of labels
        // above.
        for (size_t i = 0; i < fields.size(); ++i)
            for (size_t j = i + 1; j < fields.size(); ++j)
                EXPECT_FALSE(fields[i].Overlaps(fields[j])) << i << " and " << j << " overlap";
    }
}

TEST_F(Setup, ALateSignInIsAppliedWithoutGoingBack) {
    std::vector<std::string> signed_in;
    // Replaces the real sign-in with a note of the username, so the test can count how often and
    // in what order sign-ins are applied.
    ui::dialog_seams().apply_sign_in = [&](App&, const Session& s, gui::Ctx&) { signed_in.push_back(s.username); };
    begin();
    struct Case {
        uint8_t step;
        uint8_t after;
    } cases[] = {{setup_account, setup_artists}, {setup_settings, setup_settings},
                 {setup_theme, setup_theme}};
    // The answer is already waiting in the channel when it is taken. Only the account step moves
    // on, to the artists; a user who has gone further keeps their step, yet the sign-in is applied
    // and the busy state ends.
    for (const Case& c : cases) {
        SetupState s;
        s.step = c.step;
        s.busy = true;
        auto [tx, rx] = make_channel<SetupAccountMessage>();
        s.account_rx = std::move(rx);
        tx.send(Session{"t", "ada", ""});
        ui::take_setup_account_result(*app, s, ctx());
        EXPECT_EQ(s.step, c.after);
        EXPECT_EQ(s.signed_in_name, "ada");
        EXPECT_FALSE(s.busy);
    }
    // A sign-in still running when the setup ended reaches the App all the same.
    auto [tx, rx] = make_channel<SetupAccountMessage>();
    // The receiver now belongs to the App, not to a setup state. The first frame finds the channel
    // empty and has to keep waiting; the second takes the message and drops the receiver.
    app->setup_account_rx = std::move(rx);
    frame();
    tx.send(Session{"t", "late", ""});
    frame();
    EXPECT_FALSE(app->setup_account_rx);
    // Exactly four entries: one from each case and the late one, none applied twice.
    EXPECT_EQ(signed_in, (std::vector<std::string>{"ada", "ada", "ada", "late"}));
}

} // namespace
} // namespace vorna
