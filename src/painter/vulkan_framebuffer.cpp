// Windows shown through their own framebuffer, on a CPU device. The software swapchain sends the
// whole image to the display at every present, which costs more than drawing a frame where only
// the progress moved; here a frame's changes are copied into a host buffer, and at present only
// those rectangles go to the window's framebuffer (shared memory with the X server where it can).
#include <algorithm>
#include <cstring>
#include <thread>

#include <SDL2/SDL.h>

#include "painter/vulkan_gpu_internal.h"

namespace vorna::painter::vulkan {
namespace {

// The framebuffer's pixels are laid out as B, G, R, X bytes: the surface texture's own order.
bool takes_bgra(const SDL_Surface* surface) {
    return surface && surface->format &&
           (surface->format->format == SDL_PIXELFORMAT_RGB888 ||
            surface->format->format == SDL_PIXELFORMAT_ARGB8888);
}

ScissorRect clipped(const ScissorRect& a, uint32_t width, uint32_t height) {
    if (a.x >= width || a.y >= height)
        return {};
    return ScissorRect{a.x, a.y, std::min(a.width, width - a.x), std::min(a.height, height - a.y)};
}

} // namespace

bool VulkanGpu::configure_framebuffer(Handle surface, const SurfaceConfig& config) {
    auto existing = framebuffers_.find(surface);
    if (existing != framebuffers_.end()) {
        release_framebuffer(existing->second);
        framebuffers_.erase(existing);
    }
    auto w = core_->windows.find(surface);
    // A window that shows through (transparency) needs the compositor's alpha: a swapchain's.
    if (!config.window_framebuffer || !surface_keeps_contents() || w == core_->windows.end() || !w->second ||
        config.alpha_mode == AlphaMode::PreMultiplied || config.alpha_mode == AlphaMode::PostMultiplied ||
        (config.format != TextureFormat::Bgra8Unorm && config.format != TextureFormat::Bgra8UnormSrgb))
        return false;
    // The framebuffer is the window system's own, never one drawn through another renderer.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    SDL_Surface* shown = SDL_GetWindowSurface(w->second);
    if (!takes_bgra(shown))
        return false;
    WindowFramebuffer fb;
    fb.window = w->second;
    fb.width = config.width;
    fb.height = config.height;
    fb.image = create_texture(Extent{fb.width, fb.height, 1}, config.format, true, "window_framebuffer");
    images_[fb.image].copy_dst = true;
    fb.pixels = make_buffer(uint64_t(fb.width) * fb.height * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT, true);
    if (config.present_mode == PresentMode::AutoVsync || config.present_mode == PresentMode::Fifo) {
        SDL_DisplayMode mode{};
        int hz = 60;
        if (SDL_GetWindowDisplayMode(fb.window, &mode) == 0 && mode.refresh_rate > 0)
            hz = mode.refresh_rate;
        fb.interval = std::chrono::nanoseconds(1'000'000'000 / hz);
    }
    framebuffers_[surface] = std::move(fb);
    return true;
}

void VulkanGpu::release_framebuffer(WindowFramebuffer& fb) {
    if (fb.image)
        destroy_texture(fb.image);
    fb.image = 0;
    if (fb.pixels.buffer) {
        Buffer b = fb.pixels;
        VkDevice device = device_;
        defer([device, b] {
            vkDestroyBuffer(device, b.buffer, nullptr);
            vkFreeMemory(device, b.memory, nullptr);
        });
    }
    fb.pixels = Buffer{};
}

VulkanGpu::WindowFramebuffer* VulkanGpu::framebuffer_of_image(Handle image) {
    for (auto& [surface, fb] : framebuffers_)
        if (fb.image == image)
            return &fb;
    return nullptr;
}

void VulkanGpu::copy_to_framebuffer(Image& src, WindowFramebuffer& fb, std::span<const ScissorRect> areas) {
    const uint32_t width = std::min(src.size.width, fb.width);
    const uint32_t height = std::min(src.size.height, fb.height);
    std::vector<VkBufferImageCopy> regions;
    for (const ScissorRect& area : areas) {
        const ScissorRect a = clipped(area, width, height);
        if (!a.width || !a.height)
            continue;
        VkBufferImageCopy region{};
        region.bufferOffset = (uint64_t(a.y) * fb.width + a.x) * 4;
        region.bufferRowLength = fb.width;
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageOffset = {int32_t(a.x), int32_t(a.y), 0};
        region.imageExtent = {a.width, a.height, 1};
        regions.push_back(region);
        fb.pending.push_back(a);
        fb.whole = fb.whole || (a.width == fb.width && a.height == fb.height);
    }
    if (regions.empty())
        return;
    transition(src, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    vkCmdCopyImageToBuffer(cmd_, src.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, fb.pixels.buffer,
                           uint32_t(regions.size()), regions.data());
}

void VulkanGpu::present_framebuffer(WindowFramebuffer& fb) {
    fb.acquired = false;
    if (submitted_ > completed_) {
        vkWaitForFences(device_, 1, &fence_, VK_TRUE, UINT64_MAX);
        completed_ = submitted_;
    }
    SDL_Surface* shown = SDL_GetWindowSurface(fb.window);
    if (!takes_bgra(shown))
        return;
    // A framebuffer made again (its window resized) holds none of the frame.
    if (shown->pixels != fb.shown_pixels && fb.whole) {
        fb.pending.assign(1, ScissorRect{0, 0, fb.width, fb.height});
        fb.shown_pixels = shown->pixels;
    }
    if (fb.pending.empty())
        return;
    // Keep to the display's refresh, as a swapchain that waits for it would.
    if (fb.interval.count() && fb.last_present.time_since_epoch().count())
        std::this_thread::sleep_until(fb.last_present + fb.interval);
    fb.last_present = std::chrono::steady_clock::now();
    const uint32_t width = std::min(fb.width, uint32_t(std::max(shown->w, 0)));
    const uint32_t height = std::min(fb.height, uint32_t(std::max(shown->h, 0)));
    std::vector<SDL_Rect> rects;
    auto* to = static_cast<uint8_t*>(shown->pixels);
    for (const ScissorRect& area : fb.pending) {
        const ScissorRect a = clipped(area, width, height);
        if (!a.width || !a.height)
            continue;
        for (uint32_t y = a.y; y < a.y + a.height; ++y)
            std::memcpy(to + size_t(y) * size_t(shown->pitch) + size_t(a.x) * 4,
                        fb.pixels.mapped + (size_t(y) * fb.width + a.x) * 4, size_t(a.width) * 4);
        rects.push_back(SDL_Rect{int(a.x), int(a.y), int(a.width), int(a.height)});
    }
    fb.pending.clear();
    if (rects.empty())
        return;
    SDL_UpdateWindowSurfaceRects(fb.window, rects.data(), int(rects.size()));
}

void VulkanGpu::surface_exposed(Handle surface) {
    auto it = framebuffers_.find(surface);
    // The framebuffer still holds the last frame; the window shows it again.
    if (it == framebuffers_.end() || !it->second.whole || !it->second.shown_pixels)
        return;
    const SDL_Surface* shown = SDL_GetWindowSurface(it->second.window);
    if (shown && shown->pixels == it->second.shown_pixels)
        SDL_UpdateWindowSurface(it->second.window);
}

} // namespace vorna::painter::vulkan
