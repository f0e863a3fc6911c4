/*
 * Builds test input in memory: raw gradient pixels are filled in and then encoded, so the expected
 * size and alpha follow from the arguments. The header helper writes its bytes by hand, which lets
 * a test claim a huge size without allocating the pixels.
 */
#pragma once
// Pictures made in the test: encoded gradients of a chosen size, and bare headers.
#include <cstdint>
#include <string>
#include <vector>

#include <stb_image_write.h>
#include <webp/encode.h>

#include "base/picture.h"

namespace vorna::test {

inline Pixels gradient(uint32_t w, uint32_t h, uint32_t channels) {
    Pixels p{w, h, channels, std::vector<uint8_t>(size_t(w) * h * channels)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* px = &p.data[(size_t(y) * w + x) * channels];
            // x is at most w - 1, so the value stays below 255: for w = 4 a row runs 0, 63, 127,
            // 191.
            px[0] = uint8_t(x * 255 / w);
            px[1] = uint8_t(y * 255 / h);
            px[2] = uint8_t((x + y) & 0xff);
            if (channels == 4)
                px[3] = uint8_t(x < w / 2 ? 0 : 200); // left half transparent
        }
    return p;
}

inline std::vector<uint8_t> jpeg_of(uint32_t w, uint32_t h) {
    return encode_jpeg(gradient(w, h, 3), 90).value();
}
inline std::vector<uint8_t> png_of(uint32_t w, uint32_t h, bool alpha) {
    return encode_png(gradient(w, h, alpha ? 4 : 3)).value();
}
inline std::vector<uint8_t> bmp_of(uint32_t w, uint32_t h) {
    Pixels p = gradient(w, h, 3);
    std::vector<uint8_t> out;
    stbi_write_bmp_to_func(
        [](void* ctx, void* data, int size) {
            auto* v = static_cast<std::vector<uint8_t>*>(ctx);
            // The writer hands over the file in pieces, so each one is appended to what is already
            // there.
            v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &out, int(w), int(h), 3, p.data.data());
    return out;
}
inline std::vector<uint8_t> webp_of(uint32_t w, uint32_t h, bool alpha) {
    Pixels p = gradient(w, h, alpha ? 4 : 3);
    uint8_t* out = nullptr;
    size_t n = alpha ? WebPEncodeRGBA(p.data.data(), int(w), int(h), int(w * 4), 80, &out)
                     : WebPEncodeRGB(p.data.data(), int(w), int(h), int(w * 3), 80, &out);
    // The encoder allocates out, so the bytes are copied before WebPFree releases it. A failed
    // encode returns 0 and gives an empty vector.
    std::vector<uint8_t> v(out, out + n);
    WebPFree(out);
    return v;
}
// A PNG signature and an IHDR chunk claiming this size, with no image data.
inline std::vector<uint8_t> png_header_claiming(uint32_t w, uint32_t h) {
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(uint8_t(v >> s));
    // Bit depth 8, colour type 2 (RGB), three zero method bytes, then four zero bytes in the place
    // of the checksum.
    for (uint8_t v : {8, 2, 0, 0, 0, 0, 0, 0, 0})
        b.push_back(v);
    return b;
}
inline std::vector<uint8_t> bytes_of(const std::string& s) {
    return {s.begin(), s.end()};
}
inline std::string text_of(const std::vector<uint8_t>& b) {
    return {b.begin(), b.end()};
}

} // namespace vorna::test
