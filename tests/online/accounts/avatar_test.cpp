// The profile picture upload: which files are refused before anything is sent, the centre square,
// the Lanczos-3 scaling against a double-precision reference, and the JPEG that goes out.
#include <sys/stat.h>

#include <cmath>
#include <fstream>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "gui/pictures.h"
#include "online/accounts/account_fake.h"
#include "online/accounts/avatar.h"

using namespace vorna;

namespace {

struct Avatar : test::AccountsFake {
    std::filesystem::path write(const std::string& name, const std::vector<uint8_t>& bytes) {
        auto p = data.path() / name;
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before the path is handed out.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p;
    }
};

// Draws the bands along the longer side, so a crop that is off centre picks up red or blue at an
// edge. Pass across for pictures wider than they are high.
Pixels bands(uint32_t w, uint32_t h, bool across) {
    // Red, green, blue bands; the centre square is all green.
    Pixels p{w, h, 3, std::vector<uint8_t>(size_t(w) * h * 3)};
    const uint32_t side = std::min(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // For 1000 x 600 the side is 600 and start is 200, so columns 200 to 799 are green.
            // For 601 x 1000 start is 399 / 2 rounded down to 199, which makes rows 199 to 799
            // green.
            const uint32_t at = across ? x : y, start = ((across ? w : h) - side) / 2;
            uint8_t* px = &p.data[(size_t(y) * w + x) * 3];
            const int band = at < start ? 0 : at < start + side ? 1 : 2;
            px[0] = band == 0 ? 250 : 0;
            px[1] = band == 1 ? 250 : 0;
            px[2] = band == 2 ? 250 : 0;
        }
    return p;
}

Pixels decoded(const std::vector<uint8_t>& jpeg) {
    auto info = probe_picture(jpeg);
    EXPECT_TRUE(info);
    return decode_picture(jpeg, *info).value();
}

// Every pixel within `tolerance` of one colour.
bool uniform(const Pixels& p, uint8_t r, uint8_t g, uint8_t b, int tolerance) {
    for (size_t i = 0; i < size_t(p.width) * p.height; ++i) {
        // Steps by the picture's own channel count but compares just the first three, so a fourth
        // channel plays no part.
        const uint8_t* px = &p.data[i * p.channels];
        if (std::abs(px[0] - r) > tolerance || std::abs(px[1] - g) > tolerance || std::abs(px[2] - b) > tolerance)
            return false;
    }
    return true;
}

// The Lanczos-3 kernel. At zero the formula would be 0 / 0, so its limit 1 is returned, and from 3
// outwards the weight is 0. Between 1 and 2 it is negative: x = 1.5 gives about -0.135.
double lanczos(double x) {
    x = std::fabs(x);
    if (x < 1e-12)
        return 1;
    if (x >= 3)
        return 0;
    return 3 * std::sin(M_PI * x) * std::sin(M_PI * x / 3) / (M_PI * M_PI * x * x);
}

// The filter written out plainly in doubles: rows then columns, one rounding at the end.
Pixels reference(const Pixels& src, uint32_t w, uint32_t h) {
    // Collects the source pixels that feed output pixel i, with their weights. Shrinking stretches
    // the kernel by the scale so that no source pixel is skipped; enlarging keeps it at 3 either
    // side. From 600 to 256 the scale is 2.34 and the support 7.03, so output pixel 0 is centred
    // at 1.17 and takes pixels 0 to 7.
    auto axis = [](uint32_t in, uint32_t out, uint32_t i, std::vector<std::pair<uint32_t, double>>& taps) {
        const double scale = double(in) / out, fs = std::max(1.0, scale), support = 3 * fs;
        const double c = (i + 0.5) * scale;
        taps.clear();
        double sum = 0;
        for (int64_t j = std::max<int64_t>(0, int64_t(std::floor(c - support + 0.5)));
             j < std::min<int64_t>(in, int64_t(std::floor(c + support + 0.5))); ++j) {
            const double wgt = lanczos((j + 0.5 - c) / fs);
            taps.emplace_back(uint32_t(j), wgt);
            sum += wgt;
        }
        // Near an edge part of the kernel falls outside the picture, and sampled weights seldom
        // add up to 1. Dividing by the sum keeps a flat colour flat right up to the border.
        for (auto& t : taps)
            t.second /= sum;
    };
    const uint32_t ch = src.channels;
    // Holds the picture at its new width and old height. It stays in doubles, neither rounded nor
    // clamped, so the second pass works on exact values.
    std::vector<double> mid(size_t(w) * src.height * ch);
    std::vector<std::pair<uint32_t, double>> taps;
    for (uint32_t x = 0; x < w; ++x) {
        axis(src.width, w, x, taps);
        for (uint32_t y = 0; y < src.height; ++y)
            for (uint32_t c = 0; c < ch; ++c) {
                double acc = 0;
                for (auto [j, wgt] : taps)
                    acc += wgt * src.data[(size_t(y) * src.width + j) * ch + c];
                mid[(size_t(y) * w + x) * ch + c] = acc;
            }
    }
    Pixels out{w, h, ch, std::vector<uint8_t>(size_t(w) * h * ch)};
    for (uint32_t y = 0; y < h; ++y) {
        axis(src.height, h, y, taps);
        // All samples of a row share the same vertical weights, so pixels and channels are walked
        // as one run of w * ch values.
        for (size_t x = 0; x < size_t(w) * ch; ++x) {
            double acc = 0;
            for (auto [j, wgt] : taps)
                acc += wgt * mid[size_t(j) * w * ch + x];
            // Negative weights can push a sum below 0 or above 255 beside a sharp edge. Without
            // the clamp the cast would wrap, turning 260 into 4.
            out.data[size_t(y) * w * ch + x] = uint8_t(std::clamp(std::lround(acc), 0L, 255L));
        }
    }
    return out;
}

} // namespace

