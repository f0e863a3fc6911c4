// A quick press-and-drag on the program's own controls in a real window, with the pointer driven
// through the test display: the press and the first moves of the drag reach the window before its
// next frame (as when a hand presses and drags at once on a machine drawing few frames a second),
// and the last moves come with the release. The volume slider, the 60 Hz point of the equaliser on
// the settings page and the seek bar each follow the drag from the press to its end, at an ordinary
// frame rate and at a slow one.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <imgui/imgui.h>

#include "app/app.h"
#include "gui/runner.h"
#include "library/saved.h"
#include "support/window_capture.h"
#include "support/x_display.h"

namespace vorna {
namespace {

// One drag: pressed on the control at `across` of its width (on its middle line), then ten steps.
struct Drag {
    std::string label;
    float across = 0.5f;
    int dx = 0, dy = 0; // each step
};
constexpr int steps = 10, per_frame = 2;

struct Seen {
    ImRect rect;               // the control when pressed
    ImVec2 press, end;         // the pointer, in the window
    std::optional<float> held; // the seek bar's value while held, at the frame before the release
    // After the release: the control's value and place, and the equaliser's preset.
    std::optional<double> value;
    ImRect after;
    std::string preset;
};

class PressDragHooks : public gui::AppHooks {
public:
    PressDragHooks(gui::Ctx& ctx, gui::KvStore* kv, test::XDisplay& x, std::vector<Drag> drags,
                   std::chrono::milliseconds pause, std::vector<Seen>& seen,
                   std::shared_ptr<const painter::ColorImage>& image)
        : x_(x), drags_(std::move(drags)), pause_(pause), seen_(seen), image_(image) {
        app_ = std::make_unique<App>(ctx, kv, test::still_app_options()); // on the settings page
        Track song;
        song.id = "local:/nowhere/Alder.wav";
        song.title = "Alder";
        song.artist.name = "Test Grove";
        song.duration = 200;
        app_->now_playing = song; // a seek bar with a length to drag along
        app_->playback_ended = false;
    }
    std::array<float, 4> clear_color() const override { return app_->clear_color(); }
    void logic(gui::Ctx& ctx) override { app_->logic(ctx); }
    void save(gui::KvStore&) override {}

    void ui(gui::Ctx& ctx) override {
        ++frames_;
        if (pause_.count() > 0)
            std::this_thread::sleep_for(pause_); // a machine that draws few frames a second
        app_->ui(ctx);
        const ImGuiIO& io = ImGui::GetIO();
        pointer_ = io.MousePos;
        held_ = io.MouseDown[0];
        script(ctx);
    }

private:
    // The window's point on the screen.
    void move(gui::Ctx& ctx, ImVec2 p) {
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(gui::sdl_window(ctx), &wx, &wy);
        x_.move_to(wx + static_cast<int>(std::lround(p.x)), wy + static_cast<int>(std::lround(p.y)));
    }

    // Whether the program saw the pointer at that point of the window this frame: the X server's
    // motion may reach it a frame or more after the move.
    bool seen_at(ImVec2 p) const { return pointer_.x == std::round(p.x) && pointer_.y == std::round(p.y); }

    ImVec2 at_step(int n) const {
        const Drag& d = drags_[index_];
        return ImVec2(start_.x + static_cast<float>(n * d.dx), start_.y + static_cast<float>(n * d.dy));
    }

    void script(gui::Ctx& ctx) {
        ctx.request_repaint();
        if (frames_ > 3000 || !gui::sdl_window(ctx)) {
            ctx.send(gui::ViewportCommand::close());
            return;
        }
        if (index_ >= drags_.size()) {
            test::capture_step(ctx, !asked_, frames_, frames_ + 200, image_);
            asked_ = true;
            return;
        }
        const Drag& d = drags_[index_];
        const gui::WidgetInfo* w = ctx.find_widget(d.label);
        switch (phase_) {
        case Phase::Settle: // the page scrolled to its section and laid out
            if (!w || w->covered || w->rect.Min.y < 0 || w->rect.Max.y > ctx.info().height) {
                still_ = 0;
            } else if (w->rect.Min.x == last_.Min.x && w->rect.Min.y == last_.Min.y) {
                if (++still_ >= 10 && frames_ > 40) {
                    seen_[index_].rect = w->rect;
                    start_ = ImVec2(w->rect.Min.x + d.across * w->rect.GetWidth(), w->rect.GetCenter().y);
                    seen_[index_].press = start_;
                    move(ctx, start_);
                    phase_ = Phase::Hover;
                    phase_frame_ = frames_;
                }
            } else {
                still_ = 0;
            }
            if (w)
                last_ = w->rect;
            break;
        case Phase::Hover: // the pointer rests on the control for a few frames
            if (frames_ - phase_frame_ >= 4) {
                // The press and the first steps, sent before the next frame.
                x_.press(true);
                for (sent_ = 1; sent_ <= per_frame; ++sent_)
                    move(ctx, at_step(sent_));
                --sent_;
                phase_ = Phase::Drag;
            }
            break;
        case Phase::Drag:
            // The next steps once the program has the last ones.
            if (!seen_at(at_step(sent_)))
                break;
            seen_[index_].held = app_->seek_drag;
            for (int i = 0; i < per_frame && sent_ < steps; ++i)
                move(ctx, at_step(++sent_));
            if (sent_ == steps) {
                x_.press(false); // with the last steps
                seen_[index_].end = at_step(steps);
                phase_ = Phase::After;
                phase_frame_ = frames_;
            }
            break;
        case Phase::After:
            // Counted from the frame that has the release.
            if (held_ || !seen_at(at_step(steps)))
                phase_frame_ = frames_;
            else if (frames_ - phase_frame_ >= 8) {
                if (w) {
                    seen_[index_].value = w->value;
                    seen_[index_].after = w->rect;
                }
                seen_[index_].preset = app_->saved.settings.eq_preset;
                ++index_;
                phase_ = Phase::Settle;
                still_ = 0;
                last_ = ImRect();
            }
            break;
        }
    }

