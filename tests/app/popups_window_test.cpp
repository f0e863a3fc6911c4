// Every popup of Liked Songs lies wholly inside the window, at the smallest window and the default
// one, with and without the update banner, in every language: the sort menu under the "Custom
// order" pill at the right end of its row, the More options menu of the lowest song row in view
// with its Share submenu, the song menu at the pointer near that row's right end with its "Add to
// playlist" submenu, and the player bar's song menu (its cover's and its title's) with its Share
// submenu, where one click on an entry acts once. With the pointer resting
// on a submenu's row, Escape closes the submenu, then the menu. The pointer and keys go through the
// test display; captures go to test-artifacts/popups_*.png.
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/menu_script.h"
#include "services/update_state.h"

namespace vorna {
namespace {

using namespace test;

// The popups open at one moment, and the entries that must show whole.
struct Shot {
    std::string what;
    std::vector<ImRect> popups;
    std::vector<std::pair<std::string, ImRect>> entries;
};

Step all_closed() {
    return wait_for(
        "the popups to close", [](const View& v) { return v.popups.empty(); }, 0.1);
}

std::vector<Step> popup_script(const std::string& name, std::vector<Shot>& shots, size_t& queued) {
    const std::string custom(tr("Custom order")), add(tr("Add to playlist")), share(tr("Share"));
    const std::string fresh(tr("New playlist…")), youtube(tr("Copy YouTube link"));
    const std::vector<std::string> sorts = {std::string(tr("Custom order")), std::string(tr("Title")),
                                            std::string(tr("Artist")), std::string(tr("Album")),
                                            std::string(tr("Recently added")), std::string(tr("Duration"))};
    auto pill = std::make_shared<ImRect>();
    auto more = std::make_shared<ImRect>();
    auto blank = std::make_shared<ImVec2>();
    auto keep = [&shots](std::string what, std::vector<std::string> labels = {}) {
        return [&shots, what, labels](ScriptHooks& s) {
            Shot shot{what, s.view().popups, {}};
            for (const std::string& l : labels)
                if (const gui::WidgetInfo* w = s.view().entry(l, 0))
                    shot.entries.emplace_back(l, w->rect);
            shots.push_back(std::move(shot));
            return true;
        };
    };
    auto open_sub = [](std::string entry, std::string inside) {
        return std::vector<Step>{
            [entry](ScriptHooks& s) {
                const gui::WidgetInfo* e = s.view().entry(entry, 0);
                if (!e) {
                    s.fail("no \"" + entry + "\" entry");
                    return false;
                }
                s.move(e->rect.GetCenter());
                return true;
            },
            wait_for(
                "the submenu of \"" + entry + "\"",
                [inside](const View& v) { return v.entry(inside, 1) != nullptr; }, 0.3),
        };
    };
    auto menu_open = [add](const View& v) { return v.entry(add, 0) != nullptr; };

    std::vector<Step> steps;
    steps.push_back(settle([custom](const View& v) { return v.find(custom); }, pill));
    // The lowest song row whose More options button shows whole above the player bar.
    steps.push_back([more, blank](ScriptHooks& s) {
        const float bottom = s.ctx().info().height - 96;
        for (int i = liked_songs; i >= 1; --i)
            if (const gui::WidgetInfo* w =
                    s.view().find(fmt::format("{} Song {}", tr("More options for"), i));
                w && !w->covered && w->rect.Max.y <= bottom) {
                *more = w->rect;
                *blank = ImVec2(w->rect.Max.x + 7 - 82, w->rect.GetCenter().y);
                return true;
            }
        s.fail("no song row in view");
        return false;
    });

    steps.push_back(click([pill] { return pill->GetCenter(); }));
    steps.push_back(
        wait_for("the sort menu", [sorts](const View& v) { return v.entry(sorts[1], 0) != nullptr; }));
    steps.push_back(keep("the sort menu", sorts));
    steps.push_back([name](ScriptHooks& s) {
        s.shoot("popups_" + name + "_sort");
        return true;
    });
    steps.push_back(escape());
    steps.push_back(all_closed());

    steps.push_back(click([more] { return more->GetCenter(); }));
    steps.push_back(wait_for("the More options menu", menu_open));
    steps.push_back(keep("the More options menu"));
    for (Step& st : open_sub(share, youtube))
        steps.push_back(std::move(st));
    steps.push_back(keep("the More options menu with its Share submenu"));
    steps.push_back([name](ScriptHooks& s) {
        s.shoot("popups_" + name + "_more");
        return true;
    });
    steps.push_back(escape());
    steps.push_back(escape());
    steps.push_back(all_closed());

    steps.push_back(click([blank] { return *blank; }, button_secondary));
    steps.push_back(wait_for("the song menu", menu_open));
    steps.push_back(keep("the song menu at the pointer"));
    for (Step& st : open_sub(add, fresh))
        steps.push_back(std::move(st));
    steps.push_back(keep("the song menu with its Add to playlist submenu"));
    steps.push_back([name](ScriptHooks& s) {
        s.shoot("popups_" + name + "_row");
        return true;
    });
    steps.push_back(escape());
    steps.push_back(escape());
    steps.push_back(all_closed());

    // The player bar's cover, at the window's bottom.
    auto cover = std::make_shared<ImVec2>();
    steps.push_back([cover](ScriptHooks& s) {
        const gui::WidgetInfo* w = s.view().find_prefix("Now playing: ");
        if (!w) {
            s.fail("no cover in the player bar");
            return false;
        }
        *cover = w->rect.GetCenter();
        return true;
    });
    steps.push_back(click([cover] { return *cover; }, button_secondary));
    steps.push_back(wait_for("the player bar's menu", menu_open));
    steps.push_back(keep("the player bar's song menu"));
    for (Step& st : open_sub(share, youtube))
        steps.push_back(std::move(st));
    steps.push_back(keep("the player bar's song menu with its Share submenu"));
    steps.push_back([name](ScriptHooks& s) {
        s.shoot("popups_" + name + "_player");
        return true;
    });
    // The cover and the title share that menu: one click on "Add to queue" queues the song once.
    steps.push_back(escape());
    auto queue = std::make_shared<ImVec2>();
    steps.push_back([queue](ScriptHooks& s) {
        const gui::WidgetInfo* e = s.view().entry(std::string(tr("Add to queue")), 0);
        if (!e) {
            s.fail("no \"Add to queue\" entry");
            return false;
        }
        *queue = e->rect.GetCenter();
        return true;
    });
    steps.push_back(click([queue] { return *queue; }));
    steps.push_back(all_closed());
    steps.push_back([&queued](ScriptHooks& s) {
        queued = s.app().queue.size();
        return true;
    });
    return steps;
}

// A window size, with or without the update banner, and a language.
struct PopupCase {
    float w, h;
    bool banner;
    Language language;
};

std::string name_of(const PopupCase& c) {
    return fmt::format("{}x{}{}_{}", int(c.w), int(c.h), c.banner ? "_banner" : "", to_name(c.language));
}

class PopupsWindow : public WindowTest, public ::testing::WithParamInterface<PopupCase> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped())
            return;
        if (!x_.loaded() || !x_.ok())
            GTEST_SKIP() << "no Xlib or XTest";
    }

    static bool inside(const ImRect& r, const ImRect& outer) {
        return r.Min.x >= outer.Min.x - 0.5f && r.Min.y >= outer.Min.y - 0.5f &&
               r.Max.x <= outer.Max.x + 0.5f && r.Max.y <= outer.Max.y + 0.5f;
    }

    XDisplay x_;
};

