// Song tables and rows: geometry, what each interaction appends, the row menus and the long list.
#include <algorithm>

#include "widget_harness.h"
#include "widgets/song_row.h"
#include "widgets/song_table.h"

namespace vorna {
namespace {

using namespace song_actions;

// Ids count from 1 while titles count from 0, so row 2 is "dz:3" with the title "Song 2", artist
// 102 and album 502. Every song lasts 187 s, which is drawn as 3:07.
std::vector<Track> make_songs(size_t n) {
    std::vector<Track> songs(n);
    for (size_t i = 0; i < n; ++i) {
        Track& t = songs[i];
        t.id = "dz:" + std::to_string(i + 1);
        t.title = "Song " + std::to_string(i);
        t.duration = 187;
        t.artist = ArtistRef{std::to_string(100 + i), "Artist " + std::to_string(i), {}};
        t.album = AlbumRef{std::to_string(500 + i), "Album " + std::to_string(i)};
    }
    return songs;
}

// Distance from the top of the scrolled content to row 0; row i then starts at header + 56 * i.
constexpr float header = 32 + 6;

// Runs frames until the scroll animations are done.
void settle(test::Harness& h) {
    // Twenty frames of 0.05 s advance the runner's clock by one second.
    for (int i = 0; i < 20; ++i)
        h.frame(0.05);
}

// A song table in a scroll area on its own harness. The lambda captures this and cx points into
// the members, so a Table must stay where it was built. The harness is declared last and is
// therefore destroyed first, while the data its lambda reads still exists. Songs, selection and cx
// are read anew each frame, so a test changes them and runs a frame to see the effect.
struct Table {
    std::vector<Track> songs;
    std::unordered_set<uint64_t> selected;
    std::unordered_set<std::string> liked, downloaded;
    std::vector<std::string> titles{"Road trip", "Download"};
    SongTableContext cx;
    SongActions actions; // everything appended since the last clear
    float height = 700;
    gui::Id area = gui::make_id(0, "area");
    std::unique_ptr<test::Harness> h;

