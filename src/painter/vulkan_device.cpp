// The Vulkan instance and its window surfaces, the adapters and the choice among them, and the
// device: its creation with the command list, fence and set layouts, and its teardown.
#include <cstring>
#include <optional>

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>
#include <fmt/format.h>

#include "painter/vulkan_gpu_internal.h"

namespace vorna::painter::vulkan {

// The switch covers errors with a readable wording; other codes are shown by number, so nothing is
// lost from the message.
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

// Accepts VK_SUCCESS only. Vulkan's positive status codes, such as VK_INCOMPLETE, count as
// failures too, so a call that may return one of them normally must not go through here.
void check(VkResult r, const char* what) {
    if (r != VK_SUCCESS)
        internal_failure(fmt::format("{} failed: {}", what, vk_text(r)));
}

// Formats without a Vulkan counterpart here give VK_FORMAT_UNDEFINED, which callers have to
// expect.
VkFormat to_vk(TextureFormat f) {
    switch (f) {
    case TextureFormat::Rgba8Unorm:
        return VK_FORMAT_R8G8B8A8_UNORM;
    // Coverage is one byte per texel, stored in the red channel, so whoever reads the texture
    // finds it there and not in alpha.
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
    // Vulkan names packed formats from the highest bit down, so red sits in the lowest ten bits
    // although the name begins with A2.
    case TextureFormat::Rgb10a2Unorm:
        return VK_FORMAT_A2B10G10R10_UNORM_PACK32;
    default:
        return VK_FORMAT_UNDEFINED;
    }
}

namespace {

// Undoes to_vk except for the one-channel format, which becomes Other. surface_formats drops
// whatever maps to Other.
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
    // The two orders differ only in their first two places: an integrated GPU ranks 0 here and 1
    // for high performance. A preference other than HighPerformance uses this table.
    static const DeviceType low[] = {DeviceType::IntegratedGpu, DeviceType::DiscreteGpu,
                                     DeviceType::VirtualGpu, DeviceType::Cpu, DeviceType::Other};
    static const DeviceType high[] = {DeviceType::DiscreteGpu, DeviceType::IntegratedGpu,
                                      DeviceType::VirtualGpu, DeviceType::Cpu, DeviceType::Other};
    const DeviceType* order = power == PowerPreference::HighPerformance ? high : low;
    for (int i = 0; i < 5; ++i)
        if (order[i] == t)
            return i;
    // One worse than the last place in the tables, for a value that neither of them lists.
    return 5;
}

} // namespace

// Only stores its arguments; the steps that can fail are in init, which can return an error. Until
// init has created the device, device_ is null and the destructor does nothing.
VulkanGpu::VulkanGpu(std::shared_ptr<InstanceCore> core, const Adapter& adapter)
    : core_(std::move(core)), adapter_(adapter) {}

