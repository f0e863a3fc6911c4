#pragma once
// What the Vulkan back end's files share: the instance with its surfaces, the adapters, and the
// device object that implements the painter's GPU operations. Vulkan 1.3 with dynamic rendering,
// one command list and one fence (one frame in flight), host-visible mesh buffers.
//
// Where each part lives:
//   vulkan_device.cpp     the instance, adapter choice, window surfaces, device creation and teardown
//   vulkan_swapchain.cpp  swapchains: configuring a surface, acquiring and presenting its images
//   vulkan_framebuffer.cpp  on a CPU device, windows shown through their own framebuffer instead
//   vulkan_pipelines.cpp  shader pipelines and descriptor groups
//   vulkan_textures.cpp   buffers, uploads, textures and samplers
//   vulkan_frames.cpp     recording and submitting a frame, passes, copies, read-back and deferred frees
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <vulkan/vulkan.h>

#include "painter/painter.h"

namespace vorna::painter::vulkan {

std::string vk_text(VkResult r);
// Ends the program with an internal failure when a call the back end cannot do without fails.
void check(VkResult r, const char* what);
VkFormat to_vk(TextureFormat f);

struct InstanceCore {
    VkInstance instance = VK_NULL_HANDLE;
    std::string error; // why there is no instance
    std::map<Handle, VkSurfaceKHR> surfaces;
    std::map<Handle, SDL_Window*> windows; // of the surfaces
    Handle next = 1;
    ~InstanceCore() {
        for (auto& [h, s] : surfaces)
            vkDestroySurfaceKHR(instance, s, nullptr);
        if (instance)
            vkDestroyInstance(instance, nullptr);
    }
};

struct Adapter {
    VkPhysicalDevice device = VK_NULL_HANDLE;
    AdapterInfo info;
    uint32_t queue_family = UINT32_MAX; // graphics
    bool usable = false;                // Vulkan 1.3 with dynamic rendering
};

class VulkanPass;

class VulkanGpu final : public Gpu {
public:
    VulkanGpu(std::shared_ptr<InstanceCore> core, const Adapter& adapter);
    ~VulkanGpu() override;
    Result<void> init(const DeviceDescriptor& desc);

    MeshPipeline create_mesh_pipeline(TextureFormat target, bool linear, const RendererSettings& settings,
                                      Handle uniform_buffer) override;
    Handle create_copy_pipeline(TextureFormat target) override;
    Handle create_buffer(BufferKind kind, uint64_t size, const char* label) override;
    void destroy_buffer(Handle buffer) override;
    void write_buffer(Handle buffer, uint64_t offset, std::span<const uint8_t> bytes) override;
    std::span<uint8_t> staging_write(Handle buffer, uint64_t offset, uint64_t size) override;
    Handle create_texture(Extent size, TextureFormat format, bool render_target, const char* label) override;
    void write_texture(Handle texture, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                       std::span<const uint8_t> rgba) override;
    void destroy_texture(Handle texture) override;
    Extent texture_size(Handle texture) const override;
    TextureFormat texture_format(Handle texture) const override;
    Handle create_sampler(const SamplerDesc& desc) override;
    Handle create_texture_group(Handle texture, Handle sampler) override;
    void destroy_group(Handle group) override;
    bool configure_surface(Handle surface, const SurfaceConfig& config) override;
    Acquired acquire(Handle surface) override;
    void present(Handle surface) override;
    void begin_frame() override;
    RenderPass& begin_pass(Handle target, const float clear[4], const char* label) override;
    RenderPass& begin_pass_keeping(Handle target, const float clear[4], std::span<const ScissorRect> areas,
                                   const char* label) override;
    void end_pass() override;
    bool can_copy_to(Handle texture) const override;
    void copy_texture(Handle from, Handle to) override;
    void copy_texture_areas(Handle from, Handle to, std::span<const ScissorRect> areas) override;
    bool surface_keeps_contents() const override;
    void surface_exposed(Handle surface) override;
    void copy_texture_to_buffer(Handle texture, Handle buffer, uint32_t padded_row_bytes) override;
    void submit() override;
    void map_read(Handle buffer, MapDone done) override;
    void poll() override;
    size_t pending_maps() const override { return maps_.size(); }

