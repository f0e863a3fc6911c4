/*
 * Holds the geometry and pixel work of the crop. area_shrink makes the preview, clamp_centre
 * limits the user's moves, and crop_square, cut and resample in that order give the final square.
 * Centres and squares are in pixels of the full picture, not of the preview or the screen. Both
 * filters are separable: the weights are worked out once per axis, then applied to rows and
 * columns in turn.
 */
#include "ui/crop/crop_math.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorna::crop {

// 4000 × 3000 becomes 1024 × 768. For 5000 × 2 the short side would come to 0, so the clamp lifts
// it to 1. The product needs 64 bits, as a side of 4,194,304 times 1024 no longer fits in 32.
Size preview_size(uint32_t width, uint32_t height) {
    const uint64_t w = std::max<uint32_t>(width, 1), h = std::max<uint32_t>(height, 1);
    if (w <= preview_limit && h <= preview_limit)
        return {static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
    if (w >= h)
        return {preview_limit, static_cast<uint32_t>(std::clamp<uint64_t>(h * preview_limit / w, 1, preview_limit))};
    return {static_cast<uint32_t>(std::clamp<uint64_t>(w * preview_limit / h, 1, preview_limit)), preview_limit};
}

namespace {
// For each target cell along one axis, the source pixels it covers with their covered shares.
struct Span {
    // Index of the source pixel that weights[0] belongs to; the other weights follow it without
    // gaps.
    uint32_t first = 0;
    std::vector<double> weights;
};
// The weights of a cell add up to 1, apart from rounding. Five pixels into two cells gives a scale
// of 2.5: the first cell takes 0.4, 0.4 and 0.2 of pixels 0 to 2, the second 0.2, 0.4 and 0.4 of
// pixels 2 to 4, so the middle pixel is shared.
std::vector<Span> spans(uint32_t source, uint32_t target) {
    std::vector<Span> out(target);
    const double scale = static_cast<double>(source) / target;
    for (uint32_t i = 0; i < target; ++i) {
        const double a = i * scale, b = (i + 1) * scale;
        Span s;
        s.first = static_cast<uint32_t>(std::floor(a));
        // The end of the last cell can round to just above source; the limit keeps the index
        // inside the picture.
        const uint32_t last = std::min<uint32_t>(source - 1, static_cast<uint32_t>(std::ceil(b)) - 1);
        for (uint32_t k = s.first; k <= last; ++k)
            s.weights.push_back((std::min<double>(b, k + 1) - std::max<double>(a, k)) / scale);
        out[i] = std::move(s);
    }
    return out;
}
} // namespace

CropImage area_shrink(const CropImage& src, uint32_t width, uint32_t height) {
    CropImage out;
    // A zero side on either end gives an empty image, which also keeps spans from dividing by
    // zero.
    if (src.width == 0 || src.height == 0 || width == 0 || height == 0)
        return out;
    out.width = width;
    out.height = height;
    out.rgba.resize(static_cast<size_t>(width) * height * 4);
    const std::vector<Span> xs = spans(src.width, width), ys = spans(src.height, height);
    // Rows first into one accumulated row per target row, then across.
    std::vector<double> row(static_cast<size_t>(src.width) * 4);
    for (uint32_t ty = 0; ty < height; ++ty) {
        // The row is reused for each target row, so the previous sums must be cleared first.
        std::fill(row.begin(), row.end(), 0.0);
        const Span& sy = ys[ty];
        for (size_t k = 0; k < sy.weights.size(); ++k) {
            const uint8_t* line = src.rgba.data() + static_cast<size_t>(sy.first + k) * src.width * 4;
            const double wy = sy.weights[k];
            for (size_t i = 0; i < row.size(); ++i)
                row[i] += wy * line[i];
        }
        uint8_t* dst = out.rgba.data() + static_cast<size_t>(ty) * width * 4;
        for (uint32_t tx = 0; tx < width; ++tx) {
            const Span& sx = xs[tx];
            double acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < sx.weights.size(); ++k)
                for (int c = 0; c < 4; ++c)
                    acc[c] += sx.weights[k] * row[(sx.first + k) * 4 + c];
            // The bounds are written as long because lround returns long and std::clamp takes a
            // single type.
            for (int c = 0; c < 4; ++c)
                dst[tx * 4 + c] = static_cast<uint8_t>(std::clamp(std::lround(acc[c]), 0L, 255L));
        }
    }
    return out;
}

void clamp_centre(uint32_t width, uint32_t height, float zoom, float& cx, float& cy) {
    const float shorter = static_cast<float>(std::max<uint32_t>(std::min(width, height), 1));
    // Half the square's side in picture pixels; square_points cancels out, leaving shorter ÷ zoom
    // ÷ 2. For 4000 × 3000 at zoom 2 that is 750, so cx may run from 750 to 3250 and cy from 750
    // to 2250. The zoom must already be above zero.
    const float half = square_points / (zoom * square_points / shorter) * 0.5f;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // A centre that isn't finite goes to the middle. The inner max keeps the upper bound from
    // falling below the lower one, for which std::clamp is undefined.
    cx = std::clamp(std::isfinite(cx) ? cx : w / 2, half, std::max(w - half, half));
    cy = std::clamp(std::isfinite(cy) ? cy : h / 2, half, std::max(h - half, half));
}

