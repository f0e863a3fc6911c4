/*
 * Brings a drawn frame from the GPU to the CPU as packed RGBA. For a surface frame, fit_to
 * prepares the texture to draw on, then copy_frame copies it into a buffer and draws it onto the
 * surface; copy_from only does the buffer copy, for a texture given to it. Both hand the buffer to
 * the caller for read_back, which relies on the size, format and row length recorded last, so it
 * must be called before another frame is fitted. Its callback unpacks the rows and sends the
 * result.
 */
#include "painter/capture.h"

#include <fmt/format.h>

#include "painter/log.h"

namespace vorna::painter {

uint32_t row_bytes_for(uint32_t width) {
    // Worked out in 64 bits so that the overflow can be seen: a width of 1073741824 gives
    // 4294967296, one more than 32 bits hold.
    uint64_t bytes = uint64_t(width) * 4;
    if (bytes > UINT32_MAX)
        internal_failure("capture row size overflow");
    return static_cast<uint32_t>(bytes);
}

uint32_t padded_row_bytes_for(uint32_t row_bytes) {
    if (row_bytes % 256 == 0)
        return row_bytes;
    // Clears the low eight bits and adds 256, so a width of 100 with 400 bytes becomes 256 + 256 =
    // 512. Exact multiples return above, as 512 would otherwise grow to 768.
    uint64_t padded = uint64_t(row_bytes & ~0xFFu) + 256;
    if (padded > UINT32_MAX)
        internal_failure("capture row size overflow");
    return static_cast<uint32_t>(padded);
}

std::optional<std::array<uint8_t, 4>> channel_order(TextureFormat format) {
    if (format == TextureFormat::Rgba8Unorm)
        return std::array<uint8_t, 4>{0, 1, 2, 3};
    // Indexed by output channel: red comes from stored byte 2, green from 1, blue from 0 and alpha
    // from 3.
    if (format == TextureFormat::Bgra8Unorm)
        return std::array<uint8_t, 4>{2, 1, 0, 3};
    return std::nullopt;
}

std::vector<uint8_t> unpad_rows(std::span<const uint8_t> mapped, uint32_t width, uint32_t height,
                                uint32_t padded_row_bytes, const std::array<uint8_t, 4>& order) {
    std::vector<uint8_t> out;
    out.reserve(size_t(width) * height * 4);
    uint32_t row_bytes = width * 4;
    for (uint32_t y = 0; y < height; ++y) {
        size_t start = size_t(y) * padded_row_bytes;
        // Only the pixels of a row must be there, not its padding, so a last row without padding
        // is still read. Shorter input ends the image at the last whole row.
        if (start + row_bytes > mapped.size())
            break;
        const uint8_t* row = mapped.data() + start;
        // x is a byte offset that moves one pixel at a time, and the order picks the byte within
        // that pixel.
        for (uint32_t x = 0; x < row_bytes; x += 4)
            for (int c = 0; c < 4; ++c)
                out.push_back(row[x + order[c]]);
    }
    return out;
}

ScreenCapture::ScreenCapture(Gpu& gpu) : gpu_(gpu) {}

ScreenCapture::~ScreenCapture() {
    // The group was made from the texture, so it goes first. make_target keeps the same order.
    if (bind_group_)
        gpu_.destroy_group(bind_group_);
    if (texture_)
        gpu_.destroy_texture(texture_);
}

void ScreenCapture::fit_rows(Extent size, TextureFormat format) {
    size_ = size;
    format_ = format;
    row_bytes_ = row_bytes_for(size_.width);
    padded_row_bytes_ = padded_row_bytes_for(row_bytes_);
}

void ScreenCapture::make_target(Handle surface_texture) {
    if (bind_group_)
        gpu_.destroy_group(bind_group_);
    if (texture_)
        gpu_.destroy_texture(texture_);
    if (!pipeline_)
        pipeline_ = gpu_.create_copy_pipeline(gpu_.texture_format(surface_texture));
    // Must run before the texture is created, which takes its size and format from the members set
    // here.
    fit_rows(gpu_.texture_size(surface_texture), gpu_.texture_format(surface_texture));
    texture_ = gpu_.create_texture(size_, format_, true, "painter_capture_texture");
    bind_group_ = gpu_.create_texture_group(texture_, 0);
}

void ScreenCapture::fit_to(Handle surface_texture) {
    if (!texture_ || gpu_.texture_size(surface_texture) != size_ ||
        gpu_.texture_format(surface_texture) != format_)
        make_target(surface_texture);
}

Handle ScreenCapture::copy_from(Handle texture) {
    // Records the layout of this texture, which both the buffer size below and the later read_back
    // use.
    fit_rows(gpu_.texture_size(texture), gpu_.texture_format(texture));
    Handle buffer = gpu_.create_buffer(BufferKind::Readback, uint64_t(padded_row_bytes_) * size_.height,
                                       "painter_capture_buffer");
    gpu_.copy_texture_to_buffer(texture, buffer, padded_row_bytes_);
    return buffer;
}

Handle ScreenCapture::copy_frame(Handle surface_texture) {
    Handle buffer = gpu_.create_buffer(BufferKind::Readback, uint64_t(padded_row_bytes_) * size_.height,
                                       "painter_capture_buffer");
    // Read from the capture texture, which holds the frame, and not from the surface, which gets
    // its pixels only in the pass below.
    gpu_.copy_texture_to_buffer(texture_, buffer, padded_row_bytes_);
    const float clear[4] = {0, 0, 0, 0};
    RenderPass& pass = gpu_.begin_pass(surface_texture, clear, "texture_copy");
    pass.set_pipeline(pipeline_);
    pass.bind_group(0, bind_group_);
    pass.draw(3);
    gpu_.end_pass();
    return buffer;
}

void ScreenCapture::read_back(const RepaintRequest& repaint, Handle buffer, std::vector<CaptureItem> items,
                              Sender<CaptureResult> sender, uint64_t viewport) {
    TextureFormat format = format_;
    // Checked before mapping, so a format that can't be captured costs no wait for the GPU.
    auto order = channel_order(format);
    if (!order) {
        log(Level::Error, fmt::format("Screen can't be captured unless the surface format is Rgba8Unorm or "
                                      "Bgra8Unorm. Current surface format is {}",
                                      format_name(format)));
        // This path never maps the buffer, so it is released here. The items are dropped and no
        // result is sent.
        gpu_.destroy_buffer(buffer);
        return;
    }
    // Copied into locals because the callback may run after the next frame has changed the
    // members; capturing these also keeps "this" out of it.
    uint32_t width = size_.width, height = size_.height, padded = padded_row_bytes_;
    // The lambda is mutable so that the items and the sender can be moved out. The span must cover
    // every padded row: 100 by 50 pixels need 512 * 50 = 25600 bytes.
    gpu_.map_read(buffer, [=, items = std::move(items),
                           sender = std::move(sender)](Result<std::span<const uint8_t>> mapped) mutable {
        if (!mapped) {
            log(Level::Error, "Failed to map buffer for reading: " + mapped.error());
        } else if (mapped->size() < uint64_t(padded) * height) {
            log(Level::Error, fmt::format("Failed to get mapped range for reading: {} of {} bytes mapped",
                                          mapped->size(), uint64_t(padded) * height));
        } else {
            CaptureResult result;
            result.viewport = viewport;
            result.items = std::move(items);
            result.image.width = width;
            result.image.height = height;
            result.image.source_width = static_cast<float>(width);
            result.image.source_height = static_cast<float>(height);
            result.image.rgba = unpad_rows(*mapped, width, height, padded, *order);
            sender.send(std::move(result)); // the painter may be gone: ignored
            // Asked for after the send, so the frame it causes can already find the result. An
            // empty function means no repaint.
            if (repaint)
                repaint(viewport);
        }
    });
}

} // namespace vorna::painter
