// The menu pieces, the song menu over its contexts, the selection menu and the submenus.
#include "base/perf.h"
#include "base/tr.h"
#include "widget_harness.h"
#include "widgets/menu.h"
#include "widgets/song_menu.h"
#include "widgets/song_row.h"

namespace vorna {
namespace {

using namespace song_actions;

// Makes a song whose id is in catalogue form by default. The artist id "77" and album id "900" are
// plain digits, so the links to both are offered, and the album id comes back in the expected
// actions.
Track song(std::string id = "dz:42") {
    Track t;
    t.id = std::move(id);
    t.title = "Blue";
    t.artist = ArtistRef{"77", "Band", {}};
    t.album = AlbumRef{"900", "Record"};
    return t;
}

// Copies the labels out of the harness's log, in log order, so the list can be searched without
// holding on to the log.
std::vector<std::string> labels(test::Harness& h) {
    std::vector<std::string> out;
    for (const auto& w : h.ctx().access_log())
        out.push_back(w.label);
    return out;
}

// Compares whole labels, so "Play next" does not count as "Play". The player bar case relies on
// this: it wants the one present and the other absent.
bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The contexts are filled by position: row index, playlist titles, liked, downloaded, queue mode,
// and a last flag that goes with "Remove from this playlist". A field added in between would shift
// the values of every case.
TEST(MenuTest, SongMenuEntriesFollowTheContext) {
    std::vector<std::string> titles{"Road trip"};
    struct Case {
        const char* what;
        Track track;
        SongMenuContext cx;
        std::vector<std::string> present, absent;
    } cases[] = {
        {"player bar", song(), {}, {"Add to playlist", "Save to Liked Songs", "Add to queue", "Play next", "Go to artist",
                                    "Go to album", "Download", "Go to song", "View credits", "Share"},
         {"Play", "Remove from this playlist", "Move down", "Remove from queue"}},
        {"queue row 0", song(), {0, titles, true, false, true, false},
         {"Play", "Move down", "Remove from queue", "Remove from Liked Songs"},
         {"Move to top", "Move up", "Add to queue", "Play next"}},
        {"queue row 3", song(), {3, titles, false, false, true, false}, {"Move to top", "Move up", "Move down"}, {}},
        {"local file", song("local:/music/a.mp3"), {1, titles, false, false, false, false},
         {"Go to song", "View credits", "Share"}, {"Download", "Remove download"}},
        {"downloaded", song(), {1, titles, false, true, false, true}, {"Remove download", "Remove from this playlist"},
         {"Download"}},
    };
    // Each case gets its own actions and harness, so nothing drawn for one context can be found in
    // the next.
    for (auto& c : cases) {
        SongActions actions;
        test::Harness h([&](gui::Ui& ui) { song_menu(ui, c.track, c.cx, actions); });
        auto l = labels(h);
        for (const auto& p : c.present)
            EXPECT_TRUE(has(l, p)) << c.what << ": " << p;
        for (const auto& a : c.absent)
            EXPECT_FALSE(has(l, a)) << c.what << ": " << a;
    }
    // No catalogue artist or album: no links to them.
    Track odd = song();
    // An id with a letter in it and an empty one: neither is a catalogue number, though the artist
    // and album themselves are set.
    odd.artist.id = "7a";
    odd.album->id = "";
    SongActions actions;
    test::Harness h([&](gui::Ui& ui) { song_menu(ui, odd, {}, actions); });
    EXPECT_FALSE(has(labels(h), "Go to artist"));
    EXPECT_FALSE(has(labels(h), "Go to album"));
}

// Clicks the entries of queue row 4 one after another and compares the action each pushes. A move
// holds the row and an offset, not a target: to the top is 4 - 4 = 0, so the offset is -4, while
// up and down are -1 and 1.
TEST(MenuTest, EntriesPushTheirActionsAndCloseTheMenu) {
    SongActions actions;
    SongMenuContext cx;
    cx.row_index = 4;
    cx.queue_mode = true;
    Track t = song();
    // The menu is drawn straight into the window and not in a popup, so it is still there for the
    // next case after a click.
    test::Harness h([&](gui::Ui& ui) { song_menu(ui, t, cx, actions); });
    struct Case {
        const char* label;
        SongAction action;
    } cases[] = {
        {"Play", Play{4}},
        {"Move to top", Move{4, -4}},
        {"Move up", Move{4, -1}},
        {"Move down", Move{4, 1}},
        {"Remove from queue", RemoveFromQueue{4}},
        {"Go to album", GoToAlbum{"900"}},
        {"View credits", ViewCredits{t}},
    };
    for (const auto& c : cases) {
        // Emptied before each click, so the single action found below belongs to this entry.
        actions.clear();
        const gui::WidgetInfo* w = h.widget(c.label);
        ASSERT_NE(w, nullptr) << c.label;
        h.click(w->rect.GetCenter().x, w->rect.GetCenter().y);
        // Stops the test when the list is empty, before its first element is read.
        ASSERT_EQ(actions.size(), 1u) << c.label;
        EXPECT_EQ(actions[0], c.action) << c.label;
    }
}

// What follows "dz:" must be a number, with a plus sign allowed in front. Nothing at all, a lone
// plus, a minus and letters are refused, and so is the number of 21 digits, which is larger than
// 64 bits can hold.
TEST(MenuTest, DeezerLinkOnlyForCatalogueSongs) {
    struct Case {
        const char* id;
        bool offered;
    } cases[] = {{"dz:123", true},      {"dz:+123", true}, {"dz:", false},  {"dz:+", false},
                 {"dz:-5", false},      {"dz:abc", false}, {"dz:123456789012345678901", false},
                 {"local:x", false}};
    for (const auto& c : cases)
        EXPECT_EQ(is_catalog_song_id(c.id), c.offered) << c.id;
}

// The label is judged by how it starts: "Removed" counts because it begins with "Remove", while
// "Remov" falls one letter short.
TEST(MenuTest, DestructiveLookAndUserTitles) {
    struct Case {
        std::string label;
        bool destructive;
    } cases[] = {{"Remove from queue", true}, {"Delete playlist", true}, {"Removed", true},
                 {"Remov", false},            {"Delete", true},          {"Play", false}};
    for (const auto& c : cases)
        EXPECT_EQ(is_destructive_label(c.label), c.destructive) << c.label;

    // A playlist titled like a label is shown as typed and drawn plainly.
    std::vector<std::string> titles{"Download", "Remove later"};
    SongActions actions;
    Track t = song();
    // Must be set before the menu is drawn, or a wrongly translated title would look the same as a
    // right one. It is shared by all tests in the program, so it goes back to 0 at the end.
    ui_language = 1;
    test::Harness h([&](gui::Ui& ui) { add_to_playlist_menu(ui, t, titles, actions); });
    // Lets the opening fade pass. A red that is still half clear would also differ from full red,
    // and the checks below would then prove nothing.
    h.frame(0.2);
    const Color red{235, 105, 105, 255};
    ASSERT_NE(h.text("Download"), nullptr);
    EXPECT_NE(h.text("Download")->color, red);
    ASSERT_NE(h.text("Remove later"), nullptr);
    EXPECT_NE(h.text("Remove later")->color, red);
    // The menu's own entry is still translated, unlike the playlist titles beside it.
    EXPECT_NE(h.text(std::string(tr("New playlist…"))), nullptr);
    const gui::WidgetInfo* second = h.widget("Remove later");
    h.click(second->rect.GetCenter().x, second->rect.GetCenter().y);
    // Index 1 is the second title. The inner parentheses keep the macro from splitting its
    // arguments at the comma between the braces.
    EXPECT_EQ(actions, SongActions{(AddToPlaylist{1, t})});
    ui_language = 0;
}

// In the other language the download entry is plain while the entry for liked songs stays red, so
// the colour does not follow from the English wording alone. Each language has a harness of its
// own, gone before the language changes.
TEST(MenuTest, RemoveDownloadIsDestructiveInEnglishOnly) {
    SongMenuContext cx;
    cx.is_downloaded = true;
    cx.is_liked = true;
    SongActions actions;
    Track t = song();
    const Color red{235, 105, 105, 255};
    {
        test::Harness h([&](gui::Ui& ui) { song_menu(ui, t, cx, actions); });
        h.frame(0.2); // past the opening fade
        EXPECT_EQ(h.text("Remove download")->color, red);
    }
    ui_language = 1;
    {
        test::Harness h([&](gui::Ui& ui) { song_menu(ui, t, cx, actions); });
        h.frame(0.2);
        const gui::Shape* s = h.text(std::string(tr("Remove download")));
        ASSERT_NE(s, nullptr);
        EXPECT_NE(s->color, red);
        const gui::Shape* liked = h.text(std::string(tr("Remove from Liked Songs")));
        ASSERT_NE(liked, nullptr);
        EXPECT_EQ(liked->color, red);
    }
    ui_language = 0;
}

// The area is 400 wide, well over the 256 a row may take, so the limit on the long rows comes from
// the menu and not from its surroundings.
TEST(MenuTest, RowWidthsAndEllipsis) {
    gui::Response shortr, longr, longsub;
    test::Harness h([&](gui::Ui& ui) {
        gui::Ui menu = ui.child(ImRect(0, 0, 400, 700), gui::Dir::TopDown, false);
        menu_popup_style(menu);
        shortr = menu_row(menu, "", "Play", std::nullopt, false);
        longr = menu_row(menu, "", MenuLabel::user(std::string(300, 'x')), std::nullopt, false);
        longsub = menu_row(menu, "", MenuLabel::user(std::string(300, 'x')), std::string_view(">"), false);
    });
    EXPECT_EQ(shortr.rect.GetHeight(), 27);
    EXPECT_LE(longr.rect.GetWidth(), 256);
    EXPECT_GE(longr.rect.GetWidth(), 239);
    // The loop has no break, so it ends on the last text that matches. Both long rows match, and
    // the row with the ">" at its end is drawn after the other.
    const gui::Shape* cut = nullptr;
    for (const auto& s : h.shapes())
        if (s.kind == gui::ShapeKind::Text && s.text.rfind("xxx", 0) == 0)
            cut = &s;
    ASSERT_NE(cut, nullptr);
    // The small excess allows for rounding in the measured text width.
    EXPECT_LE(cut->rect.GetWidth(), 190.01f);
    // The ellipsis is three bytes in UTF-8, hence the last three bytes. The text is known to start
    // with three letters, so the subtraction cannot go below zero.
    EXPECT_EQ(cut->text.substr(cut->text.size() - 3), "…");
}

// Follows the text's alpha through time: partly clear after 0.06 s, nearly full after 0.25 s more,
// and low again at 0.02 s once the menu has been away for a frame.
TEST(MenuTest, FadesInOnceAndAgainAfterClosing) {
    bool show = true;
    test::Harness h([&](gui::Ui& ui) {
        if (!show)
            return;
        gui::Ui menu = ui.child(ImRect(0, 0, 250, 400), gui::Dir::TopDown, false);
        menu_popup_style(menu);
        menu_item(menu, "", "Play");
    });
    // Gives 0 when the text is not drawn, so a missing entry fails the checks for a visible one
    // instead of reading through null.
    auto alpha = [&] { return h.text("Play") ? h.text("Play")->color.a : 0; };
    h.frame(0.06);
    EXPECT_LT(alpha(), 255);
    EXPECT_GT(alpha(), 0);
    for (int i = 0; i < 5; ++i)
        h.frame(0.05);
    EXPECT_GT(alpha(), 230);
    // One frame without the menu is enough for the fade to start over.
    show = false;
    h.frame();
    show = true;
    h.frame(0.02);
    EXPECT_LT(alpha(), 200);
    // With motion off the reopened menu is nearly full after 0.01 s, where the fade would have
    // left it faint. The flag is shared, so it is cleared again below.
    motion_off = true;
    show = false;
    h.frame();
    show = true;
    h.frame(0.01);
    EXPECT_GT(alpha(), 230);
    motion_off = false;
}

TEST(MenuTest, SelectionMenu) {
    std::vector<Track> songs{song("dz:1"), song("local:a"), song("dz:3"), song("dz:4")};
    // Song 2 of the list. Song 1 is a local file, so neither of the two songs that count is left
    // to download.
    std::unordered_set<std::string> downloaded{"dz:3"};
    SongTableContext cx;
    // The context holds a pointer to the set, which therefore has to live as long as the harness
    // that draws with it.
    cx.downloaded_ids = &downloaded;
    cx.queue_mode = true;
    std::vector<size_t> selected{1, 2, 9};
    SongActions actions;
    test::Harness h([&](gui::Ui& ui) { selection_menu(ui, selected, songs, cx, actions); });
    // Index 9 lies past the list: two songs counted.
    EXPECT_NE(h.text("2 songs selected"), nullptr);
    auto l = labels(h);
    // Queue mode leaves this entry out, as the songs are in the queue already.
    EXPECT_FALSE(has(l, "Add to queue"));
    EXPECT_FALSE(has(l, "Download")); // a local file and a downloaded one
    const gui::WidgetInfo* remove = h.widget("Remove from queue");
    ASSERT_NE(remove, nullptr);
    h.click(remove->rect.GetCenter().x, remove->rect.GetCenter().y);
    // The removals run from the highest index to the lowest, since taking out row 1 first would
    // move row 2 to another place. Index 9 is passed on too, though it was not counted in the
    // title, and the selection is cleared last.
    EXPECT_EQ(actions, (SongActions{RemoveFromQueue{9}, RemoveFromQueue{2}, RemoveFromQueue{1}, ClearSelection{}}));
    actions.clear();
    h.click(h.widget("Play")->rect.GetCenter().x, h.widget("Play")->rect.GetCenter().y);
    // Playing a selection pushes a single action, for the first selected row.
    EXPECT_EQ(actions, SongActions{Play{1}});
}

// Walks the whole chain: a click opens the menu, resting on a row opens the submenu, and a click
// on its entry pushes one action and closes the menu below as well.
TEST(MenuTest, SubmenuOpensBesideItsRowAndAClickClosesTheChain) {
    SongActions actions;
    Track t = song();
    std::vector<std::string> titles{"Road trip"};
    SongMenuContext cx;
    cx.playlist_titles = titles;
    gui::Response opener;
    gui::Id menu_id = gui::make_id(0, "menu");
    bool open = false;
    test::Harness h([&](gui::Ui& ui) {
        opener = ui.allocate(ImVec2(100, 30), gui::SenseClick);
        // The result is stored on every frame, so the test can tell whether the popup is open
        // after the frame is done.
        open = gui::popup_below(ui, opener, menu_id, [&](gui::Ui& menu) { song_menu(menu, t, cx, actions); });
    });
    h.click(50, 15);
    h.runner.run_until_idle();
    ASSERT_TRUE(open);
    const gui::WidgetInfo* row = h.widget("Add to playlist");
    ASSERT_NE(row, nullptr);
    // A move without a press: hovering alone opens the submenu.
    h.move(row->rect.GetCenter().x, row->rect.GetCenter().y);
    h.runner.run_until_idle();
    h.frame();
    const gui::WidgetInfo* entry = h.widget("Road trip");
    ASSERT_NE(entry, nullptr);
    EXPECT_GE(entry->rect.Min.x, row->rect.Max.x);
    // The pointer crosses from the row into the submenu before the click, so the submenu has to
    // stay open once its row is left for it.
    h.move(entry->rect.GetCenter().x, entry->rect.GetCenter().y);
    h.click(entry->rect.GetCenter().x, entry->rect.GetCenter().y);
    h.runner.run_until_idle();
    EXPECT_EQ(actions, SongActions{(AddToPlaylist{0, t})});
    EXPECT_FALSE(open);
}

} // namespace
} // namespace vorna

