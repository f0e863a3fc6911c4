// The widget families drawn in a real window and captured to test-artifacts/widgets_*.png, checked
// at a few known pixels. Hover looks come from keyboard focus, which draws rows and entries hot.
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>
#include <imgui/imgui.h>

#include "gui/pictures.h"
#include "gui/popup.h"
#include "gui/theme.h"
#include "gui/ui.h"
#include "support/window_capture.h"
#include "themes/look.h"
#include "widgets/artwork.h"
#include "widgets/buttons.h"
#include "widgets/card_grid.h"
#include "widgets/focus.h"
#include "widgets/media_card.h"
#include "widgets/menu.h"
#include "widgets/scaffold.h"
#include "widgets/song_menu.h"
#include "widgets/song_table.h"
#include "widgets/toggle_slider.h"

namespace vorna {
namespace {

using Scene = std::function<void(gui::Ui&, int frame)>;

// Lives in capture() while the app holds a reference to it, so the image is still there once the
// window is gone. The image stays null until a capture succeeds.
struct Shot {
    std::shared_ptr<const painter::ColorImage> image;
    int frames = 0;
};

// Draws one scene over the whole window, frame after frame, and hands each frame to capture_step
// until the picture is taken.
class CaptureApp : public gui::AppHooks {
public:
    // Fonts and the picture loader are put in place before the first frame, so a scene can use
    // both from the start.
    CaptureApp(gui::Ctx& ctx, Shot& shot, Scene scene) : shot_(shot), scene_(std::move(scene)) {
        install_fonts(ctx);
        ctx.loaders().add(test::gradient_pictures());
    }
    std::array<float, 4> clear_color() const override { return test::main_clear_color(); }
    void ui(gui::Ctx& ctx) override {
        // Counted before use, so the first frame a scene sees is 1, and a test for frame 2 means
        // that everything has been drawn once already.
        int frame = ++shot_.frames;
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        // Without padding and border the scene's coordinates start at the window's corner, which
        // the pixel checks rely on. Begin reads both values, so they are popped right after it and
        // do not reach the widgets.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        // With no background of its own the root window lets clear_color show through; the checks
        // named "background" compare against it.
        ImGui::Begin("##root", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ImGui::PopStyleVar(2);
        gui::Ui root = gui::Ui::root(ctx, "root");
        scene_(root, frame);
        ImGui::End();
        // The capture is asked for on frame 40 alone, which leaves time for pictures to load and
        // for the focus requested on frame 2 to show.
        test::capture_step(ctx, frame == 40, frame, 400, shot_.image);
    }

private:
    Shot& shot_;
    Scene scene_;
};

// Runs the scene in a window, writes the PNG and returns the image (null when it could not run).
std::shared_ptr<const painter::ColorImage> capture(const std::string& name, float w, float h, Scene scene) {
    // The app is built with references to this local, so shot has to outlive the window's run.
    Shot shot;
    if (!test::run_window("Vorna widgets", w, h, [&](gui::Ctx& ctx, gui::KvStore*) {
            return std::make_unique<CaptureApp>(ctx, shot, scene);
        }))
        return nullptr;
    // The window may have run without giving an image. Then no file is written and the result is
    // null, just as when no window opened, and callers skip the test in both cases.
    if (shot.image)
        test::keep_png(*shot.image, "widgets_" + name);
    return shot.image;
}

// Lets checks name positions in the scene's own coordinates. Width and height must repeat the size
// given to capture, since they are passed along with every position. It refers to the image
// without owning it, so the caller's pointer has to stay alive.
struct Pixel {
    const painter::ColorImage& img;
    std::array<int, 3> operator()(float x, float y) const { return test::pixel(img, x, y, width, height); }
    float width, height;
};

// Compares red, green and blue one by one and ignores alpha. With the default tolerance a wanted
// 100 accepts 88 to 112. EXPECT is used so that all three channels are reported.
void expect_near(std::array<int, 3> got, Color want, const char* what, int tolerance = 12) {
    EXPECT_NEAR(got[0], want.r, tolerance) << what;
    EXPECT_NEAR(got[1], want.g, tolerance) << what;
    EXPECT_NEAR(got[2], want.b, tolerance) << what;
}

// Has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper and the test would go on. It must come first in a test, before any
// window is opened.
#define NEED_WINDOW()                                                                                        \
    if (auto why = test::window_unavailable(                                                                 \
            {"Geist-Regular", "Geist-Medium", "Geist-SemiBold", "Geist-Bold", "phosphor", "phosphor-fill"})) \
    GTEST_SKIP() << *why

// Seven songs whose titles tell the look each row gets in the table test. The ids count from 1 and
// the rows from 0, so "dz:4" is row 3. Durations run from 187 to 265 seconds in steps of 13.
std::vector<Track> capture_songs() {
    std::vector<Track> songs(7);
    const char* titles[] = {"Midnight City", "Selected one", "Focused (hot)", "Liked song",
                            "Downloaded song", "Explicit song", "A very long title that will not fit into its column at all"};
    for (size_t i = 0; i < songs.size(); ++i) {
        songs[i].id = "dz:" + std::to_string(i + 1);
        songs[i].title = titles[i];
        songs[i].artist = ArtistRef{std::to_string(10 + i), "Artist " + std::to_string(i), {}};
        songs[i].album = AlbumRef{std::to_string(100 + i), "Album " + std::to_string(i)};
        songs[i].duration = 187 + static_cast<uint32_t>(i) * 13;
    }
    songs[5].explicit_ = true;
    // The first song alone has a guest artist and a cover, so rows with and without them appear in
    // one picture.
    songs[0].featured = {ArtistRef{"99", "Guest", {}}};
    songs[0].cover_small = "pic://cover0";
    return songs;
}

TEST(WidgetsWindow, Menus) {
    NEED_WINDOW();
    std::vector<std::string> titles{"Road trip", "Remove later"};
    Track song = capture_songs()[0];
    auto img = capture("menus", 720, 560, [&](gui::Ui& ui, int) {
        const LookColors& c = current_look().colors;
        SongActions actions;
        gui::Painter p = ui.painter();
        // The menu is drawn by hand as a panel in the page, not opened as a popup, so no click is
        // needed and its place is known to the checks.
        ImRect frame(20, 20, 270, 540);
        p.rect_filled(frame, 8, c.card);
        p.rect_stroke(frame, 8, gui::Stroke{1, c.border}, gui::StrokeKind::Inside);
        // Six pixels inside the frame on every side; the strip left free is where the fill is
        // checked.
        gui::Ui menu = ui.child(ImRect(26, 26, 264, 534), gui::Dir::TopDown, false, "menu");
        SongMenuContext cx;
        cx.row_index = 2;
        cx.playlist_titles = titles;
        cx.queue_mode = true;
        // The submenu row drawn open, its submenu beside it.
        menu_popup_style(menu);
        menu_item(menu, icon(0xE3D0), "Play");
        gui::Response row = menu_row(menu, icon(0xE3D4), "Add to playlist", std::string_view(icon(0xE13A)), true);
        menu_item(menu, icon(0xE2A8), "Save to Liked Songs");
        menu_separator(menu);
        menu_item(menu, icon(0xE4C2), "Go to artist");
        menu_item(menu, icon(0xE20C), "Download");
        menu_separator(menu);
        menu_heading(menu, "Sort by");
        menu_item(menu, icon(0xE4F6), "Remove from queue");
        menu_item(menu, icon(0xE4A6), "Delete playlist");
        // Placed from the row's own rectangle, so it follows the row when the items above change
        // height. It starts 6 pixels higher because its content is inset by 6, which puts its
        // first item level with the row.
        ImRect sub(row.rect.Max.x + 10, row.rect.Min.y - 6, row.rect.Max.x + 10 + 200, row.rect.Min.y + 120);
        p.rect_filled(sub, 8, c.card);
        p.rect_stroke(sub, 8, gui::Stroke{1, c.border}, gui::StrokeKind::Inside);
        gui::Ui sm = ui.child(ImRect(sub.Min.x + 6, sub.Min.y + 6, sub.Max.x - 6, sub.Max.y), gui::Dir::TopDown, false, "sub");
        add_to_playlist_menu(sm, song, titles, actions);
    });
    // A null image ends the test here, before the checks below would dereference it.
    if (!img)
        GTEST_SKIP() << "no window could be opened";
    Pixel at{*img, 720, 560};
    // x 25 lies between the frame's edge at 20 and the items at 26, so no text or icon can cover
    // the pixel.
    expect_near(at(25, 300), current_look().colors.card, "menu fill");
    // Right of both panels: the rows end by 264, so the submenu ends by 474.
    expect_near(at(700, 540), current_look().colors.main, "background");
}

TEST(WidgetsWindow, SongTable) {
    NEED_WINDOW();
    std::vector<Track> songs = capture_songs();
    // The selection holds row numbers from 0, while the liked and downloaded sets hold song ids.
    std::unordered_set<uint64_t> selected{1};
    std::unordered_set<std::string> liked{"dz:4"}, downloaded{"dz:5"};
    std::vector<std::string> titles;
    auto img = capture("song_table", 1000, 480, [&](gui::Ui& ui, int frame) {
        SongTableContext cx;
        cx.playing_id = "dz:1";
        cx.is_playing = true;
        cx.selection_owner = "t";
        cx.selected_rows = &selected;
        cx.liked_ids = &liked;
        cx.downloaded_ids = &downloaded;
        cx.playlist_titles = titles;
        SongActions actions;
        // The id is built from the table's name and the row number, and must match the one the
        // table gives row 2. It is derived from ui.id(), so the request is made inside the scene.
        // On frame 2 the rows have been drawn once.
        if (frame == 2)
            ui.ctx().focus().request(gui::make_id(gui::make_id(ui.id(), "t"), uint64_t{2}));
        song_table(ui, "t", songs, cx, actions);
    });
    if (!img)
        GTEST_SKIP() << "no window could be opened";
    Pixel at{*img, 1000, 480};
    const LookColors& c = current_look().colors;
    // Row 1 (selected) at y 38 + 56 + 28, away from its texts.
    expect_near(at(760, 38 + 56 + 5), c.highlight_elevated, "selected row");
    // The header is 38 high and each row 56, so row r starts at 38 + 56r. Row 2 starts at 150 and
    // is checked at 155, near its top edge.
    expect_near(at(760, 38 + 2 * 56 + 5), c.highlight, "focused row drawn hot");
    // Row 4 starts at 262. It is neither selected nor focused, so the page's colour shows; being
    // downloaded does not change its fill.
    expect_near(at(760, 38 + 4 * 56 + 5), c.main, "plain row");
}

TEST(WidgetsWindow, CardsAndGrid) {
    NEED_WINDOW();
    std::vector<AlbumInfo> albums(9);
    // Albums alternate between the types album and single, and only numbers 0, 3 and 6 have a
    // cover, so the grid shows cards with and without one.
    for (size_t i = 0; i < albums.size(); ++i) {
        albums[i].id = std::to_string(i);
        albums[i].title = "Album " + std::to_string(i);
        albums[i].record_type = i % 2 ? "single" : "album";
        albums[i].release_date = "2021-01-01";
        albums[i].artist.name = "Band";
        if (i % 3 == 0)
            albums[i].cover = "pic://album" + std::to_string(i);
    }
    std::vector<ArtistInfo> artists(3);
    for (size_t i = 0; i < artists.size(); ++i) {
        artists[i].id = std::to_string(50 + i);
        // A name beginning with a lower-case accented letter, which takes two bytes in UTF-8 and
        // must not be split when only the initial is drawn.
        artists[i].name = i == 1 ? "élan" : "Artist " + std::to_string(i);
        artists[i].fans = 1250 * (i + 1);
    }
    std::unordered_map<std::string, std::string> redirects;
    auto img = capture("cards", 960, 760, [&](gui::Ui& ui, int frame) {
        if (frame == 2)
            ui.ctx().focus().request(0);
        album_card_grid(ui, albums, 2);
        artist_card_grid(ui, artists, true, redirects);
    });
    if (!img)
        GTEST_SKIP() << "no window could be opened";
    Pixel at{*img, 960, 760};
    // The pixel is 4 in from the right edge and 10 up from the bottom.
    expect_near(at(960 - 4, 750), current_look().colors.main, "background");
}

TEST(WidgetsWindow, ArtworkTiles) {
    NEED_WINDOW();
    auto img = capture("artwork", 640, 200, [&](gui::Ui& ui, int) {
        cover_image(ui, ImRect(20, 20, 140, 140), std::nullopt, 8);
        cover_image(ui, ImRect(160, 20, 280, 140), liked_songs_uri, 8);
        cover_image(ui, ImRect(300, 20, 420, 140), std::string_view("pic://a"), 8);
        // One wide rectangle, 180 × 60, and one tall, 40 × 80, show how a picture fills shapes
        // that are not square.
        image_fill(ui, ImRect(440, 20, 620, 80), "pic://b", 6);
        image_fill(ui, ImRect(440, 100, 480, 180), "pic://c", 6);
        letter_placeholder(ui, ImRect(500, 100, 580, 180), "queen", 40);
    });
    if (!img)
        GTEST_SKIP() << "no window could be opened";
    Pixel at{*img, 640, 200};
    const LookColors& c = current_look().colors;
    // Ten pixels in from the tile's lower left corner, clear of the rounding of 8 and of the
    // middle.
    expect_near(at(30, 130), c.highlight_elevated, "placeholder fill");
    // Five pixels in from the corner is still inside the rounding. The tolerance of 30 allows a
    // colour that only comes close to the button colour.
    expect_near(at(275, 135), c.button, "liked tile bottom-right", 30);
}

TEST(WidgetsWindow, ButtonsAndChips) {
    NEED_WINDOW();
    auto img = capture("buttons", 720, 140, [&](gui::Ui& ui, int frame) {
        const LookColors& c = current_look().colors;
        ui.row(60, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
            row.add_space(16);
            round_play_button(row, 52, false);
            round_play_button(row, 40, true);
            gui::Response pill = pill_button(row, icon(0xE036), "Try again");
            // The pill's id is known only from its response, so focus is requested after drawing
            // it and shows from a later frame on.
            if (frame == 2)
                row.ctx().focus().request(pill.id);
            icon_button(row, icon(0xE2A8), 20, c.subtext, "Like");
            more_button(row, 24, "More options");
            library_heart_button(row, true);
            library_heart_button(row, false);
        });
        ui.row(50, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
            row.add_space(16);
            chip(row, "All", true);
            chip(row, "Rock", false);
            chip(row, "Jazz", false);
        });
    });
    if (!img)
        GTEST_SKIP() << "no window could be opened";
    Pixel at{*img, 720, 140};
    const LookColors& c = current_look().colors;
    // The button is 52 wide and starts at 16, so its centre is at 42, 30. Twenty pixels above that
    // is inside the radius of 26 but clear of the icon.
    expect_near(at(16 + 26, 30 - 20), c.button, "play button fill");
    // The second row runs from 60 to 110, so 85 is its middle; 6 pixels into the chip is before
    // its text.
    expect_near(at(16 + 6, 60 + 25), c.text, "selected chip fill");
}

TEST(WidgetsWindow, ToggleAndSlider) {
    NEED_WINDOW();
    bool on = true, off = false;
    auto img = capture("toggle_slider", 480, 120, [&](gui::Ui& ui, int) {
        const LookColors& c = current_look().colors;
        ui.row(40, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
            row.add_space(16);
            toggle_switch(row, on, "On", c.button, c.text_faint);
            toggle_switch(row, off, "Off", c.button, c.text_faint);
        });
        ui.row(40, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
            row.add_space(16);
            slim_slider(row, 300, 0.4f, true, 0.7f, "Seek");
        });
    });
    if (!img)
        GTEST_SKIP() << "no window could be opened";
    Pixel at{*img, 480, 120};
    const LookColors& c = current_look().colors;
    // The switches are checked at opposite ends, 6 pixels from the left when on and 6 from the
    // right when off, where the knob is not. The second starts after the first one's 42 and a gap
    // of 8.
    expect_near(at(16 + 6, 20), c.button, "switch on");
    expect_near(at(16 + 42 + 8 + 36, 20), c.text_faint, "switch off");
    // The slider is 300 long: its value of 0.4 reaches 120 and the buffered 0.7 reaches 210.
    // Position 200 is therefore buffered but not played, and 296 is bare track.
    expect_near(at(16 + 200, 46 + 20), c.text_faint, "slider buffered part");
    expect_near(at(16 + 296, 46 + 20), c.highlight_elevated, "slider track");
}

TEST(WidgetsWindow, PageScaffolding) {
    NEED_WINDOW();
    // The three blocks are stacked in the order of the calls. Only the background is checked by
    // pixel; their look is kept in the PNG.
    auto img = capture("scaffold", 640, 560, [&](gui::Ui& ui, int) {
        section_heading(ui, "Albums", std::string_view("Show all"));
        empty_state(ui, icon(0xE340), "Something went wrong", "The connection timed out.", std::string_view("Try again"));
        skeleton_rows(ui, 3);
    });
    if (!img)
        GTEST_SKIP() << "no window could be opened";
    Pixel at{*img, 640, 560};
    expect_near(at(620, 10), current_look().colors.main, "background");
}

} // namespace
} // namespace vorna
