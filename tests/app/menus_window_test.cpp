// Menus of the program's own pages in a real window, with the pointer and keys driven through the
// test display, on Liked Songs: the song menu and the selection menu with their "Add to playlist"
// submenu, opening to the right of the menu and, near the window's right edge, to its left. Walking
// down the menu in small steps lights each entry on the way and swaps the open submenu for the next;
// heading from a submenu row to its submenu across other entries keeps it open; one click on an
// entry of the menu acts and closes it while a submenu is open. The software drawing's own pacing
// holds: 15 frames a second while only the pointer moves. Where each popup lies is
// popups_window_test.cpp's. Captures go to test-artifacts/menus_*.png.
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/menu_script.h"

namespace vorna {
namespace {

using namespace test;

// ---- submenus ----

enum class Menu { Song, Selection };
enum class Side { Right, Left };

struct SubmenuCase {
    Menu menu;
    Side side;
    float w, h;
};

std::string name_of(const SubmenuCase& c) {
    return fmt::format("{}_{}_{}x{}", c.menu == Menu::Song ? "song" : "selection",
                       c.side == Side::Right ? "right" : "left", int(c.w), int(c.h));
}

// One frame of the walk down the menu, with the pointer where the program saw it.
struct WalkFrame {
    float y = 0;
    std::string on;            // the entry under the pointer
    std::set<std::string> lit; // the menu's lit entries
    bool playlists_open = false, share_open = false;
};

struct MenuState {
    bool seen = false;
    std::set<std::string> lit;
    bool playlists_open = false, share_open = false, menu_open = false;
};

struct SubmenuSeen {
    ImRect menu, submenu;
    std::vector<WalkFrame> walk;
    MenuState walk_end, back_on_row;
    std::vector<bool> heading_open; // the submenu open, each frame of the way to it
    bool target_lit = false;
    MenuState after_pick, after_queue;
    size_t added = 0, queued = 0;
};

// A song row's places, from its More options button and its title.
struct Row {
    ImRect more, title;
    float middle() const { return more.GetCenter().y; }
    float right() const { return more.Max.x + 7; }
    float left() const { return title.Min.x - 100; }
    ImVec2 blank() const { return ImVec2(right() - 82, middle()); } // between the like button and the time
    ImVec2 number() const { return ImVec2(left() + 22, middle()); } // the number column
};

MenuState state_of(const View& v) {
    MenuState m;
    m.seen = true;
    m.lit = v.lit_entries(0);
    m.menu_open = v.entry(std::string(tr("Add to playlist")), 0) != nullptr;
    m.playlists_open = v.entry(std::string(tr("New playlist…")), 1) != nullptr;
    m.share_open = v.entry(std::string(tr("Copy YouTube link")), 1) != nullptr;
    return m;
}

std::vector<Step> submenu_script(const SubmenuCase& c, SubmenuSeen& seen) {
    const std::string add = std::string(tr("Add to playlist")), fresh = std::string(tr("New playlist…"));
    const std::string target = std::string(tr(c.menu == Menu::Song ? "Share" : "Download"));
    const std::string queue = std::string(tr("Add to queue"));
    const int first = 1, second = 2; // the song rows the menus open on: in view at every size
    auto rows = std::make_shared<std::map<int, Row>>();
    auto more_rect = std::make_shared<ImRect>();
    auto on_row = std::make_shared<ImVec2>(), opened_at = std::make_shared<ImVec2>();
    const int menu_row = c.menu == Menu::Song ? first : second;

    std::vector<Step> steps;
    for (int i : {first, second}) {
        steps.push_back(settle(
            [i](const View& v) { return v.find(fmt::format("{} Song {}", tr("More options for"), i)); },
            more_rect));
        steps.push_back([i, rows, more_rect](ScriptHooks& s) {
            const gui::WidgetInfo* title = s.view().find(fmt::format("Song {}", i));
            if (!title) {
                s.fail("no title link");
                return false;
            }
            (*rows)[i] = Row{*more_rect, title->rect};
            *more_rect = ImRect();
            return true;
        });
    }
    if (c.menu == Menu::Selection) {
        // Two rows selected: the first with a click, the second with Ctrl held.
        steps.push_back(click([rows, first] { return (*rows)[first].blank(); }));
        steps.push_back(rest(0.3));
        steps.push_back(key(key_control, true));
        steps.push_back(click([rows, second] { return (*rows)[second].blank(); }));
        steps.push_back(key(key_control, false));
        steps.push_back(rest(0.3));
    }
    // The menu at the pointer: near the row's start for a submenu on the right, near its end (and
    // the window's right edge) for one on the left.
    steps.push_back(click(
        [rows, opened_at, menu_row, side = c.side] {
            const Row& r = (*rows)[menu_row];
            *opened_at = side == Side::Right ? r.number() : r.blank();
            return *opened_at;
        },
        button_secondary));
    steps.push_back(wait_for("the menu", [add](const View& v) { return v.entry(add, 0) != nullptr; }));
    // The pointer rests on "Add to playlist", away from the side its submenu opens on.
    steps.push_back([&seen, on_row, add, side = c.side](ScriptHooks& s) {
        const gui::WidgetInfo* e = s.view().entry(add, 0);
        seen.menu = s.view().popups[0];
        *on_row =
            ImVec2(side == Side::Right ? e->rect.Min.x + 30 : e->rect.Max.x - 30, e->rect.GetCenter().y);
        s.move(*on_row);
        return true;
    });
    steps.push_back(wait_for(
        "the submenu", [fresh](const View& v) { return v.entry(fresh, 1) != nullptr; }, 0.3));
    steps.push_back([&seen, name = name_of(c)](ScriptHooks& s) {
        seen.submenu = s.view().popups[1];
        s.shoot("menus_" + name + "_submenu");
        return true;
    });
    // Down the menu in 3-px steps to the target entry, then a rest there.
    auto target_point = std::make_shared<ImVec2>();
    steps.push_back([target, target_point, on_row](ScriptHooks& s) {
        const gui::WidgetInfo* e = s.view().entry(target, 0);
        if (!e) {
            s.fail("no \"" + target + "\" entry");
            return false;
        }
        *target_point = ImVec2(on_row->x, e->rect.GetCenter().y);
        return true;
    });
    steps.push_back(glide([target_point] { return *target_point; }, 3,
                          [&seen](ScriptHooks& h) {
                              const View& v = h.view();
                              const MenuState m = state_of(v);
                              seen.walk.push_back(WalkFrame{h.seen().y, v.entry_at(h.seen(), 0), m.lit,
                                                            m.playlists_open, m.share_open});
                          }));
    steps.push_back(rest(0.6));
    steps.push_back([&seen, name = name_of(c)](ScriptHooks& s) {
        seen.walk_end = state_of(s.view());
        s.shoot("menus_" + name + "_walked");
        return true;
    });
    // Back on "Add to playlist": its submenu again, however slow the frames come.
    steps.push_back(move_to([on_row] { return *on_row; }));
    steps.push_back(wait_for(
        "the submenu back on its row", [](const View& v) { return state_of(v).playlists_open; }, 0.6));
    steps.push_back([&seen](ScriptHooks& s) {
        seen.back_on_row = state_of(s.view());
        return true;
    });
    // Straight to the last playlist of the submenu, across the entries below the row.
    auto pick = std::make_shared<ImVec2>();
    const std::string last = playlist_name(playlist_count);
    steps.push_back([pick, last, side = c.side](ScriptHooks& s) {
        const gui::WidgetInfo* e = s.view().entry(last, 1);
        if (!e) {
            s.fail("the submenu did not open again");
            return false;
        }
        const ImRect sub = s.view().popups[1];
        *pick = ImVec2(side == Side::Right ? sub.Min.x + 24 : sub.Max.x - 24, e->rect.GetCenter().y);
        return true;
    });
    steps.push_back(
        glide([pick] { return *pick; }, 24,
              [&seen](ScriptHooks& h) { seen.heading_open.push_back(state_of(h.view()).playlists_open); }));
    steps.push_back(rest(0.2));
    steps.push_back([&seen, last](ScriptHooks& s) {
        const gui::WidgetInfo* e = s.view().entry(last, 1);
        seen.target_lit = e && s.view().lit(e->rect);
        return true;
    });
    steps.push_back(click([pick] { return *pick; }));
    steps.push_back(rest(0.5));
    steps.push_back([&seen](ScriptHooks& s) {
        seen.after_pick = state_of(s.view());
        const auto& tracks = s.app().saved.playlists[playlist_count - 1].tracks;
        seen.added = static_cast<size_t>(std::count_if(tracks.begin(), tracks.end(), [](const Track& t) {
            return t.id != song(100 + playlist_count).id;
        }));
        return true;
    });
    // Once more: with the submenu open, one click on "Add to queue", reached on the way towards the
    // submenu.
    steps.push_back(click([opened_at] { return *opened_at; }, button_secondary));
    steps.push_back(wait_for("the menu again", [add](const View& v) { return v.entry(add, 0) != nullptr; }));
    steps.push_back(move_to([on_row] { return *on_row; }));
    steps.push_back(wait_for(
        "the submenu again", [fresh](const View& v) { return v.entry(fresh, 1) != nullptr; }, 0.3));
    auto queue_point = std::make_shared<ImVec2>();
    steps.push_back([queue, queue_point](ScriptHooks& s) {
        const gui::WidgetInfo* e = s.view().entry(queue, 0);
        if (!e) {
            s.fail("no \"" + queue + "\" entry");
            return false;
        }
        *queue_point = e->rect.GetCenter();
        return true;
    });
    steps.push_back(click([queue_point] { return *queue_point; }));
    steps.push_back(rest(0.5));
    steps.push_back([&seen, name = name_of(c)](ScriptHooks& s) {
        seen.after_queue = state_of(s.view());
        seen.queued = s.app().queue.size();
        s.shoot("menus_" + name + "_queued");
        return true;
    });
    return steps;
}

// ---- Escape on a submenu ----

struct EscapeSeen {
    // Each frame of the small moves: the pointer as the program saw it, Share open.
    std::vector<std::pair<ImVec2, bool>> jiggle;
    MenuState after_rest, off_row, back_on_row, after_click;
};

// On the song menu, the pointer rests on "Share" until its submenu opens, then Escape closes it and
// the pointer makes small moves on the row, as a hand does; it leaves the row, comes back, and after
// another Escape clicks the row.
std::vector<Step> escape_script(EscapeSeen& seen) {
    const std::string add = std::string(tr("Add to playlist")), share = std::string(tr("Share"));
    const std::string youtube = std::string(tr("Copy YouTube link")), queue = std::string(tr("Add to queue"));
    auto more = std::make_shared<ImRect>();
    auto on_share = std::make_shared<ImRect>(), on_queue = std::make_shared<ImRect>();
    auto share_open = [youtube](const View& v) { return v.entry(youtube, 1) != nullptr; };
    std::vector<Step> steps;
    steps.push_back(
        settle([](const View& v) { return v.find(fmt::format("{} Song 1", tr("More options for"))); }, more));
    steps.push_back(
        click([more] { return ImVec2(more->Max.x - 82 + 7, more->GetCenter().y); }, button_secondary));
    steps.push_back(wait_for("the menu", [add](const View& v) { return v.entry(add, 0) != nullptr; }));
    steps.push_back([share, queue, on_share, on_queue](ScriptHooks& s) {
        const gui::WidgetInfo* e = s.view().entry(share, 0);
        const gui::WidgetInfo* q = s.view().entry(queue, 0);
        if (!e || !q) {
            s.fail("no \"" + share + "\" or \"" + queue + "\" entry");
            return false;
        }
        *on_share = e->rect;
        *on_queue = q->rect;
        s.move(e->rect.GetCenter());
        return true;
    });
    steps.push_back(wait_for("the Share submenu", share_open, 0.3));
    steps.push_back(escape());
    steps.push_back(
        wait_for("the Share submenu to close", [share_open](const View& v) { return !share_open(v); }));
    // Moves of 2 px on the row, each held 80 ms once the program has seen it, to and fro and up
    // to its edges.
    auto at = std::make_shared<size_t>(0);
    auto since = std::make_shared<std::optional<double>>();
    steps.push_back([&seen, on_share, at, since](ScriptHooks& s) {
        const ImVec2 c = on_share->GetCenter();
        const float top = on_share->Min.y + 2, bottom = on_share->Max.y - 2;
        const std::vector<ImVec2> path = {{c.x + 2, c.y},     {c.x + 4, c.y}, {c.x + 4, c.y + 2},
                                          {c.x + 2, c.y + 2}, {c.x, c.y},     {c.x - 2, c.y - 2},
                                          {c.x - 4, top},     {c.x - 6, top}, {c.x - 6, bottom},
                                          {c.x - 4, bottom},  {c.x - 2, c.y}, {c.x, c.y}};
        if (s.frames_in_step() == 0) {
            *at = 0;
            since->reset();
            s.move(path[0]);
            return false;
        }
        seen.jiggle.emplace_back(s.seen(), state_of(s.view()).share_open);
        if (!s.pointer_seen())
            return false;
        if (!*since)
            *since = s.now();
        if (s.now() - **since < 0.08)
            return false;
        if (++*at == path.size())
            return true;
        s.move(path[*at]);
        since->reset();
        return false;
    });
    steps.push_back(rest(0.6));
    steps.push_back([&seen](ScriptHooks& s) {
        seen.after_rest = state_of(s.view());
        s.shoot("menus_escape_moved");
        return true;
    });
    // Off the row and back.
    steps.push_back(move_to([on_queue] { return on_queue->GetCenter(); }));
    steps.push_back(rest(0.4));
    steps.push_back([&seen](ScriptHooks& s) {
        seen.off_row = state_of(s.view());
        return true;
    });
    steps.push_back(move_to([on_share] { return on_share->GetCenter(); }));
    steps.push_back(rest(0.6));
    steps.push_back([&seen](ScriptHooks& s) {
        seen.back_on_row = state_of(s.view());
        s.shoot("menus_escape_back");
        return true;
    });
    // Escape once more, then a click on the row.
    steps.push_back(escape());
    steps.push_back(
        wait_for("the Share submenu to close again", [share_open](const View& v) { return !share_open(v); }));
    steps.push_back(
        click([on_share] { return ImVec2(on_share->GetCenter().x + 2, on_share->GetCenter().y); }));
    steps.push_back(rest(0.5));
    steps.push_back([&seen](ScriptHooks& s) {
        seen.after_click = state_of(s.view());
        return true;
    });
    return steps;
}

class MenusWindow : public test::WindowTest {
protected:
    void SetUp() override {
        test::WindowTest::SetUp();
        if (IsSkipped())
            return;
        if (!x_.loaded() || !x_.ok())
            GTEST_SKIP() << "no Xlib or XTest";
    }

