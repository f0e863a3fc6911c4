// The window shell on the headless runner: the App with its real player on the capture output,
// songs generated at test time, scripted input, and the accessibility records of each frame.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/shell_harness.h"
#include "audio/audio_test_util.h"
#include "base/perf.h"
#include "gui/headless.h"
#include "gui/layers.h"
#include "online/lyrics/lyrics.h"
#include "online/lyrics/lyrics_state.h"
#include "themes/look.h"
#include "ui/decorations.h"
#include "ui/parts/helpers.h"
#include "ui/mini.h"
#include "ui/player_bar.h"
#include "ui/search.h"
#include "ui/parts/shell.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;

// The helpers run on two separate clocks. key and title_after draw frames, while play_seconds
// moves only the audio output, so a song can advance by seconds with no interface time passing. A
// test that checks drawn output after play_seconds therefore has to run a frame itself.
class ShellTest : public test::ShellHarness {
protected:
    // Press and release go into separate frames, so a shortcut is handled in a frame where the key
    // is still down. Both events carry the same modifiers, and two frames have passed when this
    // returns.
    void key(int scancode, uint16_t mods = 0, gui::ViewportId v = gui::main_viewport) {
        runner->push(gui::Event::key(scancode, true, mods), v);
        frame();
        runner->push(gui::Event::key(scancode, false, mods), v);
        frame();
    }
    // A 16-bit stereo sine of the given length.
    Track local_song(const std::string& name, double seconds) {
        return tone_song(name, seconds, 48000, 440, 8000);
    }
    void play_seconds(double s) {
        // The output's own rate is used, not the song's, and the product is cut to a whole number
        // of samples: at 48000 a second, 0.05 s is 2400.
        app->player->output()->advance(static_cast<size_t>(s * app->player->output()->sample_rate()));
    }
    // The page's title as drawn in the frame after dt seconds.
    std::optional<gui::Shape> title_after(double dt, const std::string& title) {
        // Shapes are recorded only around this one frame. Without the clear, a title left from an
        // earlier recording could match and hide that the new frame drew none.
        runner->ctx().shapes().enable(true);
        runner->ctx().shapes().clear();
        frame(dt);
        std::optional<gui::Shape> found;
        // The text alone would not do, since the sidebar has entries with the same words as a page
        // title; size 30 picks out the heading. The last match wins, and no match gives nullopt,
        // which the callers assert on.
        for (const gui::Shape& sh : runner->ctx().shapes().shapes())
            if (sh.kind == gui::ShapeKind::Text && sh.text == title && sh.size == 30)
                found = sh;
        runner->ctx().shapes().enable(false);
        return found;
    }
    bool asks_for_frames() {
        // No scheduled repaint counts as not asking, and so does one more than a second away, so a
        // slow periodic refresh does not look like a running animation.
        const std::optional<double> next = runner->next_repaint();
        return next && *next <= runner->now() + 1.0;
    }
};

TEST_F(ShellTest, AnIdleWindowAsksForNoFrames) {
    start_shell();
    runner->step(0.5);
    const std::optional<double> next = runner->next_repaint();
    // A repaint is allowed if it is more than 2 s away. The message prints the wait that was
    // found, or -1 when nothing was scheduled.
    EXPECT_TRUE(!next || *next > runner->now() + 2.0) << (next ? *next - runner->now() : -1);
    // The mini player open changes nothing.
    app->saved.settings.mini_open = true;
    // Opening the second window causes frames of its own. They have to run out first, or the check
    // below would measure the opening and not the idle state.
    runner->run_until_idle();
    runner->step(0.5);
    const std::optional<double> later = runner->next_repaint();
    EXPECT_TRUE(!later || *later > runner->now() + 2.0);
}

TEST_F(ShellTest, ANewPageFadesInAndSlidesUpOnce) {
    start_shell();
    app->navigate(Page(Page::Kind::LikedAlbums), runner->ctx());
    frame();
    // A full second lets the first page's own fade finish, so the title captured next is a resting
    // baseline for position and colour. All later comparisons in this test are against it.
    runner->step(1.0);
    const std::optional<gui::Shape> rest = title_after(1.0 / 60, "Liked Albums");
    ASSERT_TRUE(rest);
    EXPECT_FALSE(asks_for_frames()) << "no frames once the fade is over";

    // Each row: seconds since the change, then the progress the ease gives there (just under
    // 0, 0.5 and 0.9) and the top margin it makes.
    struct Step {
        double at;
        float p;
        float top;
    };
    // The progress values fit 1 - (1 - t/0.2)^3: at 0.107 s that is 1 - 0.465^3, about 0.8995. The
    // top margin is 16 - 12p rounded to whole points, so 0.4995 gives 10.006, hence 10, and 0.8995
    // gives 5.2, hence 5. At 0.3 s the ease is over and the margin is 4.
    const std::vector<Step> steps = {{0, 0, 16}, {0.0412, 0.4995f, 10}, {0.107, 0.8995f, 5}, {0.3, 1, 4}};
    // The order matters: opening Queue puts Liked Albums into the history, and the second round
    // relies on that when it goes back.
    for (const Page& to : {Page(Page::Kind::Queue), Page(Page::Kind::LikedAlbums)}) {
        if (to.kind == Page::Kind::Queue)
            app->navigate(to, runner->ctx());
        else
            app->go_back(runner->ctx()); // back to an earlier page fades it in again
        const std::string title = to.kind == Page::Kind::Queue ? "Queue" : "Liked Albums";
        double now = 0;
        std::optional<gui::Shape> settled;
        for (const Step& st : steps) {
            // The steps hold times since the page change, but title_after takes the time since the
            // last frame, so the difference is passed. The first call passes 0 and draws the very
            // moment of the change, with opacity 0.
            const std::optional<gui::Shape> t = title_after(st.at - now, title);
            now = st.at;
            ASSERT_TRUE(t) << title << " " << st.at;
            if (st.p == 1)
                settled = t;
            else
                EXPECT_TRUE(asks_for_frames()) << title << " " << st.at;
            // Against the page at rest (top margin 4, full opacity).
            EXPECT_FLOAT_EQ(t->rect.Min.y - rest->rect.Min.y + 4, st.top) << title << " " << st.at;
            // Opacity is stored in whole levels, so the product may be off by one from rounding.
            EXPECT_NEAR(t->color.a, rest->color.a * st.p, 1) << title << " " << st.at;
        }
        ASSERT_TRUE(settled);
        EXPECT_EQ(settled->color, rest->color);
        runner->step(0.5);
        EXPECT_FALSE(asks_for_frames()) << title;
    }

    // The same page again does not fade.
    app->navigate(Page(Page::Kind::LikedAlbums), runner->ctx());
    // One frame after a change the title would still be near margin 16 and almost transparent, so
    // equality with the resting title shows that no fade was started.
    const std::optional<gui::Shape> same = title_after(1.0 / 60, "Liked Albums");
    ASSERT_TRUE(same);
    EXPECT_EQ(same->rect.Min.y, rest->rect.Min.y);
    EXPECT_EQ(same->color, rest->color);

    // With motion off a new page shows at once at full opacity and asks for nothing.
    const Settings before = app->saved.settings;
    app->saved.settings.reduce_motion = true;
    app->apply_settings(before, runner->ctx());
    runner->step(1.0);
    app->navigate(Page(Page::Kind::Queue), runner->ctx());
    // Only one frame has passed since the change, so a fade of any length would still show here as
    // a lower or fainter title.
    const std::optional<gui::Shape> still = title_after(1.0 / 60, "Queue");
    ASSERT_TRUE(still);
    EXPECT_EQ(still->rect.Min.y, rest->rect.Min.y);
    EXPECT_EQ(still->color, rest->color);
    EXPECT_FALSE(asks_for_frames());
}

