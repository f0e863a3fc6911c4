/*
 * Turns encoded picture bytes into packed 8-bit pixels and back, with resizing in between.
 * probe_picture picks a format by its leading bytes and reads size and alpha from the header. The
 * PictureInfo it returns steers decode_picture, which takes the decoder and the channel count from
 * it, so the probe comes first and on the same bytes. Pixels then carries the result through
 * box_shrink or lanczos3_resize to encode_jpeg or encode_png. No state is kept at file level: each
 * call makes its own codec handle and weight tables, and codec failures come back as an empty
 * optional or a failed Result.
 */
#include "base/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <turbojpeg.h>
#include <webp/decode.h>

namespace vorna {

namespace {

// The length is checked against at + magic.size() before comparing, so input that is too short,
// even empty, is simply no match and callers needn't check first.
bool begins(std::span<const uint8_t> b, std::initializer_list<uint8_t> magic, size_t at = 0) {
    if (b.size() < at + magic.size())
        return false;
    return std::equal(magic.begin(), magic.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// PNG stores its numbers with the highest byte first: 00 00 01 2C gives 1 × 256 + 44 = 300. Each
// byte is widened to uint32_t before the shift, because a plain int would run into its sign bit
// for a first byte of 0x80 or more.
uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// stb_image takes its length as an int. A larger size_t is capped at the int maximum instead of
// turning negative in the cast, so stb sees just the front of such a buffer.
int clamp_len(size_t n) {
    return static_cast<int>(std::min<size_t>(n, std::numeric_limits<int>::max()));
}

// IHDR for the size and colour type; a tRNS chunk before the image data also means transparency.
std::optional<PictureInfo> probe_png(std::span<const uint8_t> b) {
    // 33 bytes are the 8-byte signature plus the whole IHDR chunk (length, type, 13 bytes of data,
    // checksum). This one test covers the fixed offsets 16, 20 and 25 read below.
    if (b.size() < 33 || !begins(b, {'I', 'H', 'D', 'R'}, 12))
        return std::nullopt;
    PictureInfo info{PictureFormat::Png, be32(&b[16]), be32(&b[20])};
    // PNG limits each side to 2^31 - 1, which also keeps the later casts of width and height to
    // int from going negative.
    if (info.width == 0 || info.height == 0 || info.width > 0x7fffffff || info.height > 0x7fffffff)
        return std::nullopt;
    // Colour type 4 is grey with alpha and 6 is RGB with alpha; the other types can be transparent
    // just through tRNS, which the loop below looks for.
    uint8_t colour = b[25];
    info.alpha = colour == 4 || colour == 6;
    size_t at = 8;
    // Walks chunk by chunk from the end of the signature. A chunk is 4 bytes of length, 4 of type,
    // the data and 4 of checksum, hence the step of 12 + len: IHDR at 8 with 13 data bytes leads
    // to 8 + 25 = 33. The step is at least 12, so the walk always ends.
    while (!info.alpha && at + 8 <= b.size()) {
        uint32_t len = be32(&b[at]);
        if (begins(b, {'t', 'R', 'N', 'S'}, at + 4))
            info.alpha = true;
        // tRNS has to stand before the image data, so the first IDAT settles the answer. A length
        // larger than the whole input can't be real and ends the walk too.
        if (begins(b, {'I', 'D', 'A', 'T'}, at + 4) || len > b.size())
            break;
        at += 12 + size_t(len);
    }
    return info;
}

// TurboJPEG handles are plain void pointers, so unique_ptr needs this to destroy them on each
// return path. It isn't called for a null handle, so a failed init needs no cleanup.
struct TjDeleter {
    void operator()(void* h) const { tjDestroy(h); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

// TurboJPEG parses just the header here. JPEG has no alpha channel, so alpha is fixed to false and
// decode_stb, when used as the fallback, asks for 3 channels.
std::optional<PictureInfo> probe_jpeg(std::span<const uint8_t> b) {
    TjHandle tj(tjInitDecompress());
    if (!tj)
        return std::nullopt;
    int w = 0, h = 0, sub = 0, space = 0;
    if (tjDecompressHeader3(tj.get(), b.data(), static_cast<unsigned long>(b.size()), &w, &h, &sub, &space) !=
            0 ||
        w <= 0 || h <= 0)
        return std::nullopt;
    return PictureInfo{PictureFormat::Jpeg, uint32_t(w), uint32_t(h), false};
}

std::optional<PictureInfo> probe_webp(std::span<const uint8_t> b) {
    WebPBitstreamFeatures f;
    if (WebPGetFeatures(b.data(), b.size(), &f) != VP8_STATUS_OK || f.width <= 0 || f.height <= 0)
        return std::nullopt;
    return PictureInfo{PictureFormat::Webp, uint32_t(f.width), uint32_t(f.height), f.has_alpha != 0};
}

// stb counts channels as 1 grey, 2 grey with alpha, 3 RGB and 4 RGBA, so the even counts are the
// ones with alpha.
std::optional<PictureInfo> probe_bmp(std::span<const uint8_t> b) {
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(b.data(), clamp_len(b.size()), &w, &h, &comp) || w <= 0 || h <= 0)
        return std::nullopt;
    return PictureInfo{PictureFormat::Bmp, uint32_t(w), uint32_t(h), comp == 2 || comp == 4};
}

Result<Pixels> decode_jpeg(std::span<const uint8_t> b, const PictureInfo& info,
                           std::pair<uint32_t, uint32_t> at_least) {
    TjHandle tj(tjInitDecompress());
    if (!tj)
        return fail("couldn't start the JPEG decoder");
    // The smallest DCT scale whose result still covers the wanted size.
    int w = int(info.width), h = int(info.height);
    // A zero in either wanted side leaves w and h at full size. Example: 4000 × 3000 with 600 ×
    // 600 wanted gives 2000 × 1500, 1000 × 750 and 500 × 375 as candidates; the last is too small,
    // so 1/4 wins.
    if (at_least.first > 0 && at_least.second > 0) {
        int count = 0;
        tjscalingfactor* factors = tjGetScalingFactors(&count);
        for (int i = 0; i < count; ++i) {
            const auto& f = factors[i];
            // Only 1/2, 1/4 and 1/8 have fast inverse transforms; 5/8 or 7/8 decode slower than 8/8.
            if (f.num != 1 || (f.denom != 2 && f.denom != 4 && f.denom != 8))
                continue;
            int sw = TJSCALED(int(info.width), f), sh = TJSCALED(int(info.height), f);
            // Each candidate must beat the best one so far in area, so the result doesn't depend
            // on the order of the library's list. The products are taken in 64 bits because two
            // int sides can overflow an int.
            if (sw >= int(at_least.first) && sh >= int(at_least.second) &&
                int64_t(sw) * sh < int64_t(w) * h) {
                w = sw;
                h = sh;
            }
        }
    }
    Pixels out{uint32_t(w), uint32_t(h), 3, {}};
    out.data.resize(size_t(w) * size_t(h) * 3);
    // TurboJPEG derives the scale from the w and h passed here, so they must be sizes that
    // TJSCALED produced or the full size. The pitch of 0 means packed rows, which matches the w ×
    // h × 3 bytes reserved above.
    if (tjDecompress2(tj.get(), b.data(), static_cast<unsigned long>(b.size()), out.data.data(), w, 0, h,
                      TJPF_RGB, 0) != 0) {
        // A warning still leaves a usable picture (a cut-off file shows grey at the bottom).
        if (tjGetErrorCode(tj.get()) != TJERR_WARNING)
            return fail(fmt::format("couldn't decode the JPEG picture ({})", tjGetErrorStr2(tj.get())));
    }
    return out;
}

Result<Pixels> decode_stb(std::span<const uint8_t> b, const PictureInfo& info) {
    int w = 0, h = 0, comp = 0;
    // The channel count follows the probe, not comp, which reports what the file holds. stb
    // converts to the wanted count, so grey and palette pictures come out as RGB or RGBA too.
    int want = info.alpha ? 4 : 3;
    stbi_uc* data = stbi_load_from_memory(b.data(), clamp_len(b.size()), &w, &h, &comp, want);
    if (!data) {
        const char* why = stbi_failure_reason();
        return fail(fmt::format("couldn't decode the picture ({})", why ? why : "unknown error"));
    }
    Pixels out{uint32_t(w), uint32_t(h), uint32_t(want), {}};
    // The buffer belongs to stb, so the pixels are copied into the vector before stbi_image_free
    // releases it.
    out.data.assign(data, data + size_t(w) * size_t(h) * size_t(want));
    stbi_image_free(data);
    return out;
}

Result<Pixels> decode_webp(std::span<const uint8_t> b, const PictureInfo& info) {
    int w = 0, h = 0;
    uint8_t* data =
        info.alpha ? WebPDecodeRGBA(b.data(), b.size(), &w, &h) : WebPDecodeRGB(b.data(), b.size(), &w, &h);
    if (!data)
        return fail("couldn't decode the WebP picture");
    // Must agree with the decode call chosen above: RGBA writes 4 bytes per pixel and RGB 3, and
    // the copy below takes its length from ch.
    uint32_t ch = info.alpha ? 4 : 3;
    Pixels out{uint32_t(w), uint32_t(h), ch, {}};
    out.data.assign(data, data + size_t(w) * size_t(h) * ch);
    WebPFree(data);
    return out;
}

} // namespace

std::optional<PictureInfo> probe_picture(std::span<const uint8_t> bytes) {
    if (begins(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return probe_png(bytes);
    if (begins(bytes, {0xFF, 0xD8, 0xFF}))
        return probe_jpeg(bytes);
    // RIFF is a container for other kinds of data too, so the type at offset 8, behind the 4-byte
    // size field, has to match as well.
    if (begins(bytes, {'R', 'I', 'F', 'F'}) && begins(bytes, {'W', 'E', 'B', 'P'}, 8))
        return probe_webp(bytes);
    // Two letters are a weak mark that plain text can carry by chance, so a minimum length is
    // asked for and stb still has to accept the header.
    if (begins(bytes, {'B', 'M'}) && bytes.size() >= 26)
        return probe_bmp(bytes);
    return std::nullopt;
}

Result<Pixels> decode_picture(std::span<const uint8_t> bytes, const PictureInfo& info,
                              std::pair<uint32_t, uint32_t> at_least) {
    switch (info.format) {
    case PictureFormat::Jpeg: {
        auto jpeg = decode_jpeg(bytes, info, at_least);
        if (jpeg)
            return jpeg;
        // TurboJPEG cannot turn CMYK into RGB; stb_image can.
        auto other = decode_stb(bytes, info);
        // The fallback doesn't get at_least and decodes at full size, so callers should take the
        // size from the returned Pixels. When both decoders fail, the TurboJPEG error is the one
        // reported.
        return other ? std::move(other) : std::move(jpeg);
    }
    case PictureFormat::Webp:
        return decode_webp(bytes, info);
    case PictureFormat::Png:
    case PictureFormat::Bmp:
        return decode_stb(bytes, info);
    }
    return fail("unknown picture format");
}

// 4000 × 3000 in a box of 300 scales by min(0.075, 0.1) and gives 300 × 225. The scale may exceed
// 1, so 50 × 20 in a box of 100 grows to 100 × 40. The floor of 1 matters for extreme shapes:
// 10000 × 10 in 100 would round its height of 0.1 to 0.
std::pair<uint32_t, uint32_t> fit_inside(uint32_t width, uint32_t height, uint32_t box) {
    double scale = std::min(double(box) / double(width), double(box) / double(height));
    auto side = [&](uint32_t s) { return std::max<uint32_t>(1, uint32_t(std::lround(double(s) * scale))); };
    return {side(width), side(height)};
}

namespace {

// Source span [begin, end) of each target index along one side; never empty.
struct Spans {
    std::vector<uint32_t> begin, end;
    Spans(uint32_t source, uint32_t target) : begin(target), end(target) {
        for (uint32_t i = 0; i < target; ++i) {
            // The product is taken in 64 bits since index × source can pass 32. Source 5 to target
            // 2 gives [0, 2) and [2, 5): neighbours meet without gap or overlap.
            begin[i] = uint32_t(uint64_t(i) * source / target);
            // When the target is larger than the source, both bounds can fall on the same index;
            // forcing one pixel avoids a division by zero in box_rows and repeats source pixels
            // instead. Source 2 to target 4 uses 0, 0, 1, 1.
            end[i] = std::max(begin[i] + 1, uint32_t(uint64_t(i + 1) * source / target));
        }
    }
};

// CH must equal the channels of src and out, as every offset is built from it. The sums stay whole
// numbers until the final scaling, and a 32-bit sum has room for 255 × 16,843,009, that is, over
// 16 million source pixels per target pixel.
template <uint32_t CH> void box_rows(const Pixels& src, Pixels& out, const Spans& cols, const Spans& rows) {
    const uint32_t width = out.width;
    const size_t stride = size_t(src.width) * CH;
    // Column sums of the source rows of one target row (contiguous adds the compiler vectorises),
    // then the columns of each target pixel.
    std::vector<uint32_t> column(stride);
    // The column spans are the same for each row, so their reciprocals are worked out once.
    std::vector<float> inv_cols(width);
    for (uint32_t x = 0; x < width; ++x)
        inv_cols[x] = 1.0f / float(cols.end[x] - cols.begin[x]);
    for (uint32_t y = 0; y < out.height; ++y) {
        std::fill(column.begin(), column.end(), 0);
        for (uint32_t sy = rows.begin[y]; sy < rows.end[y]; ++sy) {
            const uint8_t* row = src.data.data() + sy * stride;
            uint32_t* c = column.data();
            for (size_t i = 0; i < stride; ++i)
                c[i] += row[i];
        }
        // Multiplying by the reciprocal: a division per channel costs more than the sums.
        const float inv_rows = 1.0f / float(rows.end[y] - rows.begin[y]);
        uint8_t* dst = out.data.data() + size_t(y) * width * CH;
        for (uint32_t x = 0; x < width; ++x, dst += CH) {
            uint32_t a[CH] = {};
            for (uint32_t sx = cols.begin[x]; sx < cols.end[x]; ++sx)
                for (uint32_t c = 0; c < CH; ++c)
                    a[c] += column[size_t(sx) * CH + c];
            const float k = inv_cols[x] * inv_rows;
            // Adding 0.5 before the cast, which cuts off the fraction, rounds to nearest: 99.6
            // becomes 100.1 and is stored as 100. The cap keeps a full 255 from passing the byte
            // range.
            for (uint32_t c = 0; c < CH; ++c)
                dst[c] = uint8_t(std::min(255.0f, float(a[c]) * k + 0.5f));
        }
    }
}

} // namespace

// The channel count is turned into a template argument here, which gives the inner loops a fixed
// length. Anything but 4 is handled as 3.
Pixels box_shrink(const Pixels& src, uint32_t width, uint32_t height) {
    Pixels out{width, height, src.channels, {}};
    out.data.resize(size_t(width) * height * src.channels);
    Spans cols(src.width, width), rows(src.height, height);
    if (src.channels == 4)
        box_rows<4>(src, out, cols, rows);
    else
        box_rows<3>(src, out, cols, rows);
    return out;
}

namespace {

// The product sinc(x) × sinc(x / 3), written as one fraction. At 0 that fraction would be 0 / 0,
// so its limit of 1 is returned; from 3 outwards the filter is zero by definition.
double lanczos3(double x) {
    x = std::fabs(x);
    if (x < 1e-12)
        return 1.0;
    if (x >= 3.0)
        return 0.0;
    const double px = M_PI * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// For each target position along one axis: the first source index and the normalised weights.
struct Taps {
    std::vector<uint32_t> first;
    std::vector<uint32_t> count;
    std::vector<float> weights; // `stride` per target position
    size_t stride = 0;
};

// When shrinking, the filter is stretched by the scale so that each source pixel counts; when
// enlarging it keeps its three lobes. For 400 to 100 the scale is 4, the support 12 and the stride
// 25; target 50 is centred on 202 and reads sources 190 to 213.
Taps lanczos_taps(uint32_t in, uint32_t out) {
    const double scale = double(in) / double(out);
    const double filter_scale = std::max(1.0, scale);
    const double support = 3.0 * filter_scale;
    Taps t;
    t.stride = size_t(std::ceil(support) * 2 + 1);
    t.first.resize(out);
    t.count.resize(out);
    t.weights.assign(size_t(out) * t.stride, 0.0f);
    std::vector<double> w(t.stride);
    for (uint32_t i = 0; i < out; ++i) {
        // Pixel centres lie at index + 0.5 on both sides; without the halves the picture would
        // shift against its source.
        const double centre = (i + 0.5) * scale;
        // The range is cut at the borders, so first + count never passes the source size and the
        // resize loops need no bounds checks. In the 400 to 100 case, target 0 keeps just sources
        // 0 to 13.
        const int64_t lo = std::max<int64_t>(0, int64_t(std::floor(centre - support + 0.5)));
        const int64_t hi = std::min<int64_t>(in, int64_t(std::floor(centre + support + 0.5)));
        double sum = 0;
        size_t n = 0;
        for (int64_t j = lo; j < hi && n < t.stride; ++j, ++n) {
            w[n] = lanczos3((double(j) + 0.5 - centre) / filter_scale);
            sum += w[n];
        }
        t.first[i] = uint32_t(lo);
        t.count[i] = uint32_t(n);
        // Dividing by the sum makes the weights add up to 1, so flat areas keep their value and
        // edge pixels with fewer taps don't darken.
        for (size_t k = 0; k < n; ++k)
            t.weights[size_t(i) * t.stride + k] = float(sum != 0 ? w[k] / sum : 0.0);
    }
    return t;
}

} // namespace

Pixels lanczos3_resize(const Pixels& src, uint32_t width, uint32_t height) {
    const uint32_t ch = src.channels;
    Pixels out{width, height, ch, {}};
    // A zero side would divide by zero in lanczos_taps. The result then carries the asked size but
    // no data.
    if (src.width == 0 || src.height == 0 || width == 0 || height == 0)
        return out;
    const Taps tx = lanczos_taps(src.width, width);
    const Taps ty = lanczos_taps(src.height, height);
    // Rows first, into floats, so the second pass rounds only once.
    std::vector<float> mid(size_t(width) * src.height * ch);
    // The first pass changes the width and keeps the source height. mid may hold values below 0 or
    // above 255, because the outer lobes have negative weights; they are left unclamped for the
    // second pass.
    for (uint32_t y = 0; y < src.height; ++y) {
        const uint8_t* row = src.data.data() + size_t(y) * src.width * ch;
        float* dst = mid.data() + size_t(y) * width * ch;
        for (uint32_t x = 0; x < width; ++x) {
            const float* w = tx.weights.data() + size_t(x) * tx.stride;
            for (uint32_t c = 0; c < ch; ++c) {
                float acc = 0;
                for (uint32_t k = 0; k < tx.count[x]; ++k)
                    acc += w[k] * float(row[size_t(tx.first[x] + k) * ch + c]);
                dst[size_t(x) * ch + c] = acc;
            }
        }
    }
    out.data.resize(size_t(width) * height * ch);
    for (uint32_t y = 0; y < height; ++y) {
        const float* w = ty.weights.data() + size_t(y) * ty.stride;
        uint8_t* dst = out.data.data() + size_t(y) * width * ch;
        // Vertical weights are the same for all channels, so a row is treated as one flat run of
        // width × ch values.
        for (uint32_t x = 0; x < size_t(width) * ch; ++x) {
            float acc = 0;
            for (uint32_t k = 0; k < ty.count[y]; ++k)
                acc += w[k] * mid[size_t(ty.first[y] + k) * width * ch + x];
            // Negative lobes overshoot at hard edges, and a bare cast to a byte would wrap: 260
            // would become 4 and show as a dark speck.
            dst[x] = uint8_t(std::clamp(std::lround(acc), 0L, 255L));
        }
    }
    return out;
}

Result<std::vector<uint8_t>> encode_jpeg(const Pixels& pixels, int quality, ChromaSampling sampling) {
    TjHandle tj(tjInitCompress());
    if (!tj)
        return fail("couldn't start the JPEG encoder");
    // With a null buffer TurboJPEG allocates the output itself, so it has to go back through
    // tjFree on the error path as well as after the copy.
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    // RGBX has the encoder skip every fourth byte. The alpha is dropped, not blended, so
    // transparent pixels show whatever colour they store.
    int format = pixels.channels == 4 ? TJPF_RGBX : TJPF_RGB;
    if (tjCompress2(tj.get(), pixels.data.data(), int(pixels.width), 0, int(pixels.height), format, &buf,
                    &size, sampling == ChromaSampling::Full444 ? TJSAMP_444 : TJSAMP_420, quality, 0) != 0) {
        std::string why = tjGetErrorStr2(tj.get());
        tjFree(buf);
        return fail(fmt::format("couldn't encode the JPEG picture ({})", why));
    }
    std::vector<uint8_t> out(buf, buf + size);
    tjFree(buf);
    return out;
}

Result<std::vector<uint8_t>> encode_png(const Pixels& pixels) {
    std::vector<uint8_t> out;
    // stb takes a plain C function pointer, which a lambda can become only without captures; the
    // vector therefore travels through ctx. Appending keeps this right however many pieces stb
    // delivers.
    auto sink = [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<uint8_t>*>(ctx);
        auto* p = static_cast<uint8_t*>(data);
        v->insert(v->end(), p, p + size);
    };
    if (!stbi_write_png_to_func(sink, &out, int(pixels.width), int(pixels.height), int(pixels.channels),
                                pixels.data.data(), int(pixels.width * pixels.channels)))
        return fail("couldn't encode the PNG picture");
    return out;
}

} // namespace vorna