TEST(Lanczos, MatchesTheDoubleReference) {
    // The sizes cover enlarging, shrinking, and 5 x 3 to 7 x 2, which grows one way and shrinks
    // the other with fewer source pixels than the kernel is wide.
    for (auto [sw, sh, tw, th] : {std::tuple{37u, 53u, 256u, 256u}, {600u, 600u, 256u, 256u}, {5u, 3u, 7u, 2u}}) {
        Pixels src = test::gradient(sw, sh, 3);
        // Mixes bits 24 to 31 of the product into each sample. A smooth gradient alone would hide
        // a slightly wrong weight or a shift by one pixel.
        for (size_t i = 0; i < src.data.size(); ++i)
            src.data[i] = uint8_t(src.data[i] ^ ((i * 2654435761u) >> 24)); // some detail
        const Pixels got = lanczos3_resize(src, tw, th);
        const Pixels want = reference(src, tw, th);
        ASSERT_EQ(got.data.size(), want.data.size());
        int worst = 0;
        for (size_t i = 0; i < got.data.size(); ++i)
            worst = std::max(worst, std::abs(int(got.data[i]) - int(want.data[i])));
        // One level of difference is allowed for rounding on the way, so the resizer needn't work
        // in doubles.
        EXPECT_LE(worst, 1) << sw << "x" << sh;
    }
}

TEST_F(Avatar, TheCentreSquareBecomesTheSentJpeg) {
    sign_in_anna();
    struct Case {
        uint32_t w, h;
        bool across;
    } cases[] = {{1000, 600, true}, {601, 1000, false}};
    for (const auto& c : cases) {
        auto path = write("wide.png", encode_png(bands(c.w, c.h, c.across)).value());
        auto jpeg = avatar_jpeg(path);
        ASSERT_TRUE(jpeg) << jpeg.error();
        const Pixels out = decoded(*jpeg);
        EXPECT_EQ(out.width, 256u);
        EXPECT_EQ(out.height, 256u);
        // The tolerance covers JPEG loss only. A band of red or blue at the border would be far
        // outside it.
        EXPECT_TRUE(uniform(out, 0, 250, 0, 6)) << c.w << "x" << c.h;
    }
    // A single pixel fills the square; a transparent pixel keeps its stored colour.
    Pixels one{1, 1, 4, {10, 200, 30, 0}};
    auto jpeg = avatar_jpeg(write("one.png", encode_png(one).value()));
    ASSERT_TRUE(jpeg) << jpeg.error();
    EXPECT_TRUE(uniform(decoded(*jpeg), 10, 200, 30, 4));

    // The upload: one key, standard Base64 of exactly those bytes.
    ASSERT_TRUE(upload_avatar(data.path() / "one.png"));
    const auto sent = accounts.calls_to("PUT", "/me/avatar").at(0);
    const auto body = nlohmann::json::parse(sent.body);
    ASSERT_EQ(body.size(), 1u);
    auto bytes = base64_decode(body["data"].get<std::string>());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, *jpeg);
}