TEST_F(ShellTest, ShortcutsWithTheirModifiersAndGuard) {
    start_shell();
    struct Case {
        const char* what;
        int key;
        uint16_t mods;
        std::function<bool(App&)> changed;
    };
    // The rows run in order on one App and build on each other: Ctrl+M opens the mini player and
    // the next row has to close it again, and the second Ctrl+G undoes the first. Moving or
    // removing a row changes what the later ones and the checks after the loop start from.
    const Case cases[] = {
        {"S shuffles", SDL_SCANCODE_S, 0, [](App& a) { return a.saved.shuffle; }},
        {"Shift+R still counts", SDL_SCANCODE_R, gui::ModShift, [](App& a) { return a.saved.repeat == Repeat::All; }},
        {"Ctrl+M opens the mini player", SDL_SCANCODE_M, gui::ModCtrl, [](App& a) { return a.saved.settings.mini_open; }},
        {"Ctrl+Shift+M too", SDL_SCANCODE_M, gui::ModCtrl | gui::ModShift,
         [](App& a) { return !a.saved.settings.mini_open; }},
        {"Ctrl+G: gaming", SDL_SCANCODE_G, gui::ModCtrl, [](App& a) { return a.saved.settings.perf_mode == Mode::Gaming; }},
        {"Ctrl+G again: normal", SDL_SCANCODE_G, gui::ModCtrl,
         [](App& a) { return a.saved.settings.perf_mode == Mode::Normal; }},
    };
    for (const Case& c : cases) {
        key(c.key, c.mods);
        EXPECT_TRUE(c.changed(*app)) << c.what;
    }
    // Ctrl held stops the single-key ones.
    key(SDL_SCANCODE_S, gui::ModCtrl);
    // Shuffle is still on from the first row of the table, so a Ctrl+S taken for S would have
    // turned it off.
    EXPECT_TRUE(app->saved.shuffle);
    key(SDL_SCANCODE_R, gui::ModCtrl);
    EXPECT_EQ(app->saved.repeat, Repeat::All);

    // UltraLow goes back to Normal.
    app->saved.settings.perf_mode = Mode::UltraLow;
    // Ctrl+G is not a plain switch between two modes: from UltraLow it has to land on Normal, not
    // on Gaming.
    key(SDL_SCANCODE_G, gui::ModCtrl);
    EXPECT_EQ(app->saved.settings.perf_mode, Mode::Normal);

    // Typing into the search field: letters go to the field, Ctrl shortcuts still work.
    key(SDL_SCANCODE_K, gui::ModCtrl);
    frame();
    EXPECT_TRUE(runner->ctx().focus().has(ui::search_field_id()));
    // A letter typed on a keyboard arrives as a key press and as text. Both are pushed before the
    // same frame, so the field has to take the text while the shortcut code sees the key and
    // leaves it alone.
    runner->push(gui::Event::key(SDL_SCANCODE_S, true));
    runner->push(gui::Event::typed("s"));
    frame();
    runner->push(gui::Event::key(SDL_SCANCODE_S, false));
    frame();
    // Shuffle was on before the typing, so a letter that leaked through to the shortcut would show
    // as false.
    EXPECT_TRUE(app->saved.shuffle) << "S in the field does not shuffle";
    EXPECT_EQ(app->search_text, "s");
    key(SDL_SCANCODE_M, gui::ModCtrl);
    // The table above left the mini player closed, so true here can only come from this key press.
    EXPECT_TRUE(app->saved.settings.mini_open);
}

