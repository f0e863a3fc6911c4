// The App's sidebar in a real window, in both forms (the default theme's rows and the Lunar theme's
// icon strip), at the smallest window, the default one and a wide short one, with Local Files shown
// and a long playlist list: every sidebar control the accessibility log lists lies inside the sidebar
// and over no other, the playlist buttons and a first playlist are there, and the credit link keeps
// the bottom edge. Captures go to test-artifacts/sidebar_*.png.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui/imgui_internal.h>

#include "app/app.h"
#include "base/tr.h"
#include "base/unicode.h"
#include "gui/fonts.h"
#include "support/temp.h"
#include "support/window_capture.h"
#include "themes/look.h"
#include "ui/parts/shell.h"

namespace vorna {
namespace {

struct Case {
    std::string theme;
    float w, h;
    Language language;
    size_t playlists = 30;
};

struct Shot {
    std::shared_ptr<const painter::ColorImage> image;
    std::vector<gui::WidgetInfo> log;
    std::vector<gui::Shape> shapes;
    std::vector<ImRect> scrolling; // the visible part of each area that shows a scroll bar
    ImRect left;                  // the sidebar panel
    std::set<std::string> labels; // the sidebar's own, in the case's language
    std::string credit, create, import, home, heading, hint;
};

const char* const nav_labels[] = {
    "Home",         "Charts",          "Liked Songs", "Liked Albums", "Liked Playlists",
    "Your Artists", "Recently Played", "Queue",       "Local Files"};

std::string playlist_name(size_t i) {
    return fmt::format("Road trip mix {}", i + 1);
}

class SidebarHooks : public gui::AppHooks {
public:
    SidebarHooks(gui::Ctx& ctx, gui::KvStore* kv, const Case& c, Shot& shot) : case_(c), shot_(shot) {
        app_ = std::make_unique<App>(ctx, kv, test::still_app_options());
    }
    std::array<float, 4> clear_color() const override { return test::main_clear_color(); }
    void logic(gui::Ctx& ctx) override { app_->logic(ctx); }
    void ui(gui::Ctx& ctx) override {
        const int frame = ++frames_;
        const bool now = !asked_ && frame >= 40 && !ctx.fonts().pending();
        if (now) {
            ctx.shapes().enable(true);
            ctx.shapes().clear();
        }
        app_->ui(ctx);
        if (now) {
            shot_.log = ctx.access_log();
            shot_.shapes = ctx.shapes().shapes();
            for (ImGuiWindow* w : GImGui->Windows)
                if (w->Active && w->ParentWindow && w->ScrollMax.y > 0)
                    shot_.scrolling.push_back(w->InnerRect);
            ctx.shapes().enable(false);
            shot_.left = ui::panel_layout(case_.w, case_.h, current_look(), false, false).left;
            for (const char* l : nav_labels)
                shot_.labels.insert(std::string(tr(l)));
            for (const LocalPlaylist& p : app_->saved.playlists)
                shot_.labels.insert(p.name);
            shot_.credit = tr("Music info by Deezer");
            shot_.create = tr("Create playlist");
            shot_.import = tr("Import playlist");
            shot_.home = tr("Home");
            shot_.heading = uppercase_text(tr("Playlists"));
            shot_.hint = tr("Make your first playlist with +");
            for (const std::string* l : {&shot_.credit, &shot_.create, &shot_.import})
                shot_.labels.insert(*l);
        }
        asked_ = asked_ || now;
        if (!asked_)
            ctx.request_repaint();
        test::capture_step(ctx, now, frame, 2000, shot_.image);
    }
    void save(gui::KvStore&) override {}

private:
    const Case& case_;
    Shot& shot_;
    std::unique_ptr<App> app_;
    int frames_ = 0;
    bool asked_ = false;
};

bool overlap(const ImRect& a, const ImRect& b) {
    return std::min(a.Max.x, b.Max.x) - std::max(a.Min.x, b.Min.x) > 0.5f &&
           std::min(a.Max.y, b.Max.y) - std::max(a.Min.y, b.Min.y) > 0.5f;
}

bool inside(const ImRect& r, const ImRect& outer) {
    return r.Min.x >= outer.Min.x - 0.5f && r.Min.y >= outer.Min.y - 0.5f && r.Max.x <= outer.Max.x + 0.5f &&
           r.Max.y <= outer.Max.y + 0.5f;
}

std::string describe(const gui::WidgetInfo& w) {
    return fmt::format("\"{}\" at {},{} {}×{}", w.label, w.rect.Min.x, w.rect.Min.y, w.rect.GetWidth(),
                       w.rect.GetHeight());
}

class SidebarWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = test::window_unavailable({"Geist-Regular", "Geist-Medium", "Geist-SemiBold",
                                                 "Geist-Bold", "phosphor", "phosphor-fill"}))
            GTEST_SKIP() << *why;
    }

    // Draws the case and checks what the sidebar shows; the name of its capture.
    void check(const Case& c) {
        const std::string name =
            fmt::format("sidebar_{}_{}x{}_{}{}", c.theme == "Lunar" ? "icons" : "rows", int(c.w), int(c.h),
                        to_name(c.language), c.playlists == 0 ? "_empty" : "");
        SCOPED_TRACE(name);
        test::TempDir dir;
        test::ScopedEnv env;
        test::window_test_env(env, dir.path(), "");
        Saved lib = test::settled_library();
        lib.settings.show_local_files = true;
        lib.settings.theme = c.theme;
        lib.settings.language = c.language;
        for (size_t i = 0; i < c.playlists; ++i) {
            LocalPlaylist p;
            p.name = playlist_name(i);
            Track t;
            t.id = fmt::format("dz:{}", 7000 + i);
            t.title = "Song";
            t.duration = 200;
            p.tracks.push_back(t);
            lib.playlists.push_back(p);
        }
        test::write_file(dir / "library.ron", *Saved::write_text(lib));

        Shot shot;
        const bool ran = test::run_window("Vorna", c.w, c.h, [&](gui::Ctx& ctx, gui::KvStore* kv) {
            return std::make_unique<SidebarHooks>(ctx, kv, c, shot);
        });
        ui_language.store(0);
        if (!ran || !shot.image)
            GTEST_SKIP() << "no window could be opened";
        test::keep_png(*shot.image, name);

        std::vector<const gui::WidgetInfo*> side;
        for (const gui::WidgetInfo& w : shot.log)
            if (shot.labels.count(w.label) && w.rect.Min.x < shot.left.Max.x)
                side.push_back(&w);
        const auto find = [&](const std::string& label) -> const gui::WidgetInfo* {
            for (const gui::WidgetInfo* w : side)
                if (w->label == label)
                    return w;
            return nullptr;
        };
        for (const std::string& l : {shot.home, shot.create, shot.import, shot.credit})
            EXPECT_TRUE(find(l)) << "no \"" << l << "\" in the sidebar";
        if (c.playlists > 0) {
            EXPECT_TRUE(find(playlist_name(0))) << "no playlist in view";
        }
        for (size_t i = 0; i < side.size(); ++i) {
            EXPECT_TRUE(inside(side[i]->rect, shot.left)) << describe(*side[i]) << " leaves the sidebar";
            for (size_t j = i + 1; j < side.size(); ++j)
                EXPECT_FALSE(overlap(side[i]->rect, side[j]->rect))
                    << describe(*side[i]) << " and " << describe(*side[j]) << " overlap";
        }
        // The texts of a row keep clear of the sides of the ring drawn inside it (2 pt), by a gap
        // as wide as an outside ring leaves.
        for (const gui::WidgetInfo* w : side)
            for (const gui::Shape& s : shot.shapes)
                if (s.kind == gui::ShapeKind::Text && w->rect.Contains(s.rect.GetCenter()) &&
                    s.rect.GetWidth() > 0) {
                    EXPECT_GE(s.rect.Min.x, w->rect.Min.x + 4 - 0.5f)
                        << "\"" << s.text << "\" meets the ring's left side in " << describe(*w);
                    EXPECT_LE(s.rect.Max.x, w->rect.Max.x - 4 + 0.5f)
                        << "\"" << s.text << "\" meets the ring's right side in " << describe(*w);
                }
        // Where the navigation scrolls, its entries end before the bar drawn over its right edge.
        if (const gui::WidgetInfo* home = find(shot.home))
            for (const ImRect& area : shot.scrolling) {
                if (!area.Contains(home->rect.GetCenter()))
                    continue;
                const float bar = area.Max.x - 8; // the overlay bar's width
                for (const gui::WidgetInfo* w : side)
                    if (overlap(w->rect, area))
                        EXPECT_LE(w->rect.Max.x, bar + 0.5f)
                            << describe(*w) << " runs under the scroll bar at " << bar;
            }
        // The bottom block keeps the panel's bottom edge (above its 12-pt margin); the heading and
        // the hint stay above its line, 8 pt over the link.
        const gui::WidgetInfo* credit = find(shot.credit);
        ASSERT_TRUE(credit);
        EXPECT_NEAR(credit->rect.Max.y, shot.left.Max.y - 12, 0.5f);
        for (const gui::Shape& s : shot.shapes)
            if (s.kind == gui::ShapeKind::Text && (s.text == shot.heading || s.text == shot.hint) &&
                s.rect.Min.x < shot.left.Max.x) {
                EXPECT_LE(s.rect.Max.y, credit->rect.Min.y - 8)
                    << "\"" << s.text << "\" runs into the credit link";
            }
    }
};

const Language languages[] = {Language::English, Language::Spanish, Language::Portuguese, Language::French,
                              Language::German};

TEST_F(SidebarWindow, EveryControlInsideAndApartAtTheSmallestWindowInEveryLanguage) {
    for (const char* theme : {"Default", "Lunar"})
        for (Language l : languages)
            check({theme, 980, 620, l});
}

TEST_F(SidebarWindow, EveryControlInsideAndApartAtTheDefaultAndAWideShortWindow) {
    for (const char* theme : {"Default", "Lunar"})
        for (auto [w, h] : {std::pair{1280.0f, 800.0f}, std::pair{1366.0f, 768.0f}})
            for (Language l : {Language::English, Language::French})
                check({theme, w, h, l});
}

TEST_F(SidebarWindow, WithoutPlaylistsTheHintStaysAboveTheCreditLink) {
    for (const char* theme : {"Default", "Lunar"})
        for (Language l : {Language::English, Language::French})
            check({theme, 980, 620, l, 0});
}

} // namespace
} // namespace vorna
