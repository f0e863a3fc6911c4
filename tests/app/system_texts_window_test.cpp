// What the program tells about the system it runs on, in a real window in every language: the
// crash notice and the problem report say which of the user's names are blanked out, and the
// Discord lines of Settings why Discord could not be reached when the system refused the
// connection. None of them may speak of Windows or of administrators: on Linux the names blanked
// are the Linux user name and the home folder, and the refusal comes from Discord running as
// another user.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "base/perf.h"
#include "base/tr.h"
#include "services/discord.h"
#include "support/dialog_scenes.h"
#include "support/temp.h"
#include "support/window_capture.h"

namespace vorna {
namespace {

struct Scene {
    std::string name;
    std::string_view shown; // an English text the scene must show, to know it is on screen
    std::function<void(App&, gui::Ctx&)> open;
};

std::vector<Scene> scenes() {
    return {
        {"crash notice", "Vorna closed unexpectedly last time",
         [](App& a, gui::Ctx&) {
             a.crash_notice = CrashNotice{"/tmp/vorna-crash.txt", "Vorna stopped\n"};
         }},
        {"problem report", "Include technical details (versions, graphics card, recent problems)",
         [](App& a, gui::Ctx&) {
             a.report_form = ReportForm{"The queue stops.", true};
         }},
        {"Discord lines", "Show what you're listening to",
         [](App& a, gui::Ctx& ctx) {
             a.navigate(Page(Page::Kind::Settings), ctx);
             a.settings_section = "Discord";
         }},
    };
}

// Every text each scene drew in its last frame, joined.
using Texts = std::map<std::string, std::string>;

class ScenesHooks : public gui::AppHooks {
public:
    ScenesHooks(gui::Ctx& ctx, gui::KvStore* kv, Texts& texts) : texts_(texts), scenes_(scenes()) {
        app_ = std::make_unique<App>(ctx, kv, test::still_app_options());
        ctx.shapes().enable(true);
    }
    std::array<float, 4> clear_color() const override { return test::main_clear_color(); }
    void logic(gui::Ctx& ctx) override { app_->logic(ctx); }
    void ui(gui::Ctx& ctx) override {
        ctx.shapes().clear();
        // What the connection reports when the system refuses it (EACCES or EPERM).
        set_discord_state({DiscordState::Kind::NoAccess, false, {}});
        if (k_ < scenes_.size() && at_ == 0) {
            test::close_dialogs(*app_, ctx);
            scenes_[k_].open(*app_, ctx);
        }
        app_->ui(ctx);
        if (k_ < scenes_.size() && !app_->settings_section && !ctx.fonts().pending() && ++at_ == 20) {
            std::string& all = texts_[scenes_[k_].name];
            for (const gui::Shape& s : ctx.shapes().shapes())
                if (s.kind == gui::ShapeKind::Text)
                    all += s.text + "\n";
            ++k_;
            at_ = 0;
        }
        if (k_ >= scenes_.size() || ++frames_ > 1000)
            ctx.send(gui::ViewportCommand::close());
        else
            ctx.request_repaint_after(0.01);
    }
    void save(gui::KvStore&) override {}

private:
    Texts& texts_;
    std::vector<Scene> scenes_;
    std::unique_ptr<App> app_;
    size_t k_ = 0;
    int at_ = 0, frames_ = 0;
};

class SystemTextsWindow : public ::testing::TestWithParam<Language> {};

TEST_P(SystemTextsWindow, SayWhatTheProgramDoesOnLinux) {
    if (auto why = test::window_unavailable())
        GTEST_SKIP() << *why;
    const Language language = GetParam();
    test::TempDir dir;
    test::ScopedEnv env;
    test::window_test_env(env, dir.path(), "");
    env.set("VORNA_DEBUG_DISCORD_ID", "12345");
    Saved lib = test::settled_library();
    lib.settings.language = language;
    lib.settings.discord_status = true;
    test::write_file(dir / "library.ron", *Saved::write_text(lib));
    Texts texts;
    const bool ran = test::run_window("Vorna", 1280, 800, [&](gui::Ctx& ctx, gui::KvStore* kv) {
        return std::make_unique<ScenesHooks>(ctx, kv, texts);
    });
    set_discord_state({DiscordState::Kind::Stopped, false, {}});
    // The scenes' own texts, looked up while the language is still the window's.
    std::vector<std::string> shown;
    for (const Scene& s : scenes())
        shown.emplace_back(tr(s.shown));
    ui_language.store(0);
    perf_set_mode(Mode::Normal, {});
    if (!ran)
        GTEST_SKIP() << "no window could be opened";
    const std::vector<Scene> all = scenes();
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].name);
        const std::string& drawn = texts[all[i].name];
        EXPECT_NE(drawn.find(shown[i]), std::string::npos) << "the scene was not on screen:\n" << drawn;
        for (const char* word : {"Windows", "administra"})
            EXPECT_EQ(drawn.find(word), std::string::npos) << "\"" << word << "\" shown:\n" << drawn;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, SystemTextsWindow,
                         ::testing::Values(Language::English, Language::Spanish, Language::Portuguese,
                                           Language::French, Language::German),
                         [](const auto& info) { return std::string(to_name(info.param)); });

} // namespace
} // namespace vorna