TEST_F(ShellTest, MuteRemembersTheVolumeUntilItIsSetAgain) {
    start_shell();
    // This lies below the smallest volume that mute remembers. 0.02 is raised to 0.05, so unmuting
    // gives something that can be heard.
    app->saved.volume = 0.02f;
    key(SDL_SCANCODE_M);
    EXPECT_EQ(app->saved.volume, 0.0f);
    ASSERT_TRUE(app->volume_before_mute);
    EXPECT_FLOAT_EQ(*app->volume_before_mute, 0.05f);
    key(SDL_SCANCODE_M);
    EXPECT_FLOAT_EQ(app->saved.volume, 0.05f) << "unmuting never restores silence";
    EXPECT_FALSE(app->volume_before_mute);

    key(SDL_SCANCODE_M);
    key(SDL_SCANCODE_UP, gui::ModCtrl);
    // One step is 0.1 and it counts from the muted 0, not from the remembered 0.05, which would
    // have given 0.15.
    EXPECT_FLOAT_EQ(app->saved.volume, 0.1f);
    EXPECT_FALSE(app->volume_before_mute) << "the remembered volume was dropped";
    // Twelve more steps would reach 1.3, so the result also shows that the volume stops at 1.
    for (int i = 0; i < 12; ++i)
        key(SDL_SCANCODE_UP, gui::ModCtrl);
    EXPECT_FLOAT_EQ(app->saved.volume, 1.0f);
    key(SDL_SCANCODE_DOWN, gui::ModCtrl);
    EXPECT_NEAR(app->saved.volume, 0.9f, 1e-6);
    // The mute button works on the same memory.
    click_widget("Mute (M)");
    // The button's label names what the next click does, so a further frame is drawn before the
    // new label is looked up.
    frame();
    EXPECT_EQ(app->saved.volume, 0.0f);
    EXPECT_TRUE(widget("Unmute (M)"));
}

TEST_F(ShellTest, LyricsKeyAtNineHundredNinetyNineAndAThousandPoints) {
    // One point below the limit there is no room for the side panel, so L opens the Lyrics page
    // instead and the panel setting must stay off.
    start_shell(999, 700);
    key(SDL_SCANCODE_L);
    EXPECT_EQ(app->page.kind, Page::Kind::Lyrics);
    key(SDL_SCANCODE_L);
    EXPECT_EQ(app->page.kind, Page::Kind::Home) << "L on the Lyrics page goes back";
    EXPECT_FALSE(app->saved.settings.lyrics_panel);

    set_size(1000, 700);
    // The new width has to be seen by a frame before the key is pressed, because the same key does
    // something else on each side of 1000 points.
    frame();
    key(SDL_SCANCODE_L);
    EXPECT_TRUE(app->saved.settings.lyrics_panel);
    EXPECT_EQ(app->page.kind, Page::Kind::Home);
    // The last two arguments are the panel setting and whether the Lyrics page is open. Width,
    // setting and page must all agree: 1000 shows the panel, 999 does not, and even 1400 does not
    // while the page itself is the Lyrics page.
    const ui::PanelLayout wide = ui::panel_layout(1000, 700, current_look(), true, false);
    EXPECT_TRUE(wide.lyrics_shown);
    EXPECT_FALSE(ui::panel_layout(999, 700, current_look(), true, false).lyrics_shown);
    EXPECT_FALSE(ui::panel_layout(1400, 700, current_look(), true, true).lyrics_shown) << "never on the Lyrics page";
    key(SDL_SCANCODE_L);
    EXPECT_FALSE(app->saved.settings.lyrics_panel);
}

TEST_F(ShellTest, BackAndForwardByKeysAndSideButtons) {
    start_shell();
    // With Home as the start page, the history now holds Home and Charts behind Liked. The steps
    // below walk Charts, Home, Home again, Charts and Liked, so each result depends on the one
    // before it.
    app->navigate(Page(Page::Kind::Charts), runner->ctx());
    app->navigate(Page(Page::Kind::Liked), runner->ctx());
    key(SDL_SCANCODE_LEFT, gui::ModAlt);
    EXPECT_EQ(app->page.kind, Page::Kind::Charts);
    // Pointer button 3 goes back and button 4 goes forward.
    click(600, 400, 3);
    EXPECT_EQ(app->page.kind, Page::Kind::Home);
    click(600, 400, 3);
    EXPECT_EQ(app->page.kind, Page::Kind::Home) << "an empty history changes nothing";
    click(600, 400, 4);
    EXPECT_EQ(app->page.kind, Page::Kind::Charts);
    key(SDL_SCANCODE_RIGHT, gui::ModAlt);
    EXPECT_EQ(app->page.kind, Page::Kind::Liked);
    key(SDL_SCANCODE_LEFT, gui::ModAlt | gui::ModCtrl);
    // Charts is still one step behind, so if the extra Ctrl were ignored, Alt+Left would have left
    // Liked.
    EXPECT_EQ(app->page.kind, Page::Kind::Liked) << "Ctrl+Alt+Left is neither back nor previous-song";
}

TEST_F(ShellTest, SidebarCountsAndClicks) {
    start_shell();
    app->queue.assign(5, Track{});
    app->queue_pos = 1;
    app->saved.playlists.resize(3);
    // In Spanish the app's own Home entry reads Inicio, so a widget called Home can only be this
    // playlist. If playlist names went through the translation, the lookup below would find
    // nothing.
    app->saved.playlists[1].name = "Home"; // a user's name, shown as it is
    app->saved.settings.language = Language::Spanish;
    app->apply_settings(app->saved.settings, runner->ctx());
    frame();
    frame();
    const gui::WidgetInfo* queue = widget("Cola");
    ASSERT_TRUE(queue);
    ASSERT_TRUE(widget("Home")) << "the playlist's own name";
    click_widget("Home");
    // The page holds the playlist's index in saved.playlists, counted from 0, so the renamed
    // second playlist is 1.
    EXPECT_EQ(app->page, Page::local(1));
    click_widget("Cola");
    EXPECT_EQ(app->page.kind, Page::Kind::Queue);
    frame();
    // The selected state is optional in the record, so the first check asks that the entry reports
    // one at all and the second asks for its value.
    ASSERT_TRUE(widget("Cola")->selected);
    EXPECT_TRUE(*widget("Cola")->selected);
    click_widget("Inicio");
    EXPECT_EQ(app->page.kind, Page::Kind::Home);
    // English is put back because other tests find their widgets by the English labels.
    app->saved.settings.language = Language::English;
    app->apply_settings(app->saved.settings, runner->ctx());
}