    // Runs the script on Liked Songs; false when no window could open.
    bool run(const std::string& name, float w, float h, Language language, std::function<void(App&)> prepare,
             std::function<std::vector<Step>()> script, std::vector<std::string>& failures) {
        test::write_file(dir / "library.ron", *Saved::write_text(library(language)));
        env.set("VORNA_DEBUG_OPEN", "liked");
        const bool ran = test::run_window("Vorna", w, h, [&](gui::Ctx& ctx, gui::KvStore* kv) {
            // The program's own pacing: drawing in software, 15 frames a second while only the
            // pointer moves.
            return std::make_unique<ScriptHooks>(ctx, kv, x_, still_app_options(), prepare, script, name,
                                                 failures);
        });
        ui_language.store(0);
        return ran;
    }

    void check_submenus(const SubmenuCase& c) {
        const std::string name = name_of(c);
        SCOPED_TRACE(name);
        SubmenuSeen seen;
        std::vector<std::string> failures;
        ASSERT_TRUE(run("menus_" + name, c.w, c.h, Language::English, {},
                        [&] { return submenu_script(c, seen); }, failures))
            << "no window";
        for (const std::string& f : failures)
            ADD_FAILURE() << f;
        if (!failures.empty())
            return;
        const std::string add = std::string(tr("Add to playlist"));
        const std::string target = std::string(tr(c.menu == Menu::Song ? "Share" : "Download"));
        const size_t picked = c.menu == Menu::Song ? 1 : 2;

        // The submenu on the side the case is for, beside the menu.
        if (c.side == Side::Right) {
            EXPECT_GE(seen.submenu.Min.x, seen.menu.Max.x - 8)
                << describe(seen.submenu) << " beside " << describe(seen.menu);
        } else {
            EXPECT_LE(seen.submenu.Max.x, seen.menu.Min.x + 8)
                << describe(seen.submenu) << " beside " << describe(seen.menu);
        }

        // Each entry on the way lights while the pointer is on it, alone, and the submenu of the
        // row left behind has closed by then.
        ASSERT_FALSE(seen.walk.empty());
        std::vector<std::string> crossed;
        for (size_t i = 0; i < seen.walk.size(); ++i) {
            const WalkFrame& f = seen.walk[i];
            const bool last_on_entry = i + 1 == seen.walk.size() || seen.walk[i + 1].on != f.on;
            // The target is checked after the rest there: the walk may end before its light is full.
            if (f.on.empty() || f.on == add || f.on == target || !last_on_entry)
                continue;
            crossed.push_back(f.on);
            EXPECT_EQ(f.lit, std::set<std::string>{f.on}) << "the pointer on \"" << f.on << "\" at y " << f.y;
            EXPECT_FALSE(f.playlists_open)
                << "\"" << add << "\" still open with the pointer on \"" << f.on << "\"";
        }
        EXPECT_GE(crossed.size(), 2u) << "the walk crossed too few entries";
        EXPECT_FALSE(seen.walk_end.playlists_open)
            << "\"" << add << "\" still open after resting on \"" << target << "\"";
        EXPECT_EQ(seen.walk_end.lit, std::set<std::string>{target});
        if (c.menu == Menu::Song) {
            EXPECT_TRUE(seen.walk_end.share_open)
                << "resting on \"" << target << "\" did not open its submenu";
        }
        EXPECT_TRUE(seen.back_on_row.playlists_open) << "resting on \"" << add << "\" again did not open it";
        EXPECT_FALSE(seen.back_on_row.share_open) << "the other submenu stayed open";

        // On the way from the row to the submenu, across other entries, it stays open.
        ASSERT_FALSE(seen.heading_open.empty());
        for (size_t i = 0; i < seen.heading_open.size(); ++i)
            EXPECT_TRUE(seen.heading_open[i]) << "the submenu closed at frame " << i << " of the way to it";
        EXPECT_TRUE(seen.target_lit) << "the playlist under the pointer is not lit";
        EXPECT_EQ(seen.added, picked) << "the playlist picked in the submenu";
        EXPECT_FALSE(seen.after_pick.menu_open) << "the menu stayed open after the pick";

        // One click on an entry of the menu acts and closes it, the submenu open.
        EXPECT_EQ(seen.queued, picked) << "songs queued by one click on \"" << tr("Add to queue") << "\"";
        EXPECT_FALSE(seen.after_queue.menu_open) << "the menu stayed open after the click";
        EXPECT_FALSE(seen.after_queue.playlists_open);
    }

