// The renderer's bookkeeping against the recording fake: buffer growth and ranges, scissor
// rectangles, the texture and sampler tables, uniform writes.
#include <gtest/gtest.h>

#include "painter/fake_gpu.h"
#include "painter/renderer.h"

namespace vorna::painter {
namespace {

using testing::FakeGpu;

// Four corners and two triangles that share corners 0 and 2. The buffer tests below count on this
// shape: six indices of 4 bytes make 24 bytes a quad, four vertices of 20 bytes make 80.
Mesh quad(TextureId tex, float x0 = 0, float y0 = 0, float x1 = 10, float y1 = 10) {
    Mesh m;
    m.texture = tex;
    m.vertices = {{x0, y0, 0, 0, 0xFFFFFFFF},
                  {x1, y0, 1, 0, 0xFFFFFFFF},
                  {x1, y1, 1, 1, 0xFFFFFFFF},
                  {x0, y1, 0, 1, 0xFFFFFFFF}};
    m.indices = {0, 1, 2, 0, 2, 3};
    return m;
}

// The default clip covers the whole 100 x 100 target used in the buffer and render tests, so a
// mesh is clipped away there only when a test passes its own clip.
ClippedPrimitive prim(Mesh m, Rect clip = {0, 0, 100, 100}) {
    return ClippedPrimitive{clip, std::move(m)};
}

// Four bytes a texel and no position, which makes it a whole image: it creates or replaces a
// texture. Tests set pos afterwards to turn it into a patch.
ImageDelta image(uint32_t w, uint32_t h, SamplingOptions o = {}) {
    return ImageDelta{w, h, std::vector<uint8_t>(size_t(w) * h * 4, 255), o, std::nullopt};
}

const TextureId tex1{TextureKind::Managed, 1};
const TextureId tex2{TextureKind::Managed, 2};

TEST(PainterRenderer, BufferCapacityGrowsByDoublingOrToTheNeed) {
    // Doubling wins when it is enough: 20481 bytes in 20480 give 40960. When it is not, as with
    // 100000, the need itself is taken. A smaller or equal need leaves the capacity alone, so
    // buffers never shrink.
    struct Case {
        uint64_t capacity, required, expected;
    } cases[] = {{20480, 20481, 40960}, {20480, 100000, 100000}, {12288, 100, 12288}, {12288, 12288, 12288}};
    for (const auto& c : cases)
        EXPECT_EQ(grown_capacity(c.capacity, c.required), c.expected) << c.capacity << " " << c.required;
}

TEST(PainterRenderer, UploadsAllMeshesIntoOneBufferWithPerMeshRanges) {
    FakeGpu gpu;
    Renderer r(gpu, TextureFormat::Bgra8Unorm, {});
    TargetSize size{100, 100, 1};
    std::vector<ClippedPrimitive> frame{prim(quad(tex1)), prim(quad(tex2))};
    r.update_buffers(frame, size);
    ASSERT_EQ(r.index_buffer().ranges.size(), 2u);
    // Ranges are start and end in bytes. The first quad's indices take 0 to 24, so the second's
    // run from 24 to 48.
    EXPECT_EQ(r.index_buffer().ranges[1], (std::pair<uint64_t, uint64_t>(24, 48)));
    EXPECT_EQ(r.vertex_buffer().ranges[1], (std::pair<uint64_t, uint64_t>(80, 160)));
    // One staging write for the indices and one for the vertices, however many meshes the frame
    // has.
    EXPECT_EQ(gpu.count("staging"), 2u);

    // A frame without meshes writes nothing and keeps the last ranges.
    gpu.log.clear();
    r.update_buffers({}, size);
    EXPECT_EQ(gpu.count("staging"), 0u);
    EXPECT_EQ(r.index_buffer().ranges.size(), 2u);

    // A big frame replaces the vertex buffer with one twice as large.
    Mesh big;
    big.texture = tex1;
    // 1500 vertices of 20 bytes need 30000 bytes: more than the vertex buffer holds at first, less
    // than its double of 40960. The three indices need 12 bytes, so the index buffer must keep its
    // initial capacity.
    big.vertices.resize(1500);
    big.indices = {0, 1, 2};
    std::vector<ClippedPrimitive> large{prim(big)};
    r.update_buffers(large, size);
    EXPECT_EQ(r.vertex_buffer().capacity, 40960u);
    EXPECT_EQ(r.index_buffer().capacity, Renderer::initial_index_capacity);
    EXPECT_EQ(gpu.count("create_buffer 0 40960"), 1u);

    // When the GPU hands out no staging memory, the update must throw; going on would leave the
    // buffers without this frame's data.
    gpu.fail_staging = true;
    EXPECT_THROW(r.update_buffers(large, size), InternalFailure);
}

TEST(PainterRenderer, ScissorRectangles) {
    // Clips are in points and scissors in pixels, as x, y, width and height, at 1.5 pixels a
    // point. The clip from (100, 50) starts at pixel (150, 75), which leaves 200 - 150 = 50 by 100
    // - 75 = 25 pixels of the target.
    TargetSize size{200, 100, 1.5f};
    struct Case {
        Rect clip;
        std::optional<ScissorRect> expected;
    } cases[] = {
        {{0, 0, 10, 10}, ScissorRect{0, 0, 15, 15}},
        {{-20, -20, -1, -1}, std::nullopt},                  // left of and above the target
        {{10, 10, 10.2f, 30}, std::nullopt},                 // rounds to zero width
        {{100, 50, 500, 500}, ScissorRect{150, 75, 50, 25}}, // cut at the right and bottom
        {{1, 0, 3, 1}, ScissorRect{2, 0, 3, 2}},             // halves round away from zero
        {{NAN, 0, 10, 10}, ScissorRect{0, 0, 15, 15}},
    };
    // Edges are rounded first and the width is taken from the rounded edges: 10 and 10.2 become 15
    // and 15.3, both 15, so nothing is left. For 1 to 3 the edges 1.5 and 4.5 become 2 and 5,
    // width 3; rounding halves to even would give 4 and width 2. A NaN edge counts as 0.
    for (const auto& c : cases)
        EXPECT_EQ(scissor_for(c.clip, size), c.expected) << c.clip.min_x << "," << c.clip.min_y;
}

TEST(PainterRenderer, RenderSkipsClippedAndUntexturedMeshesButKeepsTheirRanges) {
    FakeGpu gpu;
    Renderer r(gpu, TextureFormat::Bgra8Unorm, {});
    r.update_texture(tex1, image(2, 2));
    TargetSize size{100, 100, 1};
    TextureId missing{TextureKind::Managed, 99};
    // The first mesh lies outside the target by its clip, the second names a texture that was
    // never uploaded, and only the third can be drawn.
    std::vector<ClippedPrimitive> frame{prim(quad(tex1), {-10, -10, -5, -5}), prim(quad(missing)),
                                        prim(quad(tex1))};
    r.update_buffers(frame, size);
    testing::FakePass pass;
    r.render(pass, frame, size);
    auto draws = pass.only("draw_indexed");
    ASSERT_EQ(draws.size(), 1u);
    auto index = pass.only("index");
    ASSERT_EQ(index.size(), 1u);
    // Each quad has 24 bytes of indices, so the third starts at 48. If skipped meshes did not use
    // up their range, it would be drawn with the first mesh's data.
    EXPECT_EQ(index[0].b, 48u) << "the third mesh draws from its own range";
    EXPECT_EQ(index[0].c, 72u);
    // A scissor command follows the last draw, so a mesh's clip does not outlast render() in the
    // pass.
    EXPECT_EQ(pass.commands.back().op, "scissor");
    EXPECT_EQ(pass.commands.back().c, 100u);

    testing::FakePass empty;
    r.render(empty, {}, size);
    ASSERT_EQ(empty.commands.size(), 1u) << "only the full-target scissor";
    EXPECT_EQ(empty.commands[0].op, "scissor");

    // This renderer had no update_buffers() call and so has no ranges for the three meshes.
    // render() must refuse the frame instead of reading past its list.
    Renderer fresh(gpu, TextureFormat::Bgra8Unorm, {});
    testing::FakePass early;
    EXPECT_THROW(fresh.render(early, frame, size), InternalFailure);
}

TEST(PainterRenderer, TextureTableAndSamplers) {
    FakeGpu gpu;
    Renderer r(gpu, TextureFormat::Rgba8Unorm, {});
    SamplingOptions linear{}, nearest{Filter::Nearest, Filter::Nearest};
    r.update_texture(tex1, image(4, 4, linear));
    Handle group = r.textures().at(tex1).bind_group;
    Handle texture = r.textures().at(tex1).texture;

    ImageDelta patch = image(2, 2, linear);
    // With a position the image is a patch: it is written into the existing 4 x 4 texture at 1,1
    // and creates nothing.
    patch.pos = std::pair<uint64_t, uint64_t>(1, 1);
    r.update_texture(tex1, patch);
    EXPECT_EQ(r.textures().at(tex1).bind_group, group) << "same options keep the bind group";
    EXPECT_EQ(r.textures().at(tex1).texture, texture);
    EXPECT_EQ(gpu.texture_size(texture), (Extent{4, 4, 1})) << "a patch keeps the size";
    EXPECT_EQ(gpu.log.back(), fmt::format("write_texture {} 1,1 2x2", texture));

    patch.options = nearest;
    r.update_texture(tex1, patch);
    // The bind group ties the texture to a sampler, so new filter options need a new group even
    // though the texture stays the same.
    Handle new_group = r.textures().at(tex1).bind_group;
    EXPECT_NE(new_group, group);
    EXPECT_EQ(gpu.samplers.at(gpu.groups.at(new_group).second).mag, Filter::Nearest);

    // A whole image under the same id replaces the texture.
    r.update_texture(tex1, image(8, 8));
    EXPECT_NE(r.textures().at(tex1).texture, texture);
    // The replaced texture must be destroyed as well, or each whole image under a known id would
    // leak one.
    EXPECT_FALSE(gpu.textures.at(texture).alive);

    // Options that differ only in the mipmap filter are two table entries.
    SamplingOptions mip = linear;
    mip.mipmap = Filter::Linear;
    r.update_texture(tex2, image(1, 1, mip));
    // The three are linear, nearest and linear with the mipmap filter. The 8 x 8 image went back
    // to the default options and reused the first entry.
    EXPECT_EQ(r.sampler_count(), 3u);

    Handle t2 = r.textures().at(tex2).texture;
    r.free_texture(tex2);
    EXPECT_FALSE(r.textures().count(tex2));
    EXPECT_FALSE(gpu.textures.at(t2).alive);
    r.free_texture(tex2); // unknown: ignored

    // The copy keeps its position, so it is a patch for an id that has no texture to write into.
    ImageDelta unknown = patch;
    EXPECT_THROW(r.update_texture(TextureId{TextureKind::Managed, 55}, unknown), InternalFailure);
    ImageDelta wrong = image(2, 2);
    // 15 bytes are left where 2 x 2 texels need 16.
    wrong.pixels.pop_back();
    EXPECT_THROW(r.update_texture(tex1, wrong), InternalFailure);
    r.register_user_texture(TextureId{TextureKind::User, 3}, 77);
    EXPECT_THROW(r.update_texture(TextureId{TextureKind::User, 3}, patch), InternalFailure);
}

TEST(PainterRenderer, CoverageTexturesTakeOneBytePerTexel) {
    FakeGpu gpu;
    Renderer r(gpu, TextureFormat::Rgba8Unorm, {});
    // The last field marks coverage: 4 x 2 texels take 8 bytes, not 32, and the texture becomes
    // Alpha8Unorm.
    ImageDelta atlas{4, 2, std::vector<uint8_t>(8, 200), {}, std::nullopt, true};
    r.update_texture(tex1, atlas);
    Handle texture = r.textures().at(tex1).texture;
    EXPECT_EQ(gpu.texture_format(texture), TextureFormat::Alpha8Unorm);
    EXPECT_EQ(gpu.texture_size(texture), (Extent{4, 2, 1}));

    ImageDelta rgba_size = atlas;
    // 32 bytes would be right for a 4 x 2 colour image, but the coverage flag is still set.
    rgba_size.pixels.resize(32);
    EXPECT_THROW(r.update_texture(tex2, rgba_size), InternalFailure) << "four bytes a texel are not coverage";
    // The patch is valid in itself, with 16 bytes for 2 x 2 texels; it is refused because the
    // texture under tex1 holds one byte a texel.
    ImageDelta colour_patch = image(2, 2);
    colour_patch.pos = std::pair<uint64_t, uint64_t>(0, 0);
    EXPECT_THROW(r.update_texture(tex1, colour_patch), InternalFailure) << "colours cannot patch coverage";
}

TEST(PainterRenderer, UniformWrittenOnlyWhenTheScreenSizeChanges) {
    FakeGpu gpu;
    Renderer r(gpu, TextureFormat::Bgra8Unorm, {});
    // Counts from here, so that writes made while constructing the renderer do not matter.
    int base = gpu.uniform_writes;
    r.update_buffers({}, TargetSize{800, 600, 1});
    r.update_buffers({}, TargetSize{800, 600, 1});
    EXPECT_EQ(gpu.uniform_writes, base + 1);
    // The pixels are the same but the scale is not. The uniform holds the size in points, 800 / 2
    // = 400 wide, so it has to be written again.
    r.update_buffers({}, TargetSize{800, 600, 2});
    EXPECT_EQ(gpu.uniform_writes, base + 2);
    EXPECT_FLOAT_EQ(r.locals().screen_size[0], 400.0f);
    EXPECT_EQ(r.locals().dithering, 1u);
}

TEST(PainterRenderer, FragmentPathFollowsTheOutputFormat) {
    struct Case {
        TextureFormat format;
        bool linear;
    } cases[] = {{TextureFormat::Bgra8Unorm, false},
                 {TextureFormat::Rgba8Unorm, false},
                 {TextureFormat::Bgra8UnormSrgb, true},
                 {TextureFormat::Rgba8UnormSrgb, true}};
    for (const auto& c : cases) {
        FakeGpu gpu;
        Renderer r(gpu, c.format, {});
        // An sRGB target encodes linear colours on write, so the shader must put out linear values
        // there; for plain Unorm targets it must not. The fake records the choice too, which shows
        // that the pipeline got the same answer as the accessor.
        EXPECT_EQ(r.uses_linear_framebuffer(), c.linear) << format_name(c.format);
        EXPECT_EQ(gpu.linear, c.linear);
    }
}

} // namespace
} // namespace vorna::painter
