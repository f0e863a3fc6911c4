/*
 * Fills rounded rectangles by replaying vertices recorded from Dear ImGui's own tessellation. A
 * shape's size and radius pick one slot; when the slot matches, its points are copied into the
 * draw list at the new place and in the new colour. Otherwise AddRectFilled draws the shape, and
 * what it appended is recorded over the slot's old contents.
 */
#include "gui/fills.h"

#include <algorithm>
#include <bit>

#include <imgui/imgui_internal.h>

namespace vorna::gui {

void RoundedFills::fill(ImDrawList& list, ImVec2 min, ImVec2 max, ImU32 col, float radius) {
    // A square corner is four vertices either way.
    if (radius < 0.5f || (col & IM_COL32_A_MASK) == 0) {
        list.AddRectFilled(min, max, col, radius);
        return;
    }
    const float width = max.x - min.x, height = max.y - min.y;
    const bool smooth = (list.Flags & ImDrawListFlags_AntiAliasedFill) != 0;
    const float max_error = list._Data->CircleSegmentMaxError;
    const uint32_t key = std::bit_cast<uint32_t>(width) * 73856093u ^ std::bit_cast<uint32_t>(height) * 19349663u ^
                         std::bit_cast<uint32_t>(radius) * 83492791u;
    // The hash only picks the slot. The comparison below decides, and it includes the list's
    // smoothing settings, since they change the triangles for the same size.
    Shape& s = shapes_[key % shapes_.size()];
    if (s.set && s.width == width && s.height == height && s.radius == radius && s.fringe == list._FringeScale &&
        s.max_error == max_error && s.smooth == smooth) {
        const int vertices = static_cast<int>(s.points.size()), indices = static_cast<int>(s.index.size());
        list.PrimReserve(indices, vertices); // starts a new vertex range when 16-bit indices run out
        const ImVec2 uv = list._Data->TexUvWhitePixel;
        const ImU32 clear = col & ~IM_COL32_A_MASK;
        ImDrawVert* v = list._VtxWritePtr;
        for (int k = 0; k < vertices; ++k)
            v[k] = ImDrawVert{ImVec2(s.points[k].at.x + min.x, s.points[k].at.y + min.y), uv, s.points[k].edge ? clear : col};
        // Read after PrimReserve, which may restart the count at 0 for a new vertex range. With
        // base 100, a stored index 3 becomes 103.
        const auto base = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
        ImDrawIdx* ix = list._IdxWritePtr;
        for (int i = 0; i < indices; ++i)
            ix[i] = static_cast<ImDrawIdx>(base + s.index[i]);
        list._VtxWritePtr += vertices;
        list._IdxWritePtr += indices;
        list._VtxCurrentIdx += static_cast<unsigned>(vertices);
        return;
    }
    const int first_vertex = list.VtxBuffer.Size, first_index = list.IdxBuffer.Size;
    list.AddRectFilled(min, max, col, radius);
    const int vertices = list.VtxBuffer.Size - first_vertex, indices = list.IdxBuffer.Size - first_index;
    if (vertices <= 0 || indices <= 0)
        return;
    const ImDrawIdx* ix = list.IdxBuffer.Data + first_index;
    // Indices count from the list's current vertex range, so the lowest is subtracted before
    // storing: 40 to 63 over 24 vertices passes the check and is kept as 0 to 23.
    const ImDrawIdx lowest = *std::min_element(ix, ix + indices);
    const ImDrawIdx highest = *std::max_element(ix, ix + indices);
    // Kept only when its triangles use exactly the vertices it added.
    if (highest - lowest + 1 != vertices)
        return;
    s.set = true;
    s.width = width;
    s.height = height;
    s.radius = radius;
    s.fringe = list._FringeScale;
    s.max_error = max_error;
    s.smooth = smooth;
    s.points.resize(static_cast<size_t>(vertices));
    const ImDrawVert* v = list.VtxBuffer.Data + first_vertex;
    // Only vertices of the smoothed edge differ from col: their alpha is zero, while col's is
    // nonzero here.
    for (int k = 0; k < vertices; ++k)
        s.points[k] = {ImVec2(v[k].pos.x - min.x, v[k].pos.y - min.y), v[k].col != col};
    s.index.resize(static_cast<size_t>(indices));
    for (int i = 0; i < indices; ++i)
        s.index[i] = static_cast<ImDrawIdx>(ix[i] - lowest);
}

} // namespace vorna::gui
