#pragma once
// Screen capture: a frame with screenshot requests is drawn into a texture of ours, copied into a
// buffer the CPU reads, and copied onto the surface texture so the window shows the same frame.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/channel.h"
#include "painter/gpu.h"
#include "painter/types.h"

namespace vorna::painter {

// The requester's opaque item of one screenshot request.
using CaptureItem = uint64_t;

struct CaptureResult {
    uint64_t viewport = 0;
    std::vector<CaptureItem> items;
    ColorImage image;
};

struct ScreenshotEvent {
    uint64_t viewport = 0;
    CaptureItem item = 0;
    std::shared_ptr<const ColorImage> image;
};

// 4 × width, rounded up to the next multiple of 256.
uint32_t row_bytes_for(uint32_t width);
uint32_t padded_row_bytes_for(uint32_t row_bytes);

// Byte positions of r, g, b, a in a stored pixel; none for a format that cannot be captured.
std::optional<std::array<uint8_t, 4>> channel_order(TextureFormat format);

// Rows of padded_row_bytes → tightly packed RGBA.
std::vector<uint8_t> unpad_rows(std::span<const uint8_t> mapped, uint32_t width, uint32_t height,
                                uint32_t padded_row_bytes, const std::array<uint8_t, 4>& order);

using RepaintRequest = std::function<void(uint64_t viewport)>; // callable from any thread

class ScreenCapture {
public:
    explicit ScreenCapture(Gpu& gpu);
    ~ScreenCapture();
    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;

    // A frame drawn straight for the surface: the capture texture is drawn on instead, then copied
    // into a new read-back buffer and onto the surface texture.
    void fit_to(Handle surface_texture);
    Handle texture() const { return texture_; }
    Handle copy_frame(Handle surface_texture);
    // A frame drawn on a texture of the painter's: copied into a new read-back buffer.
    Handle copy_from(Handle texture);
    void read_back(const RepaintRequest& repaint, Handle buffer, std::vector<CaptureItem> items,
                   Sender<CaptureResult> sender, uint64_t viewport);

    uint32_t row_bytes() const { return row_bytes_; }
    uint32_t padded_row_bytes() const { return padded_row_bytes_; }

private:
    void make_target(Handle surface_texture);
    void fit_rows(Extent size, TextureFormat format);

    Gpu& gpu_;
    Handle pipeline_ = 0;
    Handle texture_ = 0;
    Handle bind_group_ = 0;
    Extent size_;
    TextureFormat format_ = TextureFormat::Undefined;
    uint32_t row_bytes_ = 0;
    uint32_t padded_row_bytes_ = 0;
};

} // namespace vorna::painter
