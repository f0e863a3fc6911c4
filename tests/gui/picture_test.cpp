/*
 * Checks the picture code step by step and then as a whole. Reading the header, working out the
 * target size, averaging pixels and decoding at a reduced scale are first tried alone, on pictures
 * encoded in memory or on short byte strings. The later tests send whole byte arrays through
 * shrink_picture and probe what comes back, so they depend on the probe being right.
 */
#include "base/picture.h"

#include <gtest/gtest.h>

#include "gui/artcache.h"
#include "gui/pictures.h"

using namespace vorna;
using namespace vorna::test;

namespace {

// A case with no format must be refused by the probe; its size and alpha are then not compared.
struct ProbeCase {
    const char* name;
    std::vector<uint8_t> bytes;
    std::optional<PictureFormat> format;
    uint32_t width, height;
    bool alpha;
};

// Cutting a PNG to 20 bytes leaves the signature, the chunk length and type, and the width. The
// height is missing, so the probe must refuse it.
std::vector<uint8_t> cut(std::vector<uint8_t> b, size_t n) {
    b.resize(n);
    return b;
}

TEST(PictureProbe, FormatAndSizeFromTheHeader) {
    std::vector<ProbeCase> cases = {
        {"jpeg", jpeg_of(64, 48), PictureFormat::Jpeg, 64, 48, false},
        {"png", png_of(30, 20, false), PictureFormat::Png, 30, 20, false},
        {"png alpha", png_of(30, 20, true), PictureFormat::Png, 30, 20, true},
        {"webp", webp_of(40, 10, false), PictureFormat::Webp, 40, 10, false},
        {"webp alpha", webp_of(40, 10, true), PictureFormat::Webp, 40, 10, true},
        {"bmp", bmp_of(7, 5), PictureFormat::Bmp, 7, 5, false},
        {"header only", png_header_claiming(12000, 12000), PictureFormat::Png, 12000, 12000, false},
        {"gif", bytes_of("GIF89a\x10\x00\x10\x00\x80\x00\x00"), std::nullopt, 0, 0, false},
        {"html", bytes_of("<!doctype html><html><body>Not found</body></html>"), std::nullopt, 0, 0, false},
        {"empty", {}, std::nullopt, 0, 0, false},
        {"cut png", cut(png_of(4, 4, false), 20), std::nullopt, 0, 0, false},
        {"jpeg magic only", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0}, std::nullopt, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = probe_picture(c.bytes);
        // Stops on a mismatch, so below this line a found info means that c.format is set too.
        ASSERT_EQ(info.has_value(), c.format.has_value());
        if (!info)
            continue;
        EXPECT_EQ(info->format, *c.format);
        EXPECT_EQ(info->width, c.width);
        EXPECT_EQ(info->height, c.height);
        EXPECT_EQ(info->alpha, c.alpha);
    }
}

TEST(PictureShrink, FitInsideRoundsAndKeepsAtLeastOnePixel) {
    struct Case {
        uint32_t w, h, tw, th;
    };
    // The longer side becomes 640 and the other is scaled and rounded: 2000 * 640 / 3000 = 426.67
    // gives 427. For 20000 x 10 the short side comes to 0.32, which would round to no pixels at
    // all, so it is raised to 1.
    for (auto c : std::vector<Case>{{3000, 2000, 640, 427},
                                    {2000, 3000, 427, 640},
                                    {1280, 1280, 640, 640},
                                    {641, 640, 640, 639},
                                    {10954, 10954, 640, 640},
                                    {20000, 10, 640, 1}}) {
        auto [w, h] = fit_inside(c.w, c.h, 640);
        EXPECT_EQ(w, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.th) << c.w << "x" << c.h;
    }
}

TEST(PictureShrink, BoxFilterAveragesTheSourcePixelsOfEachTarget) {
    // 3 × 2 grey-in-RGB: the first target column takes source column 0, the second columns 1 and 2.
    Pixels src{3, 2, 3, {}};
    // Row by row: 10, 20, 40 on top and 30, 60, 80 below, each repeated for three channels.
    for (uint8_t v : {10, 20, 40, 30, 60, 80})
        src.data.insert(src.data.end(), {v, v, v});
    Pixels out = box_shrink(src, 2, 1);
    ASSERT_EQ(out.data.size(), 6u);
    EXPECT_EQ(out.data[0], 20); // (10 + 30) / 2
    EXPECT_EQ(out.data[3], 50); // (20 + 40 + 60 + 80) / 4
}

TEST(PictureDecode, JpegUsesTheDctScaleThatStillCoversTheTarget) {
    auto bytes = jpeg_of(3000, 2000);
    auto info = probe_picture(bytes).value();
    // The size passed in is one the result must cover, not the size it gets. A scale of 1/8 would
    // give 375 x 250, too small to shrink to 640 x 427.
    auto scaled = decode_picture(bytes, info, {640, 427});
    ASSERT_TRUE(scaled) << scaled.error();
    EXPECT_EQ(scaled->width, 750u); // 1/4 is the smallest scale not below 640 × 427
    EXPECT_EQ(scaled->height, 500u);
    auto full = decode_picture(bytes, info);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->width, 3000u);
}

