// Lists of the real App in a real window, driven by the pointer and keys of the test display. The
// sidebar's playlists list and the Charts genre picker's open list, long enough to scroll, end
// their rows before the scroll bar while it shows: the selected (and the hovered) entry's highlight
// keeps its round right corners left of the bar, in the shape log and in the capture's pixels.
// Every picker's open list is as wide as its field. In the search dropdown one row is lit at a
// time: the one the pointer or the arrows moved to last. Captures go to test-artifacts/lists_*.png.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/menu_script.h"
#include "gui/controls.h"
#include "themes/look.h"
#include "widgets/focus.h"

namespace vorna {
namespace {

using namespace test;

// ---- highlights beside a scroll bar ----

// An entry's highlight as the shape log and the capture show it, beside the scroll bar of its list.
struct Lit {
    std::string what;
    ImRect entry, area;             // the entry, and the visible part of its scrolling list
    std::optional<gui::Shape> fill; // the highlight the painter drew over the entry
    std::array<int, 3> inside{}, right_end{}, corner_top{}, corner_bottom{}, gap{};
};

// The visible part of the scrolling list that holds the point, when its bar shows.
std::optional<ImRect> scrolling_area_at(ImVec2 p) {
    std::optional<ImRect> out;
    for (ImGuiWindow* w : GImGui->Windows)
        if (w->Active && w->ParentWindow && w->ScrollMax.y > 0 && w->InnerRect.Contains(p))
            out = w->InnerRect; // the innermost: children come after their parents
    return out;
}

// Looks at the entry named label now: its highlight and, once the capture is taken, its pixels.
Step look_at(std::string label, std::string what, std::string shot, std::vector<Lit>& seen,
             size_t level = 0) {
    return [label, what, shot, &seen, level](ScriptHooks& s) {
        const gui::WidgetInfo* w = level > 0 ? s.view().entry(label, level - 1) : s.view().find(label);
        if (!w) {
            s.fail("no \"" + label + "\" in view");
            return false;
        }
        const std::optional<ImRect> area = scrolling_area_at(w->rect.GetCenter());
        if (!area) {
            s.fail("\"" + label + "\" is in no list that shows a scroll bar");
            return false;
        }
        Lit lit{what, w->rect, *area, std::nullopt};
        for (const gui::Shape& f : s.ctx().shapes().shapes())
            if (f.kind == gui::ShapeKind::RectFilled && f.color.a > 0 &&
                std::abs(f.rect.Min.x - w->rect.Min.x) < 0.5f &&
                std::abs(f.rect.Min.y - w->rect.Min.y) < 0.5f &&
                std::abs(f.rect.Max.y - w->rect.Max.y) < 0.5f)
                lit.fill = f;
        const size_t at = seen.size();
        seen.push_back(lit);
        const float width = s.ctx().info().width, height = s.ctx().info().height;
        s.shoot(shot, [&seen, at, width, height](const painter::ColorImage& img) {
            Lit& l = seen[at];
            const ImRect r = l.fill ? l.fill->rect : l.entry;
            const auto px = [&](float x, float y) { return pixel(img, x, y, width, height); };
            const float cy = r.GetCenter().y;
            l.inside = px(r.Min.x + 3, cy);
            l.right_end = px(r.Max.x - 3, cy);
            l.corner_top = px(r.Max.x - 1, r.Min.y + 0.5f);
            l.corner_bottom = px(r.Max.x - 1, r.Max.y - 0.5f);
            l.gap = px(r.Min.x + r.GetWidth() / 2, r.Min.y - 1); // between the rows
        });
        return true;
    };
}

int gap_between(std::array<int, 3> a, std::array<int, 3> b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// The highlight ends left of the bar (8 wide at the list's right edge), the bar leaves its right
// end alone, and its right corners are round: the list's background shows in them.
void check_beside_the_bar(const Lit& l) {
    SCOPED_TRACE(l.what);
    ASSERT_TRUE(l.fill.has_value()) << "the entry at " << describe(l.entry) << " is not highlighted";
    const float bar = l.area.Max.x - 8;
    EXPECT_LE(l.fill->rect.Max.x, bar + 0.5f)
        << "the highlight " << describe(l.fill->rect) << " runs under the scroll bar from " << bar;
    EXPECT_GT(l.fill->radius, 2.0f) << "the highlight's corners are square";
    ASSERT_GT(gap_between(l.inside, l.gap), 12) << "the capture shows no highlight";
    EXPECT_LE(gap_between(l.right_end, l.inside), 12) << "the highlight's right end is covered";
    EXPECT_LE(gap_between(l.corner_top, l.gap), 12) << "the top right corner is square";
    EXPECT_LE(gap_between(l.corner_bottom, l.gap), 12) << "the bottom right corner is square";
}

class ListsWindow : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped())
            return;
        if (!x_.loaded() || !x_.ok())
            GTEST_SKIP() << "no Xlib or XTest";
    }

