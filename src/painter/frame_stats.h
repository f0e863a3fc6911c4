#pragma once
// The identical-frame skip on a CPU graphics adapter: a stable 64-bit hash of a frame's inputs, and
// the process-wide render statistics the App reports while drawing in software.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

#include "painter/types.h"

namespace vorna::painter {

// Set once by the App's first frame: true on a CPU adapter. The painter only reads it.
inline std::atomic<bool> frame_skip_enabled{false};

struct RenderStats {
    uint64_t covered_pixels = 0;
    uint64_t redrawn_pixels = 0; // of the last drawn frame: the window, or only what changed
    // What the painter's textures hold: every texture, the one-byte coverage ones among them (the
    // font atlases) and the kept frames.
    uint64_t texture_bytes = 0, coverage_texture_bytes = 0, frame_texture_bytes = 0;
    uint32_t textures = 0;
    uint32_t frames_drawn = 0;
    uint32_t frames_skipped = 0;
    uint32_t meshes = 0;
    uint32_t triangles = 0;
    float render_wait_secs = 0;

    // The process-wide record and its lock (a holder that failed leaves the values as they are).
    static std::unique_lock<std::mutex> lock();
    static RenderStats& shared(); // only while holding lock()
    // Copies the record and resets the per-window counts; the last-frame figures stay.
    static RenderStats take();
};

// The folded-multiply hash with fixed keys: the same value for the same bytes in every run.
class FoldHasher {
public:
    void add_word(uint64_t x);
    void add_bytes(std::span<const uint8_t> bytes);
    uint64_t finish() const;

private:
    void mix(uint64_t a, uint64_t b);
    uint64_t buffer_ = 0x13198a2e03707344ull;
    uint64_t pad_ = 0x243f6a8885a308d3ull;
    static constexpr uint64_t key0 = 0xa4093822299f31d0ull;
    static constexpr uint64_t key1 = 0x082efa98ec4e6c89ull;
};

// None when a paint callback is among the primitives.
std::optional<uint64_t> frame_hash(uint32_t width, uint32_t height, float pixels_per_point,
                                   const float clear[4], std::span<const ClippedPrimitive> primitives);

struct FrameMeasure {
    uint32_t meshes = 0;
    uint32_t triangles = 0;
    uint64_t covered_pixels = 0;
};
FrameMeasure measure_frame(std::span<const ClippedPrimitive> primitives, float pixels_per_point);

} // namespace vorna::painter
