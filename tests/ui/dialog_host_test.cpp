// The dialog host's walk on the whole headless App: which dialog is on top, the artist picker among
// the other dialogs (its place, its gates, only the topmost taking keys and clicks), and the update
// dialog waiting for the first-run setup.
#include <gtest/gtest.h>

#include "dialogs_harness.h"
#include "gui/modal.h"
#include "ui/dialogs/host.h"
#include "ui/dialogs/steps.h"

namespace vorna {
namespace {

// Runs the whole App without a window and checks how its dialogs stack, gate each other and take
// input. Tests open a dialog by setting the App's own state, run frames, then ask
// ui::topmost_dialog_name() or look through the widgets and shapes of the last frame. Background
// jobs are recorded by label but not run, so a test that needs a job's result puts it into the App
// by hand. Options and the stored library have to be set before the App starts.
ReleaseInfo release() {
    ReleaseInfo r;
    r.version = "9.9.0";
    r.page_url = "https://example.com/releases/9.9.0";
    return r;
}

// The name is built from the id, so id "100" gives the label "Artist 100" that the picker test
// clicks.
ArtistInfo artist(std::string id) {
    ArtistInfo a;
    a.id = id;
    a.name = "Artist " + id;
    return a;
}

class DialogHost : public test::DialogsHarness {
protected:
    std::vector<std::string> started;
    DialogHost() {
        // Returning true tells the App that the job was accepted. The function itself is dropped,
        // so its result never arrives.
        options.start_job = [this](std::string label, std::function<void()>) {
            started.push_back(std::move(label));
            return true;
        };
    }
    // The callback runs when the App exists but has not drawn yet. State that must already hold in
    // the very first frame belongs there.
    void sized_begin(const std::function<void()>& before_first_frame = {}) {
        start();
        if (before_first_frame)
            before_first_frame();
        set_size(1280, 800);
        ctx().shapes().enable(true);
        frame();
    }
    // Gives the library one playlist at index 0, which the delete dialog refers to. Call it before
    // sized_begin(), which starts the App.
    void with_playlist() {
        Saved saved;
        LocalPlaylist p;
        p.name = "Road trip";
        saved.playlists.push_back(p);
        stored_library(saved);
    }
    // Takes the place of the picker's finished job: ends the loading state, drops the receiver and
    // fills in n artists, with ids counting up from 100. The picker must already be open, as it is
    // dereferenced unchecked.
    void answer_picker(size_t n) {
        app->pick_artists->loading = false;
        app->pick_artists->receiver.reset();
        app->pick_artists->found_artists.clear();
        for (size_t i = 0; i < n; ++i)
            app->pick_artists->found_artists.push_back(artist(std::to_string(100 + i)));
    }
};

TEST_F(DialogHost, TopmostDialogIsTheLastOpenOneOfTheWalk) {
    begin();
    struct Case {
        const char* what;
        std::function<void(App&)> open;
        std::string topmost;
    };
    const Case cases[] = {
        {"nothing", [](App&) {}, ""},
        {"crash notice", [](App& a) { a.crash_notice.emplace(); }, "crash-notice"},
        {"crash notice and report form", [](App& a) { a.crash_notice.emplace(); a.report_form.emplace(); }, "report-form"},
        {"update offered", [](App& a) { a.update.state = update::Available{release()}; }, "update"},
        {"update already answered",
         [](App& a) {
             // The offer stays in the state after an answer; the flag alone takes the dialog out
             // of the walk.
             a.update.state = update::Available{release()};
             a.update_dialog_answered = true;
         },
         ""},
        {"update during the setup",
         [](App& a) {
             a.update.state = update::Available{release()};
             a.setup.emplace();
         },
         ""},
        {"update and the picker",
         [](App& a) {
             a.update.state = update::Available{release()};
             a.pick_artists.emplace();
         },
         "pick-artists"},
        {"picker over the credits", [](App& a) { a.pick_artists.emplace(); a.credits_song.emplace(); }, "pick-artists"},
        {"delete over the picker", [](App& a) { a.pick_artists.emplace(); a.delete_playlist_confirm = 0; }, "delete-playlist"},
        {"rename last of all",
         [](App& a) {
             // The new-playlist dialog is set last and the rename form is still on top: the place
             // in the walk decides, not the order of opening.
             a.crash_notice.emplace();
             a.rename_playlist_form.emplace(0, "x");
             a.new_playlist_dialog.emplace();
         },
         "rename-playlist"},
        {"import", [](App& a) { a.import_dialog_open = true; }, "import"},
        {"restore under the crop", [](App& a) { a.pending_restore.emplace(); a.crop.emplace(); }, "crop"},
    };
    // The cases share one App, so each starts by closing whatever the one before left open. No
    // frame runs in this loop; the name is worked out from the App's state alone.
    for (const Case& c : cases) {
        App& a = *app;
        a.crash_notice.reset();
        a.report_form.reset();
        a.update.state = update::Idle{};
        a.update_dialog_answered = false;
        a.setup.reset();
        a.pick_artists.reset();
        a.credits_song.reset();
        a.delete_playlist_confirm.reset();
        a.rename_playlist_form.reset();
        a.new_playlist_dialog.reset();
        a.import_dialog_open = false;
        a.pending_restore.reset();
        a.crop.reset();
        c.open(a);
        EXPECT_EQ(ui::topmost_dialog_name(a), c.topmost) << c.what;
    }
    // The last case leaves the restore and the crop open; they are closed before the fixture is
    // torn down.
    app->crop.reset();
    app->pending_restore.reset();
    app->import_dialog_open = false;
}

TEST_F(DialogHost, PickerSizeFollowsTheScreen) {
    struct Case {
        float w, h, width, list;
    };
    // Width stays within 420 to 760 and list height within 220 to 520. An empty screen gets the
    // lower limits, a 3000 x 2000 one the upper; at 800 high the list's 380 lies in between.
    for (const Case c : {Case{1280, 800, 760, 380}, Case{480, 600, 420, 220}, Case{0, 0, 420, 220}, Case{3000, 2000, 760, 520}}) {
        const ui::PickerSize s = ui::pick_artists_dialog_size(c.w, c.h);
        EXPECT_EQ(s.width, c.width) << c.w << " x " << c.h;
        EXPECT_EQ(s.list_height, c.list) << c.w << " x " << c.h;
    }
}

TEST_F(DialogHost, PickerIsAModalOfTheWalkThatOnlyItsButtonsClose) {
    with_playlist();
    sized_begin();
    app->navigate(Page(Page::Kind::Queue), ctx());
    // Asks the App to open the picker, which it does while running the next frames.
    app->pick_artists_switch = true;
    frames(2);
    ASSERT_TRUE(app->pick_artists);
    EXPECT_TRUE(gui::modal_open(ctx()));
    EXPECT_EQ(ui::topmost_dialog_name(*app), "pick-artists");
    // The artist job was recorded and not run, so the cards appear only after this.
    answer_picker(3);
    frame();
    for (const char* label : {"Artist 100", "Artist 101", "Artist 102"})
        ASSERT_TRUE(click(label)) << label;
    ASSERT_TRUE(widget("Continue"));

    // Neither Escape nor the backdrop closes it.
    key(test::key_escape);
    click_at(ImVec2(10, 10));
    EXPECT_TRUE(app->pick_artists);

    // A dialog later in the walk lies on top and takes the keys and the clicks.
    const ImVec2 continue_at = widget("Continue")->rect.GetCenter();
    // An optional playlist index: 0 means that the first playlist is up for deletion, not that the
    // dialog is closed.
    app->delete_playlist_confirm = 0;
    frames(2);
    EXPECT_EQ(ui::topmost_dialog_name(*app), "delete-playlist");
    click_at(continue_at);
    EXPECT_TRUE(app->pick_artists) << "the click lands on the delete dialog's backdrop";
    EXPECT_TRUE(app->delete_playlist_confirm);
    key(test::key_escape); // one Escape closes the delete dialog alone
    EXPECT_FALSE(app->delete_playlist_confirm);
    EXPECT_TRUE(app->pick_artists);
    EXPECT_TRUE(app->saved.followed_artists.empty());
    // Escape cancelled the deletion, so the playlist is still there.
    ASSERT_EQ(app->saved.playlists.size(), 1u);
    frames(2);

    // On top again, its Enter continues with three picks (no card holding the focus).
    ctx().focus().request(0);
    key(test::key_enter);
    EXPECT_FALSE(app->pick_artists);
    // The three cards clicked before the delete dialog came up are still picked; covering the
    // picker does not reset it.
    EXPECT_EQ(app->saved.followed_artists.size(), 3u);
    EXPECT_TRUE(app->saved.artists_picked);
    EXPECT_EQ(ui::topmost_dialog_name(*app), "");
}

TEST_F(DialogHost, PickerOpensByItselfOnlyWhenNoAccountDialogOrEditorShows) {
    options.start_jobs = true;
    // Held back while either shows.
    sized_begin([this] { app->account_dialog.emplace(); });
    frames(2);
    EXPECT_FALSE(app->pick_artists);
    app->account_dialog.reset();
    app->profile_edit.emplace();
    frames(2);
    EXPECT_FALSE(app->pick_artists);
    // Being held back does not count as having picked, so the picker may still open later.
    EXPECT_FALSE(app->saved.artists_picked);
    app->profile_edit.reset();
    frames(2);
    ASSERT_TRUE(app->pick_artists);
    // Several frames have passed with the picker open, yet the job was started once and not once a
    // frame.
    EXPECT_EQ(std::count(started.begin(), started.end(), "pick artists"), 1);
    EXPECT_TRUE(widget("Skip"));
}

TEST_F(DialogHost, CrashReportShowsItsLinesInViewOnly) {
    sized_begin();
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "line " + std::to_string(i) + "\n";
    text += "last line without a break";
    app->crash_notice = CrashNotice{"/tmp/report.txt", text};
    frames(3);
    EXPECT_TRUE(drew("line 0"));
    EXPECT_TRUE(drew("line 5"));
    EXPECT_FALSE(drew("line 4000"));
    size_t lines = 0;
    // Counts the report lines drawn in the last frame by adding up true values. The closing "last
    // line" does not match the prefix.
    for (const auto& sh : ctx().shapes().shapes())
        lines += sh.kind == gui::ShapeKind::Text && sh.text.starts_with("line ");
    EXPECT_LT(lines, 20u) << "only what the 160-point area shows";
    // A short report, replaced in place, is read anew.
    app->crash_notice->text = "alpha\nbeta";
    frames(2);
    EXPECT_TRUE(drew("alpha"));
    EXPECT_TRUE(drew("beta"));
    EXPECT_FALSE(drew("line 0"));
}

TEST_F(DialogHost, UpdateDialogWaitsForTheSetupAndThePicker) {
    sized_begin();
    // The offer is there from the start and stays; only the setup and the picker in front of it
    // change below.
    app->update.state = update::Available{release()};
    app->setup.emplace();
    frames(3);
    EXPECT_FALSE(widget("Later")) << "not under the setup's overlay";
    EXPECT_FALSE(app->update_dialog_answered);
    app->setup.reset();
    app->pick_artists.emplace();
    frames(2);
    EXPECT_FALSE(widget("Later"));
    app->pick_artists.reset();
    frames(2);
    ASSERT_TRUE(widget("Later")) << "offered once the setup and the picker are gone";
    EXPECT_EQ(ui::topmost_dialog_name(*app), "update");
    // Escape counts as an answer: the flag is set, and the dialog leaves the walk although the
    // update is still available.
    key(test::key_escape);
    EXPECT_TRUE(app->update_dialog_answered);
    EXPECT_EQ(ui::topmost_dialog_name(*app), "");
}

} // namespace
} // namespace vorna
