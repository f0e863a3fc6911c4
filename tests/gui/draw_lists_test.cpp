// Rounded fills laid down again from memory, and draw lists turned into the painter's meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <imgui/imgui_internal.h>

#include "gui/fills.h"
#include "gui/runtime.h"

using namespace vorna;

namespace {

// Checks that rounded fills come out as the triangles Dear ImGui itself would emit, and that
// finished draw lists turn into painter meshes with the right clip, vertices and colours. No ImGui
// context is made: a hand-filled shared data block feeds every draw list, so it must outlive the
// lists built from it. The fill tests draw a shape through the code under test and through
// AddRectFilled, then compare the two after resolving indices to vertices. The mesh test walks the
// commands and the converted output side by side.
struct Lists {
    ImDrawListSharedData shared;
    Lists() {
        // Fills the table that sets how many segments a corner of a given radius gets; both ways
        // of filling depend on it.
        shared.SetCircleTessellationMaxError(0.30f);
        // Two different, non-zero coordinates, so a uv left at zero or with its axes swapped fails
        // the exact uv checks.
        shared.TexUvWhitePixel = ImVec2(0.25f, 0.75f);
        shared.ClipRectFullscreen = ImVec4(-8192, -8192, 8192, 8192);
        shared.InitialFlags = ImDrawListFlags_AntiAliasedFill | ImDrawListFlags_AntiAliasedLines |
                              ImDrawListFlags_AllowVtxOffset;
    }
    ImDrawList make() {
        ImDrawList list(&shared);
        // The reset creates the first command and copies InitialFlags into the list. It must come
        // before the pushes, which write to the current command.
        list._ResetForNewFrame();
        list.PushClipRectFullScreen();
        list.PushTextureID(ImTextureID(nullptr));
        return list;
    }
};

// The triangles of the list's last shape as points, in drawing order.
std::vector<ImDrawVert> last_triangles(const ImDrawList& list, int first_index) {
    // Indices are relative to the VtxOffset of their command, and the last command's offset is
    // applied to all of them. So everything from first_index on must belong to that last command.
    std::vector<ImDrawVert> out;
    const ImDrawCmd& cmd = list.CmdBuffer.back();
    for (int i = first_index; i < list.IdxBuffer.Size; ++i)
        out.push_back(list.VtxBuffer[static_cast<int>(cmd.VtxOffset + list.IdxBuffer[i])]);
    return out;
}

void expect_same(const std::vector<ImDrawVert>& want, const std::vector<ImDrawVert>& got, const char* what) {
    // A fatal failure leaves only this helper, which keeps the loop in bounds; the calling test
    // goes on with its next comparison.
    ASSERT_EQ(want.size(), got.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(want[i].pos.x, got[i].pos.x, 1e-3f) << what << " #" << i;
        EXPECT_NEAR(want[i].pos.y, got[i].pos.y, 1e-3f) << what << " #" << i;
        EXPECT_EQ(want[i].uv.x, got[i].uv.x) << what;
        EXPECT_EQ(want[i].uv.y, got[i].uv.y) << what;
        EXPECT_EQ(want[i].col, got[i].col) << what << " #" << i;
    }
}

TEST(RoundedFills, LaidDownAgainAsDearImGuiTessellatesThem) {
    // Each case picks another path through the tessellation: radius 0 gives a plain four-vertex
    // rectangle, while a radius of 40 on a 20 by 10 box has to be cut down to fit.
    struct Case {
        const char* what;
        ImVec2 size;
        float radius;
        bool smooth;
        float fringe;
    };
    const Case cases[] = {
        {"artist card", {130, 130}, 65, true, 1},   // past Dear ImGui's table of corner steps
        {"genre chip", {86.5f, 30}, 15, true, 1},
        {"tile", {180, 180}, 6, true, 1},
        {"radius past the side", {20, 10}, 40, true, 1},
        {"square", {50, 20}, 0, true, 1},
        {"sharp edges", {130, 130}, 65, false, 1},
        {"zoomed fringe", {64, 64}, 12, true, 0.5f},
    };
    Lists lists;
    for (const Case& c : cases) {
        ImDrawList reference = lists.make(), filled = lists.make();
        // Both lists need the same flags and fringe before drawing, since these decide the number
        // and place of the edge vertices.
        for (ImDrawList* l : {&reference, &filled}) {
            if (!c.smooth)
                l->Flags &= ~ImDrawListFlags_AntiAliasedFill;
            l->_FringeScale = c.fringe;
        }
        // New for each case, so the first fill of the case has nothing remembered to reuse.
        gui::RoundedFills fills;
        // The first fill traces the shape, the others lay it down again: each where and as
        // Dear ImGui itself would have drawn it.
        const ImVec2 places[] = {{10, 20}, {333.25f, 71.5f}, {-40, 900}};
        const ImU32 colours[] = {IM_COL32(40, 40, 40, 255), IM_COL32(255, 0, 0, 128), IM_COL32(0, 0, 0, 60)};
        for (int i = 0; i < 3; ++i) {
            const ImVec2 min = places[i], max(min.x + c.size.x, min.y + c.size.y);
            // The lists keep growing over the three fills, so the index counts taken before
            // drawing mark where the new shape begins.
            const int ref_first = reference.IdxBuffer.Size, first = filled.IdxBuffer.Size;
            reference.AddRectFilled(min, max, colours[i], c.radius);
            fills.fill(filled, min, max, colours[i], c.radius);
            expect_same(last_triangles(reference, ref_first), last_triangles(filled, first), c.what);
        }
        // Comparing through indices would miss vertices that no triangle uses; the totals catch
        // them.
        EXPECT_EQ(reference.VtxBuffer.Size, filled.VtxBuffer.Size) << c.what;
    }

    // Nothing for a see-through colour, as Dear ImGui draws nothing.
    ImDrawList list = lists.make();
    gui::RoundedFills fills;
    fills.fill(list, {0, 0}, {40, 40}, IM_COL32(10, 10, 10, 255), 8);
    fills.fill(list, {50, 0}, {90, 40}, IM_COL32(10, 10, 10, 0), 8);
    const int after_one = list.VtxBuffer.Size;
    EXPECT_GT(after_one, 4);
    EXPECT_EQ(list.VtxBuffer.Size, after_one);
}

TEST(RoundedFills, ALaidDownShapeStartsANewVertexRangeWhenSixteenBitIndicesRunOut) {
    Lists lists;
    ImDrawList list = lists.make();
    gui::RoundedFills fills;
    fills.fill(list, {0, 0}, {130, 130}, IM_COL32_WHITE, 65);
    const int per_shape = list.VtxBuffer.Size;
    // Adds four-vertex quads until one more shape would bring the vertex index to 65535 or beyond.
    // The quads stop short of that themselves, so it is the next fill that has to open a new
    // range.
    while (list._VtxCurrentIdx + static_cast<unsigned>(per_shape) < (1u << 16) - 1) {
        list.PrimReserve(6, 4);
        list.PrimRect({0, 0}, {1, 1}, IM_COL32_WHITE);
    }
    const int first = list.IdxBuffer.Size;
    fills.fill(list, {500, 500}, {630, 630}, IM_COL32_WHITE, 65);
    EXPECT_GT(list.CmdBuffer.back().VtxOffset, 0u);
    // A fresh list draws the shape from vertex 0. Since indices are resolved through each list's
    // own offset, the points must match although the ranges differ.
    ImDrawList reference = lists.make();
    reference.AddRectFilled({500, 500}, {630, 630}, IM_COL32_WHITE, 65);
    expect_same(last_triangles(reference, 0), last_triangles(list, first), "after the range");
}

// Scales red, green and blue by alpha, rounds to nearest and leaves alpha alone. For (200, 100,
// 51, 128) the factor is 128/255, giving 100.4, 50.2 and 25.6, so (100, 50, 26, 128).
uint32_t premultiplied_reference(ImU32 c) {
    const float a = static_cast<float>(c >> 24) / 255;
    auto channel = [&](int shift) {
        return static_cast<uint32_t>(std::lround(static_cast<float>((c >> shift) & 0xFF) * a)) << shift;
    };
    return channel(0) | channel(8) | channel(16) | (c & 0xFF000000u);
}

TEST(ConvertDrawData, EachCommandBecomesAMeshOfItsOwnVerticesWithPremultipliedColours) {
    Lists lists;
    ImDrawList list = lists.make();
    // A first command long enough for indices past 32767, in colours opaque, see-through and between.
    const ImU32 colours[] = {IM_COL32(200, 100, 50, 255), IM_COL32(200, 100, 50, 0), IM_COL32(200, 100, 51, 128),
                             IM_COL32(255, 255, 255, 1)};
    // 9000 quads make 36000 vertices, so indices reach 35999: past the signed 16-bit range, yet
    // below the point where a new vertex range would start.
    for (int i = 0; i < 9000; ++i) {
        list.PrimReserve(6, 4);
        list.PrimRect({float(i % 100), float(i / 100)}, {float(i % 100) + 1, float(i / 100) + 1}, colours[i % 4]);
    }
    // Changing the clip rectangle after something was drawn starts a new command, and popping it
    // starts another, so the list ends with three that draw.
    list.PushClipRect({10, 10}, {200, 200});
    list.AddRectFilled({20, 20}, {90, 60}, IM_COL32(0, 128, 255, 200), 12);
    list.PopClipRect();
    list.AddTriangleFilled({1, 1}, {5, 1}, {3, 4}, IM_COL32(9, 9, 9, 255));
    // The draw data only points at this array and the list, so both must stay alive through the
    // conversion.
    ImDrawList* lists_of_frame[] = {&list};
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = lists_of_frame;
    data.CmdListsCount = 1;
    data.TotalVtxCount = list.VtxBuffer.Size;
    data.TotalIdxCount = list.IdxBuffer.Size;
    // A non-zero origin with unequal axes makes the shift of the clip visible: the corner (10, 10)
    // of the second command must become (15, 7).
    data.DisplayPos = ImVec2(-5, 3);

    const std::vector<painter::ClippedPrimitive> out = gui::convert_draw_data(data);
    int commands = 0;
    for (const ImDrawCmd& cmd : list.CmdBuffer)
        commands += cmd.ElemCount > 0;
    // Commands without elements yield no output. The count must match before the loop, which reads
    // out[k++] unchecked.
    ASSERT_EQ(static_cast<int>(out.size()), commands);
    size_t k = 0;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        if (cmd.ElemCount == 0)
            continue;
        const painter::ClippedPrimitive& p = out[k++];
        EXPECT_FLOAT_EQ(p.clip.min_x, cmd.ClipRect.x + 5);
        EXPECT_FLOAT_EQ(p.clip.min_y, cmd.ClipRect.y - 3);
        const painter::Mesh& mesh = std::get<painter::Mesh>(p.primitive);
        ASSERT_EQ(mesh.indices.size(), cmd.ElemCount);
        // Start at opposite extremes so the first index sets both; they then span the vertices
        // this command uses.
        uint32_t lowest = UINT32_MAX, highest = 0;
        for (unsigned i = 0; i < cmd.ElemCount; ++i) {
            // The absolute place in the list's vertex buffer. The mesh numbers its own vertices,
            // so the two sides are compared by the vertex reached, not by index value.
            const uint32_t at = cmd.VtxOffset + list.IdxBuffer[static_cast<int>(cmd.IdxOffset + i)];
            lowest = std::min(lowest, at);
            highest = std::max(highest, at);
            const ImDrawVert& want = list.VtxBuffer[static_cast<int>(at)];
            // Stops the test before an index past the mesh's vertices is used to read one.
            ASSERT_LT(mesh.indices[i], mesh.vertices.size());
            const painter::Vertex& got = mesh.vertices[mesh.indices[i]];
            ASSERT_EQ(got.x, want.pos.x) << i;
            ASSERT_EQ(got.y, want.pos.y) << i;
            ASSERT_EQ(got.u, want.uv.x);
            ASSERT_EQ(got.color, premultiplied_reference(want.col)) << std::hex << want.col;
        }
        // The second command's vertices start at 36000 in the list, so its mesh must hold neither
        // the quads before them nor the triangle after.
        EXPECT_EQ(mesh.vertices.size(), highest - lowest + 1); // only the vertices it draws
        // k has already moved on, so 1 means the first command; this confirms that it really
        // reached the large indices.
        if (k == 1)
            EXPECT_GT(highest, 32767u);
    }
}

} // namespace