// 4000 × 3000 centred on 2000, 1500 at zoom 2 gives a side of 1500 with its corner at 1250, 750. A
// zoom that isn't finite counts as 1, and a centre that isn't finite puts the corner at 0 on that
// axis.
Square crop_square(uint32_t width, uint32_t height, float cx, float cy, float zoom) {
    if (width == 0 || height == 0)
        return {};
    const double w = width, h = height;
    const double z = std::isfinite(zoom) ? std::clamp<double>(zoom, zoom_min, zoom_max) : 1.0;
    double side = std::min({std::min(w, h) / z, w, h});
    const double x0 = std::clamp<double>(std::isfinite(cx) ? cx - side / 2 : 0, 0, w - side);
    const double y0 = std::clamp<double>(std::isfinite(cy) ? cy - side / 2 : 0, 0, h - side);
    Square s;
    s.side = static_cast<uint32_t>(std::max(1.0, std::round(side)));
    s.x = static_cast<uint32_t>(std::max(0.0, std::round(x0)));
    s.y = static_cast<uint32_t>(std::max(0.0, std::round(y0)));
    // Rounding may push the corner onto the far edge of a picture one or two pixels across.
    s.side = std::min({s.side, width, height});
    // In a 3 × 3 picture at zoom 2 the side of 1.5 rounds to 2 and a corner at 1.5 also rounds to
    // 2, which would end at 4; the corner moves back to 1.
    s.x = std::min(s.x, width - s.side);
    s.y = std::min(s.y, height - s.side);
    return s;
}

CropImage cut(const CropImage& image, const Square& sq) {
    CropImage out;
    if (image.width == 0 || image.height == 0)
        return out;
    // The square is limited again here, so one that doesn't fit the image gives a smaller cut
    // instead of reading past the rows.
    const uint32_t x = std::min(sq.x, image.width - 1), y = std::min(sq.y, image.height - 1);
    const uint32_t side = std::max<uint32_t>(1, std::min({sq.side, image.width - x, image.height - y}));
    out.width = out.height = side;
    out.rgba.resize(static_cast<size_t>(side) * side * 4);
    for (uint32_t r = 0; r < side; ++r)
        std::copy_n(image.rgba.data() + (static_cast<size_t>(y + r) * image.width + x) * 4, static_cast<size_t>(side) * 4,
                    out.rgba.data() + static_cast<size_t>(r) * side * 4);
    return out;
}

namespace {
// The same idea as Span, for the triangle filter: weights for consecutive source pixels starting
// at first.
struct Taps {
    int first = 0;
    std::vector<float> weights;
};
std::vector<Taps> triangle(uint32_t source, uint32_t target) {
    std::vector<Taps> out(target);
    const double scale = static_cast<double>(source) / target;
    // When enlarging, the filter reaches one source pixel each way, which is linear interpolation;
    // when shrinking it widens with the scale, so no source pixel is passed over.
    const double support = std::max(1.0, scale);
    for (uint32_t i = 0; i < target; ++i) {
        const double centre = (i + 0.5) * scale;
        const int lo = std::max(0, static_cast<int>(std::floor(centre - support)));
        const int hi = std::min(static_cast<int>(source) - 1, static_cast<int>(std::ceil(centre + support)));
        Taps t;
        t.first = lo;
        double sum = 0;
        for (int k = lo; k <= hi; ++k) {
            const double d = (k + 0.5 - centre) / support;
            const double wgt = std::max(0.0, 1.0 - std::fabs(d));
            t.weights.push_back(static_cast<float>(wgt));
            sum += wgt;
        }
        if (sum <= 0) { // the nearest pixel alone
            t.first = std::clamp(static_cast<int>(centre), 0, static_cast<int>(source) - 1);
            t.weights = {1.0f};
        } else {
            // Near an edge part of the triangle falls outside the picture, so the rest is scaled
            // back to 1. Enlarging 2 to 4, cell 0 has weights 0.75 and 0, which become 1 and 0;
            // without this the borders would darken.
            for (float& w : t.weights)
                w = static_cast<float>(w / sum);
        }
        out[i] = std::move(t);
    }
    return out;
}
} // namespace

CropImage resample(const CropImage& src, uint32_t side) {
    if (src.width == side && src.height == side)
        return src;
    CropImage out;
    if (src.width == 0 || src.height == 0)
        return out;
    const std::vector<Taps> ys = triangle(src.height, side), xs = triangle(src.width, side);
    // One row per output row, still at the source's width. It starts as zeros, which the additions
    // below rely on.
    std::vector<float> mid(static_cast<size_t>(src.width) * side * 4);
    for (uint32_t oy = 0; oy < side; ++oy) {
        const Taps& t = ys[oy];
        float* dst = mid.data() + static_cast<size_t>(oy) * src.width * 4;
        for (size_t k = 0; k < t.weights.size(); ++k) {
            const uint8_t* line = src.rgba.data() + static_cast<size_t>(t.first + static_cast<int>(k)) * src.width * 4;
            const float w = t.weights[k];
            for (size_t i = 0; i < static_cast<size_t>(src.width) * 4; ++i)
                dst[i] += w * line[i];
        }
    }
    out.width = out.height = side;
    out.rgba.resize(static_cast<size_t>(side) * side * 4);
    // The second pass works across the finished rows and rounds only here, so the vertical pass
    // loses nothing to 8 bits.
    for (uint32_t oy = 0; oy < side; ++oy) {
        const float* line = mid.data() + static_cast<size_t>(oy) * src.width * 4;
        uint8_t* dst = out.rgba.data() + static_cast<size_t>(oy) * side * 4;
        for (uint32_t ox = 0; ox < side; ++ox) {
            const Taps& t = xs[ox];
            float acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < t.weights.size(); ++k)
                for (int c = 0; c < 4; ++c)
                    acc[c] += t.weights[k] * line[(t.first + k) * 4 + c];
            for (int c = 0; c < 4; ++c)
                dst[ox * 4 + c] = static_cast<uint8_t>(std::clamp(std::lround(acc[c]), 0L, 255L));
        }
    }
    return out;
}

} // namespace vorna::crop
