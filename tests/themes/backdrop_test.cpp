/*
 * Checks the backdrop's arithmetic against values worked out by hand, then the job that finds a
 * cover's colour. The arithmetic tests call plain functions on made-up pictures, rectangles and
 * times, so they need neither a window nor a clock. The job test points the data folder at a
 * temporary one and runs the job on the test's own thread, reading its answer from a channel.
 */
#include "themes/backdrop.h"

#include <cmath>

#include <gtest/gtest.h>

#include "base/paths.h"
#include "gui/artcache.h"
#include "gui/repaint.h"
#include "gui/textures.h"
#include "gui/ui.h"
#include "support/temp.h"

using namespace vorna;

namespace {

gui::Rgba8Image solid(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
    gui::Rgba8Image img{w, h, {}};
    for (uint32_t i = 0; i < w * h; ++i)
        img.rgba.insert(img.rgba.end(), {r, g, b, 255});
    return img;
}

} // namespace

// The longer side becomes 24 and the other follows in proportion, but never below 1: 10 × 1000
// would give a width of 0.24, which is raised to 1. Small pictures are scaled up as well, so 1 × 1
// gives 24 × 24.
TEST(Backdrop, FitSizes) {
    EXPECT_EQ(backdrop_fit(1000, 500), (std::pair<uint32_t, uint32_t>{24, 12}));
    EXPECT_EQ(backdrop_fit(10, 1000), (std::pair<uint32_t, uint32_t>{1, 24}));
    EXPECT_EQ(backdrop_fit(24, 24), (std::pair<uint32_t, uint32_t>{24, 24}));
    EXPECT_EQ(backdrop_fit(1, 1), (std::pair<uint32_t, uint32_t>{24, 24}));
    EXPECT_EQ(backdrop_fit(20000, 1), (std::pair<uint32_t, uint32_t>{24, 1}));
}

TEST(Backdrop, CoverColours) {
    // The result is scaled until its brightest channel is 216, so 128 grey comes out as 216 grey.
    // Black has nothing to scale and must stay black.
    EXPECT_EQ(cover_color_of(solid(50, 50, 128, 128, 128)), Color::rgb(216, 216, 216));
    EXPECT_EQ(cover_color_of(solid(7, 3, 0, 0, 0)), Color::rgb(0, 0, 0));
    // Mostly grey with a few saturated pixels: their weights stay under 2 % of the count, plain mean.
    gui::Rgba8Image grey = solid(24, 24, 100, 100, 100);
    for (int i = 0; i < 3; ++i) {
        uint8_t* p = &grey.rgba[size_t(i) * 4];
        p[0] = 153, p[1] = 0, p[2] = 0;
    }
    // Over 576 pixels the mean red is 100.28 and the mean green 99.48, which scale to 216 and
    // about 214. A weighted mean would have lost the grey and left green at 0, which the lower
    // bound catches.
    const Color plain = cover_color_of(grey);
    EXPECT_EQ(plain.r, 216);
    EXPECT_LT(plain.g, 216);
    EXPECT_GT(plain.g, 200);
    // Half saturated red near 0.6 brightness, half grey: the weighted mean is the red.
    gui::Rgba8Image half = solid(24, 24, 100, 100, 100);
    // Four bytes a pixel, so size / 8 is half the pixels: 288 of 576.
    for (size_t i = 0; i < half.rgba.size() / 8; ++i) {
        uint8_t* p = &half.rgba[i * 4];
        p[0] = 153, p[1] = 0, p[2] = 0;
    }
    EXPECT_EQ(cover_color_of(half), Color::rgb(216, 0, 0));
}

