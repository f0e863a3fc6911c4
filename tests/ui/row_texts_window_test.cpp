// The settings page and the diagnostics page of the program in a real window, from the smallest
// window (and the narrowest page, beside the lyrics panel) to a wide one, in every language: each
// page is scrolled from its top to its end, and in each view no text drawn may overlap another
// text or a control it is not the label of (a row's description running under its buttons), nor
// run past the side of the view.
// Settings shows the signed-out account rows, crossfade, the equaliser, Gaming Mode, the Discord
// lines and a backup; diagnostics a storage scan, every kind of service check and recent problems. Captures
// of the Performance section and of the diagnostics page's top go to
// test-artifacts/row_texts_<page>_<language>_<width>.png.
#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "base/perf.h"
#include "base/problems.h"
#include "base/tr.h"
#include "gui/fonts.h"
#include "library/backup.h"
#include "services/discord.h"
#include "support/temp.h"
#include "support/text_overlaps.h"
#include "support/window_capture.h"

namespace vorna {
namespace {

struct Walk {
    std::vector<std::string> overlaps;
    size_t settings_views = 0, diagnostics_views = 0;
    std::shared_ptr<const painter::ColorImage> settings_shot, diagnostics_shot;
};

// The page's scroll area: the largest window that scrolls.
ImGuiWindow* page_scroller() {
    ImGuiWindow* best = nullptr;
    for (ImGuiWindow* w : GImGui->Windows)
        if (w->WasActive && w->ScrollMax.y > 0 &&
            (!best || w->InnerRect.GetArea() > best->InnerRect.GetArea()))
            best = w;
    return best;
}

class WalkHooks : public gui::AppHooks {
public:
    WalkHooks(gui::Ctx& ctx, gui::KvStore* kv, Walk& walk) : walk_(walk) {
        AppOptions options = test::still_app_options();
        // The backup list and the storage scan are read in the frame that asks for them.
        options.start_job = [](std::string, std::function<void()> body) {
            body();
            return true;
        };
        app_ = std::make_unique<App>(ctx, kv, options);
        app_->navigate(Page(Page::Kind::Settings), ctx);
        ctx.shapes().enable(true);
    }
    std::array<float, 4> clear_color() const override { return test::main_clear_color(); }
    void logic(gui::Ctx& ctx) override { app_->logic(ctx); }
    void ui(gui::Ctx& ctx) override {
        ++frames_;
        ctx.shapes().clear();
        set_discord_state({DiscordState::Kind::NoAccess, false, {}});
        app_->ui(ctx);
        for (const auto& s : ctx.screenshots())
            (s.item == 5 ? walk_.settings_shot : walk_.diagnostics_shot) = s.image;
        step(ctx);
        if (phase_ == Phase::Done || frames_ > 4000)
            ctx.send(gui::ViewportCommand::close());
        else
            ctx.request_repaint_after(0.01);
    }
    void save(gui::KvStore&) override {}

private:
    enum class Phase { Settings, Performance, Diagnostics, Done };

    void step(gui::Ctx& ctx) {
        // A view is read once no bake is on its way and the rows have had frames to settle.
        if (ctx.fonts().pending() || app_->settings_section || ++settled_ < 8)
            return;
        ImGuiWindow* scroller = page_scroller();
        switch (phase_) {
        case Phase::Settings:
        case Phase::Diagnostics: {
            const bool settings = phase_ == Phase::Settings;
            // What the page's scroll area shows; the bars around it are not the page's.
            const ImRect view =
                scroller ? scroller->InnerRect : ImRect(0, 0, ctx.info().width, ctx.info().height);
            for (const std::string& o : test::covered_texts(ctx.shapes().shapes(), ctx.access_log(), view))
                walk_.overlaps.push_back(fmt::format("{} at {:.0f}: {}",
                                                     settings ? "Settings" : "Diagnostics",
                                                     scroller ? scroller->Scroll.y : 0.0f, o));
            ++(settings ? walk_.settings_views : walk_.diagnostics_views);
            if (!settings && walk_.diagnostics_views == 1)
                ctx.request_screenshot(6);
            if (scroller && scroller->Scroll.y < scroller->ScrollMax.y - 0.5f) {
                ImGui::SetScrollY(scroller, scroller->Scroll.y + scroller->InnerRect.GetHeight() * 0.75f);
            } else if (settings) {
                phase_ = Phase::Performance;
                app_->settings_section = "Performance";
            } else if (walk_.diagnostics_shot) {
                phase_ = Phase::Done;
            }
            break;
        }
        case Phase::Performance:
            if (!shot_asked_) {
                ctx.request_screenshot(5);
                shot_asked_ = true;
            } else if (walk_.settings_shot) {
                phase_ = Phase::Diagnostics;
                app_->diagnostics.graphics =
                    "llvmpipe (LLVM 15.0.6, 256 bits) · Vulkan 1.3 · software · Mesa 22.3.6";
                app_->diagnostics.checks = {
                    check::Working{"", 143}, check::Running{},
                    check::Failed{
                        "Couldn't connect to lrclib.net: the connection timed out after 10 seconds"},
                    check::Working{"Newest release: v1.5.0", 1234}};
                app_->navigate(Page(Page::Kind::Diagnostics), ctx);
            }
            break;
        case Phase::Done:
            break;
        }
        settled_ = 0;
    }

