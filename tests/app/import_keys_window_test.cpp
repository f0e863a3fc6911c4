// The import dialog by keyboard alone in the real App: the link field is one Tab stop among the
// buttons, ringed when Tab reaches it, and the typing goes to it only while it holds the focus. It
// takes the focus as the dialog opens with no link and when its link is emptied, never after Tab
// took the focus on.
#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "support/dialog_scenes.h"
#include "support/keys_script.h"
#include "support/window_capture.h"
#include "ui/dialogs/host.h"

namespace vorna {
namespace {

using test::KeysHooks;
using test::KeysWindow;
using test::Stop;
using test::stop_of;

void type_abc(KeysHooks& k) {
    k.key(XK_a, SDL_SCANCODE_A);
    k.key(XK_b, SDL_SCANCODE_B);
    k.key(XK_c, SDL_SCANCODE_C);
    k.wait(2);
}

struct Seen {
    Stop opened;                // where the focus is once the dialog has opened
    Stop cancel;                // Tab from the empty field
    std::string link_on_cancel; // the link after typing with the ring on "Cancel"
    Stop back;                  // Tab from "Cancel"
    std::string link_in_field;  // the link after typing there
    std::vector<Stop> walk;     // round with a link given
    Stop emptied;               // the link emptied while "Cancel" held the focus
    std::string topmost_after_space;
};

TEST_F(KeysWindow, TheImportFieldIsOneTabStopAndTakesTheTypingOnlyWithTheRing) {
    Seen s;
    std::shared_ptr<const painter::ColorImage> field_shot, cancel_shot;
    const bool ran = test::run_window("Vorna import keys", 980, 620, [&](gui::Ctx& ctx, gui::KvStore*) {
        return std::make_unique<KeysHooks>(
            ctx, x, [](App&) {},
            [&](KeysHooks& k) {
                k.until([](gui::Ctx& ctx, App&) { return ctx.find_widget("Settings") != nullptr; });
                k.wait(10);
                k.take_keys();
                k.now([](gui::Ctx& ctx, App& app) {
                    test::close_dialogs(app, ctx);
                    app.import_link.clear();
                    app.import_dialog_open = true;
                });
                k.until([](gui::Ctx& ctx, App&) { return stop_of(ctx).text_field; });
                k.wait(3);
                k.now([&](gui::Ctx& ctx, App&) { s.opened = stop_of(ctx); });
                k.tab();
                k.wait(3);
                k.now([&](gui::Ctx& ctx, App&) { s.cancel = stop_of(ctx); });
                k.screenshot(
                    [&](std::shared_ptr<const painter::ColorImage> img) { cancel_shot = std::move(img); });
                type_abc(k);
                k.now([&](gui::Ctx&, App& app) { s.link_on_cancel = app.import_link; });
                k.tab();
                k.wait(3);
                k.now([&](gui::Ctx& ctx, App&) { s.back = stop_of(ctx); });
                k.screenshot(
                    [&](std::shared_ptr<const painter::ColorImage> img) { field_shot = std::move(img); });
                type_abc(k);
                k.now([&](gui::Ctx&, App& app) { s.link_in_field = app.import_link; });
                test::tab_around(k, s.walk, false, 10);
                // The link emptied while the ring is on "Cancel": the field takes the focus back.
                test::tab_to(k, "Cancel", 5);
                k.now([](gui::Ctx&, App& app) { app.import_link.clear(); });
                k.until([](gui::Ctx& ctx, App&) { return stop_of(ctx).text_field; });
                k.wait(3);
                k.now([&](gui::Ctx& ctx, App&) { s.emptied = stop_of(ctx); });
                k.tab();
                k.wait(2);
                k.space();
                k.wait(6);
                k.now([&](gui::Ctx&, App& app) { s.topmost_after_space = ui::topmost_dialog_name(app); });
            });
    });
    if (!ran)
        GTEST_SKIP() << "no window could be opened";
    if (cancel_shot)
        test::keep_png(*cancel_shot, "import-keys-cancel");
    if (field_shot)
        test::keep_png(*field_shot, "import-keys-field");

    EXPECT_TRUE(s.opened.text_field) << "the empty link field did not take the focus as the dialog opened";
    EXPECT_TRUE(s.opened.typing_to.empty());
    EXPECT_EQ(s.cancel.label, "Cancel");
    EXPECT_EQ(test::unseen({s.cancel}, 0), "");
    EXPECT_EQ(s.link_on_cancel, "") << "the typing went into the field while the ring was on \"Cancel\"";
    EXPECT_TRUE(s.back.text_field) << "Tab from \"Cancel\" went to " << s.back.label;
    EXPECT_TRUE(s.back.ring) << "no ring on the link field's stop";
    EXPECT_EQ(s.link_in_field, "abc");

    // With a link given: the field, "Cancel" and "Import", each ringed, and the typing with the ring.
    EXPECT_EQ(test::unseen(s.walk), "") << test::labels(s.walk);
    std::vector<std::string> round;
    for (size_t i = 1; i < s.walk.size() && round.size() < 3; ++i)
        round.push_back(s.walk[i].text_field ? "field" : s.walk[i].label);
    EXPECT_EQ(round, (std::vector<std::string>{"Cancel", "Import", "field"})) << test::labels(s.walk);

    EXPECT_TRUE(s.emptied.text_field) << "the emptied field did not take the focus back";
    EXPECT_TRUE(s.emptied.typing_to.empty());
    EXPECT_NE(s.topmost_after_space, "import") << "Space on \"Cancel\" left the dialog open";
}

} // namespace
} // namespace vorna
