// The moving backdrop's cost on the Vulkan device at 1280 × 800: a frame like the painter benchmark's
// (20,000 vertices over 50 textures) under the window's panel fills, without (/0) and with (/1) the
// backdrop's three glows and the inset panel's corner masks. Software drawing stays off.
#include <benchmark/benchmark.h>

#include "gui/ui.h"
#include "painter/frame_stats.h"
#include "painter/painter.h"
#include "support/painter_window.h"
#include "themes/backdrop.h"

namespace vorna {
namespace {

using namespace painter;

// Red goes in the lowest byte and alpha in the highest: (1, 2, 3, 4) becomes 0x04030201.
uint32_t packed(Color c) {
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

// The id must differ from those add_textured_quads puts into the same texture delta.
constexpr TextureId white{TextureKind::Managed, 99};

// Appends four corners and two triangles that share a diagonal. The texture coordinates stay at
// the centre of the single white pixel, so the vertex colour alone decides what is drawn.
void quad(Mesh& mesh, float x0, float y0, float x1, float y1, Color c) {
    // Indices count from the vertices already in the mesh, which lets several quads share it.
    const uint32_t base = uint32_t(mesh.vertices.size());
    const uint32_t p = packed(c);
    mesh.vertices.push_back({x0, y0, 0.5f, 0.5f, p});
    mesh.vertices.push_back({x1, y0, 0.5f, 0.5f, p});
    mesh.vertices.push_back({x1, y1, 0.5f, 0.5f, p});
    mesh.vertices.push_back({x0, y1, 0.5f, 0.5f, p});
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        mesh.indices.push_back(base + i);
}

struct Scene {
    bench::PainterWindow w{"backdrop bench"};
    std::vector<ClippedPrimitive> plain, with_backdrop;

    Scene() {
        // Without a window both lists stay empty; the benchmark tests the same error before it
        // paints.
        if (!w.error.empty())
            return;
        TexturesDelta textures;
        textures.set.push_back({white, {ImageDelta{1, 1, std::vector<uint8_t>(4, 255), {}, std::nullopt}}});
        // The window's panels: the frame, the rounded page panel, the player bar.
        Mesh panels;
        panels.texture = white;
        quad(panels, 0, 0, 1280, 800, Color::hex(0x090d18));
        quad(panels, 240, 8, 1272, 712, Color::hex(0x0f1424));
        quad(panels, 0, 720, 1280, 800, Color::hex(0x090d18));
        const ImRect page(240, 72, 1272, 712);
        // What the pages draw over it.
        std::vector<ClippedPrimitive> content;
        bench::add_textured_quads(textures, content);
        // The backdrop: three glows, then the masks of the panel's two lower corners.
        Mesh glows;
        glows.texture = white;
        std::vector<gui::GradientVertex> v;
        std::vector<uint32_t> idx;
        const Color colors[3] = {Color::rgb(216, 120, 60), hue_turned(Color::rgb(216, 120, 60), 35),
                                 Color::hex(0x4b5fd6)};
        for (int i = 0; i < 3; ++i) {
            // The fixed 12.5 freezes the glows in one position, so all frames have the same
            // geometry and only its painting is timed, not its building.
            auto [centre, radius] = glow_place(i, page, 12.5);
            glow_mesh(centre, radius, colors[i], 0.3f, v, idx);
        }
        std::vector<ImVec2> fan;
        for (int corner : {2, 3}) {
            // Taken before the fan's points are added, since the glows already fill the start of
            // v.
            const auto base = uint32_t(v.size());
            fan.clear();
            corner_fan(page, corner, 16, fan);
            for (ImVec2 p : fan)
                v.push_back({p, Color::hex(0x090d18)});
            // Ten triangles around the fan's first point, the last using base + 11, so corner_fan
            // must supply at least 12 points.
            for (uint32_t j = 1; j <= 10; ++j)
                idx.insert(idx.end(), {base, base + j, base + j + 1});
        }
        for (const auto& g : v)
            glows.vertices.push_back({g.pos.x, g.pos.y, 0.5f, 0.5f, packed(g.color)});
        glows.indices = idx;
        const Rect clip{page.Min.x, page.Min.y, page.Max.x, page.Max.y};
        plain.push_back(ClippedPrimitive{{0, 0, 1280, 800}, panels});
        // Primitives are painted in list order: panels, then glows and masks, then content. The
        // glow entry is the only difference between the two lists.
        with_backdrop.push_back(ClippedPrimitive{{0, 0, 1280, 800}, panels});
        with_backdrop.push_back(ClippedPrimitive{clip, std::move(glows)});
        for (auto& c : content) {
            plain.push_back(c);
            with_backdrop.push_back(c);
        }
        const float clear[4] = {0, 0, 0, 1};
        // This first, untimed frame uploads the textures, so the timed frames can pass an empty
        // delta.
        w.painter->paint_frame(0, 1.0f, clear, plain, textures, {}, &w.win);
    }
};

Scene& scene() {
    // Both arguments share one window and one set of textures, made at the first call.
    static Scene s;
    return s;
}

void BM_backdrop_frame(benchmark::State& state) {
    Scene& s = scene();
    if (!s.w.error.empty()) {
        state.SkipWithError(s.w.error.c_str());
        return;
    }
    // Each pass submits an identical frame, which frame skipping could otherwise leave undrawn.
    frame_skip_enabled = false;
    const auto& frame = state.range(0) ? s.with_backdrop : s.plain;
    const float clear[4] = {0, 0, 0, 1};
    for (auto _ : state) {
        TexturesDelta none;
        benchmark::DoNotOptimize(s.w.painter->paint_frame(0, 1.0f, clear, frame, none, {}, &s.w.win));
    }
}
// Wall-clock time also counts the periods this thread spends waiting for the device.
BENCHMARK(BM_backdrop_frame)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorna
