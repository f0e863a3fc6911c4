// Animated GIF and WebP pictures made in the test: every frame decoded, frames advancing with the
// input clock, short delays read as 100 ms, and a picture beyond the limits kept as its first frame.
#include <webp/encode.h>

#include "base/perf.h"
#include "gui/loaders.h"
#include "widget_harness.h"
#include "widgets/artwork.h"

namespace vorna {
namespace {

// Low byte first, as GIF stores its numbers: 300 becomes 0x2C, 0x01. Bits above the sixteenth are
// dropped.
void put16(std::vector<uint8_t>& v, unsigned x) {
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
}

// A 2 × 2 GIF whose frame k is all palette colour colours[k], each shown delays_cs[k] hundredths.
std::vector<uint8_t> gif(const std::vector<int>& colours, const std::vector<int>& delays_cs) {
    std::vector<uint8_t> v = {'G', 'I', 'F', '8', '9', 'a'};
    put16(v, 2);
    put16(v, 2);
    // The top bit of 0xF1 says a global palette follows, and its low three bits, here 1, give the
    // size as 2^(1+1) = 4 colours. The two zeros are the background index and the pixel aspect.
    v.insert(v.end(), {0xF1, 0, 0}); // global palette of 4 colours
    // Palette entries 0 to 3 are red, green, blue and white; these are the numbers callers pass in
    // colours.
    v.insert(v.end(), {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
    // Application extension; 0x0B is the length of the 11-character name that follows.
    v.insert(v.end(), {0x21, 0xFF, 0x0B});
    for (char c : std::string("NETSCAPE2.0"))
        v.push_back(static_cast<uint8_t>(c));
    // A block of 3 bytes: the 1 that marks the loop setting, then a 16-bit count of 0, which means
    // repeat forever. The last 0 ends the extension.
    v.insert(v.end(), {3, 1, 0, 0, 0});
    for (size_t k = 0; k < colours.size(); ++k) {
        // Graphic control block of 4 bytes: flags, a 16-bit delay and the transparent index. The
        // first zero after the delay is that index, the second ends the block. delays_cs needs an
        // entry for every colour.
        v.insert(v.end(), {0x21, 0xF9, 4, 0});
        put16(v, static_cast<unsigned>(delays_cs[k]));
        v.insert(v.end(), {0, 0});
        // Image descriptor: position 0, 0, size 2 × 2, and flags of 0, so the frame has no palette
        // of its own and uses the global one.
        v.push_back(0x2C);
        put16(v, 0);
        put16(v, 0);
        put16(v, 2);
        put16(v, 2);
        v.push_back(0);
        v.push_back(2); // LZW minimum code size
        // Clear before each pixel keeps every code 3 bits wide.
        std::vector<int> codes;
        // With a minimum code size of 2, code 4 clears the table and code 5 ends the data. Four
        // pixels give 4 × 2 + 1 = 9 codes.
        for (int i = 0; i < 4; ++i) {
            codes.push_back(4);
            codes.push_back(colours[k]);
        }
        codes.push_back(5);
        std::vector<uint8_t> data;
        uint32_t acc = 0;
        int bits = 0;
        // Packs the codes from the lowest bit up. For colour 1 the codes 4, 1, 4 make 4 + 8 + 256
        // = 0x10C in 9 bits: 0x0C is written and one bit stays in acc for the next byte.
        for (int c : codes) {
            acc |= static_cast<uint32_t>(c) << bits;
            bits += 3;
            while (bits >= 8) {
                data.push_back(acc & 0xFF);
                acc >>= 8;
                bits -= 8;
            }
        }
        // Nine codes are 27 bits, so three bits remain after three bytes; they go out as a fourth
        // byte padded with zeros.
        if (bits)
            data.push_back(acc & 0xFF);
        // The length of a data block is a single byte, so it could not exceed 255; here it is 4.
        // The 0 after the data ends the frame's blocks.
        v.push_back(static_cast<uint8_t>(data.size()));
        v.insert(v.end(), data.begin(), data.end());
        v.push_back(0);
    }
    v.push_back(0x3B);
    return v;
}

void put24(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
    v.push_back((x >> 16) & 0xFF);
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    put24(v, x);
    v.push_back(x >> 24);
}
// The tag must have four characters. The size written is that of the body without padding, but an
// odd body gets a zero byte after it, as RIFF requires: 5 bytes are announced as 5 and take up 6.
void chunk(std::vector<uint8_t>& v, const char* tag, const std::vector<uint8_t>& body) {
    v.insert(v.end(), tag, tag + 4);
    put32(v, static_cast<uint32_t>(body.size()));
    v.insert(v.end(), body.begin(), body.end());
    if (body.size() % 2)
        v.push_back(0);
}

// An animated 4 × 4 WebP of solid frames.
std::vector<uint8_t> webp(const std::vector<std::array<uint8_t, 3>>& colours, const std::vector<int>& delays_ms) {
    std::vector<uint8_t> body = {'W', 'E', 'B', 'P'};
    // The flag 0x02 marks the file as animated; three reserved bytes follow. The canvas sides are
    // stored less one, so 3 stands for 4 pixels.
    std::vector<uint8_t> vp8x = {0x02, 0, 0, 0};
    put24(vp8x, 3);
    put24(vp8x, 3);
    chunk(body, "VP8X", vp8x);
    // Four bytes of background colour and a 16-bit loop count, where 0 repeats forever.
    chunk(body, "ANIM", {0, 0, 0, 0, 0, 0});
    for (size_t k = 0; k < colours.size(); ++k) {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < 16; ++i)
            rgba.insert(rgba.end(), {colours[k][0], colours[k][1], colours[k][2], 255});
        uint8_t* out = nullptr;
        // The stride is 4 pixels × 4 bytes = 16. The encoder allocates out, which is why it is
        // copied into the frame before WebPFree releases it.
        size_t n = WebPEncodeLosslessRGBA(rgba.data(), 4, 4, 16, &out);
        std::vector<uint8_t> frame;
        // The frame header takes 16 bytes: x and y, width and height less one, the duration in
        // milliseconds, and a byte of flags.
        put24(frame, 0);
        put24(frame, 0);
        put24(frame, 3);
        put24(frame, 3);
        put24(frame, static_cast<uint32_t>(delays_ms[k]));
        frame.push_back(0x02); // no blending
        // The first 12 bytes are the still picture's own RIFF tag, size and WEBP tag, which must
        // not appear inside a frame.
        frame.insert(frame.end(), out + 12, out + n); // the VP8L chunk
        WebPFree(out);
        chunk(body, "ANMF", frame);
    }
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
    put32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

TEST(AnimatedPictureTest, FramesAndDelays) {
    auto g = gui::decode_picture_frames(gif({0, 1, 2}, {10, 1, 30}));
    ASSERT_TRUE(g) << g.error();
    ASSERT_EQ(g->frames.size(), 3u);
    EXPECT_EQ(g->delays, (std::vector<double>{0.1, 0.1, 0.3})); // 10 ms counts as 100 ms
    EXPECT_EQ(g->frames[1].rgba[1], 255);                     // green
    auto w = gui::decode_picture_frames(webp({{255, 0, 0}, {0, 0, 255}}, {50, 200}));
    ASSERT_TRUE(w) << w.error();
    ASSERT_EQ(w->frames.size(), 2u);
    EXPECT_EQ(w->delays, (std::vector<double>{0.05, 0.2}));
    EXPECT_EQ(w->frames[1].rgba[2], 255);
    // Too many frames: the first alone.
    std::vector<int> many(1001, 1), delays(1001, 5);
    // Going beyond the limit is not an error: decoding succeeds with one frame and no delays,
    // which makes it a still picture.
    auto big = gui::decode_picture_frames(gif(many, delays));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->frames.size(), 1u);
    EXPECT_TRUE(big->delays.empty());
    // The frame of a time.
    double next = 0;
    // The frames start at 0, 0.1 and 0.2 s. Time 0.15 falls in frame 1, which ends at 0.2, so the
    // next change is 0.05 s away.
    EXPECT_EQ(gui::animation_frame({0.1, 0.1, 0.3}, 0.15, &next), 1u);
    EXPECT_NEAR(next, 0.05, 1e-9);
    // The delays add up to 0.5 s, so 0.55 wraps round to 0.05, inside frame 0. An empty list of
    // delays gives frame 0 at any time.
    EXPECT_EQ(gui::animation_frame({0.1, 0.1, 0.3}, 0.55), 0u);
    EXPECT_EQ(gui::animation_frame({}, 3.0), 0u);
}

// Answers at once from a map in memory, so nothing is ever pending; an address not in the map is
// reported as not supported.
class BytesOf : public gui::BytesLoader {
public:
    std::map<std::string, std::vector<uint8_t>> files;
    std::string_view id() const override { return "bytes"; }
    gui::BytesPoll load(std::string_view uri) override {
        auto it = files.find(std::string(uri));
        return it == files.end() ? gui::BytesPoll::not_supported() : gui::BytesPoll::ready(it->second);
    }
    void forget(std::string_view) override {}
    void forget_all() override {}
    void end_pass(uint64_t) override {}
    size_t byte_size() const override { return 0; }
    bool has_pending() const override { return false; }
};

TEST(AnimatedPictureTest, TilesAdvanceWithTheClock) {
    motion_off = true; // no fade-in, so the frame's texture is the only change
    test::Harness h([&](gui::Ui& ui) {
        cover_image(ui, ImRect(0, 0, 40, 40), std::string_view("anim://gif"), 0);
        cover_image(ui, ImRect(50, 0, 90, 40), std::string_view("anim://webp"), 0);
    });
    auto loader = std::make_shared<BytesOf>();
    loader->files["anim://gif"] = gif({0, 1}, {20, 20});
    loader->files["anim://webp"] = webp({{255, 0, 0}, {0, 255, 0}}, {100, 300});
    h.ctx().loaders().add(loader);
    // The first frame asks for both pictures, and finish_decodes then completes their decoding, so
    // that the frames measured below do not depend on timing.
    h.frame();
    h.ctx().loaders().finish_decodes();
    // Textures of the drawn images in drawing order: index 0 is the GIF, index 1 the WebP.
    auto textures = [&] {
        std::vector<painter::TextureId> t;
        for (const auto& s : h.shapes())
            if (s.kind == gui::ShapeKind::Image)
                t.push_back(s.texture);
        return t;
    };
    // Both animations last 0.4 s, and 1000 s is exactly 2500 rounds, so 1000.05 lies 0.05 s into a
    // round.
    h.runner.advance(1000.05 - h.runner.now()); // frame 0 of both
    h.frame(0.0);
    auto first = textures();
    ASSERT_EQ(first.size(), 2u);
    // A moving picture has to ask for its next frame itself, as no input would cause one.
    EXPECT_TRUE(h.runner.next_repaint().has_value());
    // Now 0.30 s into the round: the GIF changes at 0.2 s and the WebP at 0.1 s.
    h.frame(0.25); // the second frame of both
    auto second = textures();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_NE(first[0], second[0]);
    EXPECT_NE(first[1], second[1]);
    // 0.50 s is 0.10 s into the next round, so the GIF shows its first frame again. The WebP is
    // right at its change there, so only the GIF is compared.
    h.frame(0.2);
    EXPECT_EQ(textures()[0], first[0]);
    // Both frames count in the loaders' size.
    EXPECT_EQ(h.ctx().loaders().stats().texture_bytes, uint64_t(2 * 2 * 4 * 2 + 4 * 4 * 4 * 2));
    motion_off = false;
}

} // namespace
} // namespace vorna
