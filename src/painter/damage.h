#pragma once
// What of a frame differs from the last one drawn on the same target, as a few disjoint pixel
// rectangles: a frame where only the progress moved shades those pixels and keeps the rest.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "painter/gpu.h"
#include "painter/types.h"

namespace vorna::painter {

// One triangle as it reaches the target: a hash of all that decides its pixels (clip, texture and
// the version of its contents, vertices) and the pixel box it can touch, cut to its clip.
struct DrawnTriangle {
    uint64_t hash = 0;
    ScissorRect box;
};

// Enough of a drawn frame to tell what the next one changes.
struct FrameRecord {
    TargetSize size;
    std::array<float, 4> clear{};
    bool has_callback = false;            // a paint callback draws what no record can tell
    std::vector<DrawnTriangle> triangles; // in drawing order; those that touch nothing are left out
    std::vector<ScissorRect> mesh_boxes;  // per primitive: the union of its triangles' boxes
};

// Texture contents change under the same id: each upload gives the id a new version.
using TextureVersions = std::map<TextureId, uint64_t>;

FrameRecord record_frame(const TargetSize& size, const float clear[4],
                         std::span<const ClippedPrimitive> primitives, const TextureVersions& versions);

// The areas of `now` to draw again over `before`, disjoint, at most `max_areas`: empty when nothing
// changed, none when the whole target must be drawn (other size, scale or clear colour, a paint
// callback, or changes over most of it).
inline constexpr size_t max_damage_areas = 6;
std::optional<std::vector<ScissorRect>> damaged_areas(const FrameRecord& before, const FrameRecord& now);

std::optional<ScissorRect> intersect(const ScissorRect& a, const ScissorRect& b);

} // namespace vorna::painter