TEST_P(PopupsWindow, InsideTheWindow) {
    if (IsSkipped())
        return;
    const PopupCase& c = GetParam();
    const std::string name = name_of(c);
    write_file(dir / "library.ron", *Saved::write_text(library(c.language)));
    env.set("VORNA_DEBUG_OPEN", "liked");
    std::vector<Shot> shots;
    std::vector<std::string> failures;
    size_t queued = 0;
    auto prepare = [banner = c.banner](App& app) {
        if (banner) {
            ReleaseInfo r;
            r.version = "9.9.0";
            r.page_url = "https://example.com/releases/9.9.0";
            app.update.state = update::Available{r};
            app.update_dialog_answered = true; // "Later": the banner without its dialog
        }
        app.now_playing = song(1);
        app.playback_ended = false;
    };
    // Places only: frames as fast as they come, without the software drawing's idle pacing.
    AppOptions options = still_app_options();
    options.sleep = [](std::chrono::nanoseconds) {};
    const bool ran = run_window("Vorna", c.w, c.h, [&](gui::Ctx& ctx, gui::KvStore* kv) {
        return std::make_unique<ScriptHooks>(
            ctx, kv, x_, options, prepare, [&] { return popup_script(name, shots, queued); },
            "popups_" + name, failures);
    });
    ui_language.store(0);
    ASSERT_TRUE(ran) << "no window";
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
    // The popups seen before a failure tell where it stopped.
    const ImRect window(0, 0, c.w, c.h);
    for (const Shot& shot : shots) {
        EXPECT_FALSE(shot.popups.empty()) << shot.what << " is not open";
        for (const ImRect& p : shot.popups)
            EXPECT_TRUE(inside(p, window)) << shot.what << " at " << describe(p) << " leaves the window";
        for (const auto& [label, r] : shot.entries) {
            EXPECT_TRUE(inside(r, window))
                << "\"" << label << "\" of " << shot.what << " at " << describe(r) << " leaves the window";
            EXPECT_TRUE(!shot.popups.empty() && inside(r, shot.popups[0]))
                << "\"" << label << "\" of " << shot.what << " is cut off";
        }
    }
    if (failures.empty())
        EXPECT_EQ(queued, 1u) << "songs queued by one click in the player bar's menu";
}

std::vector<PopupCase> popup_cases() {
    std::vector<PopupCase> out;
    for (const auto& [w, h] : {std::pair(980.0f, 620.0f), std::pair(1280.0f, 800.0f)})
        for (bool banner : {false, true})
            for (Language l : {Language::English, Language::Spanish, Language::Portuguese, Language::French,
                               Language::German})
                out.push_back({w, h, banner, l});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Windows, PopupsWindow, ::testing::ValuesIn(popup_cases()),
                         [](const ::testing::TestParamInfo<PopupCase>& info) { return name_of(info.param); });

} // namespace
} // namespace vorna