TEST(Backdrop, EasingStep) {
    std::array<float, 3> c{0, 0, 0};
    const std::array<float, 3> target{100, 200, 50};
    EXPECT_TRUE(ease_color(c, target, 1.0)); // clamped to 0.5 s
    // The exponent 1.1 is a rate of 2.2 per second over the clamped 0.5 s, which brings the
    // channel to about 133.4 of 200.
    EXPECT_NEAR(c[1], 200 * (1 - std::exp(-1.1)), 1e-3);
    std::array<float, 3> d{0, 0, 0};
    EXPECT_TRUE(ease_color(d, target, -3)); // no step backwards
    EXPECT_EQ(d[0], 0);
    std::array<float, 3> near{99.5f, 199.5f, 49.5f};
    // False reports that the colour has as good as arrived: here each channel is only half a unit
    // away.
    EXPECT_FALSE(ease_color(near, target, 0.01));
}

TEST(Backdrop, HueTurn) {
    EXPECT_EQ(hue_turned(Color::rgb(128, 128, 128), 35), Color::rgb(128, 128, 128));
    EXPECT_EQ(hue_turned(Color::rgb(0, 0, 0), 35), Color::rgb(0, 0, 0));
    // Pure red turned by 35°: linear (1, 35/60, 0).
    const Color turned = hue_turned(Color::rgb(255, 0, 0), 35);
    EXPECT_EQ(turned.r, 255);
    EXPECT_EQ(turned.b, 0);
    // The turn happens in linear light, so the expected green is 35/60 put through the sRGB curve,
    // about 201. Turning the stored bytes directly would give about 149.
    EXPECT_NEAR(turned.g, std::lround(255 * (1.055 * std::pow(35.0 / 60, 1 / 2.4) - 0.055)), 1);
    EXPECT_EQ(hue_turned(Color::rgb(255, 0, 0), 360), Color::rgb(255, 0, 0));
}

TEST(Backdrop, GlowGeometry) {
    const ImRect rect(0, 0, 1000, 500);
    // At time 0 the sine is 0 and the cosine 1, so the centre is (220, 150).
    auto [c0, r0] = glow_place(0, rect, 0);
    EXPECT_NEAR(c0.x, 500 + (-0.28 + 0.12 * std::sin(0.0)) * 1000, 1e-3);
    EXPECT_NEAR(c0.y, 250 + (-0.30 + 0.1 * std::cos(0.0)) * 500, 1e-3);
    EXPECT_FLOAT_EQ(r0, 750);
    auto [c2, r2] = glow_place(2, rect, 10);
    EXPECT_NEAR(c2.x, 500 + (0.12 * std::sin(0.06 * 10 + 4.2)) * 1000, 1e-2);
    EXPECT_NEAR(c2.y, 250 + (0.38 + 0.1 * std::cos(0.09 * 10 + 4.2)) * 500, 1e-2);
    EXPECT_FLOAT_EQ(r2, 550);

    std::vector<gui::GradientVertex> v;
    std::vector<uint32_t> idx;
    glow_mesh(ImVec2(10, 20), 100, Color::rgb(200, 100, 50), 0.3f, v, idx);
    // One centre and two rings of 40 vertices make 81. Each of the 40 segments has one inner
    // triangle and two between the rings, 120 in all.
    ASSERT_EQ(v.size(), 81u);
    EXPECT_EQ(idx.size(), 120u * 3);
    // Colours are premultiplied: 200 × 0.3 = 60, with alpha 255 × 0.3 = 76.5 rounded to 77. The
    // inner ring holds 0.55 of that, so 60 becomes 33, and the rim fades to nothing.
    EXPECT_EQ(v[0].color, (Color{60, 30, 15, 77}));
    EXPECT_EQ(v[1].color, (Color{33, 17, 8, 42}));
    EXPECT_EQ(v[41].color, (Color{0, 0, 0, 0}));
    EXPECT_NEAR(v[1].pos.x, 10 + 45, 1e-4);
    EXPECT_NEAR(v[41].pos.x, 110, 1e-4);
    // The rim starts at vertex 41, so 51 is ten of its 40 steps on.
    EXPECT_NEAR(v[51].pos.y, 20 + 100, 1e-3); // a quarter turn on the rim
    for (uint32_t i : idx)
        EXPECT_LT(i, 81u);
    // The last inner triangle wraps to the ring's first vertex.
    EXPECT_EQ(idx[9 * 39], 0u);
    // Each segment takes nine indices, its inner triangle first. Without the wrap the last one's
    // third index would be 41, a vertex of the rim.
    EXPECT_EQ(idx[9 * 39 + 2], 1u);
}