TEST_F(Avatar, JpegForm) {
    auto jpeg = avatar_jpeg(write("g.jpg", test::jpeg_of(300, 200))).value();
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    bool jfif = false, sof0 = false;
    std::vector<std::vector<int>> tables;
    static constexpr int zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                       12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                       35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                       58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    // Walks the segments after the two-byte start marker. Each has a marker, then a big-endian
    // length that counts its own two bytes but not the marker, hence the step of 2 + len and the
    // payload of len - 2.
    for (size_t i = 2; i + 4 <= jpeg.size();) {
        ASSERT_EQ(jpeg[i], 0xFF);
        const uint8_t marker = jpeg[i + 1];
        const size_t len = size_t(jpeg[i + 2]) << 8 | jpeg[i + 3];
        const uint8_t* seg = &jpeg[i + 4];
        if (marker == 0xE0)
            jfif = std::string(reinterpret_cast<const char*>(seg), 4) == "JFIF";
        EXPECT_NE(marker, 0xE1) << "no other metadata";
        EXPECT_NE(marker, 0xC2) << "baseline only";
        // One segment may carry several tables, each a byte for precision and number followed by
        // 64 values, so the loop moves on by 65.
        if (marker == 0xDB)
            for (size_t at = 0; at + 65 <= len - 2; at += 65) {
                EXPECT_EQ(seg[at] >> 4, 0) << "8-bit tables";
                std::vector<int> natural(64);
                for (int k = 0; k < 64; ++k)
                    natural[zigzag[k]] = seg[at + 1 + k];
                tables.push_back(natural);
            }
        if (marker == 0xC0) {
            sof0 = true;
            EXPECT_EQ(seg[0], 8);
            EXPECT_EQ(int(seg[1]) << 8 | seg[2], 256);
            EXPECT_EQ(int(seg[3]) << 8 | seg[4], 256);
            ASSERT_EQ(seg[5], 3);
            // 0x11 means one sample each way for all three components, so colour is kept at full
            // resolution.
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(seg[6 + 3 * c + 1], 0x11) << "component " << c;
        }
        // Compressed picture data follows this segment and has no lengths to step by, so the walk
        // has to end here.
        if (marker == 0xDA)
            break;
        i += 2 + len;
    }
    EXPECT_TRUE(jfif);
    EXPECT_TRUE(sof0);
    ASSERT_EQ(tables.size(), 2u);
    // These top rows pin the strength of the compression: another quality setting would change
    // them.
    EXPECT_EQ(std::vector<int>(tables[0].begin(), tables[0].begin() + 8), (std::vector<int>{5, 3, 3, 5, 7, 12, 15, 18}));
    EXPECT_EQ(std::vector<int>(tables[1].begin(), tables[1].begin() + 8),
              (std::vector<int>{5, 5, 7, 14, 30, 30, 30, 30}));
}

TEST_F(Avatar, RefusedBeforeAnythingIsSent) {
    sign_in_anna();
    const auto good = write("ok.png", test::png_of(20, 20, false));
    const auto jpeg_named_png = write("photo.png", test::jpeg_of(20, 20));
    const auto empty = write("empty.png", {});
    auto truncated_bytes = test::png_of(64, 64, false);
    truncated_bytes.resize(truncated_bytes.size() / 2);
    const auto truncated = write("cut.png", truncated_bytes);
    // Only the header claims this size. At three bytes a pixel it would need 1.2 GB, so it has to
    // be turned down before room is made for the pixels.
    const auto huge = write("huge.png", test::png_header_claiming(20000, 20000));
    const auto fifo = data.path() / "pipe.png";
    // Opening a pipe to read normally waits for a writer, and none ever comes here, so an upload
    // that simply opened the path would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto link = data.path() / "link.png";
    std::filesystem::create_symlink(good, link);
    const auto outside = std::filesystem::temp_directory_path() / "vorna-avatar-outside.png";
    std::ofstream(outside, std::ios::binary) << "x";
    for (const auto& path : {jpeg_named_png, empty, truncated, huge, fifo, link, data.path() / "missing.png",
                             std::filesystem::path("/dev/zero"), outside, data.path() / "ok.gif"}) {
        // Clears the log for each path, the sign-in included, so one call is enough to fail the
        // check below.
        web.clear_requests();
        auto r = upload_avatar(path);
        ASSERT_FALSE(r) << path;
        EXPECT_TRUE(r.error().starts_with("Couldn't read the picture (")) << r.error();
        EXPECT_TRUE(accounts.calls().empty()) << path;
    }
    // This file lies outside the fixture's folder and has to be removed by hand.
    std::filesystem::remove(outside);
    EXPECT_TRUE(upload_avatar(good));
    // Signed out, the picture is made but nothing is sent.
    store_account_session(std::nullopt);
    web.clear_requests();
    EXPECT_EQ(upload_avatar(good).error(), "Please sign in first.");
    EXPECT_TRUE(accounts.calls().empty());
}