    struct Buffer {
        VkBuffer buffer = VK_NULL_HANDLE;
        VkDeviceMemory memory = VK_NULL_HANDLE;
        uint8_t* mapped = nullptr;
        uint64_t size = 0;
    };
    struct Image {
        VkImage image = VK_NULL_HANDLE;
        VkDeviceMemory memory = VK_NULL_HANDLE; // none for a swapchain image
        VkImageView view = VK_NULL_HANDLE;
        TextureFormat format = TextureFormat::Undefined;
        Extent size;
        VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
        bool copy_dst = false; // takes whole-texture copies
    };
    struct Pipeline {
        VkPipeline pipeline = VK_NULL_HANDLE;
        VkPipelineLayout layout = VK_NULL_HANDLE;
    };
    struct Swapchain {
        VkSwapchainKHR swapchain = VK_NULL_HANDLE;
        std::vector<Handle> images;
        std::vector<VkSemaphore> present_ready;
        uint32_t current = UINT32_MAX;
    };
    // A window shown through its own framebuffer (shared memory with the X server): frames are
    // copied into a host buffer and only the rectangles that changed go to the window. A software
    // swapchain would send the whole image over the display connection at every present.
    struct WindowFramebuffer {
        SDL_Window* window = nullptr;
        Handle image = 0;  // the surface texture: frames are copied onto it, or drawn on it
        Buffer pixels;     // the frame as the window shows it, rows of width * 4 bytes
        uint32_t width = 0, height = 0;
        std::vector<ScissorRect> pending; // copied in since the last present
        bool drawn_on = false;            // a pass drew on the image: all of it goes across
        bool acquired = false;
        bool whole = false;              // the buffer holds a whole frame
        void* shown_pixels = nullptr;    // the window's framebuffer those were last copied to
        std::chrono::nanoseconds interval{0}; // a display refresh, when presents keep to it
        std::chrono::steady_clock::time_point last_present;
    };

    VkCommandBuffer cmd() const { return cmd_; }
    const Pipeline* pipeline(Handle h) const {
        auto it = pipelines_.find(h);
        return it == pipelines_.end() ? nullptr : &it->second;
    }
    VkDescriptorSet group(Handle h) const {
        auto it = groups_.find(h);
        return it == groups_.end() ? VK_NULL_HANDLE : it->second.set;
    }
    const Buffer* buffer(Handle h) const {
        auto it = buffers_.find(h);
        return it == buffers_.end() ? nullptr : &it->second;
    }

private:
    struct Group {
        VkDescriptorSet set = VK_NULL_HANDLE;
        VkDescriptorPool pool = VK_NULL_HANDLE;
    };
    Group allocate_set(VkDescriptorSetLayout layout);
    uint32_t memory_type(uint32_t bits, VkMemoryPropertyFlags flags) const;
    Buffer make_buffer(uint64_t size, VkBufferUsageFlags usage, bool readback);
    void transition(Image& image, VkImageLayout to);
    void defer(std::function<void()> destroy);
    void run_finished();
    void release_swapchain(Swapchain& chain);
    // False when the window cannot take frames this way; the surface then gets a swapchain.
    bool configure_framebuffer(Handle surface, const SurfaceConfig& config);
    void release_framebuffer(WindowFramebuffer& fb);
    WindowFramebuffer* framebuffer_of_image(Handle image);
    void copy_to_framebuffer(Image& src, WindowFramebuffer& fb, std::span<const ScissorRect> areas);
    void present_framebuffer(WindowFramebuffer& fb);
    VkShaderModule module(std::span<const uint32_t> words);
    VkPipeline make_pipeline(VkPipelineLayout layout, std::span<const uint32_t> vs,
                             std::span<const uint32_t> fs, VkFormat format, bool mesh, uint32_t samples);
    RenderPass& open_pass(Handle target, const float clear[4], bool keep);

