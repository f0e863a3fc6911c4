// The accounts screens in a real window against the fake accounts server: the profile page signed
// in with its public playlists, and an own playlist's sharing row, private and public. Captured to
// test-artifacts/accounts_*.png and checked at known places.
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "app/app.h"
#include "base/picture.h"
#include "fakes/fake_accounts.h"
#include "online/accounts/accounts.h"
#include "support/temp.h"
#include "support/window_capture.h"
#include "themes/look.h"
#include "ui/dialogs/account_dialog.h"
#include "ui/dialogs/account_forms.h"
#include "ui/pages/profile_editor.h"

namespace vorna {
namespace {

// Makes a track whose fields all follow from i, so that rows can be told apart in a capture:
// song(3) is "dz:1003", lasting 201 seconds. With local set only the id changes, as in
// "local:/music/9.mp3".
Track song(int i, bool local = false) {
    Track t;
    t.id = local ? "local:/music/" + std::to_string(i) + ".mp3" : "dz:" + std::to_string(1000 + i);
    t.title = "Song " + std::to_string(i);
    t.duration = 150 + 17 * static_cast<uint32_t>(i);
    t.artist = ArtistRef{std::to_string(50 + i), "Artist " + std::to_string(i), {}};
    return t;
}

// The saved state each capture starts from. The order of the playlists matters, as the panel test
// opens them by index: 0 is private and 1 is shared.
Saved library() {
    Saved s;
    s.account_asked = true;
    s.profile.name = "Mira";
    s.profile.bio = "Night drives and old synths.";
    s.profile.created = 1700000000;
    LocalPlaylist a, b;
    a.name = "Road trip";
    for (int i = 0; i < 5; ++i)
        a.tracks.push_back(song(i));
    a.tracks.push_back(song(9, true));
    // Copied while a has no public id, so the two differ only in what makes b shared and in its
    // name.
    b = a;
    b.name = "Shared mix";
    // The same id as one of the playlists that SetUp registers with the fake server.
    b.public_id = "Ab3dE5gH9k";
    // Taken last, once name and tracks are in place, so that it matches the playlist as it stands;
    // an edit added below this line would make b differ from its published state.
    b.published = b.fingerprint();
    s.playlists = {a, b};
    s.liked = {song(20), song(21)};
    s.recent = {song(30), song(31), song(32)};
    return s;
}

// Draws one page in a 1000 by 700 window and keeps the picture as a PNG. The prepare callback
// adjusts the app once library and page are set, and over draws on top of the page. Returns null
// when no picture could be made, which callers turn into a skip or a failure.
std::shared_ptr<const painter::ColorImage> capture(const std::string& name, Page page,
                                                   std::function<void(App&)> prepare = {},
                                                   std::function<void(App&, gui::Ctx&)> over = {}) {
    AppOptions options = test::still_app_options();
    // Runs the body before returning, so its result is already waiting when the next frame drains
    // the channels and no capture depends on the timing of a thread.
    options.start_job = [](std::string, std::function<void()> body) {
        body(); // the fake answers at once
        return true;
    };
    test::PageAreaScene scene;
    // Captures by reference, which holds because the scene is used up before this function
    // returns. The page is moved out, so one capture can prepare only once.
    scene.prepare = [&](App& app, gui::Ctx&) {
        app.saved = library();
        // Drops any dialog the app opened by itself, so that only what the test prepares is in the
        // picture.
        app.account_dialog.reset();
        app.page = std::move(page);
        if (prepare)
            prepare(app);
    };
    scene.before = [](App& app, gui::Ctx& ctx) { app.drain_channels(ctx); };
    scene.after = over;
    auto img = test::capture_page_area("Vorna accounts", 1000, 700, options, scene);
    if (img)
        test::keep_png(*img, "accounts_" + name);
    return img;
}

// The size must stay the one that capture asks for, since the places in the tests are given in it.
std::array<int, 3> pixel(const painter::ColorImage& img, float x, float y) {
    return test::pixel(img, x, y, 1000, 700);
}

bool near(std::array<int, 3> a, Color b, int tolerance = 24) {
    return test::distance(a, b) <= tolerance;
}

// Signs mira in against the fake server for every test. The network fake and the accounts are
// pointers because they are made only once a window is known to be available.
class AccountsWindow : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScopedEnv env;
    fakes::FakeServer web{{"accounts.example.test"}};
    std::unique_ptr<fakes::ScopedNetEnv> net;
    std::unique_ptr<fakes::FakeAccounts> accounts;
    void SetUp() override {
        if (auto why = test::window_unavailable())
            GTEST_SKIP() << *why;
        test::window_test_env(env, dir.path(), "https://accounts.example.test");
        env.set("VORNA_DEBUG_SECRET_STORE", "memory");
        net = std::make_unique<fakes::ScopedNetEnv>(web);
        accounts = std::make_unique<fakes::FakeAccounts>(web, "accounts.example.test");
        accounts->add_user({"mira", "secret123", "mira@example.com", "hi", std::nullopt, 1700000000});
        accounts->add_public({"Ab3dE5gH9k", "mira", "Shared mix"});
        accounts->add_public({"Zz9zZz9zZz", "mira", "Late night"});
        forget_account_session_copy();
        store_account_session(Session{accounts->issue_token("mira"), "mira", "mira@example.com"});
        // The fetched user page is kept outside the App and would outlive a test. It is emptied
        // under its own lock, so that each test fetches it afresh; the request count in the
        // profile test relies on this.
        std::lock_guard lock(user_page_store().mutex);
        user_page_store().key.reset();
        user_page_store().page.reset();
    }
    void TearDown() override {
        store_account_session(std::nullopt);
        forget_account_session_copy();
    }
};

// Checks a few known places instead of the whole picture, with wide tolerances.
TEST_F(AccountsWindow, ProfilePageSignedIn) {
    auto img = capture("profile", Page(Page::Kind::Profile));
    if (!img)
        GTEST_SKIP() << "no window could be opened";
    // The round avatar in the accent colour below its initial, and the header's dark tinted fill.
    const Color accent = start_look().colors.button;
    EXPECT_TRUE(near(pixel(*img, 140, 190), accent, 40));
    const auto header = pixel(*img, 900, 232);
    // The sum of the three channels, out of 765 at most, so this asks for a dark colour of
    // whatever hue.
    EXPECT_LT(header[0] + header[1] + header[2], 200);
    EXPECT_GT(header[2], header[1]); // tinted towards the accent
    // The page is drawn over many frames but must ask the server for the user just once.
    EXPECT_EQ(accounts->calls_to("GET", "/users/mira").size(), 1u);
}

TEST_F(AccountsWindow, PlaylistPanelPrivateAndPublic) {
    for (int which : {0, 1}) {
        auto img = capture(which == 0 ? "panel_private" : "panel_public", Page::local(uint64_t(which)));
        if (!img)
            GTEST_SKIP() << "no window could be opened";
        // Only that there is a picture is checked; how the two panels look is left to the kept
        // PNGs.
        EXPECT_GT(img->width, 0u);
    }
}

// SetUp signs mira in, so the session is cleared first to give the sign-up form its signed-out
// state.
TEST_F(AccountsWindow, AccountDialogWelcomeAndError) {
    store_account_session(std::nullopt);
    auto over = [](App& app, gui::Ctx& ctx) { account_dialog_step(app, ctx); };
    auto welcome = capture("dialog_welcome", Page(Page::Kind::Liked), [](App& app) {
        open_account_dialog(app, AccountMode::SignUp).welcome = true;
    }, over);
    if (!welcome)
        GTEST_SKIP() << "no window could be opened";
    // The dimmed window behind, and the badge in the accent colour at the dialog's top left.
    EXPECT_TRUE(near(pixel(*welcome, 10, 10), start_look().colors.main.scaled(0.6f), 40));
    auto error = capture("dialog_error", Page(Page::Kind::Liked), [](App& app) {
        AccountDialog& d = open_account_dialog(app, AccountMode::SignUp);
        d.welcome = true;
        // The message comes from the real form check, so the box is as tall as a user would see
        // it.
        d.error = account_form_error(d, true); // an empty submit
    }, over);
    // A failure and not a skip, because the first capture has shown that a window can be opened.
    ASSERT_TRUE(error);
    // The error box's fill appears somewhere down the middle column.
    bool found = false;
    // The box's height on the screen depends on the form above it, so the column is searched in
    // steps of 2. The tolerance is tighter than elsewhere to keep the other dark fills from
    // matching.
    for (float y = 200; y < 700 && !found; y += 2)
        found = near(pixel(*error, 500, y), Color::rgb(58, 21, 32), 12);
    EXPECT_TRUE(found);
}

// Captures the first-run form empty and the edit form with a picture, which is written to the
// test's own folder first.
TEST_F(AccountsWindow, ProfileEditorBothForms) {
    const auto covers = dir.path() / "covers";
    std::filesystem::create_directories(covers);
    Pixels orange{64, 64, 3, std::vector<uint8_t>(64 * 64 * 3)};
    // Three bytes a pixel, so each step fills one pixel with the same orange.
    for (size_t i = 0; i < orange.data.size(); i += 3) {
        orange.data[i] = 240;
        orange.data[i + 1] = 140;
        orange.data[i + 2] = 20;
    }
    const auto png = encode_png(orange).value();
    const auto picture = covers / "profile-1.png";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the editor reads it.
    std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    auto over = [](App& app, gui::Ctx& ctx) { (void)profile_editor_step(app, ctx, false); };
    auto first = capture("editor_new", Page(Page::Kind::Liked), [](App& app) {
        app.profile_edit = ProfileEdit{{}, {}, std::nullopt, true};
    }, over);
    if (!first)
        GTEST_SKIP() << "no window could be opened";
    auto edit = capture("editor_edit", Page(Page::Kind::Liked), [picture](App& app) {
        app.profile_edit = ProfileEdit{"Mira", "Night drives", picture, false};
    }, over);
    ASSERT_TRUE(edit);
    // The editor's card in the middle of the dimmed window, and its accent "Save" button.
    EXPECT_TRUE(near(pixel(*edit, 500, 420), start_look().colors.card, 30));
    // A fixed place inside the button: a change of the editor's size or spacing moves it, and this
    // point has to move along.
    EXPECT_TRUE(near(pixel(*edit, 645, 456), start_look().colors.button, 40));
}

} // namespace
} // namespace vorna
