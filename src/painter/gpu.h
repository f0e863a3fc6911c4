#pragma once
// The narrow set of GPU operations the painter needs. The Vulkan back end implements it; tests use a
// recording fake, so the painter's bookkeeping can be checked without a device.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

struct SDL_Window;

namespace vorna::painter {

// An opaque GPU object: 0 means none.
using Handle = uint64_t;

enum class TextureFormat : uint8_t {
    Undefined,
    Rgba8Unorm,
    Alpha8Unorm, // one byte per texel, sampled as premultiplied white of that coverage
    Rgba8UnormSrgb,
    Bgra8Unorm,
    Bgra8UnormSrgb,
    Rgba16Float,
    Rgb10a2Unorm,
    Other,
};
const char* format_name(TextureFormat format);
bool is_srgb(TextureFormat format);

enum class DeviceType : uint8_t { Other, IntegratedGpu, DiscreteGpu, VirtualGpu, Cpu };
const char* device_type_name(DeviceType type);

enum class PowerPreference : uint8_t { None, LowPower, HighPerformance };

enum class AlphaMode : uint8_t { Auto, Opaque, PreMultiplied, PostMultiplied, Inherit };

enum class PresentMode : uint8_t { AutoVsync, AutoNoVsync, Fifo, Immediate, Mailbox };

// Status of acquiring a surface texture, in this order.
enum class SurfaceStatus : uint8_t { Success, Suboptimal, Timeout, Occluded, Outdated, Lost, Validation };
const char* status_name(SurfaceStatus status);

struct AdapterInfo {
    std::string backend = "Vulkan";
    DeviceType device_type = DeviceType::Other;
    std::string name;
    std::string driver;
    std::string driver_info;
    uint32_t vendor = 0;
    uint32_t device = 0;
    std::string pci_bus_id;
    uint32_t subgroup_min = 0;
    uint32_t subgroup_max = 0;
    bool transient_saves_memory = false;
    std::optional<uint32_t> limit_bucket;
    uint32_t max_texture_dimension_2d = 0;
};

enum class MemoryHint : uint8_t { Performance, MemoryUsage };

struct DeviceDescriptor {
    std::string label;
    uint32_t max_texture_dimension_2d = 8192;
    MemoryHint memory_hint = MemoryHint::Performance;
};

struct SurfaceConfig {
    uint32_t width = 0;
    uint32_t height = 0;
    TextureFormat format = TextureFormat::Undefined;
    PresentMode present_mode = PresentMode::AutoVsync;
    AlphaMode alpha_mode = AlphaMode::Auto;
    uint32_t desired_maximum_frame_latency = 2;
    bool window_framebuffer = true; // where the back end can show frames that way
};

struct Acquired {
    SurfaceStatus status = SurfaceStatus::Timeout;
    Handle texture = 0; // set for Success and Suboptimal
};

enum class BufferKind : uint8_t { Vertex, Index, Uniform, Readback };

enum class Filter : uint8_t { Nearest, Linear };
enum class Wrap : uint8_t { ClampToEdge, Repeat, MirroredRepeat };

struct SamplerDesc {
    Filter mag = Filter::Linear;
    Filter min = Filter::Linear;
    Wrap wrap = Wrap::ClampToEdge;
    bool operator==(const SamplerDesc&) const = default;
};

struct Extent {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 1;
    bool operator==(const Extent&) const = default;
};

struct RendererSettings {
    uint32_t sample_count = 0; // 0 is taken as 1
    std::optional<TextureFormat> depth_stencil_format;
    bool dithering = true;
    bool predictable_texture_filtering = false;
};

struct ScissorRect {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScissorRect&) const = default;
};

// Commands of one open render pass.
class RenderPass {
public:
    virtual ~RenderPass() = default;
    virtual void set_viewport(float x, float y, float w, float h) = 0;
    virtual void set_pipeline(Handle pipeline) = 0;
    virtual void bind_group(uint32_t index, Handle group) = 0;
    virtual void set_scissor(uint32_t x, uint32_t y, uint32_t w, uint32_t h) = 0;
    virtual void set_index_buffer(Handle buffer, uint64_t start, uint64_t end) = 0;
    virtual void set_vertex_buffer(Handle buffer, uint64_t start, uint64_t end) = 0;
    virtual void draw_indexed(uint32_t index_count) = 0;
    virtual void draw(uint32_t vertex_count) = 0;
};

// Outcome of a read mapping: the bytes, or an error text.
using MapDone = std::function<void(Result<std::span<const uint8_t>>)>;

// Device and queue. Commands go into the frame's one command list, opened by begin_frame.
class Gpu {
public:
    virtual ~Gpu() = default;

