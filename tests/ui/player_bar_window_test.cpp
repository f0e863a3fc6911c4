// The App's window with the fonts baked in the background, as the program runs: a song whose title
// needs the desktop's fonts becomes current, and the frame drawn before those glyphs are baked shows
// nothing where the title goes (no "?" for each character). Captured to
// test-artifacts/player_bar_title_*.png: the frame before the bake and the frame after it.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/app.h"
#include "base/unicode.h"
#include "gui/fonts.h"
#include "support/window_capture.h"
#include "themes/look.h"

namespace vorna {
namespace {

constexpr float shot_width = 1280, shot_height = 800;

struct Shot {
    std::shared_ptr<const painter::ColorImage> before, after;
    std::optional<ImRect> title; // where the title was drawn before the bake
    bool baking = false;         // its glyphs were on their way in that frame
    Color background, text;
};

class TitleHooks : public gui::AppHooks {
public:
    TitleHooks(gui::Ctx& ctx, const std::string& title, Shot& shot) : shot_(shot) {
        ctx.fonts().bake_in_background(true);
        app_ = std::make_unique<App>(ctx, nullptr, test::still_app_options());
        song_.id = "dz:3135556";
        song_.title = title;
        song_.artist.name = "YOASOBI";
        song_.duration = 261;
    }
    std::array<float, 4> clear_color() const override { return app_->clear_color(); }
    void logic(gui::Ctx& ctx) override { app_->logic(ctx); }
    void ui(gui::Ctx& ctx) override {
        const int frame = ++frames_;
        // Once the first screen is settled, the song becomes current.
        if (!set_ && frame >= 30 && !ctx.fonts().pending()) {
            app_->queue = {song_};
            app_->queue_pos = 0;
            app_->now_playing = song_;
            set_ = frame;
            ctx.shapes().enable(true);
            ctx.shapes().clear();
        }
        app_->ui(ctx);
        if (set_ == frame) {
            for (const gui::Shape& s : ctx.shapes().shapes())
                if (s.kind == gui::ShapeKind::Text && s.text == song_.title &&
                    s.rect.Min.y > shot_height - 100)
                    shot_.title = s.rect;
            const ImFont* f = ctx.fonts().font({std::string(family_semibold), 13.5f});
            size_t start = 0;
            shot_.baking = f && !f->FindGlyphNoFallback(ImWchar(next_char(song_.title, start)));
            shot_.background = current_look().colors.player;
            shot_.text = current_look().colors.text;
            ctx.shapes().enable(false);
        }
        // The frame that first drew the title, then the first one after every bake is in.
        const bool settled = set_ && frame > set_ && !ctx.fonts().pending();
        if (set_ == frame)
            ctx.request_screenshot(1);
        if (!asked_after_ && settled && shot_.before) {
            ctx.request_screenshot(2);
            asked_after_ = true;
        }
        for (const auto& s : ctx.screenshots())
            (s.item == 1 ? shot_.before : shot_.after) = s.image;
        if ((shot_.before && shot_.after) || frame > 3000)
            ctx.send(gui::ViewportCommand::close());
        else
            ctx.request_repaint_after(0.01);
    }
    void save(gui::KvStore&) override {}

private:
    Shot& shot_;
    std::unique_ptr<App> app_;
    Track song_;
    int frames_ = 0, set_ = 0;
    bool asked_after_ = false;
};

class PlayerBarWindow : public test::WindowTest {};

TEST_F(PlayerBarWindow, ATitleShowsNothingUntilItsGlyphsAreBaked) {
    struct Case {
        const char* name;
        std::string title;
    };
    const Case cases[] = {{"japanese", "夜に駆ける"}, {"korean", "사랑했지만"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shot shot;
        const bool ran =
            test::run_window("Vorna", shot_width, shot_height, [&](gui::Ctx& ctx, gui::KvStore*) {
                return std::make_unique<TitleHooks>(ctx, c.title, shot);
            });
        if (!ran || !shot.before)
            GTEST_SKIP() << "no window could be opened";
        test::keep_png(*shot.before, std::string("player_bar_title_") + c.name + "_before");
        ASSERT_TRUE(shot.after) << "the glyphs never came";
        test::keep_png(*shot.after, std::string("player_bar_title_") + c.name + "_after");
        ASSERT_TRUE(shot.title) << "the player bar drew no title";
        ASSERT_TRUE(shot.baking) << "the glyphs were there at once: nothing to check";
        // Text-coloured pixels where the title goes: none before the bake, the title's after it.
        const auto inked = [&](const painter::ColorImage& img) {
            int n = 0;
            for (float y = shot.title->Min.y; y < shot.title->Max.y; y += 1)
                for (float x = shot.title->Min.x; x < shot.title->Max.x; x += 1)
                    n +=
                        test::distance(test::pixel(img, x, y, shot_width, shot_height), shot.text) < 200 &&
                        test::distance(test::pixel(img, x, y, shot_width, shot_height), shot.background) > 60;
            return n;
        };
        EXPECT_EQ(inked(*shot.before), 0) << "something was drawn for glyphs not baked yet";
        EXPECT_GT(inked(*shot.after), 20) << "the title's own glyphs once baked";
    }
}

} // namespace
} // namespace vorna