// Must succeed before the object is used. A limit that is too high or a refused device comes back
// as an error for the caller to handle, while a failure in the later steps goes to
// internal_failure through check.
Result<void> VulkanGpu::init(const DeviceDescriptor& desc) {
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(adapter_.device, &props);
    // Tested before the device exists, so a refusal leaves nothing to tear down.
    if (props.limits.maxImageDimension2D < desc.max_texture_dimension_2d)
        return fail(fmt::format("Limit 'max_texture_dimension_2d' value {} is better than allowed {}",
                                desc.max_texture_dimension_2d, props.limits.maxImageDimension2D));
    // The create info only points to this value, the queue info and the feature struct, so they
    // must live until vkCreateDevice returns.
    float priority = 1.0f;
    VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue.queueFamilyIndex = adapter_.queue_family;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    VkPhysicalDeviceVulkan13Features features13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    // Features are off unless asked for, and asking for one the adapter lacks makes creation fail.
    // describe marks an adapter usable only if it reports this one.
    features13.dynamicRendering = VK_TRUE;
    // Requested without a test first: an adapter that lacks it is refused by vkCreateDevice, and
    // the error reaches the caller as text.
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
    // Index 0 is the only queue there is, because one was requested above. It belongs to the same
    // family as the command pool below, as Vulkan requires for submitting that pool's buffers.
    vkGetDeviceQueue(device_, adapter_.queue_family, 0, &queue_);
    vkGetPhysicalDeviceMemoryProperties(adapter_.device, &memory_);

    VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // Lets the single command buffer be reset and recorded again on its own, without resetting the
    // whole pool.
    pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pool.queueFamilyIndex = adapter_.queue_family;
    check(vkCreateCommandPool(device_, &pool, nullptr, &pool_), "vkCreateCommandPool");
    VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    alloc.commandPool = pool_;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = 1;
    check(vkAllocateCommandBuffers(device_, &alloc, &cmd_), "vkAllocateCommandBuffers");
    // Without the signaled flag the fence starts unsignaled, so a wait on it would block until
    // some submission signals it.
    VkFenceCreateInfo fence{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    check(vkCreateFence(device_, &fence, nullptr, &fence_), "vkCreateFence");
    VkSemaphoreCreateInfo sem{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    check(vkCreateSemaphore(device_, &sem, nullptr, &acquired_), "vkCreateSemaphore");

    // Numbers the bindings from 0 in the order of the list, one descriptor each. Reordering a list
    // below therefore changes the binding numbers that the shaders must use.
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
    // The image becomes binding 0 and the sampler binding 1. They are separate descriptors, not a
    // combined one, so the shader has to declare them separately too.
    texture_layout_ = layout({{VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, VK_SHADER_STAGE_FRAGMENT_BIT},
                              {VK_DESCRIPTOR_TYPE_SAMPLER, VK_SHADER_STAGE_FRAGMENT_BIT}});
    copy_layout_ = layout({{VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, VK_SHADER_STAGE_FRAGMENT_BIT}});
    // The position in this array is the set number: the uniform is set 0 and the texture set 1,
    // the same numbers Renderer::render passes to bind_group.
    VkDescriptorSetLayout mesh_sets[] = {uniform_layout_, texture_layout_};
    VkPipelineLayoutCreateInfo pl{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    pl.setLayoutCount = 2;
    pl.pSetLayouts = mesh_sets;
    check(vkCreatePipelineLayout(device_, &pl, nullptr, &mesh_layout_), "vkCreatePipelineLayout");
    // Reuses the same struct for the second layout, which has the copy set as its only set.
    pl.setLayoutCount = 1;
    pl.pSetLayouts = &copy_layout_;
    check(vkCreatePipelineLayout(device_, &pl, nullptr, &copy_pipeline_layout_), "vkCreatePipelineLayout");
    return {};
}

// Settles outstanding work first, then destroys the device's objects, and the device itself last.
// Vulkan wants the child objects gone before their device.
VulkanGpu::~VulkanGpu() {
    if (!device_)
        return;
    // Objects still in use by the GPU must not be destroyed, so this has to come before the
    // releases below.
    vkDeviceWaitIdle(device_);
    // Closes an open recording without submitting it; those commands are dropped.
    if (recording_)
        vkEndCommandBuffer(cmd_);
    // Raises both counters to the maximum, so whatever compares itself with a submission number
    // counts as finished.
    completed_ = submitted_ = UINT64_MAX;
    // Callers still waiting for a mapping get an error instead of never hearing back. Their
    // callbacks run here, in the middle of the teardown.
    for (auto& m : maps_)
        m.done(fail("The device was closed"));
    maps_.clear();
    // Postponed work runs now, while the device it may need still exists.
    for (auto& d : deferred_)
        d.run();
    deferred_.clear();
    for (auto& [h, chain] : swapchains_)
        release_swapchain(chain);
    for (auto& [h, fb] : framebuffers_)
        release_framebuffer(fb); // frees at once: everything counts as finished here
    // The buffer goes before the memory bound to it. Freeing memory that is still mapped is
    // allowed and unmaps it.
    for (auto& [h, b] : buffers_) {
        vkDestroyBuffer(device_, b.buffer, nullptr);
        vkFreeMemory(device_, b.memory, nullptr);
    }
    for (auto& [h, i] : images_) {
        vkDestroyImageView(device_, i.view, nullptr);
        // The view is destroyed in either case, but the image only if it has memory of its own.
        // Images that belong to a swapchain, for example, are freed by Vulkan along with it and
        // must not be destroyed separately.
        if (i.memory) {
            vkDestroyImage(device_, i.image, nullptr);
            vkFreeMemory(device_, i.memory, nullptr);
        }
    }
    for (auto& [h, s] : samplers_)
        vkDestroySampler(device_, s, nullptr);
    for (auto& [h, p] : pipelines_)
        vkDestroyPipeline(device_, p.pipeline, nullptr);
    // Destroying a pool also frees the descriptor sets allocated from it, so they need no loop of
    // their own.
    for (auto pool : descriptor_pools_)
        vkDestroyDescriptorPool(device_, pool, nullptr);
    vkDestroyPipelineLayout(device_, mesh_layout_, nullptr);
    vkDestroyPipelineLayout(device_, copy_pipeline_layout_, nullptr);
    vkDestroyDescriptorSetLayout(device_, uniform_layout_, nullptr);
    vkDestroyDescriptorSetLayout(device_, texture_layout_, nullptr);
    vkDestroyDescriptorSetLayout(device_, copy_layout_, nullptr);
    vkDestroySemaphore(device_, acquired_, nullptr);
    vkDestroyFence(device_, fence_, nullptr);
    // Takes the command buffer with it.
    vkDestroyCommandPool(device_, pool_, nullptr);
    vkDestroyDevice(device_, nullptr);
}

namespace {

// Lists the adapters once, at construction, so an index returned by request_adapter stays valid
// for the object's life. If Vulkan does not start, the object still exists with an empty adapter
// list, and create_surface and request_adapter report the stored error.
class VulkanInstance final : public GpuInstance {
public:
    explicit VulkanInstance(const GpuSetup& setup) : core_(std::make_shared<InstanceCore>()) {
        uint32_t count = 0;
        // The usual Vulkan pair of calls: the first, without an array, gives the count, and the
        // second fills an array of that size. The same pattern returns below for layers, devices,
        // formats and queue families.
        vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
        std::vector<VkExtensionProperties> available(count);
        vkEnumerateInstanceExtensionProperties(nullptr, &count, available.data());
        std::vector<const char*> extensions;
        // Asks only for what is available, because one missing extension would make
        // vkCreateInstance fail. Both the X11 and the Wayland extensions are enabled where
        // present, since no window is known yet.
        for (const char* name : {VK_KHR_SURFACE_EXTENSION_NAME, "VK_KHR_xlib_surface", "VK_KHR_xcb_surface",
                                 "VK_KHR_wayland_surface"})
            for (const auto& e : available)
                if (std::strcmp(e.extensionName, name) == 0)
                    extensions.push_back(name);
        std::vector<const char*> layers;
        // Validation is best effort: if the layer is not installed, the instance starts without it
        // and no error is reported.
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
        // Names the highest version the program uses. Older devices can still be listed, and
        // describe leaves them unusable.
        app.apiVersion = VK_API_VERSION_1_3;
        VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
        info.pApplicationInfo = &app;
        info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
        info.ppEnabledExtensionNames = extensions.data();
        info.enabledLayerCount = static_cast<uint32_t>(layers.size());
        info.ppEnabledLayerNames = layers.data();
        VkResult r = vkCreateInstance(&info, nullptr, &core_->instance);
        // The null handle is what the other methods test for a failed start, and the early return
        // leaves the adapter list empty.
        if (r != VK_SUCCESS) {
            core_->instance = VK_NULL_HANDLE;
            core_->error = "Could not start Vulkan: " + vk_text(r);
            return;
        }
        uint32_t n = 0;
        vkEnumeratePhysicalDevices(core_->instance, &n, nullptr);
        std::vector<VkPhysicalDevice> devices(n);
        vkEnumeratePhysicalDevices(core_->instance, &n, devices.data());
        // Unusable adapters are kept as well, so that the positions in adapters() match the
        // indices used by request_adapter and request_device.
        for (VkPhysicalDevice d : devices)
            adapters_.push_back(describe(d));
    }

    // Needs a window and a started instance, and reports either one missing as an error.
    Result<Handle> create_surface(SDL_Window* window) override {
        if (!window)
            return fail("The window handle is not available");
        if (!core_->instance)
            return fail(core_->error);
        VkSurfaceKHR surface;
        if (!SDL_Vulkan_CreateSurface(window, core_->instance, &surface))
            return fail(std::string("Could not make a Vulkan surface: ") + SDL_GetError());
        // The surface and its window are stored under the same handle, and destroy_surface removes
        // both.
        Handle h = core_->next++;
        core_->surfaces[h] = surface;
        core_->windows[h] = window;
        return h;
    }

    // An unknown handle is ignored, so a second call does no harm. Vulkan requires that a
    // swapchain made on the surface is destroyed before this.
    void destroy_surface(Handle surface) override {
        auto it = core_->surfaces.find(surface);
        if (it == core_->surfaces.end())
            return;
        vkDestroySurfaceKHR(core_->instance, it->second, nullptr);
        core_->surfaces.erase(it);
        core_->windows.erase(surface);
    }

    std::vector<AdapterInfo> adapters() override {
        std::vector<AdapterInfo> out;
        for (const auto& a : adapters_)
            out.push_back(a.info);
        return out;
    }

    // Picks the usable adapter with the best rank that can present to the surface. For a list of
    // CPU, integrated and discrete, low power gives index 1 and high performance index 2.
    Result<size_t> request_adapter(PowerPreference power, Handle compatible_surface) override {
        if (!core_->instance)
            return fail(core_->error);
        auto surface = core_->surfaces.find(compatible_surface);
        std::optional<size_t> best;
        for (size_t i = 0; i < adapters_.size(); ++i) {
            const Adapter& a = adapters_[i];
            if (!a.usable)
                continue;
            // A handle that matches no surface turns the presentation test off, and the choice
            // then rests on usability and rank alone.
            if (surface != core_->surfaces.end()) {
                VkBool32 ok = VK_FALSE;
                // Asks about the graphics family found by describe, since the device gets a single
                // queue that has to both draw and present.
                vkGetPhysicalDeviceSurfaceSupportKHR(a.device, a.queue_family, surface->second, &ok);
                if (!ok)
                    continue;
            }
            // Strictly lower, so among adapters of equal rank the first one listed wins.
            if (!best || rank(a.info.device_type, power) < rank(adapters_[*best].info.device_type, power))
                best = i;
        }
        if (!best)
            return fail("No Vulkan 1.3 adapter with dynamic rendering can draw on this window");
        return *best;
    }

    // Keeps the driver's order. An unknown surface or adapter index gives an empty list, not an
    // error.
    std::vector<TextureFormat> surface_formats(size_t adapter, Handle surface) override {
        std::vector<TextureFormat> out;
        auto s = core_->surfaces.find(surface);
        if (s == core_->surfaces.end() || adapter >= adapters_.size())
            return out;
        uint32_t n = 0;
        vkGetPhysicalDeviceSurfaceFormatsKHR(adapters_[adapter].device, s->second, &n, nullptr);
        std::vector<VkSurfaceFormatKHR> formats(n);
        vkGetPhysicalDeviceSurfaceFormatsKHR(adapters_[adapter].device, s->second, &n, formats.data());
        // Formats paired with another colour space, such as those for HDR, are left out, as are
        // formats that TextureFormat cannot name.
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
        // Auto is added whenever the capabilities could be read, so an empty result means that the
        // query or the lookup failed, not that no mode is supported.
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

    // Makes a separate device on each call. If init fails, the half-built object is destroyed on
    // return, and its destructor copes with a device that was never created.
    Result<std::shared_ptr<Gpu>> request_device(size_t adapter, const DeviceDescriptor& desc) override {
        if (adapter >= adapters_.size())
            return fail("No such adapter");
        auto gpu = std::make_shared<VulkanGpu>(core_, adapters_[adapter]);
        if (auto r = gpu->init(desc); !r)
            return fail(r.error());
        return std::shared_ptr<Gpu>(gpu);
    }

private:
    // Gathers what the choice of adapter needs. The adapter becomes usable only with Vulkan 1.3, a
    // graphics queue family and dynamic rendering.
    static Adapter describe(VkPhysicalDevice d) {
        Adapter a;
        a.device = d;
        VkPhysicalDeviceDriverProperties driver{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES};
        VkPhysicalDeviceSubgroupSizeControlProperties subgroup{
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SUBGROUP_SIZE_CONTROL_PROPERTIES};
        VkPhysicalDeviceProperties base;
        // Read on its own first, because the version decides which structs may be chained into the
        // fuller query below.
        vkGetPhysicalDeviceProperties(d, &base);
        bool v13 = base.apiVersion >= VK_API_VERSION_1_3;
        VkPhysicalDeviceProperties2 props{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
        props.pNext = &driver;
        // Subgroup size control is core from Vulkan 1.3 on, so the struct is chained only then.
        // For older devices the subgroup fields of the info are left untouched.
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
        // Takes the first family that can draw. If there is none, queue_family keeps its initial
        // value, and the test below looks for UINT32_MAX.
        for (uint32_t i = 0; i < n; ++i)
            if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) {
                a.queue_family = i;
                break;
            }
        if (v13 && a.queue_family != UINT32_MAX) {
            VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
            VkPhysicalDeviceFeatures2 f{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
            // The query fills the chained struct in, so dynamicRendering tells what the adapter
            // supports; init later sets the same field to request it.
            f.pNext = &f13;
            vkGetPhysicalDeviceFeatures2(d, &f);
            a.usable = f13.dynamicRendering == VK_TRUE;
        }
        return a;
    }

    // Shared with each device made here, so the instance data stays alive as long as a device
    // does, even after this object is gone.
    std::shared_ptr<InstanceCore> core_;
    std::vector<Adapter> adapters_;
};

} // namespace

} // namespace vorna::painter::vulkan

namespace vorna::painter {

// Returns an object even when Vulkan could not start; the caller learns of it from the first
// create_surface or request_adapter call.
std::shared_ptr<GpuInstance> make_vulkan_instance(const GpuSetup& setup) {
    return std::make_shared<vulkan::VulkanInstance>(setup);
}

} // namespace vorna::painter
