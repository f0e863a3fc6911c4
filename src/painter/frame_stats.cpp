/*
 * Reduces the inputs of a frame to one 64-bit hash, measures its triangles and keeps the
 * process-wide render statistics behind a mutex. frame_hash feeds size, scale, clear colour and
 * meshes through a FoldHasher and gives up at a primitive that is not a mesh, which measure_frame
 * passes over instead. The statistics are reached through shared() under lock(), or through
 * take(), which locks by itself.
 */
#include "painter/frame_stats.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace vorna::painter {

namespace {

constexpr uint64_t multiple = 0x5851f42d4c957f2dull;

uint64_t fold(uint64_t a, uint64_t b) {
    unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

uint64_t read64(const uint8_t* p) {
    uint64_t v;
    // Copied rather than read through a cast pointer, since p may have any alignment.
    std::memcpy(&v, p, 8);
    return v; // little-endian host
}

uint32_t read32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::mutex stats_mutex; // guards stats_record
RenderStats stats_record;

uint64_t bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

} // namespace

std::unique_lock<std::mutex> RenderStats::lock() {
    return std::unique_lock(stats_mutex);
}

RenderStats& RenderStats::shared() {
    return stats_record;
}

RenderStats RenderStats::take() {
    // The mutex is not recursive, so a caller must let go of lock() before calling take(). Copying
    // and resetting under one lock loses no count added in between.
    auto guard = lock();
    RenderStats copy = stats_record;
    stats_record.frames_drawn = 0;
    stats_record.frames_skipped = 0;
    stats_record.render_wait_secs = 0;
    return copy;
}

void FoldHasher::add_word(uint64_t x) {
    buffer_ = fold(buffer_ ^ x, multiple);
}

void FoldHasher::mix(uint64_t a, uint64_t b) {
    buffer_ = std::rotl((buffer_ + pad_) ^ fold(a ^ key0, b ^ key1), 23);
}

void FoldHasher::add_bytes(std::span<const uint8_t> bytes) {
    size_t n = bytes.size();
    const uint8_t* d = bytes.data();
    // The length goes in first because the words alone can coincide: no bytes and a single zero
    // byte both end in mix(0, 0).
    buffer_ = (buffer_ + n) * multiple;
    if (n > 16) {
        // The last 16 bytes are mixed first, so the loop can stop with up to 16 left. For 20 bytes
        // this reads 4 to 19 and the loop reads 0 to 15.
        mix(read64(d + n - 16), read64(d + n - 8));
        while (n > 16) {
            mix(read64(d), read64(d + 8));
            d += 16;
            n -= 16;
        }
    } else if (n > 8) {
        // The two reads may overlap, which covers each length without a byte loop: 10 bytes are
        // read as 0 to 7 and 2 to 9.
        mix(read64(d), read64(d + n - 8));
    } else if (n >= 4) {
        mix(read32(d), read32(d + n - 4));
    } else if (n >= 2) {
        mix(uint64_t(d[0]) | uint64_t(d[1]) << 8, d[n - 1]);
    } else if (n == 1) {
        mix(d[0], d[0]);
    } else {
        mix(0, 0);
    }
}

uint64_t FoldHasher::finish() const {
    return std::rotl(fold(buffer_, pad_), static_cast<int>(buffer_ % 64));
}

std::optional<uint64_t> frame_hash(uint32_t width, uint32_t height, float pixels_per_point,
                                   const float clear[4], std::span<const ClippedPrimitive> primitives) {
    FoldHasher h;
    uint8_t size[8];
    std::memcpy(size, &width, 4);
    std::memcpy(size + 4, &height, 4);
    h.add_bytes(size);
    h.add_word(bits(pixels_per_point));
    for (int i = 0; i < 4; ++i)
        h.add_word(bits(clear[i]));
    h.add_word(primitives.size());
    for (const auto& prim : primitives) {
        const Mesh* mesh = std::get_if<Mesh>(&prim.primitive);
        if (!mesh)
            return std::nullopt;
        h.add_word(bits(prim.clip.min_x));
        h.add_word(bits(prim.clip.min_y));
        h.add_word(bits(prim.clip.max_x));
        h.add_word(bits(prim.clip.max_y));
        // The top bit tells a user texture from another kind with the same number.
        h.add_word(mesh->texture.value | (mesh->texture.kind == TextureKind::User ? 1ull << 63 : 0));
        h.add_bytes(std::span(reinterpret_cast<const uint8_t*>(mesh->indices.data()),
                              mesh->indices.size() * sizeof(uint32_t)));
        h.add_bytes(std::span(reinterpret_cast<const uint8_t*>(mesh->vertices.data()),
                              mesh->vertices.size() * sizeof(Vertex)));
    }
    return h.finish();
}

FrameMeasure measure_frame(std::span<const ClippedPrimitive> primitives, float pixels_per_point) {
    FrameMeasure m;
    // Summed in double, so small triangles still count once the total is large.
    double area = 0;
    for (const auto& prim : primitives) {
        const Mesh* mesh = std::get_if<Mesh>(&prim.primitive);
        if (!mesh)
            continue;
        ++m.meshes;
        size_t whole = mesh->indices.size() / 3;
        m.triangles += static_cast<uint32_t>(whole);
        const auto& v = mesh->vertices;
        for (size_t t = 0; t < whole; ++t) {
            uint32_t i0 = mesh->indices[3 * t], i1 = mesh->indices[3 * t + 1], i2 = mesh->indices[3 * t + 2];
            // The toolkit never points outside its mesh; such a triangle counts nothing.
            if (i0 >= v.size() || i1 >= v.size() || i2 >= v.size())
                continue;
            float ax = v[i1].x - v[i0].x, ay = v[i1].y - v[i0].y;
            float bx = v[i2].x - v[i0].x, by = v[i2].y - v[i0].y;
            // Half the cross product of two edges, in square points: corners (0, 0), (4, 0) and
            // (0, 3) give 6. The absolute value makes the winding irrelevant. Overlapping
            // triangles each add their area, and the clip is not applied.
            float cross = std::fabs(ax * by - ay * bx) * 0.5f;
            area += cross;
        }
    }
    // Area grows with the square of the scale: 6 square points at scale 2 are 24 pixels.
    float ppp2 = pixels_per_point * pixels_per_point;
    double px = area * static_cast<double>(ppp2);
    // Written as a negation so that NaN also ends up as 0; the next test stops values of 2^64 and
    // above, whose conversion would be undefined.
    if (!(px > 0))
        m.covered_pixels = 0;
    else if (px >= 18446744073709551616.0)
        m.covered_pixels = UINT64_MAX;
    else
        m.covered_pixels = static_cast<uint64_t>(px);
    return m;
}

} // namespace vorna::painter