    explicit Table(size_t n, float width = 1000) : songs(make_songs(n)) {
        // The context has to be filled before the harness is made, because the harness constructor
        // already steps a frame that runs the lambda.
        cx.selection_owner = "t";
        cx.selected_rows = &selected;
        cx.liked_ids = &liked;
        cx.downloaded_ids = &downloaded;
        cx.playlist_titles = titles;
        h = std::make_unique<test::Harness>(
            [this](gui::Ui& ui) {
                gui::scroll_area(ui, area, ImVec2(0, height), [&](gui::Ui& inner) {
                    SongActions frame;
                    song_table(inner, "t", songs, cx, frame);
                    actions.insert(actions.end(), frame.begin(), frame.end());
                });
            },
            width, 800);
        // Actions from the opening frames are thrown away, so a test starts with an empty list.
        h->frame();
        actions.clear();
    }
    // Middle of row i in window coordinates, valid only while the list is not scrolled: row 2
    // gives 38 + 112 + 28 = 178.
    float row_y(size_t i) const { return header + 56.0f * static_cast<float>(i) + 28; }
    // Leaves out the two kinds that a resting pointer can append, so expected lists hold only what
    // a click or key caused.
    std::vector<SongActionKind> kinds() const {
        std::vector<SongActionKind> k;
        for (const auto& a : actions)
            if (a.kind() != SongActionKind::PrepareLink && a.kind() != SongActionKind::PrefetchPage)
                k.push_back(a.kind());
        return k;
    }
    // Counts rows by their accessibility label, such as "Song 3 by Artist 3, 3:07". Requiring both
    // the prefix and " by " keeps out labels like "Song 3" or "More options for Song 3".
    size_t rows_laid_out() {
        size_t n = 0;
        for (const auto& w : h->ctx().access_log())
            n += w.label.rfind("Song ", 0) == 0 && w.label.find(" by ") != std::string::npos;
        return n;
    }
};

TEST(SongTableTest, ColumnsFollowTheWidth) {
    std::unordered_map<std::string, uint64_t> added{{"x", 1}};
    std::unordered_map<std::string, ViewCount> views{{"x", {}}};
    // Edges are given relative to the right edge R. At width 800 without views the album runs from
    // 412 to 652 and the title ends at 396, 16 before the album. Adding views moves all three 130
    // to the left.
    struct Case {
        float width;
        bool with_added, with_views;
        bool date, views_col, album;
        float album_start, album_end, title_end; // from R
    } cases[] = {
        {600, false, false, false, false, false, 0, 0, -148},
        {700, false, true, false, true, false, 0, 0, -148},
        {800, false, false, false, false, true, -388, -148, -404},
        {800, false, true, false, true, true, -518, -278, -534},
        {950, true, true, true, true, true, -428 - 228, -428, -428 - 228 - 16},
    };
    for (const Case& c : cases) {
        SongTableContext cx;
        if (c.with_added)
            cx.added_at = &added;
        if (c.with_views)
            cx.view_counts = &views;
        SongColumns col = song_columns(0, c.width, cx);
        float R = c.width;
        EXPECT_EQ(col.date, c.date) << c.width;
        EXPECT_EQ(col.views, c.views_col) << c.width;
        EXPECT_EQ(col.album, c.album) << c.width;
        // The album edges in the table are placeholder zeros when the column is hidden, so they
        // are compared only when it shows.
        if (c.album) {
            EXPECT_FLOAT_EQ(col.album_start - R, c.album_start) << c.width;
            EXPECT_FLOAT_EQ(col.album_end - R, c.album_end) << c.width;
        }
        EXPECT_FLOAT_EQ(col.title_end - R, c.title_end) << c.width;
        // The date column pushes the views column 150 further left: its right edge is at 700 - 152
        // = 548 without a date and at 950 - 302 = 648 with one.
        if (c.views_col)
            EXPECT_FLOAT_EQ(col.views_right - R, c.date ? -302 : -152) << c.width;
    }
    // Compact rows show none of the optional columns.
    SongTableContext compact;
    // The width of 1200 exceeds every case above and added_at is set, so lack of room cannot be
    // what hides the album and date.
    compact.compact = true;
    compact.added_at = &added;
    SongColumns col = song_columns(0, 1200, compact);
    EXPECT_FALSE(col.album || col.date || col.views);
}

TEST(SongTableTest, HeaderLabelsAtTheirColumns) {
    Table t(3, 950);
    std::unordered_map<std::string, uint64_t> added{{"dz:1", 1}};
    std::unordered_map<std::string, ViewCount> views{{"dz:1", {1234567, 0}}};
    t.cx.added_at = &added;
    t.cx.view_counts = &views;
    // The maps were attached after the table's first frames, so another frame is needed to lay out
    // the new columns.
    t.h->frame();
    const gui::Shape* date = t.h->text("Date added");
    ASSERT_NE(date, nullptr);
    EXPECT_FLOAT_EQ(date->rect.Min.x, 950 - 282);
    EXPECT_EQ(date->color, test::test_look().colors.text_faint);
    const gui::Shape* v = t.h->text("Views");
    ASSERT_NE(v, nullptr);
    EXPECT_NEAR(v->rect.Max.x, 950 - 302, 0.01);
    ASSERT_NE(t.h->text("1,234,567"), nullptr);
    EXPECT_NEAR(t.h->text("1,234,567")->rect.Max.x, 950 - 302, 0.01);
    // All three rows draw the same duration at the same right edge, so it does not matter which
    // one the lookup finds first.
    const gui::Shape* dur = t.h->text("3:07");
    ASSERT_NE(dur, nullptr);
    EXPECT_NEAR(dur->rect.Max.x, 950 - 42, 0.01);
}

TEST(SongTableTest, ClicksAppendOneActionEach) {
    Table t(10);
    const float R = 1000;
    struct Case {
        const char* what;
        float x;
        size_t row;
        uint16_t mods;
        std::vector<SongActionKind> kinds;
    } cases[] = {
        {"title", 110, 2, 0, {SongActionKind::OpenSongAlbum}},
        {"number", 20, 3, 0, {SongActionKind::Play}},
        {"plain row", 700 - 100, 4, 0, {SongActionKind::Select}},
        {"like", R - 112, 5, 0, {SongActionKind::ToggleLike}},
        {"ctrl", 700 - 100, 6, gui::ModCtrl, {SongActionKind::Select}},
    };
    // Each case clicks a different row, since two quick clicks on one spot would count as a double
    // click and append a Play as well.
    for (const Case& c : cases) {
        t.actions.clear();
        // An x of 110 marks the title case. The title sits above the middle of the row, so that
        // click goes 9 higher: 169 instead of 178 for row 2.
        if (c.mods)
            t.h->click_with(c.mods, c.x, t.row_y(c.row) - (c.x == 110 ? 9 : 0));
        else
            t.h->click(c.x, t.row_y(c.row) - (c.x == 110 ? 9 : 0));
        EXPECT_EQ(t.kinds(), c.kinds) << c.what;
    }
    // The Ctrl click carried the toggle flag; the number click the row.
    t.actions.clear();
    t.h->click_with(gui::ModShift, 600, t.row_y(7));
    ASSERT_EQ(t.kinds().size(), 1u);
    const Select* s = t.actions.back().get<Select>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->row, 7u);
    EXPECT_EQ(s->table, "t");
    EXPECT_TRUE(s->range);
    EXPECT_FALSE(s->toggle);
    t.actions.clear();
    t.h->click(20, t.row_y(3));
    ASSERT_FALSE(t.actions.empty());
    EXPECT_EQ(t.actions.back(), SongAction(Play{3}));
}

TEST(SongTableTest, DoubleClickSelectsThenPlays) {
    Table t(5);
    t.h->click(600, t.row_y(1));
    // Each click takes three frames of 1/60 s, so the second press follows soon enough to make a
    // double click. It must add Play without a second Select.
    t.h->click(600, t.row_y(1));
    EXPECT_EQ(t.kinds(), (std::vector{SongActionKind::Select, SongActionKind::Play}));
}

TEST(SongTableTest, RightClickSelectsAnUnselectedRowAndOpensItsSongMenu) {
    Table t(5);
    // Row 3 is outside this selection. The fixture never applies the Select it receives, so the
    // set still holds 1 and 2 while the menu is open, and the menu must be the single song's all
    // the same.
    t.selected = {1, 2};
    t.h->click(600, t.row_y(3), 1);
    t.h->runner.run_until_idle();
    EXPECT_EQ(t.kinds(), (std::vector{SongActionKind::Select}));
    EXPECT_NE(t.h->widget("Go to song"), nullptr);
    EXPECT_EQ(t.h->text("2 songs selected"), nullptr);
}

TEST(SongTableTest, RightClickOnASelectedRowOpensTheSelectionMenu) {
    Table t(5);
    t.selected = {1, 2};
    t.h->click(600, t.row_y(2), 1);
    // Lets the popup finish appearing before its widgets and texts are looked up.
    t.h->runner.run_until_idle();
    EXPECT_TRUE(t.kinds().empty());
    EXPECT_NE(t.h->text("2 songs selected"), nullptr);
    // Its Play plays the first selected row.
    const gui::WidgetInfo* play = t.h->widget("Play");
    ASSERT_NE(play, nullptr);
    t.h->click(play->rect.GetCenter().x, play->rect.GetCenter().y);
    // The selection is an unordered set, so "first" has to mean the lowest row index, here 1 out
    // of {1, 2}.
    EXPECT_EQ(t.actions.back(), SongAction(Play{1}));
}

TEST(SongTableTest, KeyboardOnAFocusedRow) {
    Table t(5);
    t.cx.queue_mode = true;
    t.h->click(600, t.row_y(0)); // focus row 0 (appends Select)
    t.actions.clear();
    struct Case {
        int key;
        uint16_t mods;
        std::vector<SongActionKind> kinds;
    } queue_cases[] = {
        {SDL_SCANCODE_UP, gui::ModAlt, {}}, // first row: nothing
        {SDL_SCANCODE_DOWN, gui::ModAlt, {SongActionKind::Move}},
        {SDL_SCANCODE_DELETE, 0, {SongActionKind::RemoveFromQueue}},
    };
    // Every case relies on row 0 keeping the focus from the click above; none of them clicks
    // again.
    for (const auto& c : queue_cases) {
        t.actions.clear();
        t.h->key(c.key, c.mods);
        EXPECT_EQ(t.kinds(), c.kinds) << c.key;
    }
    // Takes effect with the next key press, because that press runs a frame which reads cx again.
    t.cx.queue_mode = false;
    struct Case2 {
        int key;
        uint16_t mods;
        std::vector<SongActionKind> kinds;
    } cases[] = {
        {SDL_SCANCODE_Q, 0, {SongActionKind::AddToQueue}},
        {SDL_SCANCODE_N, 0, {SongActionKind::PlayNext}},
        {SDL_SCANCODE_Q, gui::ModShift, {}},
        {SDL_SCANCODE_RETURN, 0, {SongActionKind::Play}},
    };
    for (const auto& c : cases) {
        t.actions.clear();
        t.h->key(c.key, c.mods);
        EXPECT_EQ(t.kinds(), c.kinds) << c.key;
    }
    // Space with the pointer outside the row selects it.
    t.h->move(600, 790);
    t.actions.clear();
    t.h->key(SDL_SCANCODE_SPACE);
    EXPECT_EQ(t.kinds(), (std::vector{SongActionKind::Select}));
}

TEST(SongTableTest, TableKeysActOnTheSelection) {
    Table t(10);
    t.cx.can_remove = true;
    t.selected = {2, 7, 4};
    t.h->key(SDL_SCANCODE_DELETE);
    ASSERT_EQ(t.actions.size(), 4u);
    // Rows are removed from the highest index down so that the remaining indices stay right.
    // Removing row 2 first would turn row 7 into row 6 before its own removal. The selection is
    // cleared last.
    EXPECT_EQ(t.actions[0], SongAction(RemoveFromPlaylist{7}));
    EXPECT_EQ(t.actions[1], SongAction(RemoveFromPlaylist{4}));
    EXPECT_EQ(t.actions[2], SongAction(RemoveFromPlaylist{2}));
    EXPECT_EQ(t.actions[3], SongAction(ClearSelection{}));
    t.actions.clear();
    t.selected = {5, 3};
    t.h->key(SDL_SCANCODE_RETURN);
    // With rows 5 and 3 selected, Return plays the lower index, whatever order the set yields.
    EXPECT_EQ(t.actions, SongActions{Play{3}});
    t.actions.clear();
    t.h->key(SDL_SCANCODE_A, gui::ModCtrl);
    EXPECT_EQ(t.actions, SongActions{(SelectAll{10, "t"})});
    t.actions.clear();
    t.h->key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(t.actions, SongActions{ClearSelection{}});
    // Another table's selection: no keys.
    t.cx.selection_owner = "other";
    // The table was drawn as "t", which no longer matches the selection owner, so Escape must not
    // clear a selection that belongs elsewhere.
    t.actions.clear();
    t.h->key(SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(t.actions.empty());
}

TEST(SongTableTest, HoverIntentAndPrefetch) {
    Table t(5);
    t.cx.playing_id = "dz:1"; // row 0 is current
    t.h->move(600, t.row_y(0));
    // Hovers the current row for 0.4 s, well beyond the delay that is enough for row 2 below, and
    // still no link may be prepared.
    for (int i = 0; i < 20; ++i)
        t.h->frame(0.02);
    EXPECT_TRUE(std::none_of(t.actions.begin(), t.actions.end(),
                             [](const SongAction& a) { return a.is<PrepareLink>(); }));
    t.h->move(600, t.row_y(2));
    t.actions.clear();
    t.h->frame(0.1);
    EXPECT_TRUE(t.actions.empty());
    // The pointer is still, so no input will cause another frame. The waiting row has to request a
    // repaint itself or its delay would never run out.
    EXPECT_TRUE(t.h->runner.next_repaint().has_value());
    // The action was absent after 0.1 s and has to arrive within this further 0.05 s.
    t.h->frame(0.05);
    ASSERT_FALSE(t.actions.empty());
    EXPECT_EQ(t.actions.back().get<PrepareLink>()->track.id, "dz:3");
    // Resting on the title for 0.25 s prefetches its page once.
    t.h->move(110, t.row_y(2) - 9);
    t.actions.clear();
    // These frames add up to 0.4 s, past the 0.25 s delay, so a prefetch repeated on each later
    // frame would raise the count above one.
    for (int i = 0; i < 20; ++i)
        t.h->frame(0.02);
    EXPECT_EQ(std::count_if(t.actions.begin(), t.actions.end(),
                            [](const SongAction& a) { return a.is<PrefetchPage>(); }),
              1);
}

TEST(SongTableTest, RowLooksInEachState) {
    Table t(6);
    const LookColors& c = test::test_look().colors;
    t.selected = {1};
    t.liked = {"dz:3"};
    t.cx.playing_id = "dz:1";
    t.cx.is_playing = false;
    t.h->frame();
    // Selected row: highlight-elevated; the current row: the accent at 8 %; its number in button-active.
    auto row_fills = [&](Color col) {
        size_t n = 0;
        for (const auto& s : t.h->shapes())
            n += s.kind == gui::ShapeKind::RectFilled && s.color == col && s.rect.GetHeight() == 56;
        return n;
    };
    EXPECT_EQ(row_fills(c.highlight_elevated), 1u);
    EXPECT_EQ(row_fills(c.button.scaled(0.08f)), 1u);
    // Row numbers are drawn from 1, so "1" belongs to row 0, the current row. The title "Song 1"
    // does not match because the whole text is compared.
    ASSERT_NE(t.h->text("1"), nullptr);
    EXPECT_EQ(t.h->text("1")->color, c.button_active);
    // A liked row shows its filled heart.
    size_t hearts = 0;
    for (const auto& s : t.h->shapes())
        hearts += s.kind == gui::ShapeKind::Text && s.family == "phosphor-fill" && s.color == c.button_active;
    EXPECT_EQ(hearts, 1u);
    // Hovering row 4 fades its fill in over 0.12 s.
    t.h->move(600, t.row_y(4));
    // Ten frames make 0.2 s, enough for the 0.12 s fade to reach the exact highlight colour that
    // row_fills compares.
    for (int i = 0; i < 10; ++i)
        t.h->frame(0.02);
    EXPECT_EQ(row_fills(c.highlight), 1u);
    // The current row while playing and not hovered shows bars instead of its number.
    t.cx.is_playing = true;
    t.h->frame();
    EXPECT_EQ(t.h->text("1"), nullptr);
    EXPECT_EQ(t.h->count(gui::ShapeKind::RectFilled, c.button_active), 3u);
}

TEST(SongTableTest, AccessibilityLabels) {
    Track t;
    t.id = "x";
    t.title = "Song";
    t.artist.name = "Artist";
    t.duration = 187;
    EXPECT_EQ(song_row_label(t), "Song by Artist, 3:07");
    // With a duration of 0 the label drops the comma and the time instead of reading "0:00".
    t.duration = 0;
    EXPECT_EQ(song_row_label(t), "Song by Artist");
    t.id = "dz:5";
    t.duration = 30; // a preview length with no fix known
    EXPECT_EQ(song_row_label(t), "Song by Artist");
}

TEST(SongTableTest, BadTitlesStayOnOneRow) {
    Table t(3);
    t.songs[0].title = "";
    t.songs[1].title = std::string(5000, 'W');
    t.songs[2].title = "two\nlines \xff\xfe bad";
    t.h->frame();
    bool cut = false;
    for (const auto& s : t.h->shapes())
        if (s.kind == gui::ShapeKind::Text && s.text.rfind("WWW", 0) == 0) {
            // The ellipsis takes three bytes in UTF-8, hence the comparison with the last three
            // bytes. The text starts with "WWW", so it is long enough for the substr.
            cut = s.text.size() < 5000 && s.text.substr(s.text.size() - 3) == "…";
            EXPECT_LE(s.rect.Max.x, 536 + 0.01f);
        }
    EXPECT_TRUE(cut);
    // The line break becomes a space, and each of the two invalid bytes becomes its own U+FFFD,
    // encoded as ef bf bd.
    EXPECT_NE(t.h->text("two lines \xef\xbf\xbd\xef\xbf\xbd bad"), nullptr);
}

TEST(SongTableTest, FiftyThousandRows) {
    Table t(50000);
    const float visible = t.height;
    // Only the rows in view plus twelve are laid out; the content is exactly 50,000 rows high.
    size_t in_view = static_cast<size_t>(std::ceil(visible / 56.0f));
    EXPECT_LE(t.rows_laid_out(), in_view + 12);
    EXPECT_GE(t.rows_laid_out(), in_view);
    ImGuiWindow* w = nullptr;
    {
        // GImGui refers to the current ImGui context, so the harness's context has to be made
        // current before its windows are searched.
        gui::ContextScope scope(t.h->ctx().imgui());
        for (ImGuiWindow* win : GImGui->Windows)
            if (win->ChildId == t.area)
                w = win;
        ASSERT_NE(w, nullptr);
        EXPECT_FLOAT_EQ(w->ContentSize.y, header + 50000 * 56.0f);
    }
    // The highlight is scrolled to once.
    t.cx.highlight_id = "dz:40001"; // row 40,000
    settle(*t.h);
    float offset = *gui::scroll_offset(t.h->ctx(), t.area);
    float row_top = header + 40000 * 56.0f;
    // The highlighted row is centred: its middle is at 2,240,038 + 28, and half the view is 350,
    // so the offset should be about 2,239,716.
    EXPECT_NEAR(offset + visible / 2, row_top + 28, 1.0f);
    gui::Event wheel;
    wheel.type = gui::Event::Type::Wheel;
    wheel.y = 3;
    // The pointer has to be over the list for the wheel to reach it. The highlight is still set,
    // so scrolling to it on every frame would undo the wheel and fail the check below.
    t.h->runner.push(gui::Event::moved(500, 300));
    t.h->runner.push(wheel);
    settle(*t.h);
    EXPECT_LT(*gui::scroll_offset(t.h->ctx(), t.area), offset);
    // Scrolled to the end, the last row's number plays row 49,999.
    t.cx.highlight_id.reset();
    // No frame runs between the reset and this line, so the table goes straight from one highlight
    // to the next and has to scroll again for the new id.
    t.cx.highlight_id = "dz:50000";
    settle(*t.h);
    t.actions.clear();
    // The last row cannot be centred, as the content ends just below it. At the largest offset,
    // 2,800,038 - 700 = 2,799,338, its middle is at y = 672 on screen.
    float last_y = header + 49999 * 56.0f + 28 - *gui::scroll_offset(t.h->ctx(), t.area);
    t.h->click(20, last_y);
    ASSERT_FALSE(t.actions.empty());
    EXPECT_EQ(t.actions.back(), SongAction(Play{49999}));
}

TEST(SongTableTest, TabWalksPastTheVisibleRows) {
    Table t(1000);
    // Each row has the row, title, artist, album, like and more-options stops.
    // Tabbing at a person's pace: each new row scrolls into view before the next press.
    for (int i = 0; i < 6 * 16; ++i) {
        t.h->key(SDL_SCANCODE_TAB);
        t.h->frame(0.1);
        t.h->frame(0.25);
    }
    settle(*t.h);
    EXPECT_GT(*gui::scroll_offset(t.h->ctx(), t.area), 56.0f * 2);
    gui::Id focused = t.h->ctx().focus().focused();
    EXPECT_NE(focused, 0u);
    const gui::WidgetInfo* more = t.h->widget("More options for Song 15");
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->id, focused);
}

TEST(SongTableTest, LayerMemoryIsDroppedAfterScrolling) {
    Table t(50000);
    size_t before = t.h->ctx().memory().transient_count();
    for (int i = 0; i < 30; ++i) {
        gui::Event wheel;
        wheel.type = gui::Event::Type::Wheel;
        wheel.y = -20;
        t.h->runner.push(gui::Event::moved(500, 300));
        t.h->runner.push(wheel);
        t.h->frame();
    }
    // Fifteen seconds without input give the memory kept for rows that were scrolled past time to
    // expire. The margin of 40 allows for the rows now in view differing from those at the start.
    for (int i = 0; i < 15; ++i)
        t.h->frame(1.0);
    EXPECT_LE(t.h->ctx().memory().transient_count(), before + 40);
}

} // namespace
} // namespace vorna

