// The Pick artists dialog on the headless runner: opened by the start switch, cards picked and
// unpicked, "Pick 1" until three are picked, Continue following them in order, Skip.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/app_harness.h"
#include "gui/headless.h"
#include "ui/parts/pick_artists_view.h"

namespace vorna {
namespace {

// Drives the picker through real pointer events while the start_job stub only records each label
// and reports success. The job's function is dropped unrun, so no reply ever arrives by itself and
// the picker keeps loading until answer() files one by hand.
class PickArtistsDialog : public test::AppHarness {
protected:
    std::vector<std::string> started;
    PickArtistsDialog() {
        options.start_job = [this](std::string label, std::function<void()>) {
            started.push_back(std::move(label));
            return true;
        };
    }
    // Settles the App, jumps 20 s of UI time and settles again, so timed work from the start is
    // over before a test looks at the picker.
    void start_dialog() {
        start();
        set_size(1280, 800);
        runner->run_until_idle();
        runner->step(20.0);
        runner->run_until_idle();
    }
    void frame() { runner->step(1.0 / 60.0); }
    const gui::WidgetInfo* widget(const std::string& label) { return runner->ctx().find_widget(label); }
    // Move, press and release each get a frame of their own, as a real click would. The position
    // is read once before them, so the widget must stay put meanwhile. A failed ASSERT here leaves
    // only this helper, not the calling test.
    void click(const std::string& label) {
        const gui::WidgetInfo* w = widget(label);
        ASSERT_TRUE(w) << label;
        const ImVec2 c = w->rect.GetCenter();
        runner->push(gui::Event::moved(c.x, c.y));
        frame();
        runner->push(gui::Event::press(0, true));
        frame();
        runner->push(gui::Event::press(0, false));
        frame();
    }
    // Plays the part of a finished look-up; the picker must already be open. Ids count up from 100
    // by position, so {"Ay", "Bee", "Cee", "Dee"} become 100 to 103.
    void answer(std::vector<std::string> names) {
        app->pick_artists->loading = false;
        app->pick_artists->receiver.reset();
        app->pick_artists->found_artists.clear();
        for (size_t i = 0; i < names.size(); ++i) {
            ArtistInfo a;
            a.id = std::to_string(100 + i);
            a.name = names[i];
            app->pick_artists->found_artists.push_back(a);
        }
        frame();
    }
};

TEST_F(PickArtistsDialog, PicksBecomeFollowedArtistsInOrder) {
    start_dialog();
    EXPECT_FALSE(app->pick_artists) << "tests start no picker by themselves";
    // The same id that answer() gives the second name, so the Bee card stands for an artist
    // already followed.
    ArtistInfo b;
    b.id = "101";
    b.name = "Bee";
    app->saved.followed_artists = {b};
    app->pick_artists_switch = true;
    frame();
    ASSERT_TRUE(app->pick_artists);
    EXPECT_EQ(started, (std::vector<std::string>{"pick artists"})) << "the chart artists are asked for at once";
    frame();
    EXPECT_TRUE(widget("Skip"));

    answer({"Ay", "Bee", "Cee", "Dee"});
    click("Ay");
    click("Bee");
    // Ay and Bee make two of the three needed; Bee counts although already followed.
    ASSERT_TRUE(widget("Pick 1"));
    EXPECT_FALSE(widget("Pick 1")->enabled);
    click("Dee");
    click("Dee"); // unpicked again
    ASSERT_TRUE(widget("Pick 1"));
    click("Cee");
    frame();
    ASSERT_TRUE(widget("Continue"));
    EXPECT_TRUE(*widget("Cee")->selected);
    click("Continue");
    EXPECT_FALSE(app->pick_artists);
    EXPECT_TRUE(app->saved.artists_picked);
    std::vector<std::string> ids;
    for (const ArtistInfo& a : app->saved.followed_artists)
        ids.push_back(a.id);
    // New picks go in front in the order picked, 100 then 102. Dee's 103 is missing because it was
    // unpicked.
    EXPECT_EQ(ids, (std::vector<std::string>{"100", "102", "101"})) << "Bee keeps its old place";
}

TEST_F(PickArtistsDialog, SkipFollowsNobodyAndAChipSearchesAtOnce) {
    start_dialog();
    // Away from Home, whose genre chips carry the same names as the picker's.
    app->navigate(Page(Page::Kind::Queue), runner->ctx());
    app->pick_artists_switch = true;
    frame();
    frame();
    answer({"Ay"});
    click("Rock");
    EXPECT_EQ(app->pick_artists->chosen_genres, (std::vector<uint32_t>{152}));
    // One job from opening the picker and one from the chip.
    EXPECT_EQ(started.size(), 2u);
    EXPECT_TRUE(app->pick_artists->loading);
    frame();
    EXPECT_TRUE(widget("Skip"));
    click("Skip");
    EXPECT_FALSE(app->pick_artists);
    EXPECT_TRUE(app->saved.artists_picked);
    EXPECT_TRUE(app->saved.followed_artists.empty());
    EXPECT_FALSE(app->toast_slot && app->toast_slot->text.find("home page") != std::string::npos);
}

// The picker opens by itself over a fresh library, but never over the notice of a library that
// couldn't be read: that start keeps the page and its banner uncovered.
TEST_F(PickArtistsDialog, OpensByItselfOnlyOverALibraryThatWasRead) {
    struct Case {
        const char* name;
        bool library_unreadable;
        bool picker;
    };
    for (const Case& c : {Case{"a fresh library", false, true}, Case{"library.ron unreadable", true, false}}) {
        SCOPED_TRACE(c.name);
        // Both rounds share the folder, so whatever the last one left under this name goes first,
        // file or directory.
        std::filesystem::remove_all(dir / "library.ron");
        // A directory under the file's name exists but can't be read as a file.
        if (c.library_unreadable)
            std::filesystem::create_directories(dir / "library.ron" / "inside");
        // Lets the picker open by itself; the first test leaves this alone and sees none.
        options.start_jobs = true;
        start_dialog();
        for (int i = 0; i < 30; ++i)
            frame();
        EXPECT_EQ(bool(app->pick_artists), c.picker);
        EXPECT_EQ(app->library_notice.has_value(), c.library_unreadable);
        runner.reset();
    }
}

} // namespace
} // namespace vorna
