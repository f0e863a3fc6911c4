/*
 * Turns the primitives of a frame into a record of hashed triangles with their pixel boxes, and
 * compares two such records to find which pixels must be drawn again. record_frame walks the
 * primitives in drawing order; damaged_areas strips the common start and end of two triangle
 * lists, marks the boxes of what remains on a grid of tiles and joins the marked tiles into
 * rectangles. Nothing is kept between calls, so the caller holds the earlier record and the
 * texture versions. A missing result asks for a whole redraw, while an empty list means no pixel
 * changed.
 */
#include "painter/damage.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "painter/renderer.h"

namespace vorna::painter {

namespace {

constexpr uint64_t key0 = 0xa4093822299f31d0ull;
constexpr uint64_t key1 = 0x082efa98ec4e6c89ull;
constexpr uint64_t key2 = 0x452821e638d01377ull;

// Widens to 128 bits because the upper half of the product is part of the result; a plain 64-bit
// multiply would drop it.
uint64_t fold(uint64_t a, uint64_t b) {
    unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

// Packs the raw bits, a in the low half and b in the high half, so 0.0 and -0.0 count as different
// values.
uint64_t pair(float a, float b) {
    return uint64_t(std::bit_cast<uint32_t>(a)) | uint64_t(std::bit_cast<uint32_t>(b)) << 32;
}

// Carries the earlier hash h through both folds, so the order of the vertices counts as well as
// their values.
uint64_t mix_vertex(uint64_t h, const Vertex& v) {
    h = fold(h ^ pair(v.x, v.y) ^ key0, pair(v.u, v.v) ^ key1);
    return fold(h ^ v.color ^ key2, key1);
}

uint64_t area(const ScissorRect& r) {
    // Widened before multiplying, so a large rectangle does not wrap at 32 bits.
    return uint64_t(r.width) * r.height;
}

ScissorRect unite(const ScissorRect& a, const ScissorRect& b) {
    // An empty rectangle adds nothing. Without these two checks the default one at the origin
    // would stretch the union: with {100, 50, 10, 10} it would give 110 by 60 pixels from the
    // corner.
    if (area(a) == 0)
        return b;
    if (area(b) == 0)
        return a;
    uint32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    uint32_t x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return ScissorRect{x0, y0, x1 - x0, y1 - y0};
}

// Pixel bound of a coordinate in points, one pixel wider than the rasteriser can reach.
uint32_t pixel_floor(float points, float ppp, uint32_t limit) {
    // At a scale of 1.5, 10.3 points are 15.45 pixels: this bound becomes 14 and pixel_ceil gives
    // 17.
    float v = std::floor(points * ppp) - 1.0f;
    // The limits are tested before the cast, because converting a float outside the range of
    // uint32_t is undefined.
    return v <= 0.0f ? 0u : v >= float(limit) ? limit : static_cast<uint32_t>(v);
}
uint32_t pixel_ceil(float points, float ppp, uint32_t limit) {
    float v = std::ceil(points * ppp) + 1.0f;
    return v <= 0.0f ? 0u : v >= float(limit) ? limit : static_cast<uint32_t>(v);
}

// The pixels a triangle can touch, cut to its clip; empty when it touches none.
std::optional<ScissorRect> triangle_box(const Vertex& a, const Vertex& b, const Vertex& c,
                                        const ScissorRect& clip, const TargetSize& size) {
    float lo_x = std::min({a.x, b.x, c.x}), hi_x = std::max({a.x, b.x, c.x});
    float lo_y = std::min({a.y, b.y, c.y}), hi_y = std::max({a.y, b.y, c.y});
    if (!std::isfinite(lo_x) || !std::isfinite(hi_x) || !std::isfinite(lo_y) || !std::isfinite(hi_y))
        return clip; // nothing certain about where it lands: all of its clip
    float ppp = size.pixels_per_point;
    uint32_t x0 = pixel_floor(lo_x, ppp, size.width_px), x1 = pixel_ceil(hi_x, ppp, size.width_px);
    uint32_t y0 = pixel_floor(lo_y, ppp, size.height_px), y1 = pixel_ceil(hi_y, ppp, size.height_px);
    // A triangle far enough off the target has both bounds clamped to the same edge, for example 0
    // and 0 when it lies to the left.
    if (x1 <= x0 || y1 <= y0)
        return std::nullopt;
    return intersect(ScissorRect{x0, y0, x1 - x0, y1 - y0}, clip);
}

} // namespace

std::optional<ScissorRect> intersect(const ScissorRect& a, const ScissorRect& b) {
    uint32_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    uint32_t x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Right and bottom edges are exclusive, so rectangles that merely touch share no pixel: {0, 0,
    // 10, 10} and {10, 0, 5, 5} give x0 = x1 = 10 and no result.
    if (x1 <= x0 || y1 <= y0)
        return std::nullopt;
    return ScissorRect{x0, y0, x1 - x0, y1 - y0};
}

FrameRecord record_frame(const TargetSize& size, const float clear[4],
                         std::span<const ClippedPrimitive> primitives, const TextureVersions& versions) {
    FrameRecord record;
    record.size = size;
    std::copy(clear, clear + 4, record.clear.begin());
    record.mesh_boxes.reserve(primitives.size());
    // Counted up front so the list is allocated once; it is an upper bound, since triangles that
    // touch nothing are not stored.
    size_t total = 0;
    for (const auto& prim : primitives)
        if (const Mesh* mesh = std::get_if<Mesh>(&prim.primitive))
            total += mesh->indices.size() / 3;
    record.triangles.reserve(total);
    for (const auto& prim : primitives) {
        // Starts empty, so unite takes over the first box as it is. Each path through this loop
        // pushes exactly one box, which keeps mesh_boxes at the same index as its primitive.
        ScissorRect mesh_box;
        const Mesh* mesh = std::get_if<Mesh>(&prim.primitive);
        auto clip = scissor_for(prim.clip, size);
        if (!mesh) {
            record.has_callback = true;
            record.mesh_boxes.push_back(clip.value_or(ScissorRect{}));
            continue;
        }
        // What the renderer draws nothing of (no clip left, an empty mesh) stays out.
        if (!clip || mesh->indices.empty() || mesh->vertices.empty()) {
            record.mesh_boxes.push_back(mesh_box);
            continue;
        }
        auto version = versions.find(mesh->texture);
        // The key holds what all triangles of the mesh share. A new clip or a new texture version
        // therefore changes the hash of each of them, even when no vertex moved.
        uint64_t key = fold(uint64_t(clip->x) | uint64_t(clip->y) << 32,
                            uint64_t(clip->width) | uint64_t(clip->height) << 32);
        // The kind picks a different constant, so a user texture and another one with the same
        // number get different keys. A texture without an entry counts as version 0.
        key = fold(key ^ mesh->texture.value ^ key0, (mesh->texture.kind == TextureKind::User ? key1 : key2) ^
                                                         (version == versions.end() ? 0 : version->second));
        const auto& v = mesh->vertices;
        const auto& idx = mesh->indices;
        // Leftover indices that form no whole triangle are ignored: with 8 indices the loop runs
        // for t = 0 and t = 3.
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            uint32_t i0 = idx[t], i1 = idx[t + 1], i2 = idx[t + 2];
            DrawnTriangle drawn;
            if (i0 >= v.size() || i1 >= v.size() || i2 >= v.size()) {
                // Reaches past its mesh: its index values and the whole clip stand for it.
                drawn.hash = fold(fold(key ^ i0, key1 ^ i1), key2 ^ i2 ^ (uint64_t(1) << 63));
                drawn.box = *clip;
            } else {
                auto box = triangle_box(v[i0], v[i1], v[i2], *clip, size);
                if (!box)
                    continue;
                drawn.box = *box;
                // Hashes the vertices rather than their indices, so a mesh that is merely
                // renumbered still matches the earlier frame.
                drawn.hash = fold(mix_vertex(mix_vertex(mix_vertex(key, v[i0]), v[i1]), v[i2]), key0);
            }
            mesh_box = unite(mesh_box, drawn.box);
            record.triangles.push_back(drawn);
        }
        record.mesh_boxes.push_back(mesh_box);
    }
    return record;
}

std::optional<std::vector<ScissorRect>> damaged_areas(const FrameRecord& before, const FrameRecord& now) {
    if (before.size.width_px != now.size.width_px || before.size.height_px != now.size.height_px ||
        std::bit_cast<uint32_t>(before.size.pixels_per_point) !=
            std::bit_cast<uint32_t>(now.size.pixels_per_point) ||
        before.clear != now.clear || before.has_callback || now.has_callback)
        return std::nullopt;
    const uint32_t width = now.size.width_px, height = now.size.height_px;
    std::vector<ScissorRect> result;
    // Also keeps cols - 1 and rows - 1 below from wrapping around at zero.
    if (width == 0 || height == 0)
        return result;

    // Outside the boxes of the triangles between the common start and the common end, every pixel
    // is covered by the same triangles in the same order in both frames.
    const auto& a = before.triangles;
    const auto& b = now.triangles;
    size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix].hash == b[prefix].hash)
        ++prefix;
    size_t suffix = 0;
    // Limited to what the prefix left over, so no triangle is counted twice. Going from hashes A A
    // to A A A, the prefix is 2 and the suffix must stay 0; otherwise middle_a would wrap below
    // zero.
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix].hash == b[b.size() - 1 - suffix].hash)
        ++suffix;
    const size_t middle_a = a.size() - prefix - suffix, middle_b = b.size() - prefix - suffix;
    if (middle_a == 0 && middle_b == 0)
        return result;

    constexpr uint32_t tile = 16;
    // Rounded up so a partial tile at the edge is covered: a width of 100 gives 7 columns, the
    // last one holding pixels 96 to 99.
    const uint32_t cols = (width + tile - 1) / tile, rows = (height + tile - 1) / tile;
    std::vector<uint8_t> marked(size_t(cols) * rows, 0);
    auto mark = [&](const ScissorRect& r) {
        if (r.width == 0 || r.height == 0)
            return;
        // The last tile is inclusive, hence the minus one: a box at x = 16 of width 16 ends at
        // pixel 31 and marks column 1 alone. The empty check above keeps this subtraction from
        // wrapping.
        const uint32_t c1 = std::min(cols - 1, (r.x + r.width - 1) / tile);
        const uint32_t r1 = std::min(rows - 1, (r.y + r.height - 1) / tile);
        for (uint32_t y = r.y / tile; y <= r1; ++y)
            std::fill(marked.begin() + y * cols + r.x / tile, marked.begin() + y * cols + c1 + 1, 1);
    };
    if (middle_a == middle_b) {
        // The same count: only the pairs that differ (a moved bar, a changed label) count.
        for (size_t i = prefix; i < prefix + middle_a; ++i)
            if (a[i].hash != b[i].hash) {
                // Both boxes are needed: the old place has to be uncovered and the new one drawn.
                mark(a[i].box);
                mark(b[i].box);
            }
    } else {
        // With different counts the positions no longer pair up, so everything in both middles is
        // marked.
        for (size_t i = prefix; i < prefix + middle_a; ++i)
            mark(a[i].box);
        for (size_t i = prefix; i < prefix + middle_b; ++i)
            mark(b[i].box);
    }

    // Runs of marked tiles per row, joined with the run of the same span just above.
    struct Span {
        uint32_t c0, c1, r0, r1; // [c0, c1) × [r0, r1) in tiles
    };
    std::vector<Span> spans;
    size_t marked_tiles = 0;
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < cols;) {
            if (!marked[size_t(r) * cols + c]) {
                ++c;
                continue;
            }
            uint32_t end = c;
            while (end < cols && marked[size_t(r) * cols + end])
                ++end;
            marked_tiles += end - c;
            // A run over columns 2 to 4 in rows 3 and 4 becomes the single span {2, 5, 3, 5}. Each
            // marked tile enters exactly one span, which keeps the resulting rectangles disjoint
            // even where triangle boxes overlap.
            auto above = std::find_if(spans.begin(), spans.end(),
                                      [&](const Span& s) { return s.r1 == r && s.c0 == c && s.c1 == end; });
            if (above != spans.end())
                above->r1 = r + 1;
            else
                spans.push_back(Span{c, end, r, r + 1});
            c = end;
        }
    }
    auto to_pixels = [&](const Span& s) {
        uint32_t x0 = s.c0 * tile, y0 = s.r0 * tile;
        // Tiles at the right and bottom may hang over the target, so they are cut: at a width of
        // 100 the last column ends at 100, not 112.
        uint32_t x1 = std::min(width, s.c1 * tile), y1 = std::min(height, s.r1 * tile);
        return ScissorRect{x0, y0, x1 - x0, y1 - y0};
    };
    // Over most of the window a whole redraw costs no more and loads nothing.
    auto mostly = [&](uint64_t pixels) { return pixels * 10 >= uint64_t(width) * height * 6; };
    if (mostly(uint64_t(marked_tiles) * tile * tile))
        return std::nullopt;
    if (spans.size() > max_damage_areas) {
        // Too many spans collapse into one bounding rectangle. It can be far larger than the
        // marked tiles, as with two changes in opposite corners, so the share is tested again.
        ScissorRect all;
        for (const auto& s : spans)
            all = unite(all, to_pixels(s));
        if (mostly(area(all)))
            return std::nullopt;
        result.push_back(all);
        return result;
    }
    for (const auto& s : spans)
        result.push_back(to_pixels(s));
    return result;
}

} // namespace vorna::painter