TEST_F(ShellTest, PlayPauseSeekAndVolumeReachThePlayer) {
    start_shell();
    const Track a = local_song("one", 10), b = local_song("two", 10);
    play_at({a, b}, 0);
    EXPECT_TRUE(widget("Pause"));
    play_seconds(1.0);
    EXPECT_NEAR(position(), 1.0, 0.05);

    // A click on the seek bar at its middle seeks there on the release.
    const gui::WidgetInfo* seek = widget("Seek");
    ASSERT_TRUE(seek);
    const ImRect r = seek->rect;
    click(r.Min.x + r.GetWidth() * 0.5f, r.GetCenter().y);
    // seek_drag holds a value only while the button is down. One left behind here would keep the
    // bar on the dragged share instead of the song's position.
    EXPECT_FALSE(app->seek_drag);
    // A little output has to run before the position shows the seek. Half of 10 s plus 0.1 s is
    // 5.1, which the tolerance covers.
    play_seconds(0.1);
    EXPECT_NEAR(position(), 5.0, 0.3);

    // A drag keeps its share until the release, even outside the slider.
    runner->push(gui::Event::moved(r.Min.x + r.GetWidth() * 0.2f, r.GetCenter().y));
    frame();
    runner->push(gui::Event::press(0, true));
    frame();
    // The drag starts at 0.2 and is moved in steps with a frame each, so the share has to follow
    // the pointer. The last step, 0.8, is the one the release must use: 8 s of the 10.
    for (float f : {0.3f, 0.5f, 0.8f}) {
        runner->push(gui::Event::moved(r.Min.x + r.GetWidth() * f, r.GetCenter().y));
        frame();
    }
    ASSERT_TRUE(app->seek_drag);
    EXPECT_NEAR(*app->seek_drag, 0.8f, 0.01f);
    // The pointer leaves the slider upwards at the same x before the release. The seek must still
    // happen, with the share unchanged.
    runner->push(gui::Event::moved(r.Min.x + r.GetWidth() * 0.8f, r.GetCenter().y - 200));
    frame();
    runner->push(gui::Event::press(0, false));
    frame();
    EXPECT_FALSE(app->seek_drag);
    play_seconds(0.1);
    EXPECT_NEAR(position(), 8.0, 0.3);

    // Volume: the slider's value reaches the sinks squared.
    const gui::WidgetInfo* vol = widget("Volume");
    ASSERT_TRUE(vol);
    click(vol->rect.Min.x + vol->rect.GetWidth() * 0.5f, vol->rect.GetCenter().y);
    EXPECT_NEAR(app->saved.volume, 0.5f, 0.02f);
    {
        // The player's state is guarded by this mutex. The lock's scope ends before the next
        // click, so no frame runs while the test holds it.
        std::lock_guard lock(app->player->state->mutex);
        EXPECT_NEAR(app->player->state->state.volume, app->saved.volume * app->saved.volume, 1e-6);
    }
    (void)app->player->output()->take_captured();
    play_seconds(0.5);
    // Taking the capture also empties it. That is why one is thrown away before each measured half
    // second: the samples then belong to a single volume.
    const std::vector<float> loud = app->player->output()->take_captured();
    click(vol->rect.Min.x + vol->rect.GetWidth() * 0.25f, vol->rect.GetCenter().y);
    play_seconds(0.2); // the sink's gain settles
    (void)app->player->output()->take_captured();
    play_seconds(0.5);
    const std::vector<float> quiet = app->player->output()->take_captured();
    auto rms = [](const std::vector<float>& v) {
        double s = 0;
        for (float x : v)
            s += double(x) * x;
        // An empty capture gives 0 here, not a division by zero, and the check on the loud part
        // then stops the test before the ratio is formed.
        return std::sqrt(s / std::max<size_t>(v.size(), 1));
    };
    ASSERT_GT(rms(loud), 0.01);
    // Volumes 0.5 and 0.25 become gains 0.25 and 0.0625, so the ratio is 0.25. An unsquared slider
    // would give 0.5.
    EXPECT_NEAR(rms(quiet) / rms(loud), (0.25 * 0.25) / (0.5 * 0.5), 0.05);

    // Pause and resume by the button and by Space.
    click_widget("Pause");
    EXPECT_TRUE(app->player->is_paused());
    // Shift does not block the single-key shortcuts, so this counts as Space and resumes the
    // paused song. With Ctrl held the key must leave it playing.
    key(SDL_SCANCODE_SPACE, gui::ModShift);
    EXPECT_FALSE(app->player->is_paused()) << "Shift+Space plays";
    key(SDL_SCANCODE_SPACE, gui::ModCtrl);
    EXPECT_FALSE(app->player->is_paused()) << "Ctrl+Space does nothing";
}

TEST_F(ShellTest, PreviousRestartsOrGoesBackByThePosition) {
    start_shell();
    const Track a = local_song("one", 10), b = local_song("two", 10);
    // Playback starts on the second song, so that going back has somewhere to go.
    play_at({a, b}, 1);
    play_seconds(3.5);
    key(SDL_SCANCODE_LEFT, gui::ModCtrl);
    EXPECT_EQ(app->queue_pos, 1u) << "after 3 s the song restarts";
    play_seconds(0.05);
    EXPECT_LT(position(), 0.5);
    // The position is now about 2.55 s, under the limit of 3 s, so the same key goes to the
    // previous song instead of restarting this one.
    play_seconds(2.5);
    key(SDL_SCANCODE_LEFT, gui::ModCtrl);
    EXPECT_EQ(app->queue_pos, 0u);
    // queue_pos changes at once, but the song still has to load, so the test waits for Ready
    // before it compares what is playing.
    ASSERT_TRUE(test::eventually([&] { return app->player->load_status().kind == LoadStatus::Kind::Ready; }));
    EXPECT_EQ(app->now_playing->id, a.id);
    play_seconds(1.0);
    // At 1 s the key would go back if it could, but index 0 has no song before it.
    key(SDL_SCANCODE_LEFT, gui::ModCtrl);
    EXPECT_EQ(app->queue_pos, 0u) << "the first song always restarts";
    key(SDL_SCANCODE_RIGHT, gui::ModCtrl);
    EXPECT_EQ(app->queue_pos, 1u);
}