    enum class Phase { Settle, Hover, Drag, After };
    test::XDisplay& x_;
    std::vector<Drag> drags_;
    std::chrono::milliseconds pause_;
    std::vector<Seen>& seen_;
    std::shared_ptr<const painter::ColorImage>& image_;
    std::unique_ptr<App> app_;
    Phase phase_ = Phase::Settle;
    ImRect last_;
    ImVec2 start_;
    ImVec2 pointer_;    // as the program saw it this frame
    bool held_ = false; // the primary button, likewise
    size_t index_ = 0;
    int frames_ = 0, phase_frame_ = 0, still_ = 0, sent_ = 0;
    bool asked_ = false;
};

class PressDragWindow : public test::WindowTest {};

TEST_F(PressDragWindow, AQuickPressAndDragMovesTheControlFromThePressToTheRelease) {
    if (IsSkipped())
        return;
    test::XDisplay x;
    if (!x.loaded() || !x.ok())
        GTEST_SKIP() << "no Xlib or XTest";
    Saved lib = test::settled_library();
    lib.settings.eq_enabled = true;
    lib.settings.eq_preset = "Flat";
    lib.volume = 0.1f;
    test::write_file(dir / "library.ron", *Saved::write_text(lib));
    env.set("VORNA_DEBUG_OPEN", "settings:Playback");

    // Up and to the right: two steps take the pointer off a slider's or a point's height.
    const std::vector<Drag> drags = {
        {"Volume", 0.25f, 6, -6},
        {"60Hz band", 0.5f, 0, -6},
        {"Seek", 0.25f, 6, -6},
    };
    for (const int pause_ms : {0, 100}) {
        SCOPED_TRACE("pause between frames " + std::to_string(pause_ms) + " ms");
        std::vector<Seen> seen(drags.size());
        std::shared_ptr<const painter::ColorImage> image;
        const bool ran = test::run_window("Vorna", 1280, 800, [&](gui::Ctx& ctx, gui::KvStore* kv) {
            return std::make_unique<PressDragHooks>(ctx, kv, x, drags, std::chrono::milliseconds(pause_ms),
                                                    seen, image);
        });
        ASSERT_TRUE(ran) << "no window";
        ASSERT_TRUE(image) << "no capture";
        test::keep_png(*image, "press_drag_" + std::to_string(pause_ms) + "ms");

        // The volume: the slider's value (in percent) at the release's place.
        const Seen& v = seen[0];
        ASSERT_GT(v.rect.GetWidth(), 0) << "no volume slider";
        ASSERT_TRUE(v.value);
        EXPECT_NEAR(*v.value, 100 * std::clamp((v.end.x - v.rect.Min.x) / v.rect.GetWidth(), 0.0f, 1.0f), 2)
            << "pressed at " << v.press.x << " on a slider from " << v.rect.Min.x << " to " << v.rect.Max.x;

        // The 60 Hz point: up by the whole drag, to the release's height.
        const Seen& e = seen[1];
        ASSERT_GT(e.rect.GetWidth(), 0) << "no 60 Hz point";
        ASSERT_TRUE(e.value);
        EXPECT_EQ(e.preset, "Manual");
        EXPECT_GT(*e.value, 4.0);
        EXPECT_NEAR(e.after.GetCenter().y, e.end.y, 4.0f) << "the point stopped short of the release";

        // The seek bar: held at the last place before the release.
        const Seen& s = seen[2];
        ASSERT_GT(s.rect.GetWidth(), 0) << "no seek bar";
        ASSERT_TRUE(s.held) << "the seek bar never took the press";
        const float last_x = s.press.x + static_cast<float>((steps - per_frame) * drags[2].dx);
        EXPECT_NEAR(*s.held, (last_x - s.rect.Min.x) / s.rect.GetWidth(), 0.01f);
    }
}

} // namespace
} // namespace vorna
