// Painter speed on the Vulkan device at 1280 × 800: a frame of 20,000 vertices over 50 textures,
// painted; and the same frame again while the identical-frame skip is on (hash and skip).
#include <cstdlib>
#include <memory>
#include <random>

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>
#include <benchmark/benchmark.h>

#include "painter/frame_stats.h"
#include "painter/painter.h"

namespace vorna::painter {
namespace {

struct Scene {
    SDL_Window* window = nullptr;
    std::unique_ptr<Painter> painter;
    std::vector<ClippedPrimitive> primitives;
    Window win;
    std::string error;

    Scene() {
        if (!std::getenv("DISPLAY") || SDL_Init(SDL_INIT_VIDEO) != 0) {
            error = "no display";
            return;
        }
        window = SDL_CreateWindow("painter bench", 0, 0, 1280, 800, SDL_WINDOW_VULKAN);
        if (!window) {
            error = SDL_GetError();
            return;
        }
        painter = std::make_unique<Painter>(PainterConfig{}, RendererSettings{}, false, nullptr);
        int w = 0, h = 0;
        SDL_Vulkan_GetDrawableSize(window, &w, &h);
        win = Window{window, uint32_t(w), uint32_t(h)};
        if (auto e = painter->set_window(0, &win)) {
            error = e->debug_text();
            return;
        }
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> px(0, 1240), py(0, 760), size(4, 40);
        TexturesDelta textures;
        for (uint64_t t = 1; t <= 50; ++t) {
            ImageDelta img{64, 64, std::vector<uint8_t>(64 * 64 * 4, uint8_t(t * 5)), {}, std::nullopt};
            textures.set.push_back({TextureId{TextureKind::Managed, t}, {img}});
            Mesh mesh;
            mesh.texture = TextureId{TextureKind::Managed, t};
            for (int q = 0; q < 100; ++q) { // 400 vertices, 600 indices per mesh
                float x = px(rng), y = py(rng), s = size(rng);
                uint32_t base = uint32_t(mesh.vertices.size());
                uint32_t c = 0x80000000u | (uint32_t(t) * 0x030507u & 0x7F7F7Fu);
                mesh.vertices.push_back({x, y, 0, 0, c});
                mesh.vertices.push_back({x + s, y, 1, 0, c});
                mesh.vertices.push_back({x + s, y + s, 1, 1, c});
                mesh.vertices.push_back({x, y + s, 0, 1, c});
                for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
                    mesh.indices.push_back(base + i);
            }
            primitives.push_back(ClippedPrimitive{{0, 0, 1280, 800}, std::move(mesh)});
        }
        const float clear[4] = {0.05f, 0.05f, 0.05f, 1};
        painter->paint_frame(0, 1.0f, clear, primitives, textures, {}, &win);
    }
    ~Scene() {
        painter.reset();
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_PaintFrame(benchmark::State& state) {
    Scene& s = scene();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    frame_skip_enabled = false;
    const float clear[4] = {0.05f, 0.05f, 0.05f, 1};
    for (auto _ : state) {
        TexturesDelta none;
        benchmark::DoNotOptimize(s.painter->paint_frame(0, 1.0f, clear, s.primitives, none, {}, &s.win));
    }
    state.counters["vertices"] = 20000;
}
BENCHMARK(BM_PaintFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_IdenticalFrame(benchmark::State& state) {
    Scene& s = scene();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    frame_skip_enabled = true;
    auto fixed = std::chrono::steady_clock::now();
    s.painter->set_clock([fixed] { return fixed; }); // always within the second: pure hash and skip
    const float clear[4] = {0.05f, 0.05f, 0.05f, 1};
    TexturesDelta none;
    s.painter->paint_frame(0, 1.0f, clear, s.primitives, none, {}, &s.win);
    for (auto _ : state) {
        TexturesDelta empty;
        benchmark::DoNotOptimize(s.painter->paint_frame(0, 1.0f, clear, s.primitives, empty, {}, &s.win));
    }
    frame_skip_enabled = false;
    s.painter->set_clock([] { return std::chrono::steady_clock::now(); });
}
BENCHMARK(BM_IdenticalFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorna::painter