    test::XDisplay x_;
};

TEST_F(MenusWindow, AfterEscapeASubmenuStaysClosedUntilThePointerLeavesItsRow) {
    if (IsSkipped())
        return;
    EscapeSeen seen;
    std::vector<std::string> failures;
    ASSERT_TRUE(run(
        "menus_escape", 1280, 800, Language::English, {}, [&] { return escape_script(seen); }, failures))
        << "no window";
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
    if (!failures.empty())
        return;
    ASSERT_GE(seen.jiggle.size(), 12u) << "too few frames of the small moves";
    for (const auto& [p, open] : seen.jiggle)
        EXPECT_FALSE(open) << "a small move on the row to " << p.x << "," << p.y
                           << " opened the submenu again";
    EXPECT_FALSE(seen.after_rest.share_open)
        << "the submenu opened again while the pointer stayed on its row";
    EXPECT_TRUE(seen.after_rest.menu_open) << "Escape closed the menu too";
    EXPECT_FALSE(seen.off_row.share_open);
    EXPECT_TRUE(seen.back_on_row.share_open) << "coming back to the row did not open the submenu";
    EXPECT_TRUE(seen.after_click.share_open) << "a click on the row did not open the submenu";
}

TEST_F(MenusWindow, SongMenuFollowsThePointerWithItsSubmenuOnTheRight) {
    if (IsSkipped())
        return;
    check_submenus({Menu::Song, Side::Right, 1280, 800});
}

TEST_F(MenusWindow, SongMenuFollowsThePointerWithItsSubmenuOnTheLeft) {
    if (IsSkipped())
        return;
    check_submenus({Menu::Song, Side::Left, 980, 620});
}

TEST_F(MenusWindow, SelectionMenuFollowsThePointerWithItsSubmenuOnTheRight) {
    if (IsSkipped())
        return;
    check_submenus({Menu::Selection, Side::Right, 980, 620});
}

TEST_F(MenusWindow, SelectionMenuFollowsThePointerWithItsSubmenuOnTheLeft) {
    if (IsSkipped())
        return;
    check_submenus({Menu::Selection, Side::Left, 1280, 800});
}

} // namespace
} // namespace vorna
