// The lyrics view: its rules alone, then the Lyrics page and the panel on the headless runner with
// lyrics already filed for the current song and the job launcher keeping the look-ups.
#include <cmath>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/app_harness.h"
#include "gui/headless.h"
#include "online/lyrics/lyrics.h"
#include "online/lyrics/lyrics_state.h"
#include "ui/pages/lyrics_page.h"

namespace vorna {
namespace {

std::vector<LyricLine> lines_every(float step, size_t n) {
    std::vector<LyricLine> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back({step * static_cast<float>(i + 1), "line " + std::to_string(i)});
    return out;
}

TEST(LyricsViewRules, CurrentLineRepaintSeekAndFollow) {
    const std::vector<LyricLine> l = lines_every(3, 20); // 3, 6, ... 60
    EXPECT_EQ(ui::lyrics_current_line(l, 2.99), std::nullopt) << "before the first line";
    EXPECT_EQ(ui::lyrics_current_line(l, 3.0), 0u) << "a line's own time makes it current";
    EXPECT_EQ(ui::lyrics_current_line(l, 7.5), 1u);
    EXPECT_EQ(ui::lyrics_current_line(l, 1e9), 19u);
    EXPECT_EQ(ui::lyrics_current_line({}, 5), std::nullopt);

    EXPECT_DOUBLE_EQ(*ui::lyrics_repaint_delay(l, 4.0), 2.0);
    EXPECT_DOUBLE_EQ(*ui::lyrics_repaint_delay(l, 5.99), 0.05) << "never sooner than 0.05 s";
    EXPECT_EQ(ui::lyrics_repaint_delay(l, 60.0), std::nullopt) << "after the last line";
    // Over a minute of a line every 3 s the view asks for one frame per line start.
    int repaints = 0;
    for (double p = 0; p < 60.0;) {
        auto d = ui::lyrics_repaint_delay(l, p);
        if (!d)
            break;
        ++repaints;
        p += *d;
    }
    EXPECT_EQ(repaints, 20);

    EXPECT_FLOAT_EQ(*ui::lyrics_seek_share(63.5f, 254), 0.25f);
    EXPECT_FLOAT_EQ(*ui::lyrics_seek_share(999, 254), 1.0f);
    EXPECT_EQ(ui::lyrics_seek_share(10, 0), std::nullopt);
    EXPECT_EQ(ui::lyrics_seek_share(std::nanf(""), 100), std::nullopt);

    EXPECT_TRUE(ui::lyrics_follow(100, std::nullopt).follow);
    const ui::LyricsFollow paused = ui::lyrics_follow(101, 100);
    EXPECT_FALSE(paused.follow);
    EXPECT_NEAR(*paused.repaint_after, 3.05, 1e-9);
    EXPECT_TRUE(ui::lyrics_follow(104.01, 100).follow);
    EXPECT_DOUBLE_EQ(*ui::lyrics_follow(104, 100).repaint_after, 0.05);

    EXPECT_EQ(ui::lyrics_text_size(0, false), 17);
    EXPECT_EQ(ui::lyrics_text_size(5, false), 28);
    EXPECT_EQ(ui::lyrics_text_size(5, true), 20);
    EXPECT_EQ(ui::lyrics_text_size(1, true), 16.5f);

    Track t;
    t.title = "Song (feat. Other)";
    t.artist.name = "A & B";
    EXPECT_EQ(ui::genius_search_link(t), "https://genius.com/search?q=A%20%26%20B%20Song");
}

class LyricsView : public test::AppHarness {
protected:
    std::vector<std::string> started;
    LyricsView() {
        options.start_job = [this](std::string label, std::function<void()>) {
            started.push_back(std::move(label));
            return true;
        };
    }
    void start_view(float width) {
        start();
        set_size(width, 800);
        runner->run_until_idle();
        runner->step(20.0);
        runner->run_until_idle();
    }
    void frame() { runner->step(1.0 / 60.0); }
    Track current() {
        Track t;
        t.id = "dz:1";
        t.title = "Timed";
        t.artist.name = "Singer";
        t.duration = 254;
        return t;
    }
    void file_lyrics(const Track& t, Lyrics l) {
        app->lyrics_cache[t.id].state = LyricsState::Ready{std::make_shared<const Lyrics>(std::move(l))};
    }
    const gui::WidgetInfo* widget(const std::string& label) { return runner->ctx().find_widget(label); }
};

TEST_F(LyricsView, PageStatesTryAgainAndPanel) {
    start_view(1280);
    app->navigate(Page(Page::Kind::Lyrics), runner->ctx());
    frame();
    EXPECT_TRUE(started.empty()) << "nothing playing asks for nothing";

    const Track t = current();
    app->now_playing = t;
    app->playback_ended = true;
    frame();
    ASSERT_EQ(std::count(started.begin(), started.end(), "lyrics"), 1) << "one look-up for the song";
    frame();
    EXPECT_EQ(std::count(started.begin(), started.end(), "lyrics"), 1);

    app->lyrics_cache[t.id].state = LyricsState::Failed{"Couldn't load the lyrics."};
    frame();
    ASSERT_TRUE(widget("Try again"));
    const ImVec2 c = widget("Try again")->rect.GetCenter();
    runner->push(gui::Event::moved(c.x, c.y));
    frame();
    runner->push(gui::Event::press(0, true));
    frame();
    runner->push(gui::Event::press(0, false));
    frame();
    frame();
    EXPECT_EQ(std::count(started.begin(), started.end(), "lyrics"), 2) << "Try again starts a new look-up";
    EXPECT_TRUE(app->lyrics_cache[t.id].loading());

    // Timed lines: with the App stopped no line is current, and a click on a line seeks.
    Lyrics l;
    l.synced = {{10, "first words"}, {63.5f, "middle words"}, {200, "last words"}};
    file_lyrics(t, l);
    frame();
    ASSERT_TRUE(widget("middle words"));
    EXPECT_FALSE(*widget("middle words")->selected);

    // The panel beside another page shows the same song, and its close button hides it.
    app->navigate(Page(Page::Kind::Home), runner->ctx());
    app->saved.settings.lyrics_panel = true;
    frame();
    frame();
    EXPECT_TRUE(widget("middle words")) << "the panel draws the lines";
    ASSERT_TRUE(widget("Close lyrics (L)"));
    const ImVec2 x = widget("Close lyrics (L)")->rect.GetCenter();
    runner->push(gui::Event::moved(x.x, x.y));
    frame();
    runner->push(gui::Event::press(0, true));
    frame();
    runner->push(gui::Event::press(0, false));
    frame();
    EXPECT_FALSE(app->saved.settings.lyrics_panel);
    EXPECT_EQ(app->page.kind, Page::Kind::Home);
}

TEST_F(LyricsView, PanelWithoutASongAndNarrowWindows) {
    start_view(1280);
    app->saved.settings.lyrics_panel = true;
    frame();
    frame();
    EXPECT_TRUE(widget("Open the lyrics page"));
    EXPECT_TRUE(started.empty());
    start_view(900);
    app->saved.settings.lyrics_panel = true;
    frame();
    EXPECT_FALSE(widget("Open the lyrics page")) << "no panel below 1000 points";
}

// Plain lyrics are laid out only where they are in view: walked from the top to the end with the
// wheel, every frame draws an unbroken run of the lines, each whole, in order and without gaps or
// overlaps, the run moving down as the page scrolls until the last line and the credit show.
TEST_F(LyricsView, PlainLyricsDrawEveryLineInViewWhileScrolling) {
    start_view(1280);
    runner->ctx().shapes().enable(true);
    constexpr int n = 300;
    std::string plain;
    for (int i = 0; i < n; ++i)
        plain += i % 3 == 0 ? "Line " + std::to_string(i) +
                                  " runs on past the edge of the page and into a second row of words that "
                                  "keeps going for a good while longer than any window is wide\n"
                            : "Line " + std::to_string(i) + " is short\n";
    const Track t = current();
    app->now_playing = t;
    app->playback_ended = true;
    Lyrics l;
    l.plain = plain;
    file_lyrics(t, l);
    app->navigate(Page(Page::Kind::Lyrics), runner->ctx());
    for (int i = 0; i < 30; ++i)
        frame();
    // The rows of the lines drawn in a frame: line number, top and bottom of each row.
    struct Row {
        int line;
        float top, bottom;
    };
    auto rows = [&] {
        std::vector<Row> out;
        for (const gui::Shape& s : runner->ctx().shapes().shapes())
            if (s.kind == gui::ShapeKind::Text && s.text.starts_with("Line ")) {
                EXPECT_FALSE(s.text.ends_with("\xE2\x80\xA6")) << s.text;
                out.push_back({std::stoi(s.text.substr(5)), s.rect.Min.y, s.rect.Max.y});
            }
        return out;
    };
    int first_seen = n, last_seen = -1;
    bool credit = false;
    for (int turn = 0; turn < 400 && !credit; ++turn) {
        runner->ctx().shapes().clear();
        if (turn > 0) {
            gui::Event e{gui::Event::Type::Wheel};
            e.y = -3;
            runner->push(gui::Event::moved(760, 400));
            runner->push(e);
        }
        frame();
        frame();
        const std::vector<Row> r = rows();
        ASSERT_FALSE(r.empty()) << "turn " << turn << ": no line drawn";
        for (size_t i = 1; i < r.size(); ++i) {
            // A wrapped line's rows share its number; the next line follows its last row.
            EXPECT_TRUE(r[i].line == r[i - 1].line || r[i].line == r[i - 1].line + 1)
                << "turn " << turn << ": line " << r[i].line << " after " << r[i - 1].line;
            EXPECT_GE(r[i].top, r[i - 1].bottom - 0.5f)
                << "turn " << turn << ": line " << r[i].line << " overlaps";
            EXPECT_LE(r[i].top - r[i - 1].bottom, 20.0f)
                << "turn " << turn << ": a gap before line " << r[i].line;
        }
        EXPECT_LT(r.size(), 100u) << "lines far out of view are drawn";
        first_seen = std::min(first_seen, r.front().line);
        last_seen = std::max(last_seen, r.back().line);
        credit = runner->ctx().find_widget("See them on Genius") != nullptr && r.back().line == n - 1;
    }
    EXPECT_EQ(first_seen, 0);
    EXPECT_EQ(last_seen, n - 1);
    EXPECT_TRUE(credit) << "the wheel never reached the end of the lyrics";
}

// One line of plain lyrics that is a single word thousands of rows long, scrolled into its middle:
// the rows in view are painted, one after another and each a piece of the word following the last,
// and the rows far out of view are not.
TEST_F(LyricsView, ALineOfOneLongWordPaintsTheRowsInView) {
    start_view(1280);
    runner->ctx().shapes().enable(true);
    std::string word;
    while (word.size() < 60000)
        word += "abcdefghij";
    const Track t = current();
    app->now_playing = t;
    app->playback_ended = true;
    Lyrics l;
    l.plain = word + "\nAfter the long one\n";
    file_lyrics(t, l);
    app->navigate(Page(Page::Kind::Lyrics), runner->ctx());
    for (int i = 0; i < 30; ++i)
        frame();
    for (int turn = 0; turn < 20; ++turn) {
        gui::Event e{gui::Event::Type::Wheel};
        e.y = -3;
        runner->push(gui::Event::moved(760, 400));
        runner->push(e);
        frame();
    }
    runner->ctx().shapes().clear();
    frame();
    std::vector<const gui::Shape*> rows;
    for (const gui::Shape& s : runner->ctx().shapes().shapes())
        if (s.kind == gui::ShapeKind::Text && !s.text.empty() &&
            s.text.find_first_not_of("abcdefghij") == std::string::npos)
            rows.push_back(&s);
    ASSERT_GT(rows.size(), 15u) << "the view is full of the word's rows";
    EXPECT_LT(rows.size(), 100u) << "rows far out of view are painted";
    std::string shown;
    for (size_t i = 0; i < rows.size(); ++i) {
        shown += rows[i]->text;
        if (i > 0)
            EXPECT_NEAR(rows[i]->rect.Min.y - rows[i - 1]->rect.Min.y,
                        rows[1]->rect.Min.y - rows[0]->rect.Min.y, 0.5f)
                << "row " << i << " follows the one before";
    }
    const size_t at = word.find(shown);
    ASSERT_NE(at, std::string::npos) << "the rows are pieces of the word in order";
    EXPECT_GT(at, 0u) << "scrolled into the word's middle";
    EXPECT_LT(at + shown.size(), word.size());
    EXPECT_LE(rows.front()->rect.Min.y, 200.0f) << "the rows start at the top of the view";
    EXPECT_GE(rows.back()->rect.Max.y, 650.0f) << "and reach its bottom";
}

} // namespace
} // namespace vorna
