// Typing straight after the click that takes a text field up, with the keys driven through the test
// display: every character lands in the field, however soon after the click the keys come and however
// slowly frames come (the field takes its text only from the frame after its click).
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <thread>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <imgui/imgui.h>

#include "gui/layers.h"
#include "gui/runner.h"
#include "gui/ui.h"
#include "support/x_display.h"

namespace vorna::gui {
namespace {

struct TypeResult {
    std::string first, second; // the two fields' texts at the end
    bool placed = false;
};

class TypeApp : public AppHooks {
public:
    TypeApp(test::XDisplay& x, std::chrono::milliseconds pause, TypeResult& result)
        : x_(x), pause_(pause), result_(result) {}

    void ui(Ctx& ctx) override {
        ++frames_;
        if (pause_.count() > 0)
            std::this_thread::sleep_for(pause_); // a machine that draws few frames a second
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("##root", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        Ui root = Ui::root(ctx, "root");
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(20, 20), ImVec2(280, 50), IM_COL32(60, 60, 60, 255));
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(20, 80), ImVec2(280, 110), IM_COL32(60, 60, 60, 255));
        text_field(root, root.make_id("first"), ImRect(20, 20, 280, 50), result_.first, {});
        text_field(root, root.make_id("second"), ImRect(20, 80, 280, 110), result_.second, {});
        ImGui::End();
        // The X server's events may reach the window frames after they were sent: the texts are
        // read once it has had the last key.
        for (const Event& e : ctx.input().events())
            if (typed_ && e.type == Event::Type::Key && !e.down && e.scancode == SDL_SCANCODE_3)
                last_key_at_ = frames_;
        script();
        if (done_ || frames_ > 600)
            ctx.send(ViewportCommand::close());
        else
            ctx.request_repaint();
    }

private:
    void script() {
        const int t = frames_ - 10; // the window shown and placed
        if (t < 0)
            return;
        if (t == 0) {
            SDL_Window* w = SDL_GetWindowFromID(1);
            if (!w) {
                done_ = true;
                return;
            }
            SDL_GetWindowPosition(w, &left_, &top_);
            result_.placed = true;
        } else if (t == 2) {
            // Click and type at once: the keys reach the window with the click, before any frame.
            x_.click(left_ + 150, top_ + 35);
            x_.type("mira");
        } else if (t == 12) {
            x_.click(left_ + 150, top_ + 95);
            x_.type("secret123");
            typed_ = true;
        } else if (last_key_at_ > 0 && frames_ == last_key_at_ + 2) {
            done_ = true;
        }
    }

    test::XDisplay& x_;
    std::chrono::milliseconds pause_;
    TypeResult& result_;
    int frames_ = 0, left_ = 0, top_ = 0, last_key_at_ = 0;
    bool typed_ = false, done_ = false;
};

TEST(GuiTypeWindow, KeysTypedWithTheClickThatTakesAFieldUpAllLandInIt) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    test::XDisplay x;
    if (!x.loaded() || !x.ok())
        GTEST_SKIP() << "no Xlib or XTest";
    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE); // kept to the end for the leak check
    for (const auto pause : {std::chrono::milliseconds(0), std::chrono::milliseconds(100)}) {
        SCOPED_TRACE(pause.count());
        TypeResult result;
        RunOptions options;
        options.window.title = "type main";
        options.window.width = 300;
        options.window.height = 130;
        options.window.position = std::pair<float, float>(40, 40);
        auto ran = run(options, [&](Ctx&, KvStore*) { return std::make_unique<TypeApp>(x, pause, result); });
        if (!ran && ran.error().rfind("RequestAdapterError", 0) == 0)
            GTEST_SKIP() << "no Vulkan device: " << ran.error();
        ASSERT_TRUE(ran) << ran.error();
        ASSERT_TRUE(result.placed) << "the window was not found";
        EXPECT_EQ(result.first, "mira");
        EXPECT_EQ(result.second, "secret123");
    }
}

} // namespace
} // namespace vorna::gui
