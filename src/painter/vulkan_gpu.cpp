// The Vulkan back end of the painter's GPU operations: Vulkan 1.3 with dynamic rendering, one
// command list and one fence (one frame in flight), host-visible mesh buffers.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>
#include <fmt/format.h>
#include <vulkan/vulkan.h>

#include "painter/log.h"
#include "painter/painter.h"
#include "painter/shaders.h"

namespace vorna::painter {

namespace {

std::string vk_text(VkResult r) {
    switch (r) {
    case VK_ERROR_OUT_OF_HOST_MEMORY:
        return "out of host memory";
    case VK_ERROR_OUT_OF_DEVICE_MEMORY:
        return "out of device memory";
    case VK_ERROR_INITIALIZATION_FAILED:
        return "initialization failed";
    case VK_ERROR_DEVICE_LOST:
        return "device lost";
    case VK_ERROR_EXTENSION_NOT_PRESENT:
        return "extension not present";
    case VK_ERROR_FEATURE_NOT_PRESENT:
        return "feature not present";
    case VK_ERROR_INCOMPATIBLE_DRIVER:
        return "incompatible driver";
    case VK_ERROR_SURFACE_LOST_KHR:
        return "surface lost";
    case VK_ERROR_NATIVE_WINDOW_IN_USE_KHR:
        return "native window in use";
    default:
        return fmt::format("Vulkan error {}", static_cast<int>(r));
    }
}

void check(VkResult r, const char* what) {
    if (r != VK_SUCCESS)
        internal_failure(fmt::format("{} failed: {}", what, vk_text(r)));
}

VkFormat to_vk(TextureFormat f) {
    switch (f) {
    case TextureFormat::Rgba8Unorm:
        return VK_FORMAT_R8G8B8A8_UNORM;
    case TextureFormat::Alpha8Unorm:
        return VK_FORMAT_R8_UNORM;
    case TextureFormat::Rgba8UnormSrgb:
        return VK_FORMAT_R8G8B8A8_SRGB;
    case TextureFormat::Bgra8Unorm:
        return VK_FORMAT_B8G8R8A8_UNORM;
    case TextureFormat::Bgra8UnormSrgb:
        return VK_FORMAT_B8G8R8A8_SRGB;
    case TextureFormat::Rgba16Float:
        return VK_FORMAT_R16G16B16A16_SFLOAT;
    case TextureFormat::Rgb10a2Unorm:
        return VK_FORMAT_A2B10G10R10_UNORM_PACK32;
    default:
        return VK_FORMAT_UNDEFINED;
    }
}

TextureFormat from_vk(VkFormat f) {
    switch (f) {
    case VK_FORMAT_R8G8B8A8_UNORM:
        return TextureFormat::Rgba8Unorm;
    case VK_FORMAT_R8G8B8A8_SRGB:
        return TextureFormat::Rgba8UnormSrgb;
    case VK_FORMAT_B8G8R8A8_UNORM:
        return TextureFormat::Bgra8Unorm;
    case VK_FORMAT_B8G8R8A8_SRGB:
        return TextureFormat::Bgra8UnormSrgb;
    case VK_FORMAT_R16G16B16A16_SFLOAT:
        return TextureFormat::Rgba16Float;
    case VK_FORMAT_A2B10G10R10_UNORM_PACK32:
        return TextureFormat::Rgb10a2Unorm;
    default:
        return TextureFormat::Other;
    }
}

DeviceType from_vk(VkPhysicalDeviceType t) {
    switch (t) {
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
        return DeviceType::IntegratedGpu;
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
        return DeviceType::DiscreteGpu;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
        return DeviceType::VirtualGpu;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
        return DeviceType::Cpu;
    default:
        return DeviceType::Other;
    }
}

// Rank of a device type for a power preference: lower is better.
int rank(DeviceType t, PowerPreference power) {
    static const DeviceType low[] = {DeviceType::IntegratedGpu, DeviceType::DiscreteGpu,
                                     DeviceType::VirtualGpu, DeviceType::Cpu, DeviceType::Other};
    static const DeviceType high[] = {DeviceType::DiscreteGpu, DeviceType::IntegratedGpu,
                                      DeviceType::VirtualGpu, DeviceType::Cpu, DeviceType::Other};
    const DeviceType* order = power == PowerPreference::HighPerformance ? high : low;
    for (int i = 0; i < 5; ++i)
        if (order[i] == t)
            return i;
    return 5;
}

struct InstanceCore {
    VkInstance instance = VK_NULL_HANDLE;
    std::string error; // why there is no instance
    std::map<Handle, VkSurfaceKHR> surfaces;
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

VulkanGpu::VulkanGpu(std::shared_ptr<InstanceCore> core, const Adapter& adapter)
    : core_(std::move(core)), adapter_(adapter) {}

Result<void> VulkanGpu::init(const DeviceDescriptor& desc) {
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(adapter_.device, &props);
    if (props.limits.maxImageDimension2D < desc.max_texture_dimension_2d)
        return fail(fmt::format("Limit 'max_texture_dimension_2d' value {} is better than allowed {}",
                                desc.max_texture_dimension_2d, props.limits.maxImageDimension2D));
    float priority = 1.0f;
    VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue.queueFamilyIndex = adapter_.queue_family;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    VkPhysicalDeviceVulkan13Features features13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    features13.dynamicRendering = VK_TRUE;
    const char* extensions[] = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
    VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    info.pNext = &features13;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue;
    info.enabledExtensionCount = 1;
    info.ppEnabledExtensionNames = extensions;
    VkResult r = vkCreateDevice(adapter_.device, &info, nullptr, &device_);
    if (r != VK_SUCCESS)
        return fail("Could not create the Vulkan device: " + vk_text(r));
    vkGetDeviceQueue(device_, adapter_.queue_family, 0, &queue_);
    vkGetPhysicalDeviceMemoryProperties(adapter_.device, &memory_);

    VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pool.queueFamilyIndex = adapter_.queue_family;
    check(vkCreateCommandPool(device_, &pool, nullptr, &pool_), "vkCreateCommandPool");
    VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    alloc.commandPool = pool_;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = 1;
    check(vkAllocateCommandBuffers(device_, &alloc, &cmd_), "vkAllocateCommandBuffers");
    VkFenceCreateInfo fence{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    check(vkCreateFence(device_, &fence, nullptr, &fence_), "vkCreateFence");
    VkSemaphoreCreateInfo sem{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    check(vkCreateSemaphore(device_, &sem, nullptr, &acquired_), "vkCreateSemaphore");

    auto layout = [&](std::initializer_list<std::pair<VkDescriptorType, VkShaderStageFlags>> bindings) {
        std::vector<VkDescriptorSetLayoutBinding> b;
        uint32_t i = 0;
        for (auto [type, stages] : bindings)
            b.push_back(VkDescriptorSetLayoutBinding{i++, type, 1, stages, nullptr});
        VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
        info.bindingCount = static_cast<uint32_t>(b.size());
        info.pBindings = b.data();
        VkDescriptorSetLayout out;
        check(vkCreateDescriptorSetLayout(device_, &info, nullptr, &out), "vkCreateDescriptorSetLayout");
        return out;
    };
    uniform_layout_ = layout(
        {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT}});
    texture_layout_ = layout({{VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, VK_SHADER_STAGE_FRAGMENT_BIT},
                              {VK_DESCRIPTOR_TYPE_SAMPLER, VK_SHADER_STAGE_FRAGMENT_BIT}});
    copy_layout_ = layout({{VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, VK_SHADER_STAGE_FRAGMENT_BIT}});
    VkDescriptorSetLayout mesh_sets[] = {uniform_layout_, texture_layout_};
    VkPipelineLayoutCreateInfo pl{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    pl.setLayoutCount = 2;
    pl.pSetLayouts = mesh_sets;
    check(vkCreatePipelineLayout(device_, &pl, nullptr, &mesh_layout_), "vkCreatePipelineLayout");
    pl.setLayoutCount = 1;
    pl.pSetLayouts = &copy_layout_;
    check(vkCreatePipelineLayout(device_, &pl, nullptr, &copy_pipeline_layout_), "vkCreatePipelineLayout");
    return {};
}

VulkanGpu::~VulkanGpu() {
    if (!device_)
        return;
    vkDeviceWaitIdle(device_);
    if (recording_)
        vkEndCommandBuffer(cmd_);
    completed_ = submitted_ = UINT64_MAX;
    for (auto& m : maps_)
        m.done(fail("The device was closed"));
    maps_.clear();
    for (auto& d : deferred_)
        d.run();
    deferred_.clear();
    for (auto& [h, chain] : swapchains_)
        release_swapchain(chain);
    for (auto& [h, b] : buffers_) {
        vkDestroyBuffer(device_, b.buffer, nullptr);
        vkFreeMemory(device_, b.memory, nullptr);
    }
    for (auto& [h, i] : images_) {
        vkDestroyImageView(device_, i.view, nullptr);
        if (i.memory) {
            vkDestroyImage(device_, i.image, nullptr);
            vkFreeMemory(device_, i.memory, nullptr);
        }
    }
    for (auto& [h, s] : samplers_)
        vkDestroySampler(device_, s, nullptr);
    for (auto& [h, p] : pipelines_)
        vkDestroyPipeline(device_, p.pipeline, nullptr);
    for (auto pool : descriptor_pools_)
        vkDestroyDescriptorPool(device_, pool, nullptr);
    vkDestroyPipelineLayout(device_, mesh_layout_, nullptr);
    vkDestroyPipelineLayout(device_, copy_pipeline_layout_, nullptr);
    vkDestroyDescriptorSetLayout(device_, uniform_layout_, nullptr);
    vkDestroyDescriptorSetLayout(device_, texture_layout_, nullptr);
    vkDestroyDescriptorSetLayout(device_, copy_layout_, nullptr);
    vkDestroySemaphore(device_, acquired_, nullptr);
    vkDestroyFence(device_, fence_, nullptr);
    vkDestroyCommandPool(device_, pool_, nullptr);
    vkDestroyDevice(device_, nullptr);
}

uint32_t VulkanGpu::memory_type(uint32_t bits, VkMemoryPropertyFlags flags) const {
    for (uint32_t i = 0; i < memory_.memoryTypeCount; ++i)
        if ((bits & (1u << i)) && (memory_.memoryTypes[i].propertyFlags & flags) == flags)
            return i;
    return UINT32_MAX;
}

VulkanGpu::Buffer VulkanGpu::make_buffer(uint64_t size, VkBufferUsageFlags usage, bool readback) {
    Buffer b;
    b.size = size;
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = std::max<uint64_t>(size, 4);
    info.usage = usage;
    check(vkCreateBuffer(device_, &info, nullptr, &b.buffer), "vkCreateBuffer");
    VkMemoryRequirements req;
    vkGetBufferMemoryRequirements(device_, b.buffer, &req);
    VkMemoryPropertyFlags want = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    uint32_t type =
        readback ? memory_type(req.memoryTypeBits, want | VK_MEMORY_PROPERTY_HOST_CACHED_BIT) : UINT32_MAX;
    if (type == UINT32_MAX)
        type = memory_type(req.memoryTypeBits, want);
    if (type == UINT32_MAX)
        internal_failure("No host-visible GPU memory");
    VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    alloc.allocationSize = req.size;
    alloc.memoryTypeIndex = type;
    check(vkAllocateMemory(device_, &alloc, nullptr, &b.memory), "vkAllocateMemory");
    check(vkBindBufferMemory(device_, b.buffer, b.memory, 0), "vkBindBufferMemory");
    void* mapped = nullptr;
    check(vkMapMemory(device_, b.memory, 0, VK_WHOLE_SIZE, 0, &mapped), "vkMapMemory");
    b.mapped = static_cast<uint8_t*>(mapped);
    return b;
}

void VulkanGpu::defer(std::function<void()> destroy) {
    uint64_t serial = recording_ ? submitted_ + 1 : submitted_;
    if (serial <= completed_)
        destroy();
    else
        deferred_.push_back(Deferred{serial, std::move(destroy)});
}

void VulkanGpu::run_finished() {
    std::vector<PendingMap> ready;
    for (auto it = maps_.begin(); it != maps_.end();) {
        if (it->serial <= completed_) {
            ready.push_back(std::move(*it));
            it = maps_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& m : ready) {
        auto b = buffers_.find(m.buffer);
        if (b == buffers_.end()) {
            m.done(fail("the buffer is gone"));
            continue;
        }
        m.done(std::span<const uint8_t>(b->second.mapped, b->second.size));
        vkDestroyBuffer(device_, b->second.buffer, nullptr);
        vkFreeMemory(device_, b->second.memory, nullptr);
        buffers_.erase(b);
    }
    std::vector<Deferred> keep;
    std::vector<Deferred> run;
    for (auto& d : deferred_)
        (d.serial <= completed_ ? run : keep).push_back(std::move(d));
    deferred_ = std::move(keep);
    for (auto& d : run)
        d.run();
}

VkShaderModule VulkanGpu::module(std::span<const uint32_t> words) {
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    info.codeSize = words.size_bytes();
    info.pCode = words.data();
    VkShaderModule m;
    check(vkCreateShaderModule(device_, &info, nullptr, &m), "vkCreateShaderModule");
    return m;
}

VkPipeline VulkanGpu::make_pipeline(VkPipelineLayout layout, std::span<const uint32_t> vs,
                                    std::span<const uint32_t> fs, VkFormat format, bool mesh,
                                    uint32_t samples) {
    VkShaderModule vm = module(vs), fm = module(fs);
    VkPipelineShaderStageCreateInfo stages[2] = {{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO},
                                                 {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vm;
    stages[0].pName = "main";
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = fm;
    stages[1].pName = "main";
    VkVertexInputBindingDescription binding{0, sizeof(Vertex), VK_VERTEX_INPUT_RATE_VERTEX};
    VkVertexInputAttributeDescription attrs[3] = {{0, 0, VK_FORMAT_R32G32_SFLOAT, 0},
                                                  {1, 0, VK_FORMAT_R32G32_SFLOAT, 8},
                                                  {2, 0, VK_FORMAT_R32_UINT, 16}};
    VkPipelineVertexInputStateCreateInfo input{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    if (mesh) {
        input.vertexBindingDescriptionCount = 1;
        input.pVertexBindingDescriptions = &binding;
        input.vertexAttributeDescriptionCount = 3;
        input.pVertexAttributeDescriptions = attrs;
    }
    VkPipelineInputAssemblyStateCreateInfo assembly{
        VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = VK_CULL_MODE_NONE;
    raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    ms.rasterizationSamples = static_cast<VkSampleCountFlagBits>(std::max<uint32_t>(samples, 1));
    VkPipelineColorBlendAttachmentState blend{};
    blend.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                           VK_COLOR_COMPONENT_A_BIT;
    if (mesh) {
        // Premultiplied alpha.
        blend.blendEnable = VK_TRUE;
        blend.srcColorBlendFactor = VK_BLEND_FACTOR_ONE;
        blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        blend.colorBlendOp = VK_BLEND_OP_ADD;
        blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
        blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
        blend.alphaBlendOp = VK_BLEND_OP_ADD;
    }
    VkPipelineColorBlendStateCreateInfo cb{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    cb.attachmentCount = 1;
    cb.pAttachments = &blend;
    VkDynamicState dyn[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dyn;
    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = 1;
    rendering.pColorAttachmentFormats = &format;
    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.pNext = &rendering;
    info.stageCount = 2;
    info.pStages = stages;
    info.pVertexInputState = &input;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &ms;
    info.pColorBlendState = &cb;
    info.pDynamicState = &dynamic;
    info.layout = layout;
    VkPipeline pipeline;
    VkResult r = vkCreateGraphicsPipelines(device_, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline);
    vkDestroyShaderModule(device_, vm, nullptr);
    vkDestroyShaderModule(device_, fm, nullptr);
    check(r, "vkCreateGraphicsPipelines");
    return pipeline;
}

Gpu::MeshPipeline VulkanGpu::create_mesh_pipeline(TextureFormat target, bool linear,
                                                  const RendererSettings& settings, Handle uniform_buffer) {
    MeshPipeline out;
    VkPipeline p = make_pipeline(mesh_layout_, shaders::mesh_vert(),
                                 linear ? shaders::mesh_linear_frag() : shaders::mesh_gamma_frag(),
                                 to_vk(target), true, settings.sample_count);
    out.pipeline = next_++;
    pipelines_[out.pipeline] = Pipeline{p, mesh_layout_};
    // Group 0: the uniform buffer, whole.
    Group uniform = allocate_set(uniform_layout_);
    VkDescriptorSet set = uniform.set;
    VkDescriptorBufferInfo bi{buffers_.at(uniform_buffer).buffer, 0, sizeof(Locals)};
    VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstSet = set;
    w.descriptorCount = 1;
    w.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    w.pBufferInfo = &bi;
    vkUpdateDescriptorSets(device_, 1, &w, 0, nullptr);
    out.uniform_group = next_++;
    groups_[out.uniform_group] = uniform;
    return out;
}

Handle VulkanGpu::create_copy_pipeline(TextureFormat target) {
    VkPipeline p = make_pipeline(copy_pipeline_layout_, shaders::copy_vert(), shaders::copy_frag(),
                                 to_vk(target), false, 1);
    Handle h = next_++;
    pipelines_[h] = Pipeline{p, copy_pipeline_layout_};
    return h;
}

Handle VulkanGpu::create_buffer(BufferKind kind, uint64_t size, const char*) {
    VkBufferUsageFlags usage = 0;
    switch (kind) {
    case BufferKind::Vertex:
        usage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
        break;
    case BufferKind::Index:
        usage = VK_BUFFER_USAGE_INDEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
        break;
    case BufferKind::Uniform:
        usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
        break;
    case BufferKind::Readback:
        usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
        break;
    }
    Handle h = next_++;
    buffers_[h] = make_buffer(size, usage, kind == BufferKind::Readback);
    return h;
}

void VulkanGpu::destroy_buffer(Handle buffer) {
    auto it = buffers_.find(buffer);
    if (it == buffers_.end())
        return;
    Buffer b = it->second;
    buffers_.erase(it);
    VkDevice device = device_;
    defer([device, b] {
        vkDestroyBuffer(device, b.buffer, nullptr);
        vkFreeMemory(device, b.memory, nullptr);
    });
}

void VulkanGpu::write_buffer(Handle buffer, uint64_t offset, std::span<const uint8_t> bytes) {
    auto it = buffers_.find(buffer);
    if (it == buffers_.end() || offset + bytes.size() > it->second.size)
        return;
    std::memcpy(it->second.mapped + offset, bytes.data(), bytes.size());
}

std::span<uint8_t> VulkanGpu::staging_write(Handle buffer, uint64_t offset, uint64_t size) {
    auto it = buffers_.find(buffer);
    if (it == buffers_.end() || offset + size > it->second.size)
        return {};
    // Host-visible and not read by the GPU: the previous frame was waited for in begin_frame.
    return std::span<uint8_t>(it->second.mapped + offset, size);
}

Handle VulkanGpu::create_texture(Extent size, TextureFormat format, bool render_target, const char*) {
    Image img;
    img.format = format;
    img.size = size;
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = to_vk(format);
    info.extent = {std::max(size.width, 1u), std::max(size.height, 1u), 1};
    info.mipLevels = 1;
    info.arrayLayers = std::max(size.depth, 1u);
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = render_target ? VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                                     VK_IMAGE_USAGE_TRANSFER_SRC_BIT
                               : VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    check(vkCreateImage(device_, &info, nullptr, &img.image), "vkCreateImage");
    VkMemoryRequirements req;
    vkGetImageMemoryRequirements(device_, img.image, &req);
    uint32_t type = memory_type(req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (type == UINT32_MAX)
        type = memory_type(req.memoryTypeBits, 0);
    VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    alloc.allocationSize = req.size;
    alloc.memoryTypeIndex = type;
    check(vkAllocateMemory(device_, &alloc, nullptr, &img.memory), "vkAllocateMemory");
    check(vkBindImageMemory(device_, img.image, img.memory, 0), "vkBindImageMemory");
    VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    view.image = img.image;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = info.format;
    if (format == TextureFormat::Alpha8Unorm) // coverage c reads as premultiplied white (c, c, c, c)
        view.components = {VK_COMPONENT_SWIZZLE_R, VK_COMPONENT_SWIZZLE_R, VK_COMPONENT_SWIZZLE_R,
                           VK_COMPONENT_SWIZZLE_R};
    view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    check(vkCreateImageView(device_, &view, nullptr, &img.view), "vkCreateImageView");
    Handle h = next_++;
    images_[h] = img;
    return h;
}

void VulkanGpu::transition(Image& image, VkImageLayout to) {
    if (image.layout == to)
        return;
    VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    b.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    b.oldLayout = image.layout;
    b.newLayout = to;
    b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = image.image;
    b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdPipelineBarrier(cmd_, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0,
                         nullptr, 0, nullptr, 1, &b);
    image.layout = to;
}

void VulkanGpu::write_texture(Handle texture, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                              std::span<const uint8_t> rgba) {
    auto it = images_.find(texture);
    if (it == images_.end() || w == 0 || h == 0)
        return;
    if (!recording_)
        begin_frame();
    Buffer staging = make_buffer(rgba.size(), VK_BUFFER_USAGE_TRANSFER_SRC_BIT, false);
    std::memcpy(staging.mapped, rgba.data(), rgba.size());
    transition(it->second, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    VkBufferImageCopy region{};
    region.bufferRowLength = w;
    region.bufferImageHeight = h;
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageOffset = {static_cast<int32_t>(x), static_cast<int32_t>(y), 0};
    region.imageExtent = {w, h, 1};
    vkCmdCopyBufferToImage(cmd_, staging.buffer, it->second.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                           &region);
    transition(it->second, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    VkDevice device = device_;
    defer([device, staging] {
        vkDestroyBuffer(device, staging.buffer, nullptr);
        vkFreeMemory(device, staging.memory, nullptr);
    });
}

void VulkanGpu::destroy_texture(Handle texture) {
    auto it = images_.find(texture);
    if (it == images_.end() || !it->second.memory)
        return;
    Image img = it->second;
    images_.erase(it);
    VkDevice device = device_;
    defer([device, img] {
        vkDestroyImageView(device, img.view, nullptr);
        vkDestroyImage(device, img.image, nullptr);
        vkFreeMemory(device, img.memory, nullptr);
    });
}

Extent VulkanGpu::texture_size(Handle texture) const {
    auto it = images_.find(texture);
    return it == images_.end() ? Extent{} : it->second.size;
}

TextureFormat VulkanGpu::texture_format(Handle texture) const {
    auto it = images_.find(texture);
    return it == images_.end() ? TextureFormat::Undefined : it->second.format;
}

Handle VulkanGpu::create_sampler(const SamplerDesc& desc) {
    auto filter = [](Filter f) { return f == Filter::Nearest ? VK_FILTER_NEAREST : VK_FILTER_LINEAR; };
    VkSamplerAddressMode mode = desc.wrap == Wrap::Repeat           ? VK_SAMPLER_ADDRESS_MODE_REPEAT
                                : desc.wrap == Wrap::MirroredRepeat ? VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT
                                                                    : VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.magFilter = filter(desc.mag);
    info.minFilter = filter(desc.min);
    info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = info.addressModeV = mode;
    info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    info.minLod = 0;
    info.maxLod = 32;
    info.maxAnisotropy = 1;
    VkSampler s;
    check(vkCreateSampler(device_, &info, nullptr, &s), "vkCreateSampler");
    Handle h = next_++;
    samplers_[h] = s;
    return h;
}

VulkanGpu::Group VulkanGpu::allocate_set(VkDescriptorSetLayout layout) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (descriptor_pools_.empty() || attempt == 1) {
            VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 16},
                                            {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1024},
                                            {VK_DESCRIPTOR_TYPE_SAMPLER, 1024}};
            VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
            info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
            info.maxSets = 1024;
            info.poolSizeCount = 3;
            info.pPoolSizes = sizes;
            VkDescriptorPool pool;
            check(vkCreateDescriptorPool(device_, &info, nullptr, &pool), "vkCreateDescriptorPool");
            descriptor_pools_.push_back(pool);
        }
        // Sets come from the newest pool; a full one gets a successor.
        VkDescriptorSetAllocateInfo alloc{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        alloc.descriptorPool = descriptor_pools_.back();
        alloc.descriptorSetCount = 1;
        alloc.pSetLayouts = &layout;
        VkDescriptorSet set;
        if (vkAllocateDescriptorSets(device_, &alloc, &set) == VK_SUCCESS)
            return Group{set, descriptor_pools_.back()};
    }
    internal_failure("Could not allocate a descriptor set");
}

Handle VulkanGpu::create_texture_group(Handle texture, Handle sampler) {
    auto img = images_.find(texture);
    if (img == images_.end())
        return 0;
    std::optional<Group> group = allocate_set(sampler ? texture_layout_ : copy_layout_);
    VkDescriptorImageInfo image_info{VK_NULL_HANDLE, img->second.view,
                                     VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkDescriptorImageInfo sampler_info{};
    VkWriteDescriptorSet writes[2] = {{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET},
                                      {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET}};
    writes[0].dstSet = group->set;
    writes[0].dstBinding = 0;
    writes[0].descriptorCount = 1;
    writes[0].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    writes[0].pImageInfo = &image_info;
    uint32_t count = 1;
    if (sampler) {
        sampler_info.sampler = samplers_.at(sampler);
        writes[1].dstSet = group->set;
        writes[1].dstBinding = 1;
        writes[1].descriptorCount = 1;
        writes[1].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
        writes[1].pImageInfo = &sampler_info;
        count = 2;
    }
    vkUpdateDescriptorSets(device_, count, writes, 0, nullptr);
    Handle h = next_++;
    groups_[h] = *group;
    return h;
}

void VulkanGpu::destroy_group(Handle group) {
    auto it = groups_.find(group);
    if (it == groups_.end())
        return;
    Group g = it->second;
    groups_.erase(it);
    VkDevice device = device_;
    defer([device, g] { vkFreeDescriptorSets(device, g.pool, 1, &g.set); });
}

void VulkanGpu::release_swapchain(Swapchain& chain) {
    for (Handle h : chain.images) {
        auto it = images_.find(h);
        if (it != images_.end()) {
            vkDestroyImageView(device_, it->second.view, nullptr);
            images_.erase(it);
        }
    }
    chain.images.clear();
    for (VkSemaphore s : chain.present_ready)
        vkDestroySemaphore(device_, s, nullptr);
    chain.present_ready.clear();
    if (chain.swapchain)
        vkDestroySwapchainKHR(device_, chain.swapchain, nullptr);
    chain.swapchain = VK_NULL_HANDLE;
}

bool VulkanGpu::configure_surface(Handle surface, const SurfaceConfig& config) {
    auto s = core_->surfaces.find(surface);
    if (s == core_->surfaces.end())
        return true;
    vkDeviceWaitIdle(device_);
    if (submitted_ > completed_) {
        completed_ = submitted_;
        run_finished();
    }
    Swapchain& chain = swapchains_[surface];
    if (config.width == 0 || config.height == 0) {
        release_swapchain(chain);
        swapchains_.erase(surface);
        return true;
    }
    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(adapter_.device, adapter_.queue_family, s->second, &supported);
    if (!supported)
        return false;
    VkSurfaceCapabilitiesKHR caps;
    check(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(adapter_.device, s->second, &caps),
          "vkGetPhysicalDeviceSurfaceCapabilitiesKHR");
    uint32_t mode_count = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(adapter_.device, s->second, &mode_count, nullptr);
    std::vector<VkPresentModeKHR> modes(mode_count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(adapter_.device, s->second, &mode_count, modes.data());
    auto has_mode = [&](VkPresentModeKHR m) {
        return std::find(modes.begin(), modes.end(), m) != modes.end();
    };
    VkPresentModeKHR mode = VK_PRESENT_MODE_FIFO_KHR;
    if (config.present_mode == PresentMode::AutoNoVsync || config.present_mode == PresentMode::Immediate ||
        config.present_mode == PresentMode::Mailbox) {
        if (config.present_mode != PresentMode::Immediate && has_mode(VK_PRESENT_MODE_MAILBOX_KHR))
            mode = VK_PRESENT_MODE_MAILBOX_KHR;
        else if (has_mode(VK_PRESENT_MODE_IMMEDIATE_KHR))
            mode = VK_PRESENT_MODE_IMMEDIATE_KHR;
    }
    VkCompositeAlphaFlagBitsKHR alpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    auto want = [&](VkCompositeAlphaFlagBitsKHR a) { return (caps.supportedCompositeAlpha & a) != 0; };
    if (config.alpha_mode == AlphaMode::PreMultiplied && want(VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR))
        alpha = VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR;
    else if (config.alpha_mode == AlphaMode::PostMultiplied &&
             want(VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR))
        alpha = VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR;
    else if (!want(alpha)) {
        for (auto a : {VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR, VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR,
                       VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR})
            if (want(a)) {
                alpha = a;
                break;
            }
    }
    VkExtent2D extent{std::clamp(config.width, caps.minImageExtent.width, caps.maxImageExtent.width),
                      std::clamp(config.height, caps.minImageExtent.height, caps.maxImageExtent.height)};
    uint32_t count = std::max(caps.minImageCount, config.desired_maximum_frame_latency + 1);
    if (caps.maxImageCount)
        count = std::min(count, caps.maxImageCount);
    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = s->second;
    info.minImageCount = count;
    info.imageFormat = to_vk(config.format);
    info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    // Frames drawn on a texture of ours are copied in.
    const bool copy_dst = (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT) != 0;
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | (copy_dst ? VK_IMAGE_USAGE_TRANSFER_DST_BIT : 0);
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = caps.currentTransform;
    info.compositeAlpha = alpha;
    info.presentMode = mode;
    info.clipped = VK_TRUE;
    info.oldSwapchain = chain.swapchain;
    VkSwapchainKHR swapchain;
    VkResult r = vkCreateSwapchainKHR(device_, &info, nullptr, &swapchain);
    release_swapchain(chain);
    check(r, "vkCreateSwapchainKHR");
    chain.swapchain = swapchain;
    uint32_t n = 0;
    vkGetSwapchainImagesKHR(device_, swapchain, &n, nullptr);
    std::vector<VkImage> images(n);
    vkGetSwapchainImagesKHR(device_, swapchain, &n, images.data());
    for (VkImage image : images) {
        Image img;
        img.image = image;
        img.format = config.format;
        img.size = Extent{extent.width, extent.height, 1};
        img.copy_dst = copy_dst;
        VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        view.image = image;
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = info.imageFormat;
        view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        check(vkCreateImageView(device_, &view, nullptr, &img.view), "vkCreateImageView");
        Handle h = next_++;
        images_[h] = img;
        chain.images.push_back(h);
        VkSemaphoreCreateInfo sem{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
        VkSemaphore ready;
        check(vkCreateSemaphore(device_, &sem, nullptr, &ready), "vkCreateSemaphore");
        chain.present_ready.push_back(ready);
    }
    return true;
}

Acquired VulkanGpu::acquire(Handle surface) {
    auto it = swapchains_.find(surface);
    if (it == swapchains_.end() || !it->second.swapchain)
        return Acquired{SurfaceStatus::Outdated, 0};
    uint32_t index = 0;
    VkResult r = vkAcquireNextImageKHR(device_, it->second.swapchain, 1'000'000'000ull, acquired_,
                                       VK_NULL_HANDLE, &index);
    SurfaceStatus status;
    switch (r) {
    case VK_SUCCESS:
        status = SurfaceStatus::Success;
        break;
    case VK_SUBOPTIMAL_KHR:
        status = SurfaceStatus::Suboptimal;
        break;
    case VK_TIMEOUT:
    case VK_NOT_READY:
        return Acquired{SurfaceStatus::Timeout, 0};
    case VK_ERROR_OUT_OF_DATE_KHR:
        return Acquired{SurfaceStatus::Outdated, 0};
    case VK_ERROR_SURFACE_LOST_KHR:
        return Acquired{SurfaceStatus::Lost, 0};
    default:
        return Acquired{SurfaceStatus::Validation, 0};
    }
    it->second.current = index;
    frame_surface_ = surface;
    Handle image = it->second.images[index];
    images_[image].layout = VK_IMAGE_LAYOUT_UNDEFINED;
    return Acquired{status, image};
}

void VulkanGpu::present(Handle surface) {
    auto it = swapchains_.find(surface);
    if (it == swapchains_.end() || it->second.current == UINT32_MAX)
        return;
    Swapchain& chain = it->second;
    VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    info.waitSemaphoreCount = 1;
    info.pWaitSemaphores = &chain.present_ready[chain.current];
    info.swapchainCount = 1;
    info.pSwapchains = &chain.swapchain;
    info.pImageIndices = &chain.current;
    vkQueuePresentKHR(queue_, &info); // out of date or suboptimal shows at the next acquire
    chain.current = UINT32_MAX;
}

void VulkanGpu::begin_frame() {
    if (recording_)
        return;
    if (submitted_ > completed_) {
        vkWaitForFences(device_, 1, &fence_, VK_TRUE, UINT64_MAX);
        completed_ = submitted_;
    }
    run_finished();
    vkResetFences(device_, 1, &fence_);
    vkResetCommandBuffer(cmd_, 0);
    VkCommandBufferBeginInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(cmd_, &info);
    recording_ = true;
    frame_surface_ = 0;
}

RenderPass& VulkanGpu::begin_pass(Handle target, const float clear[4], const char*) {
    return open_pass(target, clear, false);
}

RenderPass& VulkanGpu::begin_pass_keeping(Handle target, const float clear[4],
                                          std::span<const ScissorRect> areas, const char*) {
    RenderPass& pass = open_pass(target, clear, true);
    if (!areas.empty()) {
        VkClearAttachment attachment{};
        attachment.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
        attachment.colorAttachment = 0;
        attachment.clearValue.color = {{clear[0], clear[1], clear[2], clear[3]}};
        std::vector<VkClearRect> rects;
        rects.reserve(areas.size());
        for (const ScissorRect& a : areas)
            rects.push_back(VkClearRect{{{static_cast<int32_t>(std::min<uint32_t>(a.x, INT32_MAX)),
                                          static_cast<int32_t>(std::min<uint32_t>(a.y, INT32_MAX))},
                                         {a.width, a.height}},
                                        0,
                                        1});
        vkCmdClearAttachments(cmd_, 1, &attachment, static_cast<uint32_t>(rects.size()), rects.data());
    }
    return pass;
}

RenderPass& VulkanGpu::open_pass(Handle target, const float clear[4], bool keep) {
    if (!recording_)
        begin_frame();
    Image& img = images_.at(target);
    transition(img, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    VkRenderingAttachmentInfo color{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    color.imageView = img.view;
    color.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    color.loadOp = keep ? VK_ATTACHMENT_LOAD_OP_LOAD : VK_ATTACHMENT_LOAD_OP_CLEAR;
    color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    color.clearValue.color = {{clear[0], clear[1], clear[2], clear[3]}};
    VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
    info.renderArea = {{0, 0}, {img.size.width, img.size.height}};
    info.layerCount = 1;
    info.colorAttachmentCount = 1;
    info.pColorAttachments = &color;
    vkCmdBeginRendering(cmd_, &info);
    VkViewport v{0, 0, float(img.size.width), float(img.size.height), 0, 1};
    vkCmdSetViewport(cmd_, 0, 1, &v);
    VkRect2D r{{0, 0}, {img.size.width, img.size.height}};
    vkCmdSetScissor(cmd_, 0, 1, &r);
    pass_ = std::make_unique<VulkanPass>(*this);
    return *pass_;
}

void VulkanGpu::end_pass() {
    vkCmdEndRendering(cmd_);
}

bool VulkanGpu::can_copy_to(Handle texture) const {
    auto it = images_.find(texture);
    return it != images_.end() && it->second.copy_dst;
}

void VulkanGpu::copy_texture(Handle from, Handle to) {
    if (!recording_)
        begin_frame();
    Image& src = images_.at(from);
    Image& dst = images_.at(to);
    transition(src, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    transition(dst, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    VkImageCopy region{};
    region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.extent = {std::min(src.size.width, dst.size.width), std::min(src.size.height, dst.size.height), 1};
    vkCmdCopyImage(cmd_, src.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, dst.image,
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
}

void VulkanGpu::copy_texture_to_buffer(Handle texture, Handle buffer, uint32_t padded_row_bytes) {
    Image& img = images_.at(texture);
    const Buffer& b = buffers_.at(buffer);
    transition(img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    VkBufferImageCopy region{};
    region.bufferRowLength = padded_row_bytes / 4;
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {img.size.width, img.size.height, 1};
    vkCmdCopyImageToBuffer(cmd_, img.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, b.buffer, 1, &region);
    transition(img, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
}

void VulkanGpu::submit() {
    if (!recording_)
        return;
    VkSemaphore wait = VK_NULL_HANDLE, signal = VK_NULL_HANDLE;
    if (frame_surface_) {
        Swapchain& chain = swapchains_.at(frame_surface_);
        if (chain.current != UINT32_MAX) {
            transition(images_.at(chain.images[chain.current]), VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
            wait = acquired_;
            signal = chain.present_ready[chain.current];
        }
    }
    // Make the host see read-back copies.
    VkMemoryBarrier host{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    host.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    host.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    vkCmdPipelineBarrier(cmd_, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &host, 0,
                         nullptr, 0, nullptr);
    vkEndCommandBuffer(cmd_);
    VkPipelineStageFlags stage = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
    VkSubmitInfo info{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    info.commandBufferCount = 1;
    info.pCommandBuffers = &cmd_;
    if (wait) {
        info.waitSemaphoreCount = 1;
        info.pWaitSemaphores = &wait;
        info.pWaitDstStageMask = &stage;
        info.signalSemaphoreCount = 1;
        info.pSignalSemaphores = &signal;
    }
    check(vkQueueSubmit(queue_, 1, &info, fence_), "vkQueueSubmit");
    recording_ = false;
    ++submitted_;
    frame_surface_ = 0;
}

void VulkanGpu::map_read(Handle buffer, MapDone done) {
    maps_.push_back(PendingMap{recording_ ? submitted_ + 1 : submitted_, buffer, std::move(done)});
    if (maps_.back().serial <= completed_)
        run_finished();
}

void VulkanGpu::poll() {
    if (recording_)
        return;
    if (submitted_ > completed_ && vkGetFenceStatus(device_, fence_) == VK_SUCCESS)
        completed_ = submitted_;
    run_finished();
}

class VulkanInstance final : public GpuInstance {
public:
    explicit VulkanInstance(const GpuSetup& setup) : core_(std::make_shared<InstanceCore>()) {
        uint32_t count = 0;
        vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
        std::vector<VkExtensionProperties> available(count);
        vkEnumerateInstanceExtensionProperties(nullptr, &count, available.data());
        std::vector<const char*> extensions;
        for (const char* name : {VK_KHR_SURFACE_EXTENSION_NAME, "VK_KHR_xlib_surface", "VK_KHR_xcb_surface",
                                 "VK_KHR_wayland_surface"})
            for (const auto& e : available)
                if (std::strcmp(e.extensionName, name) == 0)
                    extensions.push_back(name);
        std::vector<const char*> layers;
        if (setup.validation) {
            uint32_t n = 0;
            vkEnumerateInstanceLayerProperties(&n, nullptr);
            std::vector<VkLayerProperties> props(n);
            vkEnumerateInstanceLayerProperties(&n, props.data());
            for (const auto& l : props)
                if (std::strcmp(l.layerName, "VK_LAYER_KHRONOS_validation") == 0)
                    layers.push_back("VK_LAYER_KHRONOS_validation");
        }
        VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
        app.pApplicationName = "Vorna";
        app.apiVersion = VK_API_VERSION_1_3;
        VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
        info.pApplicationInfo = &app;
        info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
        info.ppEnabledExtensionNames = extensions.data();
        info.enabledLayerCount = static_cast<uint32_t>(layers.size());
        info.ppEnabledLayerNames = layers.data();
        VkResult r = vkCreateInstance(&info, nullptr, &core_->instance);
        if (r != VK_SUCCESS) {
            core_->instance = VK_NULL_HANDLE;
            core_->error = "Could not start Vulkan: " + vk_text(r);
            return;
        }
        uint32_t n = 0;
        vkEnumeratePhysicalDevices(core_->instance, &n, nullptr);
        std::vector<VkPhysicalDevice> devices(n);
        vkEnumeratePhysicalDevices(core_->instance, &n, devices.data());
        for (VkPhysicalDevice d : devices)
            adapters_.push_back(describe(d));
    }

    Result<Handle> create_surface(SDL_Window* window) override {
        if (!window)
            return fail("The window handle is not available");
        if (!core_->instance)
            return fail(core_->error);
        VkSurfaceKHR surface;
        if (!SDL_Vulkan_CreateSurface(window, core_->instance, &surface))
            return fail(std::string("Could not make a Vulkan surface: ") + SDL_GetError());
        Handle h = core_->next++;
        core_->surfaces[h] = surface;
        return h;
    }

    void destroy_surface(Handle surface) override {
        auto it = core_->surfaces.find(surface);
        if (it == core_->surfaces.end())
            return;
        vkDestroySurfaceKHR(core_->instance, it->second, nullptr);
        core_->surfaces.erase(it);
    }

    std::vector<AdapterInfo> adapters() override {
        std::vector<AdapterInfo> out;
        for (const auto& a : adapters_)
            out.push_back(a.info);
        return out;
    }

    Result<size_t> request_adapter(PowerPreference power, Handle compatible_surface) override {
        if (!core_->instance)
            return fail(core_->error);
        auto surface = core_->surfaces.find(compatible_surface);
        std::optional<size_t> best;
        for (size_t i = 0; i < adapters_.size(); ++i) {
            const Adapter& a = adapters_[i];
            if (!a.usable)
                continue;
            if (surface != core_->surfaces.end()) {
                VkBool32 ok = VK_FALSE;
                vkGetPhysicalDeviceSurfaceSupportKHR(a.device, a.queue_family, surface->second, &ok);
                if (!ok)
                    continue;
            }
            if (!best || rank(a.info.device_type, power) < rank(adapters_[*best].info.device_type, power))
                best = i;
        }
        if (!best)
            return fail("No Vulkan 1.3 adapter with dynamic rendering can draw on this window");
        return *best;
    }

    std::vector<TextureFormat> surface_formats(size_t adapter, Handle surface) override {
        std::vector<TextureFormat> out;
        auto s = core_->surfaces.find(surface);
        if (s == core_->surfaces.end() || adapter >= adapters_.size())
            return out;
        uint32_t n = 0;
        vkGetPhysicalDeviceSurfaceFormatsKHR(adapters_[adapter].device, s->second, &n, nullptr);
        std::vector<VkSurfaceFormatKHR> formats(n);
        vkGetPhysicalDeviceSurfaceFormatsKHR(adapters_[adapter].device, s->second, &n, formats.data());
        for (const auto& f : formats)
            if (f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR &&
                from_vk(f.format) != TextureFormat::Other)
                out.push_back(from_vk(f.format));
        return out;
    }

    std::vector<AlphaMode> surface_alpha_modes(size_t adapter, Handle surface) override {
        std::vector<AlphaMode> out;
        auto s = core_->surfaces.find(surface);
        if (s == core_->surfaces.end() || adapter >= adapters_.size())
            return out;
        VkSurfaceCapabilitiesKHR caps;
        if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(adapters_[adapter].device, s->second, &caps) !=
            VK_SUCCESS)
            return out;
        out.push_back(AlphaMode::Auto);
        if (caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR)
            out.push_back(AlphaMode::Opaque);
        if (caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR)
            out.push_back(AlphaMode::PreMultiplied);
        if (caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR)
            out.push_back(AlphaMode::PostMultiplied);
        if (caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR)
            out.push_back(AlphaMode::Inherit);
        return out;
    }

    Result<std::shared_ptr<Gpu>> request_device(size_t adapter, const DeviceDescriptor& desc) override {
        if (adapter >= adapters_.size())
            return fail("No such adapter");
        auto gpu = std::make_shared<VulkanGpu>(core_, adapters_[adapter]);
        if (auto r = gpu->init(desc); !r)
            return fail(r.error());
        return std::shared_ptr<Gpu>(gpu);
    }

private:
    static Adapter describe(VkPhysicalDevice d) {
        Adapter a;
        a.device = d;
        VkPhysicalDeviceDriverProperties driver{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES};
        VkPhysicalDeviceSubgroupSizeControlProperties subgroup{
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SUBGROUP_SIZE_CONTROL_PROPERTIES};
        VkPhysicalDeviceProperties base;
        vkGetPhysicalDeviceProperties(d, &base);
        bool v13 = base.apiVersion >= VK_API_VERSION_1_3;
        VkPhysicalDeviceProperties2 props{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
        props.pNext = &driver;
        if (v13)
            driver.pNext = &subgroup;
        vkGetPhysicalDeviceProperties2(d, &props);
        const auto& p = props.properties;
        a.info.device_type = from_vk(p.deviceType);
        a.info.name = p.deviceName;
        a.info.driver = driver.driverName;
        a.info.driver_info = driver.driverInfo;
        a.info.vendor = p.vendorID;
        a.info.device = p.deviceID;
        if (v13) {
            a.info.subgroup_min = subgroup.minSubgroupSize;
            a.info.subgroup_max = subgroup.maxSubgroupSize;
        }
        a.info.max_texture_dimension_2d = p.limits.maxImageDimension2D;
        uint32_t n = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(d, &n, nullptr);
        std::vector<VkQueueFamilyProperties> families(n);
        vkGetPhysicalDeviceQueueFamilyProperties(d, &n, families.data());
        for (uint32_t i = 0; i < n; ++i)
            if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) {
                a.queue_family = i;
                break;
            }
        if (v13 && a.queue_family != UINT32_MAX) {
            VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
            VkPhysicalDeviceFeatures2 f{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
            f.pNext = &f13;
            vkGetPhysicalDeviceFeatures2(d, &f);
            a.usable = f13.dynamicRendering == VK_TRUE;
        }
        return a;
    }

    std::shared_ptr<InstanceCore> core_;
    std::vector<Adapter> adapters_;
};

} // namespace

std::shared_ptr<GpuInstance> make_vulkan_instance(const GpuSetup& setup) {
    return std::make_shared<VulkanInstance>(setup);
}

} // namespace vorna::painter
