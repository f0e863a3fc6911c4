// The Lyrics page and the lyrics panel in a real window, with a generated song playing on the
// capture output past its third line: captured to test-artifacts/lyrics_*.png and checked for the
// highlighted line.
#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include "app/app.h"
#include "gui/fonts_data.h"
#include "gui/runner.h"
#include "online/lyrics.h"
#include "online/lyrics_state.h"
#include "support/temp.h"
#include "themes/look.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;

bool fonts_there() {
    for (const char* k : {"Geist-Regular", "Geist-Bold", "phosphor", "phosphor-fill"})
        if (embedded_font(k).empty())
            return false;
    return true;
}

void write_wav(const fs::path& path, double seconds, uint32_t rate) {
    const auto frames = static_cast<uint32_t>(seconds * rate);
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    u32(36 + frames * 4);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    f.write("data", 4);
    u32(frames * 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto s = static_cast<int16_t>(2000 * std::sin(2 * M_PI * 220.0 * i / rate));
        u16(static_cast<uint16_t>(s));
        u16(static_cast<uint16_t>(s));
    }
}

struct Shot {
    std::shared_ptr<const painter::ColorImage> image;
    std::optional<ImRect> current_line;
};

// The whole App in the window; once the song plays 13 s in, the frame is captured.
class LyricsApp : public gui::AppHooks {
public:
    LyricsApp(gui::Ctx& ctx, Shot& shot, const fs::path& song_file, bool panel) : shot_(shot) {
        AppOptions options;
        options.start_jobs = false;
        options.start_player_thread = false;
        options.intro = false;
        options.first_run_setup = false;
        options.update_checks = false;
        options.open_output = [] { return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000)); };
        options.start_job = [](std::string, std::function<void()>) { return true; };
        app_ = std::make_unique<App>(ctx, nullptr, options);
        song_.id = "local:" + song_file.string();
        song_.title = "Clockwork Hearts";
        song_.artist.name = "The Testers";
        song_.duration = 60;
        Lyrics l;
        const char* words[] = {"Wind the little springs tonight", "Every gear is keeping time",
                               "Tick along the silver line",    "Hands that never miss a beat",
                               "Turning slowly, turning sweet", "Counting down the hours here",
                               "Till the morning bell is near", "Wind the little springs again"};
        for (int i = 0; i < 8; ++i)
            l.synced.push_back({4.0f * float(i + 1), words[i]});
        app_->lyrics_cache[song_.id].state = LyricsState::Ready{std::make_shared<const Lyrics>(std::move(l))};
        app_->saved.settings.lyrics_panel = panel;
        app_->page = panel ? Page(Page::Kind::Queue) : Page(Page::Kind::Lyrics);
        want_line_ = "Tick along the silver line";
    }
    std::array<float, 4> clear_color() const override { return app_->clear_color(); }
    void logic(gui::Ctx& ctx) override { app_->logic(ctx); }
    void ui(gui::Ctx& ctx) override {
        ++frames_;
        if (frames_ == 2)
            app_->play_list({song_}, 0, ctx);
        if (!played_ && app_->player->load_status().kind == LoadStatus::Kind::Ready && !app_->playback_ended) {
            app_->player->output()->advance(13 * 48000);
            played_ = true;
            at_ = frames_;
        }
        app_->ui(ctx);
        if (played_ && frames_ == at_ + 30) {
            if (const gui::WidgetInfo* w = ctx.find_widget(want_line_); w && w->selected && *w->selected)
                shot_.current_line = w->rect;
            ctx.request_screenshot(1);
        }
        for (const auto& s : ctx.screenshots())
            if (s.item == 1)
                shot_.image = s.image;
        if (shot_.image || frames_ > 600)
            ctx.send(gui::ViewportCommand::close());
        else
            ctx.request_repaint_after(0.02);
    }

private:
    Shot& shot_;
    std::unique_ptr<App> app_;
    Track song_;
    std::string want_line_;
    int frames_ = 0, at_ = 0;
    bool played_ = false;
};

class LyricsWindow : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScopedEnv env;
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        if (!fonts_there())
            GTEST_SKIP() << "the UI fonts were not there at build time";
        env.set("VORNA_DATA_DIR", dir.path().string());
        env.set("VORNA_DEBUG_OPEN", std::nullopt);
        env.set("VORNA_DEBUG_CAPTURE", std::nullopt);
        env.set("VORNA_DEBUG_ACCOUNTS", "");
        write_wav(dir / "clock.wav", 60, 8000);
    }
    Shot capture(const std::string& name, bool panel) {
        dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
        set_current_look(start_look());
        Shot shot;
        gui::RunOptions options;
        options.window.title = "Vorna lyrics";
        options.window.width = 1280;
        options.window.height = 800;
        options.window.resizable = false;
        auto ran = gui::run(options, [&](gui::Ctx& ctx, gui::KvStore*) {
            return std::make_unique<LyricsApp>(ctx, shot, dir / "clock.wav", panel);
        });
        if (!ran || !shot.image)
            return shot;
        const auto& img = *shot.image;
        fs::create_directories("test-artifacts");
        stbi_write_png(("test-artifacts/lyrics_" + name + ".png").c_str(), int(img.width), int(img.height), 4,
                       img.rgba.data(), int(img.width * 4));
        return shot;
    }
};

// The brightest pixel of a row band, as the sum of its channels.
int brightest(const painter::ColorImage& img, const ImRect& r) {
    int best = 0;
    const float sx = float(img.width) / 1280, sy = float(img.height) / 800;
    for (uint32_t y = uint32_t(r.Min.y * sy); y < uint32_t(r.Max.y * sy) && y < img.height; ++y)
        for (uint32_t x = uint32_t(r.Min.x * sx); x < uint32_t(r.Max.x * sx) && x < img.width; ++x) {
            const uint8_t* p = img.rgba.data() + (size_t(y) * img.width + x) * 4;
            best = std::max(best, p[0] + p[1] + p[2]);
        }
    return best;
}

TEST_F(LyricsWindow, PageAndPanelHighlightTheLineBeingSung) {
    for (const auto& [name, panel] : {std::pair{"page", false}, std::pair{"panel", true}}) {
        const Shot shot = capture(name, panel);
        if (!shot.image)
            GTEST_SKIP() << "no window could be opened";
        ASSERT_TRUE(shot.current_line) << name << ": the third line is not the current one";
        const ImRect line = *shot.current_line;
        if (panel) {
            EXPECT_GT(line.Min.x, 1280 - 330) << "the panel stands at the right edge";
        }
        // The current line is drawn in the text colour; the one after it in the dimmer subtext.
        const ImRect next(line.Min.x, line.Max.y + 4, line.Max.x, line.Max.y + 4 + line.GetHeight());
        EXPECT_GT(brightest(*shot.image, line), brightest(*shot.image, next) + 60) << name;
    }
}

} // namespace
} // namespace vorna