TEST(Backdrop, CornerFans) {
    const ImRect rect(100, 50, 300, 250);
    std::vector<ImVec2> p;
    corner_fan(rect, 0, 12, p);
    // The corner itself comes first, then eleven points along the arc from the vertical edge to
    // the horizontal one.
    ASSERT_EQ(p.size(), 12u);
    EXPECT_EQ(p[0].x, 100);
    EXPECT_EQ(p[0].y, 50);
    EXPECT_NEAR(p[1].x, 100, 1e-4); // on the vertical edge
    EXPECT_NEAR(p[1].y, 62, 1e-4);
    EXPECT_NEAR(p[11].x, 112, 1e-4); // on the horizontal edge
    EXPECT_NEAR(p[11].y, 50, 1e-4);
    p.clear();
    // Corner 3 is the bottom right, so the offsets of 12 run inwards: 250 - 12 = 238 and 300 - 12
    // = 288.
    corner_fan(rect, 3, 12, p);
    EXPECT_EQ(p[0].x, 300);
    EXPECT_EQ(p[0].y, 250);
    EXPECT_NEAR(p[1].x, 300, 1e-4);
    EXPECT_NEAR(p[1].y, 238, 1e-4);
    EXPECT_NEAR(p[11].x, 288, 1e-4);
}

TEST(Backdrop, ColourJobReadsOnlyPermittedFiles) {
    test::TempDir dir;
    test::ScopedEnv env;
    env.set("VORNA_DATA_DIR", dir.path().string());
    // The job is called directly, so its answer must already be in the channel when it returns:
    // try_recv doesn't wait. An answer is expected even when there is no colour, and it names the
    // link it belongs to.
    auto run = [](const std::string& link) {
        auto [tx, rx] = make_channel<CoverColor>();
        backdrop_colour_job(link, std::move(tx), gui::RepaintHandle{});
        auto got = rx.try_recv();
        EXPECT_TRUE(got);
        EXPECT_EQ(got->link, link);
        return got->color;
    };
    // A grey BMP inside the data folder.
    std::string bmp("BM", 2);
    // BMP fields are little-endian, so both writers push the lowest byte first.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) bmp.push_back(char(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { bmp.push_back(char(v)); bmp.push_back(char(v >> 8)); };
    // The pixels start at byte 54, after a 14-byte file header and a 40-byte info header. The
    // picture is 2 × 2 at 24 bits, uncompressed.
    u32(54 + 16); u32(0); u32(54); u32(40); u32(2); u32(2); u16(1); u16(24); u32(0); u32(16); u32(0); u32(0); u32(0); u32(0);
    for (int row = 0; row < 2; ++row) {
        // Two pixels take 6 bytes, and BMP pads each row to a multiple of 4, so two zeros follow:
        // 16 bytes for both rows.
        bmp.append(6, char(128));
        bmp.append(2, '\0');
    }
    test::write_file(dir / "covers" / "grey.bmp", bmp);
    EXPECT_EQ(run("file://" + (dir / "covers" / "grey.bmp").string()), Color::rgb(216, 216, 216));
    // Outside the data folder, a device, not a picture, no known scheme: no colour.
    test::TempDir other;
    // The same bytes that gave a colour above, so only the place of the file can be what refuses
    // it.
    test::write_file(other / "grey.bmp", bmp);
    EXPECT_EQ(run("file://" + (other / "grey.bmp").string()), std::nullopt);
    // This device never ends, so reading it to its end wouldn't return.
    EXPECT_EQ(run("file:///dev/zero"), std::nullopt);
    test::write_file(dir / "covers" / "page.jpg", "<html>not a picture</html>");
    EXPECT_EQ(run("file://" + (dir / "covers" / "page.jpg").string()), std::nullopt);
    EXPECT_EQ(run("ftp://example.invalid/x.png"), std::nullopt);
    EXPECT_EQ(run(""), std::nullopt);
}