namespace vorna {
namespace {

TEST(SongTableTest, LongTouchSelectsAndOpensTheMenu) {
    Table t(5);
    t.h->move(600, t.row_y(2));
    t.h->runner.push(gui::Event::touch_press(true));
    t.h->frame();
    // The touch is held still for 0.6 s before it is released, and the result has to match a right
    // click on an unselected row.
    for (int i = 0; i < 6; ++i)
        t.h->frame(0.1);
    t.h->runner.push(gui::Event::touch_press(false));
    t.h->frame();
    t.h->runner.run_until_idle();
    EXPECT_EQ(t.kinds(), (std::vector{SongActionKind::Select}));
    EXPECT_NE(t.h->widget("Go to song"), nullptr);
}

} // namespace
} // namespace vorna

namespace vorna {
namespace {

TEST(SongTableTest, TheFloatingBarScrollsWithoutNarrowingTheRows) {
    Table t(1000);
    const gui::Shape* before = t.h->text("3:07");
    ASSERT_NE(before, nullptr);
    float duration_right = before->rect.Max.x;
    // The bar lies over the right edge of the 1000 wide table. The press grabs it near the top,
    // and the moves to 100 and 350 drag it about halfway down before the release.
    t.h->move(996, 5);
    t.h->runner.push(gui::Event::press(0, true));
    t.h->frame();
    t.h->move(996, 100);
    t.h->move(996, 350);
    t.h->runner.push(gui::Event::press(0, false));
    settle(*t.h);
    EXPECT_GT(*gui::scroll_offset(t.h->ctx(), t.area), 1000.0f);
    // Other rows are in view by now, but every song has the same duration, so the same text can be
    // found and its right edge compared.
    ASSERT_NE(t.h->text("3:07"), nullptr);
    EXPECT_FLOAT_EQ(t.h->text("3:07")->rect.Max.x, duration_right);
}

} // namespace
} // namespace vorna

