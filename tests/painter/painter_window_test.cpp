// On the Vulkan device: a painter that draws only what changed shows, frame after frame, exactly
// the pixels of a painter that draws every frame whole, and the window on the screen shows them
// too, also after it lost its contents.
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include "painter/frame_stats.h"
#include "painter/painter.h"
#include "support/x_display.h"

// After every other header: it brings Xlib, whose macros (Success, None) clash with them.
#include <SDL2/SDL_syswm.h>

namespace vorna::painter {
namespace {

constexpr uint32_t width = 320, height = 200;

struct Screen {
    SDL_Window* window = nullptr;
    std::unique_ptr<Painter> painter;
    Window win;
    std::string error;

    Screen(bool changes_only, int x, bool framebuffer = true) {
        window = SDL_CreateWindow("painter test", x, 0, int(width), int(height), SDL_WINDOW_VULKAN);
        if (!window) {
            error = SDL_GetError();
            return;
        }
        PainterConfig config;
        config.redraw_changes_only = changes_only;
        config.window_framebuffer = framebuffer;
        painter = std::make_unique<Painter>(config, RendererSettings{}, false, nullptr);
        int w = 0, h = 0;
        SDL_Vulkan_GetDrawableSize(window, &w, &h);
        win = Window{window, uint32_t(w), uint32_t(h)};
        if (auto e = painter->set_window(0, &win))
            error = e->debug_text();
    }
    ~Screen() {
        painter.reset();
        if (window)
            SDL_DestroyWindow(window);
    }

    // Paints the frame with a capture and waits for the capture to come back.
    std::shared_ptr<const ColorImage> paint(const std::vector<ClippedPrimitive>& prims,
                                            TexturesDelta textures) {
        const float clear[4] = {0.1f, 0.12f, 0.15f, 1};
        painter->paint_frame(0, 1.0f, clear, prims, textures, {1}, &win);
        std::vector<ScreenshotEvent> events;
        for (int i = 0; i < 100000 && events.empty(); ++i) {
            painter->collect_screenshots(events);
            if (events.empty())
                SDL_Delay(1);
        }
        return events.empty() ? nullptr : events.front().image;
    }

    // The window as the X server holds it.
    std::optional<test::XDisplay::Pixels> on_screen(test::XDisplay& x) const {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
            return std::nullopt;
        return x.pixels(test::XDisplay::Win{info.info.x11.window, 0, 0, width, height});
    }
};

// Whether the screen shows the captured frame (its colour; the screen has no alpha).
bool shows(const std::optional<test::XDisplay::Pixels>& screen, const ColorImage& frame) {
    if (!screen || screen->width != int(frame.width) || screen->height != int(frame.height))
        return false;
    for (size_t i = 0; i < screen->rgba.size(); i += 4)
        if (!std::equal(&screen->rgba[i], &screen->rgba[i] + 3, &frame.rgba[i]))
            return false;
    return true;
}

// Takes the window off the screen and back, as covering it does: the server forgets its contents
// and tells the window to show them again.
void expose(Screen& screen) {
    SDL_HideWindow(screen.window);
    SDL_ShowWindow(screen.window);
    bool exposed = false;
    for (int i = 0; i < 200 && !exposed; ++i) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED)
                exposed = true;
        if (!exposed)
            SDL_Delay(5);
    }
    screen.painter->on_window_exposed(0);
}

Mesh quad(float x0, float y0, float x1, float y1, uint32_t color, uint64_t texture) {
    Mesh m;
    m.texture = TextureId{TextureKind::Managed, texture};
    m.vertices = {{x0, y0, 0, 0, color}, {x1, y0, 1, 0, color}, {x1, y1, 1, 1, color}, {x0, y1, 0, 1, color}};
    m.indices = {0, 1, 2, 0, 2, 3};
    return m;
}

// A fan of thin translucent triangles around (cx, cy): slanted edges across many pixel rows.
Mesh fan(float cx, float cy, float r, float turn) {
    Mesh m;
    m.texture = TextureId{TextureKind::Managed, 1};
    m.vertices.push_back({cx, cy, 0.5f, 0.5f, 0xC0C08040u});
    for (int i = 0; i <= 12; ++i) {
        float a = turn + float(i) * 0.5f;
        m.vertices.push_back({cx + r * std::cos(a), cy + r * std::sin(a), 0.5f, 0.5f, 0x6040A0F0u});
    }
    for (uint32_t i = 1; i <= 12; i += 2)
        m.indices.insert(m.indices.end(), {0u, i, i + 1});
    return m;
}

// The frame of step `s`: layers, a translucent panel, a moving progress bar, a turning fan, a list
// of rows that scrolls under its clip, and (from step 3) a badge added in the middle.
std::vector<ClippedPrimitive> frame(int s) {
    const Rect all{0, 0, float(width), float(height)};
    std::vector<ClippedPrimitive> out;
    out.push_back({all, quad(0, 0, 320, 200, 0xFF302820, 1)});
    out.push_back({all, quad(10, 10, 150, 150, 0xFFFFFFFF, 2)}); // the picture texture
    out.push_back({all, quad(60.5f, 40.25f, 260.5f, 120.75f, 0x80203040u, 1)});
    for (int i = 0; i < 8; ++i) {
        float y = 20.0f * float(i) - 7.0f * float(s);
        out.push_back(
            {Rect{170, 20, 310, 140}, quad(175, y, 305, y + 15, 0xFF505050u + uint32_t(i) * 0x0a0a0a, 3)});
    }
    if (s >= 3)
        out.push_back({all, quad(230.3f, 30.7f, 250.9f, 44.1f, 0xFF00C0FF, 1)});
    out.push_back({all, fan(80, 160, 30, 0.3f * float(s))});
    out.push_back({all, quad(0, 180, 320, 200, 0xFF101010, 1)});
    out.push_back({all, quad(20, 188, 20 + 2.7f * float(10 + s), 192, 0xFFFFFFFF, 1)});
    return out;
}

TexturesDelta textures(int s) {
    TexturesDelta d;
    if (s == 0) {
        d.set.push_back(
            {TextureId{TextureKind::Managed, 1}, {ImageDelta{1, 1, {255, 255, 255, 255}, {}, {}}}});
        std::vector<uint8_t> picture(16 * 16 * 4);
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = uint8_t(i * 37);
        for (size_t i = 3; i < picture.size(); i += 4)
            picture[i] = 255;
        d.set.push_back({TextureId{TextureKind::Managed, 2}, {ImageDelta{16, 16, picture, {}, {}}}});
        ImageDelta coverage{4, 4, std::vector<uint8_t>(16, 200), {}, {}};
        coverage.coverage = true;
        d.set.push_back({TextureId{TextureKind::Managed, 3}, {coverage}});
    }
    if (s == 2) // a patch of the picture, as a font atlas grows
        d.set.push_back(
            {TextureId{TextureKind::Managed, 2},
             {ImageDelta{2, 2, std::vector<uint8_t>(16, 250), {}, std::pair<uint64_t, uint64_t>{3, 5}}}});
    return d;
}

TEST(PainterWindow, DrawingOnlyWhatChangedShowsTheSamePixels) {
    if (!std::getenv("DISPLAY") || SDL_Init(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "no display";
    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE); // the leak check names what it keeps
    {
        // The last one shows its frames through a swapchain, as on a graphics card.
        Screen kept(true, 0), whole(false, int(width) + 40), chained(true, 2 * int(width) + 80, false);
        test::XDisplay x;
        if (kept.error.rfind("RequestAdapterError", 0) == 0)
            GTEST_SKIP() << "no Vulkan device: " << kept.error;
        ASSERT_TRUE(kept.error.empty()) << kept.error;
        ASSERT_TRUE(whole.error.empty()) << whole.error;
        ASSERT_TRUE(chained.error.empty()) << chained.error;
        frame_skip_enabled = true; // the statistics tell what was drawn
        std::shared_ptr<const ColorImage> last;
        for (int s = 0; s < 6; ++s) {
            auto a = kept.paint(frame(s), textures(s));
            const uint64_t redrawn = RenderStats::take().redrawn_pixels;
            auto b = whole.paint(frame(s), textures(s));
            auto c = chained.paint(frame(s), textures(s));
            ASSERT_TRUE(a && b && c) << "step " << s;
            ASSERT_EQ(a->width, width);
            ASSERT_EQ(a->height, height);
            EXPECT_TRUE(a->rgba == b->rgba) << "step " << s;
            EXPECT_TRUE(c->rgba == b->rgba) << "step " << s;
            if (x.ok()) {
                EXPECT_TRUE(shows(kept.on_screen(x), *a)) << "step " << s;
                EXPECT_TRUE(shows(whole.on_screen(x), *b)) << "step " << s;
            }
            if (s == 1)
                EXPECT_LT(redrawn, uint64_t(width) * height / 2) << "a frame of small changes";
            last = a;
        }
        frame_skip_enabled = false;
        // The same frame again draws nothing new and shows the same.
        auto again = kept.paint(frame(5), {});
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->rgba == last->rgba);
        if (x.ok()) {
            expose(kept);
            EXPECT_TRUE(shows(kept.on_screen(x), *last)) << "after the window lost its contents";
            kept.paint(frame(1), {});
            auto back = kept.paint(frame(5), {});
            ASSERT_TRUE(back);
            EXPECT_TRUE(shows(kept.on_screen(x), *back)) << "after changes again";
        }
        std::filesystem::create_directories("test-artifacts");
        stbi_write_png("test-artifacts/painter_kept_frame.png", int(width), int(height), 4, last->rgba.data(),
                       int(width * 4));
    }
    SDL_Quit();
}

} // namespace
} // namespace vorna::painter
