// Swapchains: configuring a window surface (present mode, alpha, size, image count), and
// acquiring and presenting its images.
#include <algorithm>

#include "painter/vulkan_gpu_internal.h"

namespace vorna::painter::vulkan {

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
        if (auto fb = framebuffers_.find(surface); fb != framebuffers_.end()) {
            release_framebuffer(fb->second);
            framebuffers_.erase(fb);
        }
        return true;
    }
    if (configure_framebuffer(surface, config)) {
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
    if (auto fb = framebuffers_.find(surface); fb != framebuffers_.end()) {
        fb->second.acquired = true;
        return Acquired{SurfaceStatus::Success, fb->second.image};
    }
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
    // A presented image is left in the present layout; moving out of it keeps its contents, which
    // a frame that copies only its changes builds on.
    Image& img = images_[image];
    if (!surface_keeps_contents() || img.layout != VK_IMAGE_LAYOUT_PRESENT_SRC_KHR)
        img.layout = VK_IMAGE_LAYOUT_UNDEFINED;
    return Acquired{status, image};
}

void VulkanGpu::present(Handle surface) {
    if (auto fb = framebuffers_.find(surface); fb != framebuffers_.end()) {
        if (fb->second.acquired)
            present_framebuffer(fb->second);
        return;
    }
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

} // namespace vorna::painter::vulkan