TEST_F(ShellTest, MiniPlayerOpensClosesMovesAndIsRecreated) {
    start_shell();
    runner->displays = {{0, 0, 1920, 1080}};
    // The id depends on the on-top choice, so the two forms are different windows to the runner.
    const gui::ViewportId top = ui::mini_viewport_id(true), plain = ui::mini_viewport_id(false);
    EXPECT_NE(top, plain);
    // By the player bar's button, then its own close button.
    click_widget("Mini player (Ctrl+M)");
    frame();
    ASSERT_TRUE(runner->windows.count(top));
    const gui::WindowOptions& o = runner->windows.at(top);
    EXPECT_EQ(o.width, 320);
    EXPECT_EQ(o.height, 72);
    EXPECT_FALSE(o.decorations);
    EXPECT_FALSE(o.taskbar);
    EXPECT_TRUE(o.always_on_top);
    runner->push(gui::Event::moved(160, 36), top);
    frame();
    frame();
    click_widget("Close mini player", top);
    frame();
    EXPECT_FALSE(app->saved.settings.mini_open);
    EXPECT_FALSE(runner->windows.count(top));

    // The window system's close request.
    key(SDL_SCANCODE_M, gui::ModCtrl);
    frame();
    ASSERT_TRUE(runner->windows.count(top));
    // The close request has to turn the setting off as well. The setting is what keeps the window
    // open, so otherwise the next frame would ask for it again.
    runner->push(gui::Event{gui::Event::Type::CloseRequested}, top);
    frame();
    frame();
    EXPECT_FALSE(app->saved.settings.mini_open);

    // Drag on the background asks the runner to move the window; a double-click brings the main
    // window back, one on a control does not.
    app->saved.settings.mini_pos = std::pair{100.0f, 200.0f};
    key(SDL_SCANCODE_M, gui::ModCtrl);
    frame();
    ASSERT_TRUE(runner->windows.count(top));
    ASSERT_TRUE(runner->windows.at(top).position);
    EXPECT_EQ(runner->windows.at(top).position->first, 100.0f);
    // Opening and closing the window may have sent commands already; the counts below are meant to
    // cover only the drag and the double-click.
    runner->commands.clear();
    runner->push(gui::Event::moved(30, 30), top);
    frame();
    runner->push(gui::Event::press(0, true), top);
    frame();
    // The pointer moves three times, but the move request must be sent once for the whole drag,
    // which the count of 1 below checks.
    for (float x : {40.0f, 60.0f, 80.0f}) {
        runner->push(gui::Event::moved(x, 30), top);
        frame();
    }
    runner->push(gui::Event::press(0, false), top);
    frame();
    auto count = [&](gui::ViewportId v, gui::ViewportCommand::Kind k) {
        return std::count_if(runner->commands.begin(), runner->commands.end(),
                             [&](const auto& c) { return c.first == v && c.second.kind == k; });
    };
    EXPECT_EQ(count(top, gui::ViewportCommand::Kind::StartMove), 1);
    // Two presses and releases in neighbouring frames at the same place make a double-click.
    for (int i = 0; i < 2; ++i) {
        runner->push(gui::Event::press(0, true), top);
        frame();
        runner->push(gui::Event::press(0, false), top);
        frame();
    }
    frame(); // commands reach the platform at the next pass
    EXPECT_EQ(count(gui::main_viewport, gui::ViewportCommand::Kind::Focus), 1);

    // The on-top choice is part of the window's identity.
    app->saved.settings.mini_on_top = false;
    frame();
    frame();
    EXPECT_FALSE(runner->windows.count(top));
    ASSERT_TRUE(runner->windows.count(plain));
    EXPECT_FALSE(runner->windows.at(plain).always_on_top);
    ASSERT_TRUE(runner->windows.at(plain).position);
    EXPECT_EQ(*runner->windows.at(plain).position, (std::pair{100.0f, 200.0f}));
}

TEST_F(ShellTest, MiniPlayerControlsPlaybackAndIgnoresDoubleClicksOnThem) {
    start_shell();
    const Track a = local_song("one", 10), b = local_song("two", 10);
    play_at({a, b}, 0);
    app->saved.settings.mini_open = true;
    frame();
    const gui::ViewportId top = ui::mini_viewport_id(true);
    frame();
    ASSERT_TRUE(widget("Pause", top));
    click_widget("Pause", top);
    EXPECT_TRUE(app->player->is_paused());
    runner->commands.clear();
    click_widget("Next", top);
    // The button is looked up again after the first click, so the second one lands on its current
    // place. Together they form a double-click on a control.
    const gui::WidgetInfo* next = widget("Next", top);
    ASSERT_TRUE(next);
    click(next->rect.GetCenter().x, next->rect.GetCenter().y, 0, top);
    frame();
    // The first click moves to the last of the two songs, and the second has nowhere further to
    // go.
    EXPECT_EQ(app->queue_pos, 1u);
    for (const auto& c : runner->commands)
        EXPECT_NE(c.second.kind, gui::ViewportCommand::Kind::Focus) << "a double-click on a control";
}

