#pragma once
// Turns one frame of clipped meshes and texture changes into GPU work: one vertex and one index
// buffer for all meshes, a texture table, samplers made once per sampling option, and the draw calls.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "painter/gpu.h"
#include "painter/types.h"

namespace vorna::painter {

struct Locals {
    float screen_size[2] = {0, 0};
    uint32_t dithering = 0;
    uint32_t predictable_texture_filtering = 0;
};
static_assert(sizeof(Locals) == 16);

struct MeshBuffer {
    Handle buffer = 0;
    uint64_t capacity = 0;
    std::vector<std::pair<uint64_t, uint64_t>> ranges; // [start, end) per mesh, in primitive order
};

struct GpuTexture {
    Handle texture = 0; // 0 for a user texture
    Handle bind_group = 0;
    std::optional<SamplingOptions> options; // none for a user texture
};

// The clip rectangle in pixels, cut to the target; none when nothing of it is left.
std::optional<ScissorRect> scissor_for(const Rect& clip, const TargetSize& size);

// A mesh buffer's capacity after a frame that needs `required` bytes.
uint64_t grown_capacity(uint64_t capacity, uint64_t required);

class Renderer {
public:
    static constexpr uint64_t initial_vertex_capacity = 1024 * sizeof(Vertex);
    static constexpr uint64_t initial_index_capacity = 3072 * sizeof(uint32_t);

    Renderer(Gpu& gpu, TextureFormat output, const RendererSettings& settings);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void update_texture(TextureId id, const ImageDelta& delta);
    void free_texture(TextureId id);
    // Uploads the uniform, indices and vertices; returns the paint callbacks' command lists.
    std::vector<Handle> update_buffers(std::span<const ClippedPrimitive> primitives, const TargetSize& size);
    // With areas, only those (disjoint) pixels are drawn, and a primitive whose box (per primitive,
    // when given) misses an area is not drawn there.
    void render(RenderPass& pass, std::span<const ClippedPrimitive> primitives, const TargetSize& size,
                std::span<const ScissorRect> areas = {}, std::span<const ScissorRect> boxes = {}) const;

    // A texture the program made itself (no GPU texture of ours, only its bind group).
    void register_user_texture(TextureId id, Handle bind_group);

    bool uses_linear_framebuffer() const { return linear_; }
    const MeshBuffer& vertex_buffer() const { return vertex_buffer_; }
    const MeshBuffer& index_buffer() const { return index_buffer_; }
    const std::map<TextureId, GpuTexture>& textures() const { return textures_; }
    // A new number for an id each time what it shows may have changed.
    const std::map<TextureId, uint64_t>& texture_versions() const { return versions_; }
    size_t sampler_count() const { return samplers_.size(); }
    const Locals& locals() const { return locals_; }
    Gpu& gpu() const { return gpu_; }
    CallbackResources& callback_resources() { return resources_; }

private:
    void upload(MeshBuffer& buffer, BufferKind kind, const char* label, uint64_t required, uint64_t count,
                bool indices, std::span<const ClippedPrimitive> primitives);

    Gpu& gpu_;
    RendererSettings settings_;
    bool linear_ = false;
    Handle pipeline_ = 0;
    Handle uniform_buffer_ = 0;
    Handle uniform_group_ = 0;
    Locals locals_;
    MeshBuffer vertex_buffer_;
    MeshBuffer index_buffer_;
    std::map<TextureId, GpuTexture> textures_;
    std::map<TextureId, uint64_t> versions_;
    uint64_t next_version_ = 1;
    std::map<SamplingOptions, Handle> samplers_;
    CallbackResources resources_;
};

} // namespace vorna::painter
