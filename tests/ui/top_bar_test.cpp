// The top bar's right-hand group on the headless runner: the avatar, Settings, Gaming Mode and the
// light/dark switch, clicked through scripted pointer input.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/app_harness.h"
#include "base/perf.h"
#include "gui/headless.h"
#include "themes/look.h"
#include "themes/theme.h"
#include "ui/top_bar.h"

namespace vorna {
namespace {

// Calls the tooltip function directly, without an App. The mode picks the first line, the flags
// pick the paused extras under the heading, and software drawing adds two extras even with flags
// 0.
TEST(TopBarText, GamingTooltipFollowsModePauseFlagsAndSoftwareDrawing) {
    // Ends in the first bullet, so the first extra follows at once and each later one in the
    // expected texts brings its own "\n• ". With a single extra, such as list_artwork, the text
    // therefore holds one bullet.
    const std::string heading = "\nPaused while it's on (music plays the same):\n• ";
    const PerfFlags gaming = perf_flags_for(Mode::Gaming, {});
    struct Case {
        Mode mode;
        PerfFlags flags;
        bool software;
        std::string want;
    };
    // The second row sets every flag bit and software drawing in Normal mode and expects the same
    // text as the first: in Normal mode neither input may reach the tooltip.
    const std::vector<Case> cases = {
        {Mode::Normal, 0, false, "Gaming Mode: pause the extras while you play (Ctrl+G)"},
        {Mode::Normal, 0xff, true, "Gaming Mode: pause the extras while you play (Ctrl+G)"},
        {Mode::Gaming, gaming, false,
         "Gaming Mode (Ctrl+G)" + heading +
             "Animations and moving backgrounds\n• Loading pages ahead\n• Background lookups (view counts, "
             "featured artists)\n• Smooth progress bar"},
        {Mode::UltraLow, perf::list_artwork, false,
         "Ultra-low resource (Ctrl+G)" + heading + "Covers in song lists and the song-colored background"},
        // Everything kept: the first line alone, never a bare bullet.
        {Mode::UltraLow, 0, false, "Ultra-low resource (Ctrl+G)"},
        {Mode::Gaming, 0, false, "Gaming Mode (Ctrl+G)"},
        // Drawing in software pauses the two moving extras whatever is kept.
        {Mode::Gaming, 0, true,
         "Gaming Mode (Ctrl+G)" + heading + "Animations and moving backgrounds\n• Smooth progress bar"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::gaming_tooltip(static_cast<uint8_t>(c.mode), c.flags, c.software), c.want)
            << int(c.mode) << " " << int(c.flags) << " " << c.software;
}

// Sets only a name and a main color, which is enough here because the tests tell light from dark
// by main alone; the other colors keep their defaults.
ColorScheme scheme(std::string name, Color main) {
    ColorScheme s;
    s.name = std::move(name);
    s.main = main;
    return s;
}

TEST(TopBarText, TheOtherBrightnessIsTheFirstSchemeThatDiffers) {
    Theme t;
    const Color dark = Color::rgb(20, 20, 20), light = Color::rgb(250, 250, 250);
    // 128 + 128 + 129 = 385 is light; one less is dark.
    const Color edge_light = Color::rgb(128, 128, 129), edge_dark = Color::rgb(128, 128, 128);
    // The order matters: dark, light, dark, light, with the two edge cases in the middle. Each
    // brightness has two candidates, so a wrong search order gives a different name.
    t.schemes = {scheme("A", dark), scheme("B", edge_light), scheme("C", edge_dark), scheme("D", light)};
    EXPECT_TRUE(ui::has_light_and_dark(t));
    EXPECT_EQ(ui::other_brightness(t, t.schemes[0])->name, "B");
    // From D both A and C are dark; the one earlier in the list wins, not the one nearest to D.
    EXPECT_EQ(ui::other_brightness(t, t.schemes[3])->name, "A");
    // The search starts at the front of the list and not after the current scheme: going on from C
    // would give D.
    EXPECT_EQ(ui::other_brightness(t, t.schemes[2])->name, "B");
    // Two dark schemes, a single scheme and an empty list all count as having no pair; the size
    // printed on failure (2, 1 or 0) tells which list it was.
    for (std::vector<ColorScheme> same : {std::vector<ColorScheme>{scheme("A", dark), scheme("C", edge_dark)},
                                          std::vector<ColorScheme>{scheme("B", light)},
                                          std::vector<ColorScheme>{}}) {
        t.schemes = same;
        EXPECT_FALSE(ui::has_light_and_dark(t)) << t.schemes.size();
    }
}

class TopBar : public test::AppHarness {
protected:
    // The library is stored before start(), so the App comes up with these settings; a test that
    // needs others later must change app->saved itself. The intro is dropped and 20 seconds are
    // stepped between two idle runs, so the tests begin from a settled bar at 1280 by 800.
    void start_bar(const Saved& s = Saved{}) {
        stored_library(s);
        start();
        set_size(1280, 800);
        app->intro.reset();
        runner->run_until_idle();
        runner->step(20.0);
        runner->run_until_idle();
    }
    void frame() { runner->step(1.0 / 60.0); }
    const gui::WidgetInfo* widget(const std::string& label) { return runner->ctx().find_widget(label); }
    // Finds the button by its current label, which for several buttons changes with the state, so
    // a second click often needs another label. A missing label fails the test, but the ASSERT
    // returns from this helper only and the caller runs on.
    void click(const std::string& label) {
        const gui::WidgetInfo* w = widget(label);
        ASSERT_TRUE(w) << label;
        const ImVec2 c = w->rect.GetCenter();
        // Move, press and release each get a frame of their own, so the UI meets hovering, holding
        // and letting go as separate states, as with a real pointer.
        runner->push(gui::Event::moved(c.x, c.y));
        frame();
        runner->push(gui::Event::press(0, true));
        frame();
        runner->push(gui::Event::press(0, false));
        frame();
        // The pointer leaves, so hover looks do not count below.
        runner->push(gui::Event::moved(5, 790));
        frame();
    }
    // Records exactly one frame: the list is cleared first, so shapes of earlier frames cannot
    // satisfy a check, and it is taken out before recording is switched off again.
    std::vector<gui::Shape> shapes_of_a_frame() {
        runner->ctx().shapes().enable(true);
        runner->ctx().shapes().clear();
        frame();
        std::vector<gui::Shape> out = runner->ctx().shapes().shapes();
        runner->ctx().shapes().enable(false);
        return out;
    }
    // Compares centre and radius to within half a point but the color exactly. The radius is half
    // the width of the shape's rectangle: 19 accepts widths between 37 and 39.
    static bool has_circle(const std::vector<gui::Shape>& shapes, gui::ShapeKind kind, ImVec2 centre, float radius,
                           Color color) {
        for (const gui::Shape& s : shapes) {
            const ImVec2 c = s.rect.GetCenter();
            if (s.kind == kind && std::abs(c.x - centre.x) < 0.5f && std::abs(c.y - centre.y) < 0.5f &&
                std::abs(s.rect.GetWidth() / 2 - radius) < 0.5f && s.color == color)
                return true;
        }
        return false;
    }
};

TEST_F(TopBar, ButtonsSitAtTheRightEndInTheirOrder) {
    start_bar();
    const gui::WidgetInfo* avatar = widget("Profile");
    const gui::WidgetInfo* settings = widget("Settings");
    const gui::WidgetInfo* gaming = widget("Gaming Mode: pause the extras while you play (Ctrl+G)");
    const gui::WidgetInfo* sw = widget("Switch to light mode");
    ASSERT_TRUE(avatar && settings && gaming && sw);
    EXPECT_FLOAT_EQ(avatar->rect.GetWidth(), 34);
    EXPECT_FLOAT_EQ(settings->rect.GetWidth(), 38);
    // Right to left: avatar at the edge, 6 points more before Settings than between the others.
    EXPECT_LT(settings->rect.Max.x, avatar->rect.Min.x);
    EXPECT_LT(gaming->rect.Max.x, settings->rect.Min.x);
    EXPECT_LT(sw->rect.Max.x, gaming->rect.Min.x);
    // The space between the switch and Gaming Mode serves as the measure for the other two, so the
    // test holds the proportions without fixing the gap itself.
    const float gap = gaming->rect.Min.x - sw->rect.Max.x;
    EXPECT_FLOAT_EQ(settings->rect.Min.x - gaming->rect.Max.x, gap);
    EXPECT_FLOAT_EQ(avatar->rect.Min.x - settings->rect.Max.x, gap + 6);
    EXPECT_GT(avatar->rect.Max.x, 1280 - 40);
    const gui::WidgetInfo* back = widget("Back");
    ASSERT_TRUE(back);
    // Avatar and buttons differ in size (34 and 38), so the row is compared by centres, not by top
    // edges.
    EXPECT_FLOAT_EQ(avatar->rect.GetCenter().y, back->rect.GetCenter().y);
}

// The search box gives up width to the buttons, never running under them: the smallest wide window
// with the lyrics panel open leaves the narrowest page.
TEST_F(TopBar, SearchBoxEndsLeftOfTheButtonsAtEveryWidth) {
    struct Case {
        float width;
        bool lyrics;
    } cases[] = {{1000, true}, {1100, true}, {980, false}, {1280, true}, {1600, false}};
    // One App serves all the cases, so each width is reached by resizing a running window, with
    // the lyrics panel switched on or off in between.
    start_bar();
    for (const Case& c : cases) {
        app->saved.settings.lyrics_panel = c.lyrics;
        set_size(c.width, 700);
        // Two frames pass after the change, so the rectangles read below come from the second one
        // at the new width.
        frame();
        frame();
        const gui::WidgetInfo* field = nullptr;
        // Takes the last text field in the log, as the loop does not stop at the first.
        for (const gui::WidgetInfo& w : runner->ctx().access_log())
            if (w.role == gui::Role::TextField)
                field = &w;
        const gui::WidgetInfo* sw = widget("Switch to light mode");
        // Holds the Forward button, whose right edge is the limit on the field's left side.
        const gui::WidgetInfo* back = widget("Forward");
        ASSERT_TRUE(field && sw && back) << c.width;
        EXPECT_LT(field->rect.Max.x, sw->rect.Min.x) << c.width << (c.lyrics ? " with lyrics" : "");
        EXPECT_GT(field->rect.Min.x, back->rect.Max.x) << c.width;
        EXPECT_GT(field->rect.GetWidth(), 0) << c.width;
    }
}

TEST_F(TopBar, AvatarOpensTheProfileOrItsCreation) {
    start_bar();
    const Page before = app->page;
    click("Profile");
    ASSERT_TRUE(app->profile_edit);
    // Without a created profile the click opens the editor in this exact starting state and leaves
    // the page as it was.
    EXPECT_EQ(*app->profile_edit, (ProfileEdit{{}, {}, std::nullopt, true}));
    EXPECT_EQ(app->page, before);

    app->profile_edit.reset();
    // Fills in the profile directly instead of through the editor; the frame after it redraws the
    // avatar, whose label is now the name and no longer "Profile".
    app->saved.profile.name = "Mira";
    app->saved.profile.created = 1700000000;
    frame();
    EXPECT_FALSE(widget("Profile"));
    click("Mira");
    EXPECT_EQ(app->page.kind, Page::Kind::Profile);
    EXPECT_FALSE(app->profile_edit);
    // On the Profile page the ring stays without the pointer over it.
    const gui::WidgetInfo* avatar = widget("Mira");
    ASSERT_TRUE(avatar);
    // The ring's radius of 18 lies one point outside the 34-point avatar, whose own radius is 17.
    EXPECT_TRUE(has_circle(shapes_of_a_frame(), gui::ShapeKind::CircleStroke, avatar->rect.GetCenter(), 18,
                           current_look().colors.button_active));
}

TEST_F(TopBar, SettingsAndGamingModeButtons) {
    start_bar();
    const LookColors& c = current_look().colors;
    const gui::WidgetInfo* settings = widget("Settings");
    ASSERT_TRUE(settings);
    // Checked before the click too, so the circle found later must come from being on the Settings
    // page. Its radius of 19 is half the button's 38 points.
    EXPECT_FALSE(has_circle(shapes_of_a_frame(), gui::ShapeKind::CircleFilled, settings->rect.GetCenter(), 19,
                            c.highlight_elevated));
    click("Settings");
    EXPECT_EQ(app->page.kind, Page::Kind::Settings);
    settings = widget("Settings");
    ASSERT_TRUE(settings);
    EXPECT_TRUE(has_circle(shapes_of_a_frame(), gui::ShapeKind::CircleFilled, settings->rect.GetCenter(), 19,
                           c.highlight_elevated));

    click("Gaming Mode: pause the extras while you play (Ctrl+G)");
    EXPECT_EQ(app->saved.settings.perf_mode, Mode::Gaming);
    // The saved setting and the mode in force are separate values; the click has to change both.
    EXPECT_EQ(perf_mode(), Mode::Gaming);
    click("Gaming Mode (Ctrl+G)");
    EXPECT_EQ(app->saved.settings.perf_mode, Mode::Normal);
    // From Ultra-low the button goes back to Normal, not to Gaming.
    Settings old = app->saved.settings;
    app->saved.settings.perf_mode = Mode::UltraLow;
    // Writing to app->saved alone is not the whole change: apply_settings is handed the settings
    // from before it, so the copy must be made first.
    app->apply_settings(old, runner->ctx());
    frame();
    click("Ultra-low resource (Ctrl+G)");
    EXPECT_EQ(app->saved.settings.perf_mode, Mode::Normal);
    EXPECT_EQ(perf_mode(), Mode::Normal);
}

// Follows a switch through the three places that must agree: the saved scheme name, the light_mode
// flag and the main color of the look being drawn.
TEST_F(TopBar, LightDarkSwitchWalksTheThemesSchemes) {
    Saved s;
    s.settings.theme = "default";
    s.settings.scheme = "no such scheme"; // counts as the first, Dark
    start_bar(s);
    EXPECT_FALSE(app->saved.light_mode);
    click("Switch to light mode");
    EXPECT_EQ(app->saved.settings.scheme, "Light");
    EXPECT_TRUE(app->saved.light_mode);
    EXPECT_FALSE(current_look().colors.main.dark());
    click("Switch to dark mode");
    EXPECT_EQ(app->saved.settings.scheme, "Dark");
    EXPECT_FALSE(app->saved.light_mode);
    EXPECT_TRUE(current_look().colors.main.dark());

    // A theme whose schemes are all dark shows no switch.
    Settings old = app->saved.settings;
    app->saved.settings.theme = "lunar";
    app->saved.settings.scheme = "Midnight";
    app->apply_settings(old, runner->ctx());
    frame();
    // Both labels are looked for, since the switch is named after the brightness it leads to and
    // either name would mean it is still there.
    EXPECT_FALSE(widget("Switch to light mode"));
    EXPECT_FALSE(widget("Switch to dark mode"));
    // Without it the call changes no setting.
    app->toggle_light_mode(runner->ctx());
    EXPECT_EQ(app->saved.settings.scheme, "Midnight");
}

} // namespace
} // namespace vorna
