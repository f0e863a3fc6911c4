// The settings page in a real window of the smallest size, in every language: walked section by
// section as the start-up switch brings each to the top, with the fonts baked on their thread as in
// the program. No line of a wrapped description may end in "…" while its paragraph goes on below.
// The Storage section is kept as test-artifacts/settings_storage_<language>.png.
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "base/perf.h"
#include "base/tr.h"
#include "gui/fonts.h"
#include "support/cut_lines.h"
#include "support/temp.h"
#include "support/window_capture.h"

namespace vorna {
namespace {

const char* const sections[] = {"Themes", "Playback",    "Storage", "Performance",
                                "Discord", "Your data", "Updates", "Troubleshooting"};

struct Shot {
    std::shared_ptr<const painter::ColorImage> image;
    std::vector<std::string> cuts;
    size_t sections_seen = 0;
};

class SettingsHooks : public gui::AppHooks {
public:
    SettingsHooks(gui::Ctx& ctx, gui::KvStore* kv, Shot& shot) : shot_(shot) {
        app_ = std::make_unique<App>(ctx, kv, test::still_app_options());
        app_->navigate(Page(Page::Kind::Settings), ctx);
        ctx.shapes().enable(true);
    }
    std::array<float, 4> clear_color() const override { return test::main_clear_color(); }
    void logic(gui::Ctx& ctx) override { app_->logic(ctx); }
    void ui(gui::Ctx& ctx) override {
        ++frames_;
        ctx.shapes().clear();
        if (section_ < std::size(sections) && !app_->settings_section && settled_ == 0)
            app_->settings_section = sections[section_];
        app_->ui(ctx);
        // Once the section is at the top and no bake is on its way: that frame's text is the page's.
        if (!app_->settings_section && !ctx.fonts().pending() && ++settled_ == 12) {
            for (const std::string& cut : test::cut_lines(ctx.shapes().shapes()))
                shot_.cuts.push_back(fmt::format("{}: {}", sections[section_], cut));
            ++shot_.sections_seen;
            if (std::string_view(sections[section_]) == "Storage")
                ctx.request_screenshot(3);
            ++section_;
            settled_ = 0;
        }
        for (const auto& s : ctx.screenshots())
            if (s.item == 3)
                shot_.image = s.image;
        if ((section_ >= std::size(sections) && shot_.image) || frames_ > 3000)
            ctx.send(gui::ViewportCommand::close());
        else
            ctx.request_repaint_after(0.01);
    }
    void save(gui::KvStore&) override {}

private:
    Shot& shot_;
    std::unique_ptr<App> app_;
    int frames_ = 0, settled_ = 0;
    size_t section_ = 0;
};

const Language languages[] = {Language::English, Language::Spanish, Language::Portuguese, Language::French,
                              Language::German};

TEST(SettingsWrapWindow, NoDescriptionLineIsCutWhileItsParagraphGoesOn) {
    if (auto why = test::window_unavailable({"Geist-Regular", "Geist-Medium", "Geist-SemiBold", "Geist-Bold",
                                             "phosphor", "phosphor-fill"}))
        GTEST_SKIP() << *why;
    std::vector<std::string> cuts;
    for (Language language : languages) {
        const std::string name = std::string(to_name(language));
        SCOPED_TRACE(name);
        test::TempDir dir;
        test::ScopedEnv env;
        test::window_test_env(env, dir.path(), "");
        Saved lib = test::settled_library();
        lib.settings.language = language;
        lib.settings.perf_mode = Mode::Gaming;
        lib.settings.discord_status = true;
        test::write_file(dir / "library.ron", *Saved::write_text(lib));
        Shot shot;
        const bool ran = test::run_window("Vorna", 980, 620, [&](gui::Ctx& ctx, gui::KvStore* kv) {
            return std::make_unique<SettingsHooks>(ctx, kv, shot);
        });
        ui_language.store(0);
        perf_set_mode(Mode::Normal, {});
        if (!ran || !shot.image)
            GTEST_SKIP() << "no window could be opened";
        test::keep_png(*shot.image, "settings_storage_" + name);
        EXPECT_EQ(shot.sections_seen, std::size(sections));
        for (const std::string& cut : shot.cuts)
            cuts.push_back(name + ", " + cut);
    }
    EXPECT_TRUE(cuts.empty()) << cuts.size() << " cut lines:\n" << fmt::format("{}", fmt::join(cuts, "\n"));
}

} // namespace
} // namespace vorna
