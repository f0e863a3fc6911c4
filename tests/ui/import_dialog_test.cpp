// The import dialog on the headless runner: the Import button, Enter, Cancel while running, and
// what closes the dialog.
#include <gtest/gtest.h>

#include <SDL2/SDL_scancode.h>

#include "../app/app_harness.h"
#include "gui/ctx.h"
#include "ui/dialogs/import_dialog.h"

namespace vorna {
namespace {

// Drives the import dialog by clicks and keys on the App without a window. Setting up starts the
// App, lets it settle and opens the dialog; each test then fills in app->import_link, runs frames
// so that the widgets exist, and acts on them. A started import shows as app->import_rx being set
// and as a label in the list of started jobs. As the job's function is stored and not called, the
// import stays running until the test cancels it.
class ImportDialog : public test::AppHarness {
protected:
    std::vector<std::string> started;
    std::vector<std::function<void()>> bodies; // kept, never run: the imports stay running
    void SetUp() override {
        options.start_job = [this](std::string label, std::function<void()> body) {
            started.push_back(std::move(label));
            bodies.push_back(std::move(body));
            return true;
        };
        start();
        set_size(1280, 800);
        // Lets the start-up work settle, then moves the clock on by 20 seconds. The toast is
        // cleared afterwards, so one found later comes from the test's own actions.
        runner->run_until_idle();
        runner->step(20.0);
        app->toast_slot.reset();
        app->import_dialog_open = true;
    }
    void frame() { runner->step(1.0 / 60.0); }
    void key(int scancode) {
        runner->push(gui::Event::key(scancode, true));
        frame();
        runner->push(gui::Event::key(scancode, false));
        frame();
    }
    // Move, press and release each get a frame of their own, so the button is hovered before it is
    // pressed and pressed before it is let go.
    void click(ImVec2 at) {
        runner->push(gui::Event::moved(at.x, at.y));
        frame();
        runner->push(gui::Event::press(0, true));
        frame();
        runner->push(gui::Event::press(0, false));
        frame();
    }
    // The dialog's own widgets: found inside its frame (the sidebar has an "Import" too).
    const gui::WidgetInfo* widget(const std::string& label) {
        // Gives null for a widget whose left edge is at 300 or less, as well as for a missing one.
        const gui::WidgetInfo* w = runner->ctx().find_widget(label);
        return w && w->rect.Min.x > 300 ? w : nullptr;
    }
};

TEST_F(ImportDialog, ImportNeedsMoreThanWhiteSpace) {
    app->import_link = " \n\t ";
    frame();
    frame();
    const gui::WidgetInfo* import = widget("Import");
    ASSERT_TRUE(import);
    EXPECT_FALSE(import->enabled);
    // A click on the disabled button must have no effect, so no import may be waiting afterwards.
    click(import->rect.GetCenter());
    EXPECT_FALSE(app->import_rx);

    app->import_link = "https://soundcloud.com/dj/sets/night";
    frame();
    import = widget("Import");
    ASSERT_TRUE(import && import->enabled);
    click(import->rect.GetCenter());
    ASSERT_TRUE(app->import_rx);
    EXPECT_EQ(started, std::vector<std::string>{"import"});
    frame();
    EXPECT_FALSE(widget("Import")); // running: only Cancel
}

TEST_F(ImportDialog, EnterTrimsAndStarts) {
    app->import_link.clear();
    frame();
    frame(); // the empty field asked for the focus
    runner->push(gui::Event::typed("  https://soundcloud.com/dj/sets/night "));
    frame();
    // The field keeps the spaces while typing; they are trimmed when Enter starts the import.
    EXPECT_EQ(app->import_link, "  https://soundcloud.com/dj/sets/night ");
    key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(app->import_link, "https://soundcloud.com/dj/sets/night");
    EXPECT_TRUE(app->import_rx);
}

TEST_F(ImportDialog, EscapeWhileTypingKeepsTheText) {
    app->import_link.clear();
    frame();
    frame();
    runner->push(gui::Event::typed("https://youtu.be/x"));
    frame();
    // One Escape closes the dialog even though the field has the focus, and the typed link
    // survives.
    key(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(app->import_dialog_open);
    EXPECT_EQ(app->import_link, "https://youtu.be/x");
}

TEST_F(ImportDialog, CancelWhileRunningAndWhatCloses) {
    app->import_link = "https://soundcloud.com/dj/sets/night";
    frame();
    frame();
    click(widget("Import")->rect.GetCenter());
    ASSERT_TRUE(app->import_rx);
    // Cancel drops import_rx, so the shared flag is copied first. It is what tells a running job
    // to stop.
    auto flag = app->import_rx->cancel;
    // While an import runs, neither Escape nor a click outside may close the dialog or end the
    // import.
    key(SDL_SCANCODE_ESCAPE);
    click(ImVec2(40, 780)); // outside the dialog
    EXPECT_TRUE(app->import_dialog_open);
    EXPECT_TRUE(app->import_rx);
    click(widget("Cancel")->rect.GetCenter());
    EXPECT_FALSE(app->import_rx);
    EXPECT_TRUE(flag->load());
    EXPECT_TRUE(app->import_dialog_open);
    EXPECT_EQ(app->import_link, "https://soundcloud.com/dj/sets/night");
    frame();
    ASSERT_TRUE(widget("Import")); // idle again
    key(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(app->import_dialog_open);
    EXPECT_EQ(app->import_link, "https://soundcloud.com/dj/sets/night"); // kept for next time
}

TEST_F(ImportDialog, BadTextToastAndSpotifyCount) {
    app->import_link = "hello there";
    frame();
    frame();
    click(widget("Import")->rect.GetCenter());
    EXPECT_TRUE(app->import_dialog_open);
    ASSERT_TRUE(app->toast_slot);
    EXPECT_EQ(app->toast_slot->text, std::string(import_not_a_link_text));
    // The text is turned down before a job is started, and the dialog stays open for another try.
    EXPECT_TRUE(started.empty());

    gui::Ctx& ctx = runner->ctx();
    const std::string a = "https://open.spotify.com/track/AAAAAAAAAAAAAAAAAAAAA1";
    const std::string b = "https://open.spotify.com/track/BBBBBBBBBBBBBBBBBBBBB2";
    EXPECT_EQ(ui::spotify_link_count(ctx, a), 1u);
    // The same track twice counts once; two different tracks count as two.
    EXPECT_EQ(ui::spotify_link_count(ctx, a + "\n" + a), 1u);
    EXPECT_EQ(ui::spotify_link_count(ctx, a + "\n" + b), 2u);
}

} // namespace
} // namespace vorna
