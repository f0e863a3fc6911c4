// The crop editor's arithmetic and the picture loading job, on pictures made in the test.
#include <fstream>

#include <gtest/gtest.h>

#include "gui/artcache.h"
#include "base/picture.h"
#include "support/temp.h"
#include "ui/crop/crop_load.h"
#include "ui/crop/crop_math.h"

namespace vorna {
namespace {

using crop::Size;
using crop::Square;

// Checks the crop editor's arithmetic on small pictures built in memory, then the loader on files
// written to a temporary folder. ramp() gives each pixel a colour derived from its position, so a
// test can tell from the bytes which source pixel arrived. The arithmetic tests call the crop
// functions directly and compare with hand-worked results. The loading tests go through the
// CropLoad fixture, which encodes a PNG, writes it and registers its path before
// crop::load_picture() reads it. A load yields either the full picture with its preview or an
// error text.
CropImage ramp(uint32_t w, uint32_t h) {
    // The cast comes before the multiplication, so the byte count is worked out in size_t and not
    // in 32 bits.
    CropImage img{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = img.rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
            // Channels hold 8 bits, so the pattern repeats every 256 pixels. Pixel (3, 2) becomes
            // 3, 2, 5, 255.
            p[0] = static_cast<uint8_t>(x % 256);
            p[1] = static_cast<uint8_t>(y % 256);
            p[2] = static_cast<uint8_t>((x + y) % 256);
            p[3] = 255;
        }
    return img;
}

// The longer side is brought down to 1024 and the other follows in proportion, rounded down: 1080
// x 10000 gives 1080 * 1024 / 10000 = 110.59, so 110. A side never falls below 1, which the
// 5000000 cases need because their exact result is close to zero. Pictures that already fit, such
// as 300 x 300, are not enlarged.
TEST(CropMath, PreviewStaysWithin1024OnBothSides) {
    struct Case {
        uint32_t w, h;
        Size want;
    } cases[] = {
        {800, 3000, {273, 1024}}, // tall pictures are limited by their height as well
        {4000, 3000, {1024, 768}},
        {1024, 1024, {1024, 1024}},
        {300, 300, {300, 300}},
        {1080, 10000, {110, 1024}},
        {1, 5000000, {1, 1024}},
        {5000000, 1, {1024, 1}},
        {2048, 2, {1024, 1}},
        {1, 1, {1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(crop::preview_size(c.w, c.h), c.want) << c.w << " x " << c.h;
}

TEST(CropMath, AreaShrinkAveragesCoveredPixels) {
    // Two pixels fall into one target with equal weight, so each channel is a plain mean: (0 +
    // 200) / 2 = 100, then 50 and 25.
    CropImage two{2, 1, {0, 0, 0, 255, 200, 100, 50, 255}};
    const CropImage one = crop::area_shrink(two, 1, 1);
    // An assertion and not an expectation, since the lines below index into this vector.
    ASSERT_EQ(one.rgba.size(), 4u);
    EXPECT_EQ(one.rgba[0], 100);
    EXPECT_EQ(one.rgba[1], 50);
    EXPECT_EQ(one.rgba[2], 25);
    // Three pixels into two: each target covers one and a half source pixels.
    CropImage three{3, 1, {0, 0, 0, 0, 90, 90, 90, 90, 180, 180, 180, 180}};
    const CropImage half = crop::area_shrink(three, 2, 1);
    EXPECT_EQ(half.rgba[0], 30);  // (0 + 90 / 2) / 1.5
    EXPECT_EQ(half.rgba[4], 150); // (90 / 2 + 180) / 1.5
}

// The side is the picture's shorter side divided by the zoom, and the square is then placed around
// the centre. For 3000 x 2000 at zoom 5 the side is 2000 / 5 = 400, the left edge 1500 - 200 =
// 1300 and the top 1000 - 200 = 800. A centre outside the picture moves the square to the nearest
// place that fits: at zoom 2 the side is 1000, so the left edge stops at 3000 - 1000 = 2000.
TEST(CropMath, TheSquareFollowsTheZoomAndStaysInsideThePicture) {
    struct Case {
        uint32_t w, h;
        float cx, cy, zoom;
        Square want;
    } cases[] = {
        {3000, 2000, 1500, 1000, 1.0f, {500, 0, 2000}},
        {3000, 2000, 1500, 1000, 5.0f, {1300, 800, 400}},
        {3000, 2000, -500, -500, 2.0f, {0, 0, 1000}},      // dragged past the corner
        {3000, 2000, 9000, 9000, 2.0f, {2000, 1000, 1000}}, // and past the other one
        {300, 300, 150, 150, 1.0f, {0, 0, 300}},
        {1, 1, 0.5f, 0.5f, 1.0f, {0, 0, 1}},
        {2, 1, 1.9f, 0.9f, 1.0f, {1, 0, 1}},
        {5, 2, 2.5f, 1, 5.0f, {2, 1, 1}}, // a fifth of two pixels still cuts one
    };
    for (const Case& c : cases)
        EXPECT_EQ(crop::crop_square(c.w, c.h, c.cx, c.cy, c.zoom), c.want) << c.w << " x " << c.h << " @" << c.zoom;
}

TEST(CropMath, CentreLimitsKeepTheSquareOnThePicture) {
    float cx = 0, cy = 0;
    // The centre is changed in place. At zoom 1 the side is 2000, so the centre must stay 1000
    // from each edge: cx may run from 1000 to 2000, while cy has 1000 as its sole value.
    crop::clamp_centre(3000, 2000, 1.0f, cx, cy);
    EXPECT_FLOAT_EQ(cx, 1000);
    EXPECT_FLOAT_EQ(cy, 1000); // a square as high as the picture cannot move up or down
    // The first call tested the lower limits; this one tests the upper. Half the side is now 500,
    // which leaves 3000 - 500 = 2500 and 2000 - 500 = 1500.
    cx = 1e9f;
    cy = 1e9f;
    crop::clamp_centre(3000, 2000, 2.0f, cx, cy);
    EXPECT_FLOAT_EQ(cx, 2500);
    EXPECT_FLOAT_EQ(cy, 1500);
}

TEST(CropMath, ResampleKeepsA512CutAndScalesOthers) {
    const CropImage exact = ramp(512, 512);
    // The whole buffer is compared, so a cut that already measures 512 must come back byte for
    // byte, with no filtering.
    EXPECT_EQ(crop::resample(exact).rgba, exact.rgba);
    const CropImage up = crop::resample(ramp(300, 300));
    EXPECT_EQ(up.width, 512u);
    EXPECT_EQ(up.height, 512u);
    // The 64 bytes are 4 x 4 pixels of 4 channels, alpha included. Weights that did not add up to
    // one would shift the value, most likely near the borders.
    const CropImage flat{4, 4, std::vector<uint8_t>(64, 77)};
    const CropImage big = crop::resample(flat);
    for (uint8_t v : big.rgba)
        ASSERT_EQ(v, 77); // normalised weights keep a flat picture flat
    const CropImage down = crop::resample(ramp(2000, 2000));
    EXPECT_EQ(down.rgba.size(), 512u * 512u * 4u);
}

TEST(CropMath, CutCopiesTheSquarePixels) {
    const CropImage img = ramp(10, 6);
    // The square starts at x 3, y 2 and is 4 wide, so it takes columns 3 to 6 and rows 2 to 5,
    // down to the picture's last row.
    const CropImage c = crop::cut(img, Square{3, 2, 4});
    ASSERT_EQ(c.width, 4u);
    EXPECT_EQ(c.rgba[0], 3); // x of the first pixel
    EXPECT_EQ(c.rgba[1], 2); // its y
}

class CropLoad : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const auto p = dir / name;
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file before a test loads it.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // The loader refuses local paths that were not registered, so without this call the good
        // pictures would fail too.
        art_allow_local(p);
        return p;
    }
    // Every byte is 128. With 4 channels that includes alpha, which makes the picture half
    // transparent; with 3 there is no alpha to read.
    static std::vector<uint8_t> png_of(uint32_t w, uint32_t h, uint32_t channels) {
        Pixels px{w, h, channels, std::vector<uint8_t>(static_cast<size_t>(w) * h * channels, 128)};
        return *encode_png(px);
    }
};

TEST_F(CropLoad, AGoodPictureArrivesAsRgbaWithItsPreview) {
    // The upper-case ending checks that the name's case does not matter, and three channels make
    // the loader supply the alpha of 255. The preview width is 1080 * 1024 / 2000 = 552.96,
    // rounded down to 552.
    const auto path = write("tall.PNG", png_of(1080, 2000, 3));
    const CropPictureMessage m = crop::load_picture(path);
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ((*m)->image->width, 1080u);
    EXPECT_EQ((*m)->image->rgba.size(), 1080u * 2000u * 4u);
    EXPECT_EQ((*m)->image->rgba[3], 255);
    EXPECT_EQ((*m)->preview.height, 1024u);
    EXPECT_EQ((*m)->preview.width, 552u);
}

TEST_F(CropLoad, OnlyThePreviewComesPremultiplied) {
    // The cut works on the straight colours; the preview is ready for its texture.
    const CropPictureMessage m = crop::load_picture(write("half.png", png_of(8, 8, 4)));
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ((*m)->image->rgba[0], 128);
    EXPECT_EQ((*m)->image->rgba[3], 128);
    // Premultiplying gives 128 * 128 / 255 = 64.25; the tolerance of 1 leaves the rounding open.
    EXPECT_NEAR((*m)->preview.rgba[0], 64, 1);
    EXPECT_EQ((*m)->preview.rgba[3], 128);
}

TEST_F(CropLoad, BadFilesGiveTheReadError) {
    std::vector<uint8_t> truncated = png_of(64, 64, 4);
    truncated.resize(truncated.size() / 2);
    // A PNG header that claims 20000 × 20000: refused from the header, before any decode.
    std::vector<uint8_t> huge = png_of(1, 1, 3);
    // PNG stores its numbers with the highest byte first: 20000 is 0x4E20 and goes in as 0, 0,
    // 0x4E, 0x20.
    auto put32 = [&](size_t at, uint32_t v) {
        huge[at] = uint8_t(v >> 24);
        huge[at + 1] = uint8_t(v >> 16);
        huge[at + 2] = uint8_t(v >> 8);
        huge[at + 3] = uint8_t(v);
    };
    // The signature takes 8 bytes and the first chunk's length and type 8 more, so the width
    // stands at offset 16 and the height at 20.
    put32(16, 20000);
    put32(20, 20000);
    const std::vector<std::pair<std::filesystem::path, std::string>> cases = {
        {write("cut.png", truncated), "cut"},
        {write("png.webp", png_of(8, 8, 3)), "PNG named webp"},
        {write("huge.png", huge), "20000 x 20000"},
        {write("notes.txt", {1, 2, 3}), "no picture name"},
        {dir / "missing.png", "missing"},
        {std::filesystem::path("/dev/zero.png"), "device"},
    };
    for (const auto& [path, what] : cases) {
        const CropPictureMessage m = crop::load_picture(path);
        ASSERT_FALSE(m) << what;
        // Just the common opening of the message is compared; the reason in the brackets may
        // differ from case to case.
        EXPECT_TRUE(m.error().starts_with("Couldn't read the picture (")) << what << ": " << m.error();
    }
}

TEST_F(CropLoad, APictureOutsideTheAllowedPlacesIsRefused) {
    // The picture itself is valid and is written by hand, because write() would register it. The
    // missing registration is what the refusal rests on.
    test::TempDir other;
    const auto p = other / "x.png";
    const auto bytes = png_of(4, 4, 3);
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_FALSE(crop::load_picture(p)); // never registered
}

} // namespace
} // namespace vorna