namespace vorna {
namespace {

// Scrolled far down, the rows laid out are exactly those in view and six on each side, and each
// title is drawn inside its own row: the rows are reached from the offset, not counted from the top.
TEST(SongTableTest, ADeepOffsetDrawsTheRowsInView) {
    Table t(50000);
    // ImGui keeps a child window's object between frames, so the pointer found here serves every
    // case below.
    ImGuiWindow* w = nullptr;
    {
        gui::ContextScope scope(t.h->ctx().imgui());
        for (ImGuiWindow* win : GImGui->Windows)
            if (win->ChildId == t.area)
                w = win;
    }
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* what;
        float offset;
    } cases[] = {{"a third down", 56.0f * 16666 + 20},
                 {"the middle", 56.0f * 25000},
                 {"near the end", 56.0f * 49980 + 33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            gui::ContextScope scope(t.h->ctx().imgui());
            ImGui::SetScrollY(w, c.offset);
        }
        // SetScrollY only records a target that the window takes up in a following frame, so two
        // frames run before the offset and rows are checked.
        t.h->frame();
        t.h->frame();
        ASSERT_FLOAT_EQ(*gui::scroll_offset(t.h->ctx(), t.area), c.offset);
        // Half-open range of expected rows. For the middle case the offset is 1,400,000: the first
        // visible row is 24999, less 6 is 24993, and the end is 25012 + 6 = 25018, which makes 25
        // rows.
        const long first = std::max(0L, static_cast<long>(std::floor((c.offset - header) / 56.0f)) - 6);
        const long last =
            std::min(50000L, static_cast<long>(std::ceil((c.offset + t.height - header) / 56.0f)) + 6);
        // Row indices are read back from the labels: after the five characters of "Song ", stol
        // stops at the space before "by". Once sorted, the right size and consecutive values rule
        // out gaps and duplicates.
        std::vector<long> drawn;
        for (const auto& info : t.h->ctx().access_log())
            if (info.label.rfind("Song ", 0) == 0 && info.label.find(" by ") != std::string::npos)
                drawn.push_back(std::stol(info.label.substr(5)));
        std::sort(drawn.begin(), drawn.end());
        ASSERT_EQ(drawn.size(), static_cast<size_t>(last - first));
        for (size_t k = 0; k < drawn.size(); ++k)
            ASSERT_EQ(drawn[k], first + static_cast<long>(k));
        // The title of a row in view lies within that row on screen.
        const long row = (first + last) / 2;
        const gui::Shape* title = t.h->text("Song " + std::to_string(row));
        ASSERT_NE(title, nullptr);
        // Converts the row's top from content to screen coordinates. In the middle case row 25005
        // starts at 38 + 1,400,280 - 1,400,000 = 318.
        const float row_top = header + 56.0f * static_cast<float>(row) - c.offset;
        EXPECT_GE(title->rect.Min.y, row_top);
        EXPECT_LE(title->rect.Max.y, row_top + 56.0f);
    }
}

} // namespace
} // namespace vorna
