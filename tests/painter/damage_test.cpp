// What a frame changes against the last one drawn: the areas are disjoint, inside the target,
// cover every changed triangle, and leave the rest alone.
#include <gtest/gtest.h>

#include "painter/damage.h"
#include "painter/fake_gpu.h"
#include "painter/renderer.h"

namespace vorna::painter {
namespace {

constexpr TargetSize size{1280, 800, 1.0f};
const float dark[4] = {0, 0, 0, 1};

Mesh quad(float x0, float y0, float x1, float y1, uint32_t color = 0xFFFFFFFF, uint64_t texture = 1) {
    Mesh m;
    m.texture = TextureId{TextureKind::Managed, texture};
    m.vertices = {{x0, y0, 0, 0, color}, {x1, y0, 1, 0, color}, {x1, y1, 1, 1, color}, {x0, y1, 0, 1, color}};
    m.indices = {0, 1, 2, 0, 2, 3};
    return m;
}

ClippedPrimitive prim(Mesh m, Rect clip = {0, 0, 1280, 800}) {
    return ClippedPrimitive{clip, std::move(m)};
}

// A window of full-size layers, a list of rows and a player bar with its progress and time label.
std::vector<ClippedPrimitive> player(float progress, uint32_t label = 0xFFFFFFFF) {
    std::vector<ClippedPrimitive> out;
    out.push_back(prim(quad(0, 0, 1280, 800, 0xFF202020)));
    out.push_back(prim(quad(0, 0, 240, 720, 0xFF303030)));
    for (int i = 0; i < 20; ++i)
        out.push_back(prim(quad(260, 40.0f * i, 1260, 40.0f * i + 30, 0xFF404040)));
    out.push_back(prim(quad(0, 720, 1280, 800, 0xFF101010)));
    out.push_back(prim(quad(400, 770, 400 + 480 * progress, 774, 0xFFFFFFFF)));
    out.push_back(prim(quad(360, 764, 390, 780, label, 2)));
    return out;
}

FrameRecord record(const std::vector<ClippedPrimitive>& prims, const TextureVersions& versions = {},
                   const float* clear = dark, TargetSize at = size) {
    return record_frame(at, clear, prims, versions);
}

bool covers(const std::vector<ScissorRect>& areas, const ScissorRect& r) {
    // Every pixel of r lies in some area (checked on r's corners and centre, enough for boxes here).
    auto inside = [&](uint32_t x, uint32_t y) {
        for (const auto& a : areas)
            if (x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height)
                return true;
        return false;
    };
    return inside(r.x, r.y) && inside(r.x + r.width - 1, r.y + r.height - 1) &&
           inside(r.x + r.width / 2, r.y + r.height / 2);
}

void expect_disjoint_inside(const std::vector<ScissorRect>& areas) {
    EXPECT_LE(areas.size(), max_damage_areas);
    for (size_t i = 0; i < areas.size(); ++i) {
        EXPECT_LE(areas[i].x + areas[i].width, size.width_px);
        EXPECT_LE(areas[i].y + areas[i].height, size.height_px);
        for (size_t j = i + 1; j < areas.size(); ++j)
            EXPECT_FALSE(intersect(areas[i], areas[j])) << i << " overlaps " << j;
    }
}

uint64_t pixels(const std::vector<ScissorRect>& areas) {
    uint64_t n = 0;
    for (const auto& a : areas)
        n += uint64_t(a.width) * a.height;
    return n;
}

TEST(PainterDamage, SmallChangesGiveSmallDisjointAreasOverWhatChanged) {
    struct Case {
        const char* name;
        std::vector<ClippedPrimitive> before, now;
        std::vector<ScissorRect> changed; // must be covered
        uint64_t most;                    // pixels at most
    };
    auto moved_row = player(0.5f);
    std::get<Mesh>(moved_row[5].primitive) = quad(260, 205, 1260, 235, 0xFF404040);
    auto extra = player(0.5f);
    extra.insert(extra.begin() + 10, prim(quad(600, 300, 620, 320, 0xFF00FF00)));
    std::vector<Case> cases{
        {"progress moved", player(0.5f), player(0.51f), {{400, 770, 245, 4}}, 18 * 16 * 16},
        {"label changed colour", player(0.5f), player(0.5f, 0xFF00FFFF), {{360, 764, 30, 16}}, 48 * 32},
        {"progress and a far row",
         player(0.5f),
         [&] {
             auto p = moved_row;
             std::get<Mesh>(p[23].primitive) = quad(400, 770, 900, 774, 0xFFFFFFFF);
             return p;
         }(),
         {{640, 770, 5, 4}, {260, 120, 1000, 30}, {260, 205, 1000, 30}},
         120000},
        {"a primitive added", player(0.5f), extra, {{600, 300, 20, 20}}, 1280 * 800 / 2},
    };
    for (const auto& c : cases) {
        auto areas = damaged_areas(record(c.before), record(c.now));
        ASSERT_TRUE(areas) << c.name;
        EXPECT_FALSE(areas->empty()) << c.name;
        expect_disjoint_inside(*areas);
        for (const auto& r : c.changed)
            EXPECT_TRUE(covers(*areas, r)) << c.name;
        EXPECT_LE(pixels(*areas), c.most) << c.name;
    }
}

TEST(PainterDamage, NothingOrEverything) {
    auto same = damaged_areas(record(player(0.5f)), record(player(0.5f)));
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->empty());

