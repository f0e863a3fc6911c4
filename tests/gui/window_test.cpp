// Real pixels: the native runner opens a window under the test display, Dear ImGui draws through the
// painter on the Vulkan device, and the painter's screen capture is checked and kept as a PNG.
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <imgui/imgui.h>
#include <stb/stb_image_write.h>

#include <SDL2/SDL.h>

#include "gui/response.h"
#include "gui/runner.h"
#include "gui/textures.h"
#include "painter/frame_stats.h"

namespace vorna::gui {
namespace {

// The test owns this record and the app fills it through a reference, so what the frames saw can
// be read after run has returned. An image stays null until its capture has come in.
struct SceneResult {
    std::shared_ptr<const painter::ColorImage> image;
    std::shared_ptr<const painter::ColorImage> mini_image;
    int mini_frames = 0;
    bool mini_closed_seen = false;
    bool software = false;
    std::string adapter;
    int frames = 0;
};

// Draws the same scene on every frame and steps by frame number: the main capture is asked for on
// frame 3, the mini capture on the mini window's own second frame. It closes once both are in and
// a frame has passed without the mini window.
class SceneApp : public AppHooks {
public:
    SceneApp(Ctx& ctx, SceneResult& result) : result_(result) {
        // A 2 × 2 texture: green, red / blue, white.
        Rgba8Image image{2, 2, {0, 255, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
        // Nearest filtering keeps each texel a flat 32 × 32 block when the 2 × 2 image is
        // stretched to 64 × 64.
        painter::SamplingOptions nearest{painter::Filter::Nearest, painter::Filter::Nearest};
        texture_ = ctx.textures().create("checker", image, nearest);
        // Without a render state the adapter text stays empty, and the test's search for "backend:
        // Vulkan" fails.
        if (const auto& state = render_state(ctx)) {
            result_.software = state->adapter.device_type == painter::DeviceType::Cpu;
            result_.adapter = painter::adapter_summary(state->adapter);
        }
    }

    void ui(Ctx& ctx) override {
        ++result_.frames;
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        dl->AddRectFilled(ImVec2(20, 20), ImVec2(120, 80), IM_COL32(255, 0, 0, 255), 12.0f);
        dl->AddImage(TextureManager::to_imgui(texture_), ImVec2(150, 20), ImVec2(214, 84));
        dl->AddText(ImVec2(20, 120), IM_COL32(255, 255, 255, 255), "Vorna");
        dl->AddRectFilled(ImVec2(20, 160), ImVec2(120, 200), IM_COL32(255, 255, 255, 128));

        // The mini player opens on the second frame and closes once it has been captured.
        bool mini_open = result_.frames >= 2 && !result_.mini_image;
        // The mini window is asked for again on each frame it is wanted. Nothing sends it a close:
        // the calls simply stop once its image is there.
        if (mini_open) {
            WindowOptions mini;
            mini.title = "mini";
            mini.width = 160;
            mini.height = 90;
            mini.always_on_top = true;
            mini.decorations = false;
            show_viewport(ctx, 7, mini, [&](Ctx& m) {
                ++result_.mini_frames;
                ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(80, 90),
                                                              IM_COL32(0, 0, 255, 255));
                if (result_.mini_frames == 2)
                    m.request_screenshot(2);
                for (const auto& shot : m.screenshots())
                    if (shot.item == 2)
                        result_.mini_image = shot.image;
            });
        } else if (result_.mini_image) {
            // Frame 1 reaches neither branch, as there is no image yet. The frame that receives
            // the image still takes the first one, since mini_open is worked out beforehand, so
            // this runs on a later frame.
            result_.mini_closed_seen = true;
        }

        if (result_.frames == 3)
            ctx.request_screenshot(1);
        for (const auto& shot : ctx.screenshots())
            if (shot.item == 1)
                result_.image = shot.image;
        // The frame limit ends the run when a capture does not come, so that the test fails on its
        // own checks and does not hang.
        if ((result_.image && result_.mini_closed_seen) || result_.frames > 400)
            ctx.send(ViewportCommand::close());
        else
            ctx.request_repaint_after(0.01);
    }

private:
    SceneResult& result_;
    TextureId texture_;
};

// Rows are packed with no padding, four bytes to a pixel: (70, 50) in a 320 wide image starts at
// byte (50 * 320 + 70) * 4 = 64280. There is no range check, so callers must know the size first.
std::array<uint8_t, 4> pixel(const painter::ColorImage& img, uint32_t x, uint32_t y) {
    const uint8_t* p = img.rgba.data() + (size_t(y) * img.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Keeps the CPU Vulkan driver loaded to the end, so the leak check can name (and pass over) what it
// keeps until exit.
void pin_cpu_driver() {
    // The result is ignored: where the library can't be loaded, the test goes on with the devices
    // there are.
    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
}

TEST(GuiWindow, DrawsSceneCapturesItAndOpensTheMiniPlayer) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    pin_cpu_driver();
    SceneResult result;
    RunOptions options;
    options.window.title = "Vorna test";
    options.window.width = 320;
    options.window.height = 240;
    options.window.resizable = false;
    auto ran = run(options, [&](Ctx& ctx, KvStore*) { return std::make_unique<SceneApp>(ctx, result); });
    // rfind with position 0 tests for a prefix. Only a missing adapter skips the test; another
    // error from run fails it below.
    if (!ran && ran.error().rfind("RequestAdapterError", 0) == 0)
        GTEST_SKIP() << "no Vulkan device: " << ran.error();
    ASSERT_TRUE(ran) << ran.error();
    ASSERT_TRUE(result.image) << "no screenshot after " << result.frames << " frames";
    EXPECT_NE(result.adapter.find("backend: Vulkan"), std::string::npos) << "the App reads the adapter";
    const auto& img = *result.image;
    // These must stop the test, because the fixed coordinates below are read without a range
    // check.
    ASSERT_EQ(img.width, 320u);
    ASSERT_EQ(img.height, 240u);

    // The picture is written before the pixel checks, so it is there to look at when one of them
    // fails.
    std::filesystem::create_directories("test-artifacts");
    stbi_write_png("test-artifacts/gui_scene.png", int(img.width), int(img.height), 4, img.rgba.data(),
                   int(img.width * 4));

    auto near = [](std::array<uint8_t, 4> p, int r, int g, int b) {
        return std::abs(p[0] - r) <= 3 && std::abs(p[1] - g) <= 3 && std::abs(p[2] - b) <= 3 && p[3] == 255;
    };
    EXPECT_TRUE(near(pixel(img, 70, 50), 255, 0, 0)) << "inside the red rectangle";
    // The corner's arc has its centre at (32, 32) and a radius of 12. The middle of pixel (21, 21)
    // is about 14.8 away, so it lies outside the fill.
    EXPECT_TRUE(near(pixel(img, 21, 21), 0, 0, 0)) << "the rounded corner leaves the background";
    // The texture covers (150, 20) to (214, 84), so its texels meet at x = 182 and y = 52. The
    // three points checked lie well away from those edges.
    EXPECT_TRUE(near(pixel(img, 160, 30), 0, 255, 0)) << "texture, top left texel";
    EXPECT_TRUE(near(pixel(img, 205, 30), 255, 0, 0)) << "texture, top right texel";
    EXPECT_TRUE(near(pixel(img, 160, 75), 0, 0, 255)) << "texture, bottom left texel";
    // 255 * 128 / 255 = 128, so the blend works on the stored values; blending in linear light
    // would give about 188.
    EXPECT_TRUE(near(pixel(img, 70, 180), 128, 128, 128)) << "half-transparent white over black";
    int lit = 0;
    for (uint32_t y = 118; y < 136; ++y)
        for (uint32_t x = 18; x < 80; ++x)
            lit += pixel(img, x, y)[0] > 96;
    // The built-in font, or the UI font when an earlier test in this process installed it.
    EXPECT_GT(lit, 30) << "the text's glyphs";
    EXPECT_TRUE(near(pixel(img, 300, 220), 0, 0, 0)) << "background elsewhere";

    ASSERT_TRUE(result.mini_image);
    EXPECT_EQ(result.mini_image->width, 160u);
    EXPECT_TRUE(near(pixel(*result.mini_image, 40, 45), 0, 0, 255));
    EXPECT_TRUE(near(pixel(*result.mini_image, 120, 45), 0, 0, 0));
    EXPECT_TRUE(result.mini_closed_seen);
    stbi_write_png("test-artifacts/gui_mini.png", int(result.mini_image->width),
                   int(result.mini_image->height), 4, result.mini_image->rgba.data(),
                   int(result.mini_image->width * 4));
}

} // namespace
} // namespace vorna::gui

namespace vorna::gui {
namespace {

// Idle: a window that asks for nothing draws only on its own requests and window events.
class IdleApp : public AppHooks {
public:
    IdleApp(Ctx& ctx, std::vector<double>& times) : times_(times) {
        Runtime* runtime = &ctx.runtime();
        // The jthread joins when the app is destroyed, so the Runtime must live at least until
        // then. The ui method sends no close itself; this thread is what ends the run.
        closer_ = std::jthread([runtime] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            runtime->send(main_viewport, ViewportCommand::close());
        });
    }
    void ui(Ctx& ctx) override {
        times_.push_back(ctx.time());
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(10, 10), ImVec2(50, 50),
                                                      IM_COL32(0, 255, 0, 255));
        // Only the first frame asks for another, so the test can tell this wake-up from a steady
        // stream of frames.
        if (times_.size() == 1)
            ctx.request_repaint_after(0.1);
    }

private:
    std::vector<double>& times_;
    std::jthread closer_;
};

TEST(GuiWindow, IdleWindowWakesOnlyWhenAsked) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    pin_cpu_driver();
    std::vector<double> times;
    RunOptions options;
    options.window.width = 200;
    options.window.height = 120;
    auto ran = run(options, [&](Ctx& ctx, KvStore*) { return std::make_unique<IdleApp>(ctx, times); });
    if (!ran && ran.error().rfind("RequestAdapterError", 0) == 0)
        GTEST_SKIP() << "no Vulkan device: " << ran.error();
    ASSERT_TRUE(ran) << ran.error();
    ASSERT_FALSE(times.empty());
    // 300 ms at 60 frames per second would be 18 frames.
    EXPECT_LE(times.size(), 8u);
    bool delayed = false;
    // Looks for a frame from 0.1 s up to 0.25 s after the first. The upper bound stays short of
    // the 0.3 s the closer thread sleeps.
    for (double t : times)
        delayed = delayed || (t >= times.front() + 0.1 && t < times.front() + 0.25);
    EXPECT_TRUE(delayed) << "the delayed repaint woke the loop";
}

} // namespace
} // namespace vorna::gui

namespace vorna::gui {
namespace {

// SDL numbers its windows upwards from 1, and an id with no window gives null, so gaps are passed
// over. Returns null when no title matches.
SDL_Window* window_titled(const char* title) {
    for (uint32_t id = 1; id < 64; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::string(SDL_GetWindowTitle(w)) == title)
            return w;
    return nullptr;
}

// Queues a move, a press and a release as SDL would report them, in coordinates relative to the
// window. SDL_PushEvent copies the event, so the locals may go out of scope.
void push_click(SDL_Window* w, int x, int y) {
    uint32_t id = SDL_GetWindowID(w);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
    for (uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event b{};
        b.type = type;
        b.button.windowID = id;
        b.button.button = SDL_BUTTON_LEFT;
        b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        b.button.x = x;
        b.button.y = y;
        SDL_PushEvent(&b);
    }
}

class RoutingApp : public AppHooks {
public:
    explicit RoutingApp(std::map<std::string, int>& clicks) : clicks_(clicks) {}
    void ui(Ctx& ctx) override {
        ++frames_;
        probe(ctx, "main");
        WindowOptions mini;
        mini.title = "routing mini";
        mini.width = 120;
        mini.height = 60;
        show_viewport(ctx, 3, mini, [&](Ctx& m) { probe(m, "mini"); });
        if (frames_ == 3) {
            // One quick click in each window, all queued before the next frame.
            push_click(window_titled("routing mini"), 20, 20);
            // Both clicks have the same coordinates, so the window id is all that tells them
            // apart.
            push_click(window_titled("routing main"), 20, 20);
        }
        if ((clicks_["main"] && clicks_["mini"]) || frames_ > 200)
            ctx.send(ViewportCommand::close());
        else
            ctx.request_repaint_after(0.01);
    }

private:
    void probe(Ctx& ctx, const std::string& name) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(100, 50));
        ImGui::Begin("##root", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        // Both windows use the same rectangle and the same id, so a click that reached the wrong
        // window would be counted under the wrong name.
        if (interact(ctx, ImRect(0, 0, 50, 40), make_id(0, "target"), SenseClick).clicked)
            ++clicks_[name];
        ImGui::End();
    }
    std::map<std::string, int>& clicks_;
    int frames_ = 0;
};

TEST(GuiWindow, InputIsRoutedToTheWindowItCameFrom) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    pin_cpu_driver();
    std::map<std::string, int> clicks;
    RunOptions options;
    options.window.title = "routing main";
    options.window.width = 200;
    options.window.height = 120;
    auto ran = run(options, [&](Ctx&, KvStore*) { return std::make_unique<RoutingApp>(clicks); });
    if (!ran && ran.error().rfind("RequestAdapterError", 0) == 0)
        GTEST_SKIP() << "no Vulkan device: " << ran.error();
    ASSERT_TRUE(ran) << ran.error();
    // Exactly one: a click handed to both windows would give a count of two, a lost one zero.
    EXPECT_EQ(clicks["main"], 1);
    EXPECT_EQ(clicks["mini"], 1);
}

} // namespace
} // namespace vorna::gui

