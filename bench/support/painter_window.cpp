/*
 * Opens an SDL window, puts a Vulkan painter on it and generates the quads to paint. The
 * constructor stops at the first step that fails and leaves the reason in `error`. That text is
 * the thing to test, since after a failed set_window `painter` is not null.
 */
#include "support/painter_window.h"

#include <cstdlib>
#include <random>

#include <SDL2/SDL_vulkan.h>

namespace vorna::bench {

using namespace painter;

PainterWindow::PainterWindow(const char* title, PainterConfig config) {
    if (!std::getenv("DISPLAY") || SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = "no display";
        return;
    }
    window = SDL_CreateWindow(title, 0, 0, 1280, 800, SDL_WINDOW_VULKAN);
    if (!window) {
        error = SDL_GetError();
        return;
    }
    painter = std::make_unique<Painter>(std::move(config), RendererSettings{}, false, nullptr);
    int w = 0, h = 0;
    // Vulkan draws in pixels, which on a scaled display can differ from the 1280 × 800 asked for.
    SDL_Vulkan_GetDrawableSize(window, &w, &h);
    win = Window{window, uint32_t(w), uint32_t(h)};
    if (auto e = painter->set_window(0, &win))
        error = e->debug_text();
}

PainterWindow::~PainterWindow() {
    // The painter draws on the window, so it goes first.
    painter.reset();
    if (window)
        SDL_DestroyWindow(window);
    SDL_Quit();
}

void add_textured_quads(TexturesDelta& textures, std::vector<ClippedPrimitive>& out) {
    // The fixed seed gives the same quads in each run.
    std::mt19937 rng(7);
    // The largest corner plus the largest size is 1280 and 800, so quads stay within the clip
    // rectangle.
    std::uniform_real_distribution<float> px(0, 1240), py(0, 760), size(4, 40);
    for (uint64_t t = 1; t <= 50; ++t) {
        ImageDelta img{64, 64, std::vector<uint8_t>(64 * 64 * 4, uint8_t(t * 5)), {}, std::nullopt};
        textures.set.push_back({TextureId{TextureKind::Managed, t}, {img}});
        Mesh mesh;
        mesh.texture = TextureId{TextureKind::Managed, t};
        for (int q = 0; q < 100; ++q) {
            float x = px(rng), y = py(rng), s = size(rng);
            // Quad 2 starts at vertex 8 and gives the triangles 8, 9, 10 and 8, 10, 11.
            uint32_t base = uint32_t(mesh.vertices.size());
            uint32_t c = 0x80000000u | (uint32_t(t) * 0x030507u & 0x7F7F7Fu);
            mesh.vertices.push_back({x, y, 0, 0, c});
            mesh.vertices.push_back({x + s, y, 1, 0, c});
            mesh.vertices.push_back({x + s, y + s, 1, 1, c});
            mesh.vertices.push_back({x, y + s, 0, 1, c});
            for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
                mesh.indices.push_back(base + i);
        }
        out.push_back(ClippedPrimitive{{0, 0, 1280, 800}, std::move(mesh)});
    }
}

} // namespace vorna::bench