    // What lies outside its clip draws nothing, so moving it changes nothing.
    auto hidden = [](float y) {
        auto p = player(0.5f);
        p.push_back(prim(quad(10, y, 50, y + 20), Rect{0, 0, 1280, 100}));
        return p;
    };
    auto clipped = damaged_areas(record(hidden(300)), record(hidden(400)));
    ASSERT_TRUE(clipped);
    EXPECT_TRUE(clipped->empty());

    const float light[4] = {1, 1, 1, 1};
    EXPECT_FALSE(damaged_areas(record(player(0.5f)), record(player(0.5f), {}, light))) << "clear colour";
    EXPECT_FALSE(damaged_areas(record(player(0.5f)), record(player(0.5f), {}, dark, {1280, 800, 2.0f})))
        << "scale";
    EXPECT_FALSE(damaged_areas(record(player(0.5f)), record(player(0.5f), {}, dark, {1024, 800, 1.0f})))
        << "size";
    auto with_callback = player(0.5f);
    with_callback.push_back(ClippedPrimitive{{0, 0, 10, 10}, PaintCallback{{0, 0, 10, 10}, nullptr}});
    EXPECT_FALSE(damaged_areas(record(with_callback), record(with_callback))) << "paint callback";
    auto layer = player(0.5f);
    std::get<Mesh>(layer[0].primitive).vertices[0].color = 0xFF202021;
    EXPECT_FALSE(damaged_areas(record(player(0.5f)), record(layer))) << "the full-window layer";
}

TEST(PainterDamage, NewTextureContentsRedrawWhatShowsThem) {
    TextureVersions before{{TextureId{TextureKind::Managed, 1}, 1}, {TextureId{TextureKind::Managed, 2}, 1}};
    TextureVersions after = before;
    after[TextureId{TextureKind::Managed, 2}] = 2; // the label's texture got new pixels
    auto areas = damaged_areas(record(player(0.5f), before), record(player(0.5f), after));
    ASSERT_TRUE(areas);
    ASSERT_FALSE(areas->empty());
    EXPECT_TRUE(covers(*areas, {360, 764, 30, 16}));
    EXPECT_LE(pixels(*areas), 48u * 32u);
}

TEST(PainterDamage, RendererDrawsEachAreaWithPrimitivesCutToIt) {
    testing::FakeGpu gpu;
    Renderer renderer(gpu, TextureFormat::Bgra8Unorm, RendererSettings{});
    for (uint64_t t : {1, 2}) {
        ImageDelta d{1, 1, {255, 255, 255, 255}, {}, std::nullopt};
        renderer.update_texture(TextureId{TextureKind::Managed, t}, d);
    }
    auto prims = player(0.5f);
    renderer.update_buffers(prims, size);
    FrameRecord rec = record(prims, renderer.texture_versions());
    const std::vector<ScissorRect> areas{{384, 768, 32, 16}, {0, 0, 16, 16}};
    testing::FakePass pass;
    renderer.render(pass, prims, size, areas, rec.mesh_boxes);
    // The bottom area meets the background, the last row, the bar, the progress and the label; the
    // corner the two layers under it. The other rows, far from both, are not drawn.
    EXPECT_EQ(pass.only("draw_indexed").size(), 5u + 2u);
    for (const auto& s : pass.only("scissor")) {
        const ScissorRect r{uint32_t(s.a), uint32_t(s.b), uint32_t(s.c), uint32_t(s.d)};
        if (r == ScissorRect{0, 0, 1280, 800})
            continue; // the reset after the last draw
        EXPECT_TRUE(intersect(r, areas[0]) == r || intersect(r, areas[1]) == r);
    }
}

} // namespace
} // namespace vorna::painter
