#pragma once
// Still pictures in memory: recognising the format and size from the header, decoding to 8-bit
// pixels, a box-filter shrink and re-encoding as JPEG or PNG.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/result.h"

namespace vorna {

enum class PictureFormat : uint8_t { Png, Jpeg, Webp, Bmp };

struct PictureInfo {
    PictureFormat format;
    uint32_t width = 0;
    uint32_t height = 0;
    bool alpha = false; // the header announces an alpha channel (or PNG transparency)
};

// Format from the first bytes, size from the header, nothing decoded. None for any other format or
// a header that cannot be read.
std::optional<PictureInfo> probe_picture(std::span<const uint8_t> bytes);

// 8-bit pixels, rows packed: 3 channels (RGB) or 4 (RGBA, straight alpha).
struct Pixels {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 3;
    std::vector<uint8_t> data;
};

// Decodes the whole picture; pictures with an alpha channel come out RGBA, others RGB. A JPEG is
// decoded by the DCT at the smallest scale that still covers at_least (0 × 0: full size), so a
// picture that is about to be shrunk is never decoded at full size.
Result<Pixels> decode_picture(std::span<const uint8_t> bytes, const PictureInfo& info,
                              std::pair<uint32_t, uint32_t> at_least = {0, 0});

// The size that fits inside box × box with the aspect kept: each side times the smaller of
// box ÷ width and box ÷ height, rounded, at least 1.
std::pair<uint32_t, uint32_t> fit_inside(uint32_t width, uint32_t height, uint32_t box);

// Each target pixel is the average of the source pixels that fall into it.
Pixels box_shrink(const Pixels& source, uint32_t width, uint32_t height);

// Each target pixel from a Lanczos filter of three lobes over the source (widened when shrinking),
// separable, on the stored 8-bit values; the channels are kept.
Pixels lanczos3_resize(const Pixels& source, uint32_t width, uint32_t height);

// How the colour components of a JPEG are sampled against the brightness.
enum class ChromaSampling : uint8_t { Half420, Full444 };

// Baseline JPEG with a JFIF header and the standard Huffman tables (RGB input; an alpha channel is
// dropped).
Result<std::vector<uint8_t>> encode_jpeg(const Pixels& pixels, int quality,
                                         ChromaSampling sampling = ChromaSampling::Half420);
Result<std::vector<uint8_t>> encode_png(const Pixels& pixels);

} // namespace vorna
