#pragma once
// What the toolkit hands the painter for one frame: clipped meshes and texture changes.
#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include "painter/gpu.h"

namespace vorna::painter {

enum class TextureKind : uint8_t { Managed, User };

struct TextureId {
    TextureKind kind = TextureKind::Managed;
    uint64_t value = 0;
    auto operator<=>(const TextureId&) const = default;
    std::string text() const;
};

struct Rect {
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

// 20 bytes, as the toolkit's meshes carry it: position and texture coordinate in points, then
// premultiplied sRGB-encoded RGBA, red in the lowest byte.
struct Vertex {
    float x = 0, y = 0;
    float u = 0, v = 0;
    uint32_t color = 0;
};
static_assert(sizeof(Vertex) == 20);

struct Mesh {
    std::vector<uint32_t> indices; // count from this mesh's first vertex
    std::vector<Vertex> vertices;
    TextureId texture;
};

struct TargetSize {
    uint32_t width_px = 0;
    uint32_t height_px = 0;
    float pixels_per_point = 1.0f;
};

// Shared resources handed to paint callbacks, keyed by type.
using CallbackResources = std::map<std::type_index, std::any>;

struct CallbackInfo {
    Rect rect;
    Rect clip;
    float pixels_per_point = 1.0f;
    uint32_t width_px = 0, height_px = 0;
};

// Base of every paint callback the toolkit may carry; only PainterCallback is served.
struct CallbackBase {
    virtual ~CallbackBase() = default;
};

struct PainterCallback : CallbackBase {
    virtual std::vector<Handle> prepare(Gpu&, const TargetSize&, CallbackResources&) { return {}; }
    virtual std::vector<Handle> finish_prepare(Gpu&, CallbackResources&) { return {}; }
    virtual void paint(const CallbackInfo&, RenderPass&, const CallbackResources&) {}
};

struct PaintCallback {
    Rect rect;
    std::shared_ptr<CallbackBase> callback;
};

struct ClippedPrimitive {
    Rect clip;
    std::variant<Mesh, PaintCallback> primitive;
};

struct SamplingOptions {
    Filter magnification = Filter::Linear;
    Filter minification = Filter::Linear;
    Wrap wrap = Wrap::ClampToEdge;
    std::optional<Filter> mipmap;
    auto operator<=>(const SamplingOptions&) const = default;
};

struct ImageDelta {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels; // width * height * 4, premultiplied sRGB RGBA, rows from the top
    SamplingOptions options;
    std::optional<std::pair<uint64_t, uint64_t>> pos; // a patch at (x, y) when set
    // One byte per texel instead: the coverage of white (font atlases take a quarter of the memory).
    bool coverage = false;
};

struct TexturesDelta {
    std::vector<std::pair<TextureId, std::vector<ImageDelta>>> set;
    std::vector<TextureId> free;
    bool empty() const { return set.empty() && free.empty(); }
};

// An RGBA image in main memory, premultiplied, rows from the top.
struct ColorImage {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    float source_width = 0, source_height = 0;
};

} // namespace vorna::painter