TEST_F(ShellTest, MiniPlayerShowsTheLineBeingSungWhenAsked) {
    start_shell();
    const Track a = local_song("one", 10);
    Lyrics lyrics;
    lyrics.synced = {{2.0f, "First line"}, {4.0f, ""}, {6.0f, "Third line"}};
    // The lyrics are put into the cache under the song's id before it plays, so the result does
    // not depend on an online lookup.
    app->lyrics_cache[a.id].state = LyricsState::Ready{std::make_shared<const Lyrics>(lyrics)};
    play_at({a}, 0);
    app->saved.settings.mini_open = true;
    const gui::ViewportId top = ui::mini_viewport_id(true);
    frame();
    // The second line of the mini window as drawn in the next frame.
    auto second_line = [&]() -> std::optional<gui::Shape> {
        // Each window has its own context and shape list. Recording on the main window would never
        // contain the mini player's text.
        gui::Ctx& mini = runner->ctx(top);
        mini.shapes().enable(true);
        mini.shapes().clear();
        frame();
        std::optional<gui::Shape> found;
        for (const gui::Shape& sh : mini.shapes().shapes())
            if (sh.kind == gui::ShapeKind::Text && sh.size == 11.5f)
                found = sh;
        mini.shapes().enable(false);
        return found;
    };
    const LookColors& c = current_look().colors;
    struct Case {
        double play; // seconds more
        bool lyrics_on;
        std::string text;
        Color color;
    };
    // The play times add up, so the rows are read at 1, 1, 3, 3, 5 and 7 s. At 3 s the line from 2
    // s is current, at 5 s the empty one from 4 s, and at 7 s the one from 6 s. The artists are
    // drawn in the subtext colour, so the colour check tells them from a sung line too.
    const std::vector<Case> cases = {
        {1, false, "Tester", c.subtext},     // the setting off: the artists whatever is sung
        {0, true, "Tester", c.subtext},      // before the first line
        {2, true, "First line", c.button_active},
        {0, false, "Tester", c.subtext},
        {2, true, "Tester", c.subtext},      // an empty line is a pause
        {2, true, "Third line", c.button_active},
    };
    for (const Case& cs : cases) {
        play_seconds(cs.play);
        app->saved.settings.mini_lyrics = cs.lyrics_on;
        const std::optional<gui::Shape> line = second_line();
        ASSERT_TRUE(line) << position();
        EXPECT_EQ(line->text, cs.text) << position();
        EXPECT_EQ(line->color, cs.color) << position();
    }
    // Lyrics that are not ready leave the artists.
    app->lyrics_cache[a.id].state = LyricsState::NotFound{};
    const std::optional<gui::Shape> line = second_line();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, "Tester");
}

