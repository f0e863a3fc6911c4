// GPU memory for buffers and textures: host-visible buffers, texture images and their uploads,
// and samplers.
#include <algorithm>
#include <cstring>

#include "painter/vulkan_gpu_internal.h"

namespace vorna::painter::vulkan {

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

} // namespace vorna::painter::vulkan
