// A frame's command list: beginning it, layout transitions, render passes, copies, submission, and
// what waits on a finished submission (read-backs and deferred frees).
#include <algorithm>

#include "painter/vulkan_gpu_internal.h"

namespace vorna::painter::vulkan {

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
    if (WindowFramebuffer* fb = framebuffer_of_image(target))
        fb->drawn_on = true;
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
    if (WindowFramebuffer* fb = framebuffer_of_image(to)) {
        const ScissorRect all{0, 0, src.size.width, src.size.height};
        copy_to_framebuffer(src, *fb, std::span(&all, 1));
        return;
    }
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

void VulkanGpu::copy_texture_areas(Handle from, Handle to, std::span<const ScissorRect> areas) {
    if (!recording_)
        begin_frame();
    Image& src = images_.at(from);
    if (WindowFramebuffer* fb = framebuffer_of_image(to)) {
        copy_to_framebuffer(src, *fb, areas);
        return;
    }
    Image& dst = images_.at(to);
    const uint32_t width = std::min(src.size.width, dst.size.width);
    const uint32_t height = std::min(src.size.height, dst.size.height);
    std::vector<VkImageCopy> regions;
    for (const ScissorRect& a : areas) {
        if (a.x >= width || a.y >= height || !a.width || !a.height)
            continue;
        VkImageCopy region{};
        region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.srcOffset = region.dstOffset = {int32_t(a.x), int32_t(a.y), 0};
        region.extent = {std::min(a.width, width - a.x), std::min(a.height, height - a.y), 1};
        regions.push_back(region);
    }
    if (regions.empty())
        return;
    transition(src, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    transition(dst, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    vkCmdCopyImage(cmd_, src.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, dst.image,
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, uint32_t(regions.size()), regions.data());
}

bool VulkanGpu::surface_keeps_contents() const {
    return adapter_.info.device_type == DeviceType::Cpu;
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
    for (auto& [surface, fb] : framebuffers_)
        if (fb.drawn_on) {
            fb.drawn_on = false;
            const ScissorRect all{0, 0, fb.width, fb.height};
            copy_to_framebuffer(images_.at(fb.image), fb, std::span(&all, 1));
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

} // namespace vorna::painter::vulkan