TEST(MiniPlacement, AnOffScreenPlaceIsDropped) {
    const std::vector<gui::DisplayBounds> one = {{0, 0, 1920, 1080}};
    const std::vector<gui::DisplayBounds> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    // A place is kept if at least 50 points of its width and 20 rows stay on some display. At x
    // 1870 on a screen 1920 wide, 50 are left; at y 1060 of 1080, 20 are. NaN fails every
    // comparison, so the check must be written in a way that rejects it.
    struct Case {
        std::optional<std::pair<float, float>> saved;
        const std::vector<gui::DisplayBounds>* displays;
        bool kept;
    } cases[] = {
        {std::pair{100.0f, 100.0f}, &one, true},
        {std::pair{1870.0f, 100.0f}, &one, true},   // 50 points still visible
        {std::pair{1871.0f, 100.0f}, &one, false},  // 49
        {std::pair{100.0f, 1060.0f}, &one, true},   // 20 rows visible
        {std::pair{100.0f, 1061.0f}, &one, false},
        {std::pair{2500.0f, 500.0f}, &two, true},   // on the second display
        {std::pair{2500.0f, 500.0f}, &one, false},  // that display was unplugged
        {std::pair{1e30f, 1e30f}, &one, false},
        {std::pair{NAN, 0.0f}, &one, false},
        {std::nullopt, &one, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::mini_open_position(c.saved, *c.displays).has_value(), c.kept)
            << (c.saved ? c.saved->first : -1) << "," << (c.saved ? c.saved->second : -1);
    // With no displays known there is nothing to compare with, so an ordinary place is kept while
    // an absurdly large one is still dropped.
    EXPECT_FALSE(ui::mini_open_position(std::pair{1e30f, 0.0f}, {}).has_value());
    EXPECT_TRUE(ui::mini_open_position(std::pair{10.0f, 10.0f}, {}).has_value());
}

TEST(PlayerBarLayout, WorkedValuesForEachVariant) {
    ThemeLook centred = start_look();
    // Each variant copies another look and changes one field, so a difference in the results comes
    // from that field alone. large_icons builds on large, not on centred.
    ThemeLook left = centred;
    left.layout.player = PlayerLayout::ControlsLeft;
    ThemeLook large = centred;
    large.layout.now_playing_art = NowPlayingArtLayout::SidebarLarge;
    ThemeLook large_icons = large;
    large_icons.layout.sidebar = SidebarLayout::Icons;

    // The left block takes 28% of the width: 948 * 0.28 = 265.44. The controls get 948 - 265.44 -
    // 260 - 32 = 390.56. They are centred on the whole bar, not on the free gap: (948 - 390.56) /
    // 2 = 278.72, plus the bar's own start at 16.
    ui::PlayerBarLayout l = ui::player_bar_layout(16, 948, centred);
    EXPECT_NEAR(l.left_width, 265.44f, 1e-3);
    EXPECT_EQ(l.right_width, 260);
    EXPECT_NEAR(l.controls_width, 390.56f, 1e-3);
    EXPECT_NEAR(l.controls_left - 16, 278.72f, 1e-3);
    // A wide bar reaches both upper limits: 28% of 1300 is 364, cut to 360, and the controls would
    // get 648, cut to 640. They then start at (1300 - 640) / 2 = 330.
    l = ui::player_bar_layout(0, 1300, centred);
    EXPECT_EQ(l.left_width, 360);
    EXPECT_EQ(l.controls_width, 640);
    EXPECT_EQ(l.controls_left, 330);
    // With the controls on the left they take 34% of the width, 948 * 0.34 = 322.32, and the song
    // block follows 28 points after them.
    l = ui::player_bar_layout(0, 948, left);
    EXPECT_NEAR(l.controls_width, 322.32f, 1e-3);
    EXPECT_NEAR(l.block_left, 350.32f, 1e-3);
    EXPECT_EQ(l.controls_left, 0);
    // The large cover in the sidebar replaces the one in the bar. The icon sidebar is too narrow
    // for it, so there the bar keeps its cover.
    EXPECT_FALSE(ui::player_bar_layout(0, 948, large).cover_shown);
    EXPECT_TRUE(ui::player_bar_layout(0, 948, large_icons).cover_shown);
    EXPECT_TRUE(l.cover_shown);

    ThemeLook icons = centred;
    icons.layout.sidebar = SidebarLayout::Icons;
    EXPECT_EQ(ui::panel_layout(1280, 800, icons, false, false).left.GetWidth(), 76);
    EXPECT_EQ(ui::panel_layout(1280, 800, centred, false, false).left.GetWidth(), 240);
    ThemeLook inset = centred;
    inset.layout.inset = true;
    // The inset card touches the 240-point sidebar on its left and keeps 8 points free on the
    // other sides, so its right edge is 1280 - 8 = 1272 and its bottom is 704.
    const ui::PanelLayout p = ui::panel_layout(1280, 800, inset, false, false);
    EXPECT_EQ(p.card.Min.x, 240);
    EXPECT_EQ(p.card.Min.y, 8);
    EXPECT_EQ(p.card.Max.x, 1272);
    EXPECT_EQ(p.card.Max.y, 800 - 88 - 8);
    EXPECT_EQ(p.top.Min.y, p.card.Min.y) << "the top bar lives in the card";
    // Bad sizes stay in bounds.
    const ui::PanelLayout tiny = ui::panel_layout(-5, 10, centred, true, false);
    EXPECT_GE(tiny.page.GetWidth(), 0);
    EXPECT_GE(tiny.page.GetHeight(), 0);
}

TEST(ShellTexts, TimesDatesAndLoadingLines) {
    struct Time {
        uint32_t s;
        const char* text;
    } times[] = {{0, "0:00"}, {75, "1:15"}, {3725, "62:05"}, {4294967295u, "71582788:15"}};
    for (const auto& t : times)
        EXPECT_EQ(ui::fmt_time(t.s), t.text);
    // The share is held between 0 and 1, NaN counts as 0, and the seconds are rounded down, so
    // 75.5 becomes 75. The largest length must come back exactly, although a float cannot hold it.
    EXPECT_EQ(ui::seconds_of_share(100, -0.5f), 0u);
    EXPECT_EQ(ui::seconds_of_share(100, 0.755f), 75u);
    EXPECT_EQ(ui::seconds_of_share(4294967295u, 2.0f), 4294967295u);
    EXPECT_EQ(ui::seconds_of_share(100, NAN), 0u);

    struct Date {
        const char* in;
        const char* out;
    } dates[] = {
        {"2021-03-05", "Mar 5, 2021"}, {"1999-12-31", "Dec 31, 1999"}, {"2020-1-7", "Jan 7, 2020"},
        {"2021-13-01", "2021-13-01"},  {"2021-00-01", "2021-00-01"},   {"2021-03", "2021-03"},
        {"2021-03-05-01", "2021-03-05-01"}, {"2021-03-05T10:00", "2021-03-05T10:00"}, {"2021", "2021"},
        {"", ""}, {"abc-01-02", "Jan 2, abc"}, {"2021-02-31", "Feb 31, 2021"}, {"2021-03-00", "Mar 0, 2021"},
        {"2021-+3-+5", "Mar 5, 2021"}, {"2021-3-99999999999", "2021-3-99999999999"},
    };
    // The text must have exactly three parts, with a month from 1 to 12 and a day that reads as a
    // number. The year is passed through unread and the calendar is not checked, so abc and Feb 31
    // come out formatted. Whatever does not fit, such as a day too large to read or one with a
    // time behind it, is returned unchanged.
    for (const auto& d : dates)
        EXPECT_EQ(ui::format_release_date(d.in), d.out) << d.in;

    // The percentage is kept only as the last word after some other text. A percentage alone, a
    // status without one or a trailing space gives the plain label.
    EXPECT_EQ(ui::loading_label("Downloading 42%"), "Loading… 42%");
    EXPECT_EQ(ui::loading_label("Finding the song"), "Loading…");
    EXPECT_EQ(ui::loading_label("42%"), "Loading…");
    EXPECT_EQ(ui::loading_label("Finding "), "Loading…");
}

TEST(ToastLook, FadesAndRepaintsOverItsWholeLife) {
    // A 300-character toast lives 12.5 s: its fade starts at 12.0 s, not at 3.0 s.
    const double life = 12.5;
    // Opacity is half at 0.075 s and again at 12.25 s, the middle of the last half second. Between
    // the fades the next repaint is due when the fade-out starts: 12.0 - 1.0 = 11.0. With reduced
    // motion there is no fade, so the wait runs to the end of the life, 11.5, and the 0.005 s left
    // at 12.495 is raised to 0.01.
    struct Case {
        double t;
        bool reduced;
        float opacity;
        double repaint;
    } cases[] = {
        {0.0, false, 0.0f, 0.03},   {0.075, false, 0.5f, 0.03}, {1.0, false, 1.0f, 11.0},
        {5.0, false, 1.0f, 7.0},    {12.25, false, 0.5f, 0.03}, {1.0, true, 1.0f, 11.5},
        {12.495, true, 1.0f, 0.01},
    };
    for (const auto& c : cases) {
        const ui::ToastLook l = ui::toast_look(c.t, life, c.reduced);
        EXPECT_NEAR(l.opacity, c.opacity, 1e-4) << c.t;
        EXPECT_NEAR(l.repaint_after, c.repaint, 1e-6) << c.t;
    }
    // The toast slides 14 points as it appears, from -90 to -104, and rests there from 0.2 s at
    // the latest.
    EXPECT_NEAR(ui::toast_look(0.0, life, false).offset, -90, 1e-4);
    EXPECT_EQ(ui::toast_look(0.2, life, false).offset, -104);
}

} // namespace
} // namespace vorna