namespace vorna {
namespace {

// The song menu below a button, opened with a click, and its "Add to playlist" submenu of one
// playlist opened by resting on its row.
struct SongMenuWithSubmenu {
    // Members are built in this order and destroyed in reverse. The drawing function in the
    // harness uses the actions, song, titles and context, so they must stay above it, and the
    // titles must stay above the context that is made from them.
    SongActions actions;
    Track t = song();
    std::vector<std::string> titles{"Road trip"};
    SongMenuContext cx{.playlist_titles = titles};
    bool open = false;
    // The function captures `this`, so a fixture must not be copied or moved; the tests build it
    // in place.
    test::Harness h{[this](gui::Ui& ui) {
        const gui::Response opener = ui.allocate(ImVec2(100, 30), gui::SenseClick);
        open = gui::popup_below(ui, opener, gui::make_id(0, "menu"),
                                [&](gui::Ui& menu) { song_menu(menu, t, cx, actions); });
    }};
    ImVec2 on_row; // the middle of the submenu's row

    // Leaves the menu and its submenu open with the pointer resting on the row, the state from
    // which the Escape tests start.
    SongMenuWithSubmenu() {
        h.click(50, 15);
        h.runner.run_until_idle();
        const gui::WidgetInfo* row = h.widget("Add to playlist");
        // ASSERT_NE returns from the function, which a constructor does not allow, so a missing
        // row is reported here and then guarded against by hand. The point stays at (0, 0) in that
        // case.
        EXPECT_NE(row, nullptr);
        if (row)
            on_row = row->rect.GetCenter();
        h.move(on_row.x, on_row.y);
        h.runner.run_until_idle();
        h.frame();
    }
};

// Two popups are open and each press of Escape takes one away: first the submenu, then the menu.
TEST(MenuTest, EscapeClosesOnlyTheTopPopup) {
    SongMenuWithSubmenu m;
    test::Harness& h = m.h;
    const gui::WidgetInfo* entry = h.widget("Road trip");
    ASSERT_NE(entry, nullptr);
    h.move(entry->rect.GetCenter().x, entry->rect.GetCenter().y);
    h.key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(h.widget("Road trip"), nullptr);
    EXPECT_TRUE(m.open);
    h.move(50, 400); // off the submenu row, so it does not open again
    h.key(SDL_SCANCODE_ESCAPE);
    // The open flag is written while drawing, so it needs a frame after the key to show the
    // change.
    h.frame();
    EXPECT_FALSE(m.open);
}

// After Escape the row must ignore the pointer that is still on it. Leaving the row and coming
// back lifts this, and so does a click.
TEST(MenuTest, EscapeKeepsASubmenuClosedUntilThePointerLeavesItsRow) {
    SongMenuWithSubmenu m;
    test::Harness& h = m.h;
    ASSERT_NE(h.widget("Road trip"), nullptr);
    const gui::WidgetInfo* row = h.widget("Add to playlist");
    ASSERT_NE(row, nullptr);
    const ImRect on = row->rect;
    const gui::WidgetInfo* other = h.widget("Add to queue");
    ASSERT_NE(other, nullptr);
    const ImVec2 away = other->rect.GetCenter();
    // Runs until nothing is pending and then three frames more, so a submenu that would open by
    // hover has the time to do so before it is looked for.
    auto settle = [&] {
        h.runner.run_until_idle();
        for (int i = 0; i < 3; ++i)
            h.frame();
    };
    h.key(SDL_SCANCODE_ESCAPE);
    settle();
    EXPECT_EQ(h.widget("Road trip"), nullptr) << "the row's hover opened it again at once";
    EXPECT_TRUE(m.open);
    // A hand's small moves on the row, up to its edges.
    const ImVec2 moves[] = {{m.on_row.x + 2, m.on_row.y},      {m.on_row.x + 3, m.on_row.y + 2},
                            {m.on_row.x - 20, m.on_row.y - 1}, {on.Min.x + 1, on.Min.y + 1},
                            {on.Max.x - 1, on.Max.y - 1},      {m.on_row.x, m.on_row.y}};
    // Each move is settled and checked by itself, so a failure names the point that opened the
    // submenu. Two of the points lie one pixel inside opposite corners of the row.
    for (const ImVec2& p : moves) {
        h.move(p.x, p.y);
        settle();
        EXPECT_EQ(h.widget("Road trip"), nullptr) << "opened again by a move to " << p.x << "," << p.y;
    }
    // Off the row and back: it opens as before.
    h.move(away.x, away.y);
    // The frames drawn with the pointer away are what let the row notice that it was left; two
    // moves in a row might not show that.
    settle();
    h.move(m.on_row.x, m.on_row.y);
    settle();
    EXPECT_NE(h.widget("Road trip"), nullptr) << "coming back to the row did not open it";
    // Closed by Escape again, a click on the row opens it.
    h.key(SDL_SCANCODE_ESCAPE);
    settle();
    EXPECT_EQ(h.widget("Road trip"), nullptr);
    // The pointer has not left the row since Escape, so hovering cannot be what opens the submenu
    // here.
    h.click(m.on_row.x + 1, m.on_row.y);
    settle();
    EXPECT_NE(h.widget("Road trip"), nullptr) << "a click on the row did not open it";
}

} // namespace
} // namespace vorna