    // Runs the script on the library, opened where `open` says (VORNA_DEBUG_OPEN, "" for Home).
    void run(const std::string& name, float w, float h, const Saved& lib, const std::string& open,
             std::function<std::vector<Step>()> script, std::function<void(App&)> prepare = nullptr) {
        write_file(dir / "library.ron", *Saved::write_text(lib));
        if (!open.empty())
            env.set("VORNA_DEBUG_OPEN", open);
        std::vector<std::string> failures;
        const bool ran = run_window("Vorna", w, h, [&](gui::Ctx& ctx, gui::KvStore* kv) {
            return std::make_unique<ScriptHooks>(ctx, kv, x_, still_app_options(), prepare, script, name,
                                                 failures);
        });
        ui_language.store(0);
        ASSERT_TRUE(ran) << "no window";
        for (const std::string& f : failures)
            ADD_FAILURE() << f;
        ok_ = failures.empty();
    }

    XDisplay x_;
    bool ok_ = false;
};

TEST_F(ListsWindow, TheSidebarsPlaylistsEndBeforeTheirScrollBar) {
    if (IsSkipped())
        return;
    for (const char* theme : {"Default", "Lunar"}) {
        SCOPED_TRACE(theme);
        const bool compact = std::string(theme) == "Lunar";
        Saved lib = library(Language::English);
        lib.settings.theme = theme;
        for (int i = playlist_count + 1; i <= 30; ++i) {
            LocalPlaylist p;
            p.name = playlist_name(i);
            lib.playlists.push_back(p);
        }
        std::vector<Lit> seen;
        const std::string name = std::string("lists_sidebar_") + theme;
        run(name, 1280, 800, lib, "", [&] {
            auto at = std::make_shared<ImRect>();
            std::vector<Step> steps;
            // A click on the first playlist shows it and lights it; then the pointer rests on the
            // second, where the list shows more than one row (the icon strip keeps one in view).
            steps.push_back(settle([](const View& v) { return v.find(playlist_name(1)); }, at));
            steps.push_back(click([at] { return at->GetCenter(); }));
            steps.push_back(rest(0.6));
            steps.push_back(look_at(playlist_name(1), "the selected playlist", name + "_selected", seen));
            if (compact)
                return steps;
            steps.push_back([at](ScriptHooks& s) {
                const gui::WidgetInfo* w = s.view().find(playlist_name(2));
                if (!w) {
                    s.fail("no second playlist");
                    return false;
                }
                s.move(w->rect.GetCenter());
                return true;
            });
            steps.push_back(rest(0.6));
            steps.push_back(look_at(playlist_name(2), "the hovered playlist", name + "_hovered", seen));
            return steps;
        });
        if (!ok_)
            continue;
        ASSERT_EQ(seen.size(), compact ? 1u : 2u);
        for (const Lit& l : seen)
            check_beside_the_bar(l);
    }
}

// The pointer on a picker's field: a click opens its list, which is measured, then Escape closes it.
struct PickerSeen {
    std::string label;
    ImRect field, list;
};

// The window the pickers are opened in.
const ImVec2 picker_window(1280, 800);