namespace vorna {
namespace {

// The hidden theme's strip behind the player bar and on the seek slider, and the runner on it.
class HiddenThemeDecorations : public ShellTest {
protected:
    // Both lists keep the order of drawing, so strips[0] is the one behind the bar and strips[1]
    // the band on the slider.
    struct Drawn {
        std::vector<gui::Shape> strips, runners;
    };
    Drawn drawn() {
        gui::Ctx& ctx = runner->ctx();
        // The images are recognised by texture id. That works only while embedded_texture gives
        // the same texture for the same context and name as the one the shell draws with.
        const auto strip = ui::embedded_texture(ctx, ui::hidden_strip, ui::decoration_bytes(ui::hidden_strip), true);
        const auto figure =
            ui::embedded_texture(ctx, ui::hidden_runner, ui::decoration_bytes(ui::hidden_runner), false);
        ctx.shapes().enable(true);
        ctx.shapes().clear();
        frame();
        Drawn d;
        for (const gui::Shape& s : ctx.shapes().shapes()) {
            if (s.kind != gui::ShapeKind::Image)
                continue;
            if (s.texture == strip->id)
                d.strips.push_back(s);
            if (s.texture == figure->id)
                d.runners.push_back(s);
        }
        ctx.shapes().enable(false);
        return d;
    }
};

TEST_F(HiddenThemeDecorations, DrawnOnlyForTheHiddenThemeWithASong) {
    start_shell();
    app->saved.settings.theme = "wobble"; // the comparison is exact
    frame();
    const Track a = local_song("one", 20);
    play_at({a}, 0);
    // A song is already playing, so only the lower-case name can be what keeps the decorations
    // away.
    EXPECT_TRUE(drawn().strips.empty());
    EXPECT_TRUE(drawn().runners.empty());

    app->saved.settings.theme = "Wobble";
    const Drawn d = drawn();
    ASSERT_EQ(d.strips.size(), 2u);
    ASSERT_EQ(d.runners.size(), 1u);
    const gui::WidgetInfo* seek = widget("Seek");
    ASSERT_TRUE(seek);
    const ImRect slider = seek->rect;
    // The bar's strip: the bar widened by 24 each side, kept inside the window, faint text colour.
    const gui::Shape& bar = d.strips[0];
    EXPECT_GE(bar.rect.GetHeight(), ui::player_bar_height - 1);
    EXPECT_GE(bar.rect.Min.x, 0);
    EXPECT_LE(bar.rect.Max.x, 1280);
    EXPECT_EQ(bar.color.a, 22);
    // The band on the slider: 5 points high on its centre line, dark.
    const gui::Shape& band = d.strips[1];
    EXPECT_FLOAT_EQ(band.rect.GetHeight(), 5);
    EXPECT_FLOAT_EQ(band.rect.GetCenter().y, slider.GetCenter().y);
    EXPECT_FLOAT_EQ(band.rect.Min.x, slider.Min.x);
    EXPECT_FLOAT_EQ(band.rect.Max.x, slider.Max.x);
    EXPECT_EQ(band.color, (Color{0, 0, 0, 110}));
    // The runner stands at the shown share, its bottom 3 points below the centre line.
    const gui::Shape& fig = d.runners[0];
    EXPECT_FLOAT_EQ(fig.rect.GetWidth(), 26);
    EXPECT_FLOAT_EQ(fig.rect.Max.y, slider.GetCenter().y + 3);
    EXPECT_NEAR(fig.rect.GetCenter().x, slider.Min.x, 1.0);
    // One frame is an eighth of the image's width, so the runner has eight frames side by side.
    EXPECT_FLOAT_EQ(fig.uv.GetWidth(), 0.125f);

    // Playing, it asks for the next frame in a twelfth of a second and changes frames.
    play_seconds(5.0);
    runner->advance(0.04);
    const Drawn later = drawn();
    ASSERT_EQ(later.runners.size(), 1u);
    // 5 s of the 20 s song is a share of 0.25.
    EXPECT_NEAR(later.runners[0].rect.GetCenter().x, slider.Min.x + 0.25f * slider.GetWidth(), 1.5);
    const std::optional<double> next = runner->next_repaint();
    ASSERT_TRUE(next);
    EXPECT_LE(*next - runner->now(), 1.0 / 12 + 1e-6);

    // Paused: frame 0, and nothing more is asked for.
    click_widget("Pause");
    ASSERT_TRUE(app->player->is_paused());
    // The click on the button can leave short animations of its own. They have to end before the
    // runner is judged to be at rest.
    runner->run_until_idle();
    runner->step(0.5);
    const Drawn paused = drawn();
    ASSERT_EQ(paused.runners.size(), 1u);
    EXPECT_FLOAT_EQ(paused.runners[0].uv.Min.x, 0);
    runner->step(0.5);
    const std::optional<double> idle = runner->next_repaint();
    EXPECT_TRUE(!idle || *idle > runner->now() + 2.0) << (idle ? *idle - runner->now() : -1);

    // Ultra-low: no strips, the runner still drawn.
    Settings old = app->saved.settings;
    app->saved.settings.perf_mode = Mode::UltraLow;
    app->apply_settings(old, runner->ctx());
    const Drawn low = drawn();
    EXPECT_TRUE(low.strips.empty());
    EXPECT_EQ(low.runners.size(), 1u);
    old = app->saved.settings;
    app->saved.settings.perf_mode = Mode::Normal;
    app->apply_settings(old, runner->ctx());
}

TEST(RunnerFrame, TwelveASecondWhilePlayingOnly) {
    struct Case {
        double t;
        bool playing, reduced;
        int want;
    };
    // The frame is the whole part of t * 12, wrapped at 8: 0.66 s gives 7.92, so 7, and 0.67 s
    // gives 8.04, so 0 again; 100.25 s gives 1203, which leaves 3. NaN and 1e300 do not fit an
    // integer, and converting them is undefined in C++, so they must be caught first and give
    // frame 0.
    for (const Case& c : std::vector<Case>{{0.0, true, false, 0},
                                           {0.09, true, false, 1},
                                           {0.66, true, false, 7},
                                           {0.67, true, false, 0},
                                           {100.25, true, false, 3},
                                           {0.5, false, false, 0},
                                           {0.5, true, true, 0},
                                           {std::nan(""), true, false, 0},
                                           {1e300, true, false, 0}})
        EXPECT_EQ(ui::runner_frame(c.t, c.playing, c.reduced), c.want) << c.t;
}

} // namespace
} // namespace vorna
