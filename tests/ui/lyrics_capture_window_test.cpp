// The Lyrics page and the lyrics panel in a real window, with a generated song playing on the
// capture output past its third line: captured to test-artifacts/lyrics_*.png and checked for the
// highlighted line.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/app.h"
#include "online/lyrics/lyrics.h"
#include "online/lyrics/lyrics_state.h"
#include "support/temp.h"
#include "support/tone_wav.h"
#include "support/window_capture.h"
#include "themes/look.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;

// Plays a generated song in a real window and checks that the lyric line being sung stands out.
// LyricsApp wraps the App, puts ready-made lyrics into its cache, starts the song and moves the
// playback on. Some frames later it stores the current line's rectangle and the captured picture
// in a Shot, which the test owns and reads once the window has closed. The test does this for the
// Lyrics page and for the side panel, and compares the brightness of the current line with the
// line below.
struct Shot {
    std::shared_ptr<const painter::ColorImage> image;
    std::optional<ImRect> current_line;
};

// The whole App in the window; once the song plays 13 s in, the frame is captured.
class LyricsApp : public gui::AppHooks {
public:
    LyricsApp(gui::Ctx& ctx, Shot& shot, const fs::path& song_file, bool panel) : shot_(shot) {
        AppOptions options = test::still_app_options();
        // Jobs are accepted and dropped, so no background work can replace the lyrics placed
        // below.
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
        // Lines start every 4 seconds, at 4, 8, 12 and so on up to 32. At 13 seconds the third
        // line, which began at 12, is the current one until 16.
        for (int i = 0; i < 8; ++i)
            l.synced.push_back({4.0f * float(i + 1), words[i]});
        // The cache is keyed by the song's id, so the id must be set before this line.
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
        // Loading takes an unknown number of frames, so the jump waits for the song to be ready
        // and is made once. The frame number is kept to time the capture.
        if (!played_ && app_->player->load_status().kind == LoadStatus::Kind::Ready && !app_->playback_ended) {
            // The amount is in sample frames: 13 seconds at 48000 a second.
            app_->player->output()->advance(13 * 48000);
            played_ = true;
            at_ = frames_;
        }
        app_->ui(ctx);
        // Thirty frames after the jump the view has had time to move to the new line and settle.
        const bool now = played_ && frames_ == at_ + 30;
        // The rectangle is stored only if the third line reports itself as selected. Otherwise it
        // stays empty and the test fails with its own message.
        if (now)
            if (const gui::WidgetInfo* w = ctx.find_widget(want_line_); w && w->selected && *w->selected)
                shot_.current_line = w->rect;
        test::capture_step(ctx, now, frames_, 600, shot_.image);
    }

private:
    // Refers to the caller's object, which must outlive the window's run.
    Shot& shot_;
    std::unique_ptr<App> app_;
    Track song_;
    std::string want_line_;
    int frames_ = 0, at_ = 0;
    bool played_ = false;
};

class LyricsWindow : public test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A skip in the base class only leaves that function, so this one has to return by itself.
        if (IsSkipped())
            return;
        // The 60 seconds match the duration given to the track and leave ample room for the jump
        // to 13.
        test::write_tone_wav(dir / "clock.wav", 60, 8000, 220, 2000);
    }
    Shot capture(const std::string& name, bool panel) {
        Shot shot;
        const bool ran = test::run_window("Vorna lyrics", 1280, 800, [&](gui::Ctx& ctx, gui::KvStore*) {
            return std::make_unique<LyricsApp>(ctx, shot, dir / "clock.wav", panel);
        });
        // A missing image tells the caller that there was no window or no capture.
        if (!ran || !shot.image)
            return shot;
        test::keep_png(*shot.image, "lyrics_" + name);
        return shot;
    }
};

// The brightest pixel of a row band, as the sum of its channels.
int brightest(const painter::ColorImage& img, const ImRect& r) {
    int best = 0;
    // Rectangles are in window points, the picture in pixels. On a display with twice the density,
    // y 100 is row 200.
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
        // A machine that cannot open a window skips the test, whereas a wrong highlight fails it.
        if (!shot.image)
            GTEST_SKIP() << "no window could be opened";
        ASSERT_TRUE(shot.current_line) << name << ": the third line is not the current one";
        const ImRect line = *shot.current_line;
        if (panel) {
            EXPECT_GT(line.Min.x, 1280 - 330) << "the panel stands at the right edge";
        }
        // The current line is drawn in the text colour; the one after it in the dimmer subtext.
        const ImRect next(line.Min.x, line.Max.y + 4, line.Max.x, line.Max.y + 4 + line.GetHeight());
        // The sums go up to 3 * 255 = 765, so a margin of 60 asks for a clear difference and not a
        // shade.
        EXPECT_GT(brightest(*shot.image, line), brightest(*shot.image, next) + 60) << name;
    }
}

} // namespace
} // namespace vorna