// Waits for the picker's field (a button of that label and width, wholly in view above the player
// bar) to keep its place, clicks it, and once its list rests open keeps both places.
std::vector<Step> open_picker(std::string label, float width, std::vector<PickerSeen>& seen,
                              std::string shot) {
    auto field = std::make_shared<ImRect>();
    std::vector<Step> steps;
    steps.push_back(settle(
        [label, width](const View& v) -> const gui::WidgetInfo* {
            for (const gui::WidgetInfo& w : v.log)
                if (w.label == label && w.role == gui::Role::Button &&
                    std::abs(w.rect.GetWidth() - width) < 0.5f && w.rect.Min.y > 60 &&
                    w.rect.Max.y < picker_window.y - 96)
                    return &w;
            return nullptr;
        },
        field));
    steps.push_back(click([field] { return field->GetCenter(); }));
    steps.push_back(wait_for(
        "the list of \"" + label + "\"",
        [](const View& v) {
            return !v.popups.empty() &&
                   std::any_of(v.log.begin(), v.log.end(), [&](const gui::WidgetInfo& w) {
                       return w.role == gui::Role::RadioButton && v.in_popup(w, 0);
                   });
        },
        0.5));
    steps.push_back([=, &seen](ScriptHooks& s) {
        seen.push_back({label, *field, s.view().popups[0]});
        s.shoot(shot);
        return true;
    });
    return steps;
}

void check_as_wide_as_the_field(const PickerSeen& p) {
    EXPECT_NEAR(p.list.GetWidth(), p.field.GetWidth(), 0.5f)
        << "the list of \"" << p.label << "\" at " << describe(p.list) << " under its field at "
        << describe(p.field);
    EXPECT_NEAR(p.list.Min.x, p.field.Min.x, 0.5f)
        << "the list of \"" << p.label << "\" does not start with its field";
}

TEST_F(ListsWindow, TheGenrePickersListIsAsWideAsItsFieldAndEndsItsRowsBeforeTheBar) {
    if (IsSkipped())
        return;
    std::vector<Lit> seen;
    std::vector<PickerSeen> pickers;
    const std::string all = std::string(tr("All genres")), rock = "Rock";
    auto preview = [](const std::string& genre) { return icon(0xE340) + "  " + genre; };
    run(
        "lists_genres", picker_window.x, picker_window.y, library(Language::English), "",
        [&] {
            std::vector<Step> steps;
            auto add = [&steps](std::vector<Step> more) {
                for (Step& st : more)
                    steps.push_back(std::move(st));
            };
            steps.push_back(rest(1.0));
            add(open_picker(preview(all), 200, pickers, "lists_genres_open"));
            // "Rock" picked with the pointer, then the list opened again: the genre shows selected.
            auto row = std::make_shared<ImRect>();
            steps.push_back([row, rock](ScriptHooks& s) {
                const gui::WidgetInfo* w = s.view().entry(rock, 0);
                if (!w) {
                    s.fail("no \"Rock\" in the list");
                    return false;
                }
                *row = w->rect;
                return true;
            });
            steps.push_back(click([row] { return row->GetCenter(); }));
            steps.push_back(wait_for("the list to close", [](const View& v) { return v.popups.empty(); }));
            add(open_picker(preview(rock), 200, pickers, "lists_genres_again"));
            steps.push_back(look_at(rock, "the selected genre", "lists_genres_selected", seen, 1));
            return steps;
        },
        [](App& app) { app.page = Page(Page::Kind::Charts); });
    if (!ok_)
        return;
    ASSERT_EQ(pickers.size(), 2u);
    for (const PickerSeen& p : pickers)
        check_as_wide_as_the_field(p);
    ASSERT_EQ(seen.size(), 1u);
    check_beside_the_bar(seen[0]);
}

TEST_F(ListsWindow, EverySettingsPickersListIsAsWideAsItsField) {
    if (IsSkipped())
        return;
    // The section each picker is in, its field's label and width.
    struct Picker {
        std::string section, label;
        float width;
    };
    const Picker cases[] = {
        {"Language", "English", 170},
        {"Themes", "Dark", 170},
        {"Audio quality", std::string(tr("Automatic")), 150},
        {"Playback", std::string(tr("Flat")), 170},
    };
    for (const Picker& c : cases) {
        SCOPED_TRACE(c.section);
        Saved lib = library(Language::English);
        lib.settings.eq_enabled = true; // its presets picker shows
        std::vector<PickerSeen> pickers;
        const std::string name = "lists_picker_" + c.label;
        run(name, picker_window.x, picker_window.y, lib, "settings:" + c.section, [&] {
            std::vector<Step> steps = open_picker(c.label, c.width, pickers, name);
            steps.insert(steps.begin(), rest(1.0)); // the page scrolled to its section
            steps.push_back(escape());
            return steps;
        });
        if (!ok_)
            continue;
        ASSERT_EQ(pickers.size(), 1u);
        check_as_wide_as_the_field(pickers[0]);
    }
}