Pixels decoded(const std::vector<uint8_t>& bytes) {
    auto info = probe_picture(bytes);
    EXPECT_TRUE(info);
    return decode_picture(bytes, *info).value();
}

TEST(PictureShrink, SizesAndFormatsOfTheServedBytes) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool unchanged;
        PictureFormat format;
        uint32_t w, h;
    };
    // A longest side of exactly 640 still counts as small. A shrunk picture is encoded by its
    // alpha, not by its source format: opaque ones become JPEG, and those with alpha become PNG,
    // because JPEG cannot hold it.
    std::vector<Case> cases = {
        {"640x480 jpeg", jpeg_of(640, 480), true, PictureFormat::Jpeg, 640, 480},
        {"3000x2000 jpeg", jpeg_of(3000, 2000), false, PictureFormat::Jpeg, 640, 427},
        {"1280 png with alpha", png_of(1280, 1280, true), false, PictureFormat::Png, 640, 640},
        {"900x300 png", png_of(900, 300, false), false, PictureFormat::Jpeg, 640, 213},
        {"small webp", webp_of(600, 400, false), true, PictureFormat::Webp, 600, 400},
        {"large webp", webp_of(1000, 500, false), false, PictureFormat::Jpeg, 640, 320},
        {"large webp alpha", webp_of(1000, 500, true), false, PictureFormat::Png, 640, 320},
        {"small bmp", bmp_of(300, 200), true, PictureFormat::Bmp, 300, 200},
        {"large bmp", bmp_of(800, 600), false, PictureFormat::Jpeg, 640, 480},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = shrink_picture(c.bytes);
        ASSERT_TRUE(out) << out.error();
        if (c.unchanged) {
            EXPECT_EQ(*out, c.bytes);
        }
        auto info = probe_picture(*out);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->format, c.format);
        EXPECT_EQ(info->width, c.w);
        EXPECT_EQ(info->height, c.h);
    }
    // The shrunk PNG keeps its transparency.
    Pixels px = decoded(shrink_picture(png_of(1280, 1280, true)).value());
    ASSERT_EQ(px.channels, 4u);
    // The 1280 source columns shrink in pairs and the transparent half ends between two pairs, so
    // no target column mixes alpha 0 with 200.
    EXPECT_EQ(px.data[3], 0);               // left edge
    EXPECT_EQ(px.data[(639) * 4 + 3], 200); // right edge
}

TEST(PictureShrink, OtherBytesPassUnchanged) {
    for (auto bytes : {bytes_of("GIF89a\x10\x00\x10\x00\x80\x00\x00"), bytes_of("<html>oops</html>"),
                       std::vector<uint8_t>{}}) {
        // Bytes that are no known picture are not an error here, and neither is empty input.
        auto out = shrink_picture(bytes);
        ASSERT_TRUE(out);
        EXPECT_EQ(*out, bytes);
    }
}

TEST(PictureShrink, PixelLimit) {
    // That is 144,000,000 pixels. The header alone brings the refusal, since there is no image
    // data to decode.
    auto huge = shrink_picture(png_header_claiming(12000, 12000));
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error(), "picture too large (12000\u00d712000)");
    // 119,990,116 pixels pass the limit and reach the decoder, which finds no image data.
    auto below = shrink_picture(png_header_claiming(10954, 10954));
    ASSERT_FALSE(below);
    EXPECT_EQ(below.error().find("too large"), std::string::npos) << below.error();
    // The product is computed without overflow.
    auto wide = shrink_picture(png_header_claiming(0x7fffffff, 3));
    ASSERT_FALSE(wide);
    EXPECT_EQ(wide.error(), "picture too large (2147483647\u00d73)");
}

} // namespace
