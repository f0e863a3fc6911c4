// A borderless window dragged by its background, as the mini player is, with the pointer driven
// through the test display: the window moves by exactly the pointer's travel from the press, however
// many motion events reach a frame together and however slowly frames come.
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <optional>
#include <string>
#include <thread>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <imgui/imgui.h>

#include "gui/response.h"
#include "gui/runner.h"
#include "support/x_display.h"

// After every other header: Xlib's macros (None, Bool, Status) clash with them.
#include <SDL2/SDL_syswm.h>

namespace vorna::gui {
namespace {

struct DragPlan {
    int steps = 10, dx = 10, dy = 6; // the pointer's travel, step by step
    int per_frame = 1;               // motion steps sent between two frames
    std::chrono::milliseconds pause{0};
    // The focus moves to the window with the press, as a window manager's click-to-focus does.
    bool focus_with_press = false;
};

struct DragResult {
    std::optional<std::pair<int, int>> before, after; // the window's place on the screen
    int drags = 0;
    bool release_seen = false;
};

class DragApp : public AppHooks {
public:
    DragApp(test::XDisplay& x, DragPlan plan, DragResult& result) : x_(x), plan_(plan), result_(result) {}

    void ui(Ctx& ctx) override {
        ++frames_;
        if (plan_.pause.count() > 0)
            std::this_thread::sleep_for(plan_.pause);
        WindowOptions mini;
        mini.title = "drag mini";
        mini.width = 200;
        mini.height = 80;
        mini.decorations = false;
        mini.position = std::pair<float, float>(300, 300);
        show_viewport(ctx, 9, mini, [&](Ctx& m) {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(200, 80));
            ImGui::Begin("##root", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
            const Response bg =
                interact(m, ImRect(0, 0, 200, 80), make_id(0, "background"), SenseClick | SenseDrag);
            if (bg.drag_started) {
                ++result_.drags;
                m.send(ViewportCommand::start_move());
            }
            // The X server's events may reach the window frames after they were sent: the place
            // is read once the window has had the release.
            for (const Event& e : m.input().events())
                if (released_ && !result_.release_seen && e.type == Event::Type::PointerButton &&
                    e.button == 0 && !e.down) {
                    result_.release_seen = true;
                    release_seen_at_ = frames_;
                }
            ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(200, 80),
                                                      IM_COL32(40, 40, 160, 255));
            ImGui::End();
        });
        script();
        if (done_ || frames_ > 1500)
            ctx.send(ViewportCommand::close());
        else
            ctx.request_repaint();
    }

private:
    static SDL_Window* window(const std::string& title) {
        for (uint32_t id = 1; id < 64; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id); w && SDL_GetWindowTitle(w) == title)
                return w;
        return nullptr;
    }

    static test::XDisplay::WindowId x_window(const std::string& title) {
        SDL_SysWMinfo wm;
        SDL_VERSION(&wm.version);
        SDL_Window* w = window(title);
        return w && SDL_GetWindowWMInfo(w, &wm) && wm.subsystem == SDL_SYSWM_X11 ? wm.info.x11.window : 0;
    }

    std::optional<std::pair<int, int>> place() {
        SDL_Window* w = window("drag mini");
        if (!w)
            return std::nullopt;
        int x = 0, y = 0;
        SDL_GetWindowPosition(w, &x, &y);
        return std::pair<int, int>(x, y);
    }

    void script() {
        const int t = frames_ - 10; // the mini window shown and placed
        if (t < 0)
            return;
        if (t == 0) {
            result_.before = place();
            if (!result_.before) {
                done_ = true;
                return;
            }
            start_ = {result_.before->first + 40, result_.before->second + 40};
            x_.move_to(start_.first, start_.second);
        } else if (t == 2 && plan_.focus_with_press) {
            x_.focus(x_window("drag main"));
        } else if (t == 4) {
            if (plan_.focus_with_press)
                x_.focus(x_window("drag mini"));
            x_.press(true);
        } else if (t > 6 && sent_ < plan_.steps) {
            for (int i = 0; i < plan_.per_frame && sent_ < plan_.steps; ++i) {
                ++sent_;
                x_.move_to(start_.first + sent_ * plan_.dx, start_.second + sent_ * plan_.dy);
            }
        } else if (sent_ == plan_.steps && !released_) {
            released_ = true;
            x_.press(false);
        } else if (result_.release_seen && frames_ == release_seen_at_ + 8) {
            result_.after = place();
            done_ = true;
        }
    }

    test::XDisplay& x_;
    DragPlan plan_;
    DragResult& result_;
    std::pair<int, int> start_{0, 0};
    int frames_ = 0, sent_ = 0, release_seen_at_ = 0;
    bool released_ = false, done_ = false;
};

TEST(GuiDragWindow, ABackgroundDragMovesTheWindowByThePointersTravel) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    test::XDisplay x;
    if (!x.loaded() || !x.ok())
        GTEST_SKIP() << "no Xlib or XTest";
    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE); // kept to the end for the leak check
    struct Case {
        const char* name;
        DragPlan plan;
    } cases[] = {
        {"one step a frame", {10, 10, 6, 1, std::chrono::milliseconds(0)}},
        {"four steps a frame", {10, 10, 6, 4, std::chrono::milliseconds(0)}},
        {"every step in one frame, ten frames a second", {10, 10, 6, 10, std::chrono::milliseconds(100)}},
        {"small steps, ten frames a second", {40, 3, 2, 3, std::chrono::milliseconds(100)}},
        {"the press that focuses the window", {10, 10, 6, 1, std::chrono::milliseconds(0), true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DragResult result;
        RunOptions options;
        options.window.title = "drag main";
        options.window.width = 160;
        options.window.height = 100;
        options.window.position = std::pair<float, float>(20, 20);
        auto ran = run(options, [&](Ctx&, KvStore*) { return std::make_unique<DragApp>(x, c.plan, result); });
        if (!ran && ran.error().rfind("RequestAdapterError", 0) == 0)
            GTEST_SKIP() << "no Vulkan device: " << ran.error();
        ASSERT_TRUE(ran) << ran.error();
        ASSERT_TRUE(result.before) << "the window was not found";
        ASSERT_TRUE(result.release_seen) << "the release never reached the window";
        ASSERT_TRUE(result.after);
        EXPECT_EQ(result.drags, 1);
        const int dx = result.after->first - result.before->first,
                  dy = result.after->second - result.before->second;
        EXPECT_NEAR(dx, c.plan.steps * c.plan.dx, 1);
        EXPECT_NEAR(dy, c.plan.steps * c.plan.dy, 1);
    }
}

} // namespace
} // namespace vorna::gui