    std::shared_ptr<InstanceCore> core_;
    Adapter adapter_;
    VkDevice device_ = VK_NULL_HANDLE;
    VkQueue queue_ = VK_NULL_HANDLE;
    VkPhysicalDeviceMemoryProperties memory_{};
    VkCommandPool pool_ = VK_NULL_HANDLE;
    VkCommandBuffer cmd_ = VK_NULL_HANDLE;
    VkFence fence_ = VK_NULL_HANDLE;
    VkSemaphore acquired_ = VK_NULL_HANDLE;
    std::vector<VkDescriptorPool> descriptor_pools_;
    VkDescriptorSetLayout uniform_layout_ = VK_NULL_HANDLE;
    VkDescriptorSetLayout texture_layout_ = VK_NULL_HANDLE;
    VkDescriptorSetLayout copy_layout_ = VK_NULL_HANDLE;
    VkPipelineLayout mesh_layout_ = VK_NULL_HANDLE;
    VkPipelineLayout copy_pipeline_layout_ = VK_NULL_HANDLE;

    std::map<Handle, Buffer> buffers_;
    std::map<Handle, Image> images_;
    std::map<Handle, VkSampler> samplers_;
    std::map<Handle, Group> groups_;
    std::map<Handle, Pipeline> pipelines_;
    std::map<Handle, Swapchain> swapchains_; // by surface
    std::map<Handle, WindowFramebuffer> framebuffers_; // by surface
    Handle next_ = 1;

    bool recording_ = false;
    uint64_t submitted_ = 0; // serial of the last submission
    uint64_t completed_ = 0; // serial known finished
    struct Deferred {
        uint64_t serial;
        std::function<void()> run;
    };
    std::vector<Deferred> deferred_;
    struct PendingMap {
        uint64_t serial;
        Handle buffer;
        MapDone done;
    };
    std::vector<PendingMap> maps_;
    // The swapchain image this frame draws on, and its surface.
    Handle frame_surface_ = 0;
    std::unique_ptr<VulkanPass> pass_;
    friend class VulkanPass;
};

class VulkanPass final : public RenderPass {
public:
    explicit VulkanPass(VulkanGpu& gpu) : gpu_(gpu) {}
    void set_viewport(float x, float y, float w, float h) override {
        VkViewport v{x, y, w, h, 0.0f, 1.0f};
        vkCmdSetViewport(gpu_.cmd(), 0, 1, &v);
    }
    void set_pipeline(Handle pipeline) override {
        if (const auto* p = gpu_.pipeline(pipeline)) {
            vkCmdBindPipeline(gpu_.cmd(), VK_PIPELINE_BIND_POINT_GRAPHICS, p->pipeline);
            layout_ = p->layout;
        }
    }
    void bind_group(uint32_t index, Handle group) override {
        VkDescriptorSet set = gpu_.group(group);
        if (set && layout_)
            vkCmdBindDescriptorSets(gpu_.cmd(), VK_PIPELINE_BIND_POINT_GRAPHICS, layout_, index, 1, &set, 0,
                                    nullptr);
    }
    void set_scissor(uint32_t x, uint32_t y, uint32_t w, uint32_t h) override {
        VkRect2D r{{static_cast<int32_t>(std::min<uint32_t>(x, INT32_MAX)),
                    static_cast<int32_t>(std::min<uint32_t>(y, INT32_MAX))},
                   {w, h}};
        vkCmdSetScissor(gpu_.cmd(), 0, 1, &r);
    }
    void set_index_buffer(Handle buffer, uint64_t start, uint64_t) override {
        if (const auto* b = gpu_.buffer(buffer))
            vkCmdBindIndexBuffer(gpu_.cmd(), b->buffer, start, VK_INDEX_TYPE_UINT32);
    }
    void set_vertex_buffer(Handle buffer, uint64_t start, uint64_t) override {
        if (const auto* b = gpu_.buffer(buffer)) {
            VkDeviceSize offset = start;
            vkCmdBindVertexBuffers(gpu_.cmd(), 0, 1, &b->buffer, &offset);
        }
    }
    void draw_indexed(uint32_t count) override { vkCmdDrawIndexed(gpu_.cmd(), count, 1, 0, 0, 0); }
    void draw(uint32_t count) override { vkCmdDraw(gpu_.cmd(), count, 1, 0, 0); }

private:
    VulkanGpu& gpu_;
    VkPipelineLayout layout_ = VK_NULL_HANDLE;
};

} // namespace vorna::painter::vulkan