// ---- the search dropdown ----

struct DropdownSeen {
    std::string what;
    std::set<std::string> lit;
};

TEST_F(ListsWindow, TheSearchDropdownLightsOnlyTheRowMovedToLast) {
    if (IsSkipped())
        return;
    Saved lib = library(Language::English);
    lib.recent_searches = {"queen", "abba", "night drive", "daft punk"};
    std::vector<DropdownSeen> seen;
    run("lists_search", 1280, 800, lib, "liked", [&] {
        const std::string field_label = std::string(tr("What do you want to listen to?"));
        auto field = std::make_shared<ImRect>();
        auto rows = [](const View& v) {
            std::map<std::string, ImRect> out;
            for (const gui::WidgetInfo& w : v.log)
                for (const char* t : {"queen", "abba", "night drive", "daft punk"})
                    if (w.label == t)
                        out[t] = w.rect;
            return out;
        };
        auto lit = [rows](const View& v) {
            std::set<std::string> out;
            for (const auto& [label, r] : rows(v))
                if (v.lit(r))
                    out.insert(label);
            return out;
        };
        // The lit rows once they have held for four frames, 0.3 s on at least: a light fading out
        // after a move is not yet what the user sees, however slow the frames come.
        auto keep = [&seen, lit](std::string what) {
            auto last = std::make_shared<std::optional<std::set<std::string>>>();
            auto held = std::make_shared<int>(0);
            return [&seen, lit, what, last, held](ScriptHooks& s) {
                std::set<std::string> now = lit(s.view());
                *held = *last && **last == now ? *held + 1 : 0;
                *last = now;
                if ((*held < 4 || s.in_step() < 0.3) && s.in_step() < 8)
                    return false;
                seen.push_back({what, std::move(now)});
                s.shoot("lists_search_" + std::to_string(seen.size()));
                return true;
            };
        };
        auto pointer_on = [rows](std::string label, float dx) {
            return [rows, label, dx](ScriptHooks& s) {
                const auto r = rows(s.view());
                auto it = r.find(label);
                if (it == r.end()) {
                    s.fail("no row \"" + label + "\"");
                    return false;
                }
                s.move(ImVec2(it->second.Min.x + 60 + dx, it->second.GetCenter().y));
                return true;
            };
        };
        constexpr unsigned long down = 0xff54, up = 0xff52; // XK_Down, XK_Up
        std::vector<Step> steps;
        steps.push_back(settle([field_label](const View& v) { return v.find(field_label); }, field));
        steps.push_back(click([field] { return field->GetCenter(); }));
        steps.push_back(
            wait_for("the recent searches", [rows](const View& v) { return rows(v).size() == 4; }));
        // The pointer onto the second row, then the arrows: one row lit each time.
        steps.push_back(pointer_on("abba", 0));
        steps.push_back(rest(0.4));
        steps.push_back(keep("the pointer on \"abba\""));
        steps.push_back(tap(down));
        steps.push_back(rest(0.4));
        steps.push_back(keep("Down after the pointer"));
        steps.push_back(tap(down));
        steps.push_back(rest(0.4));
        steps.push_back(keep("Down twice after the pointer"));
        // The pointer moves on its row: that row again.
        steps.push_back(pointer_on("abba", 3));
        steps.push_back(rest(0.4));
        steps.push_back(keep("the pointer moved on \"abba\" after the arrows"));
        steps.push_back(tap(up));
        steps.push_back(rest(0.4));
        steps.push_back(keep("Up after the pointer"));
        steps.push_back(pointer_on("daft punk", 0));
        steps.push_back(rest(0.4));
        steps.push_back(keep("the pointer on \"daft punk\" after the arrows"));
        return steps;
    });
    if (!ok_)
        return;
    const std::vector<std::pair<std::string, std::string>> want = {
        {"the pointer on \"abba\"", "abba"},
        {"Down after the pointer", "night drive"},
        {"Down twice after the pointer", "daft punk"},
        {"the pointer moved on \"abba\" after the arrows", "abba"},
        {"Up after the pointer", "queen"},
        {"the pointer on \"daft punk\" after the arrows", "daft punk"},
    };
    ASSERT_EQ(seen.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(seen[i].lit, std::set<std::string>{want[i].second}) << seen[i].what;
}

} // namespace
} // namespace vorna