    // Mesh pipeline with its uniform bind group (group 0) over the given buffer.
    struct MeshPipeline {
        Handle pipeline = 0;
        Handle uniform_group = 0;
    };
    virtual MeshPipeline create_mesh_pipeline(TextureFormat target, bool linear_framebuffer,
                                              const RendererSettings& settings, Handle uniform_buffer) = 0;
    virtual Handle create_copy_pipeline(TextureFormat target) = 0;

    virtual Handle create_buffer(BufferKind kind, uint64_t size, const char* label) = 0;
    virtual void destroy_buffer(Handle buffer) = 0;
    virtual void write_buffer(Handle buffer, uint64_t offset, std::span<const uint8_t> bytes) = 0;
    // A writable view of size bytes at offset, handed to the queue ahead of the frame's commands;
    // empty when none can be had.
    virtual std::span<uint8_t> staging_write(Handle buffer, uint64_t offset, uint64_t size) = 0;

    // Usage: sampled and copy destination (a texture), or also render target and copy source (capture).
    virtual Handle create_texture(Extent size, TextureFormat format, bool render_target,
                                  const char* label) = 0;
    virtual void write_texture(Handle texture, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                               std::span<const uint8_t> rgba) = 0;
    virtual void destroy_texture(Handle texture) = 0;
    virtual Extent texture_size(Handle texture) const = 0;
    virtual TextureFormat texture_format(Handle texture) const = 0;

    virtual Handle create_sampler(const SamplerDesc& desc) = 0;
    virtual Handle create_texture_group(Handle texture, Handle sampler) = 0; // sampler 0: texture only
    virtual void destroy_group(Handle group) = 0;

    // Surfaces (made by the instance).
    // A config of width or height 0 releases the surface's swapchain. False when this device cannot
    // present to the surface.
    virtual bool configure_surface(Handle surface, const SurfaceConfig& config) = 0;
    virtual Acquired acquire(Handle surface) = 0;
    virtual void present(Handle surface) = 0;

    // One frame: begin (waits for the previous one), passes, copies, submit.
    virtual void begin_frame() = 0;
    virtual RenderPass& begin_pass(Handle target, const float clear[4], const char* label) = 0;
    // A pass that keeps the target's earlier contents and clears only `areas`.
    virtual RenderPass& begin_pass_keeping(Handle target, const float clear[4],
                                           std::span<const ScissorRect> areas, const char* label) = 0;
    virtual void end_pass() = 0;
    // Whole-texture copy between textures of one size and format; can_copy_to tells whether a
    // surface texture takes copies.
    virtual bool can_copy_to(Handle texture) const = 0;
    virtual void copy_texture(Handle from, Handle to) = 0;
    // Only `areas` of the same; for a surface texture, only where surface_keeps_contents.
    virtual void copy_texture_areas(Handle from, Handle to, std::span<const ScissorRect> areas) {
        (void)areas;
        copy_texture(from, to);
    }
    // A surface texture comes back from presentation holding what it showed, so a frame need only
    // copy what changed since. Told only where it is sure: a CPU device, whose images are plain
    // memory and where a whole copy costs as much as drawing.
    virtual bool surface_keeps_contents() const { return false; }
    // The window's contents were lost (uncovered, mapped again): where the back end shows only
    // what changed, it shows the whole last frame again.
    virtual void surface_exposed(Handle surface) { (void)surface; }
    virtual void copy_texture_to_buffer(Handle texture, Handle buffer, uint32_t padded_row_bytes) = 0;
    virtual void submit() = 0;

    // Maps a read-back buffer once the GPU is done with it; done runs at a later maintenance point,
    // after which the buffer is unmapped and destroyed (it belongs to the mapping from here on).
    virtual void map_read(Handle buffer, MapDone done) = 0;
    // Runs finished mappings without waiting.
    virtual void poll() = 0;
    virtual size_t pending_maps() const = 0;
};

// The instance: surfaces, adapters, devices.
class GpuInstance {
public:
    virtual ~GpuInstance() = default;
    virtual Result<Handle> create_surface(SDL_Window* window) = 0;
    virtual void destroy_surface(Handle surface) = 0;
    virtual std::vector<AdapterInfo> adapters() = 0;
    // Index into adapters(), or the failure text.
    virtual Result<size_t> request_adapter(PowerPreference power, Handle compatible_surface) = 0;
    virtual std::vector<TextureFormat> surface_formats(size_t adapter, Handle surface) = 0;
    virtual std::vector<AlphaMode> surface_alpha_modes(size_t adapter, Handle surface) = 0;
    virtual Result<std::shared_ptr<Gpu>> request_device(size_t adapter, const DeviceDescriptor& desc) = 0;
};

// Thrown for conditions the toolkit and the painter never produce while they keep to their contract.
struct InternalFailure : std::logic_error {
    using std::logic_error::logic_error;
};
[[noreturn]] void internal_failure(const std::string& text);

} // namespace vorna::painter