namespace vorna::gui {
namespace {

// A resized window is configured again and its next capture has the new size.
class ResizeApp : public AppHooks {
public:
    explicit ResizeApp(std::vector<std::pair<uint32_t, uint32_t>>& sizes) : sizes_(sizes) {}
    void ui(Ctx& ctx) override {
        ++frames_;
        ImGui::GetBackgroundDrawList()->AddRectFilled(
            ImVec2(0, 0), ImVec2(ctx.info().width, ctx.info().height), IM_COL32(0, 128, 0, 255));
        // Sizes are kept in order of arrival. The second capture is asked for only after the first
        // has come, so index 0 is the old size and index 1 the new.
        for (const auto& shot : ctx.screenshots())
            sizes_.emplace_back(shot.image->width, shot.image->height);
        if (frames_ == 2)
            ctx.request_screenshot(1);
        if (sizes_.size() == 1 && !resized_) {
            SDL_SetWindowSize(window_titled("resize test"), 260, 150);
            resized_ = true;
            resized_at_ = frames_;
        }
        // Five frames give the resize time to reach the window before the capture. Without the
        // resized_ test this would also be true on frame 5, while resized_at_ is still 0.
        if (resized_ && frames_ == resized_at_ + 5)
            ctx.request_screenshot(2);
        if (sizes_.size() == 2 || frames_ > 300)
            ctx.send(ViewportCommand::close());
        else
            ctx.request_repaint_after(0.01);
    }

private:
    std::vector<std::pair<uint32_t, uint32_t>>& sizes_;
    int frames_ = 0, resized_at_ = 0;
    bool resized_ = false;
};

TEST(GuiWindow, AResizedWindowIsCapturedAtItsNewSize) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    pin_cpu_driver();
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    RunOptions options;
    options.window.title = "resize test";
    options.window.width = 200;
    options.window.height = 120;
    auto ran = run(options, [&](Ctx&, KvStore*) { return std::make_unique<ResizeApp>(sizes); });
    if (!ran && ran.error().rfind("RequestAdapterError", 0) == 0)
        GTEST_SKIP() << "no Vulkan device: " << ran.error();
    ASSERT_TRUE(ran) << ran.error();
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0], (std::pair<uint32_t, uint32_t>(200, 120)));
    EXPECT_EQ(sizes[1], (std::pair<uint32_t, uint32_t>(260, 150)));
}

} // namespace
} // namespace vorna::gui