    Walk& walk_;
    std::unique_ptr<App> app_;
    Phase phase_ = Phase::Settings;
    bool shot_asked_ = false;
    int frames_ = 0, settled_ = 0;
};

struct Size {
    float width, height;
    bool lyrics = false; // the lyrics panel beside the page: the narrowest page
};

class RowTextsWindow : public ::testing::TestWithParam<std::tuple<Size, Language>> {};

TEST_P(RowTextsWindow, NoTextOverlapsAnother) {
    if (auto why = test::window_unavailable(
            {"Geist-Regular", "Geist-Medium", "Geist-SemiBold", "Geist-Bold", "phosphor", "phosphor-fill"}))
        GTEST_SKIP() << *why;
    const auto [size, language] = GetParam();
    test::TempDir dir;
    test::ScopedEnv env;
    // The signed-out account rows; nothing is asked of the address while no one signs in.
    test::window_test_env(env, dir.path(), "http://127.0.0.1:9");
    env.set("VORNA_DEBUG_DISCORD_ID", "12345");
    env.set("VORNA_TOOLS_DIR", (dir / "no-tools").string());
    Saved lib = test::settled_library();
    lib.settings.language = language;
    lib.settings.perf_mode = Mode::Gaming;
    lib.settings.discord_status = true;
    lib.settings.crossfade_secs = 5;
    lib.settings.eq_enabled = true;
    lib.settings.lyrics_panel = size.lyrics;
    test::write_file(dir / "library.ron", *Saved::write_text(lib));
    record_problem("Couldn't read the theme file /home/someone/.config/vorna/themes/a-rather-long-name.toml");
    ASSERT_TRUE(write_backup(lib, BackupKind::BeforeRestore));
    Walk walk;
    const bool ran = test::run_window("Vorna", size.width, size.height, [&](gui::Ctx& ctx, gui::KvStore* kv) {
        return std::make_unique<WalkHooks>(ctx, kv, walk);
    });
    ui_language.store(0);
    perf_set_mode(Mode::Normal, {});
    set_discord_state({DiscordState::Kind::Stopped, false, {}});
    if (!ran || !walk.settings_shot)
        GTEST_SKIP() << "no window could be opened";
    const std::string suffix =
        fmt::format("{}_{:.0f}{}", to_name(language), size.width, size.lyrics ? "_lyrics" : "");
    test::keep_png(*walk.settings_shot, "row_texts_settings_" + suffix);
    if (walk.diagnostics_shot)
        test::keep_png(*walk.diagnostics_shot, "row_texts_diagnostics_" + suffix);
    // The whole of each page was seen: settings takes several views, diagnostics at least one.
    EXPECT_GE(walk.settings_views, 4u);
    EXPECT_GE(walk.diagnostics_views, 1u);
    EXPECT_TRUE(walk.overlaps.empty()) << walk.overlaps.size() << " overlapping texts:\n"
                                       << fmt::format("{}", fmt::join(walk.overlaps, "\n"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, RowTextsWindow,
                         ::testing::Combine(::testing::Values(Size{980, 620}, Size{1000, 700, true},
                                                              Size{1100, 700}, Size{1280, 800}),
                                            ::testing::Values(Language::English, Language::Spanish,
                                                              Language::Portuguese, Language::French,
                                                              Language::German)),
                         [](const auto& info) {
                             const Size& size = std::get<0>(info.param);
                             return fmt::format("{}_{:.0f}{}", to_name(std::get<1>(info.param)), size.width,
                                                size.lyrics ? "_lyrics" : "");
                         });

} // namespace
} // namespace vorna
