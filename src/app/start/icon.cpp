/*
 * Draws the icon pixel by pixel from signed distances: each shape helper tells how far a point
 * lies from its edge, the smallest distance joins shapes into one, and coverage turns the result
 * into a soft edge. The disc sets the alpha, and the note only shifts the colour from green to
 * white.
 */
#include "app/start/icon.h"

#include <algorithm>
#include <cmath>

namespace vorna {

namespace {

// Coverage of a shape from its signed distance in pixels (negative inside), one pixel of smoothing.
float coverage(float distance) {
    // A pixel centred on the edge gets 0.5; half a pixel inside gives 1, half a pixel outside 0.
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

float circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

// Turns the point into the ellipse's own axes and scales it to a unit circle. The result is zero
// exactly on the edge but approximate elsewhere: with radii 26 and 19, a point 26 beyond the long
// end gives 19.
float ellipse(float x, float y, float cx, float cy, float rx, float ry, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float dx = x - cx, dy = y - cy;
    const float u = (dx * c + dy * s) / rx, v = (-dx * s + dy * c) / ry;
    return (std::sqrt(u * u + v * v) - 1.0f) * std::min(rx, ry);
}

float box(float x, float y, float x0, float y0, float x1, float y1) {
    const float dx = std::max({x0 - x, x - x1, 0.0f}), dy = std::max({y0 - y, y - y1, 0.0f});
    const float outside = std::hypot(dx, dy);
    const float inside = std::min({x - x0, x1 - x, y - y0, y1 - y});
    return outside > 0 ? outside : -inside;
}

} // namespace

gui::WindowIcon program_icon(uint32_t size) {
    gui::WindowIcon icon;
    if (size == 0)
        return icon;
    icon.width = icon.height = size;
    icon.rgba.resize(size_t(size) * size * 4);
    const float k = float(size) / 256.0f; // drawn on a 256 grid
    for (uint32_t py = 0; py < size; ++py)
        for (uint32_t px = 0; px < size; ++px) {
            // Samples the pixel's centre on the 256 grid: at size 32, k is 0.125 and pixel 0 lies
            // at 4. Distances are multiplied by k again, so the smoothing stays one pixel wide at
            // any size.
            const float x = (float(px) + 0.5f) / k, y = (float(py) + 0.5f) / k;
            const float disc = coverage(circle(x, y, 128, 128, 120) * k);
            // The note: two heads on a beam.
            float note =
                std::min({ellipse(x, y, 96, 178, 26, 19, -0.35f), ellipse(x, y, 174, 160, 26, 19, -0.35f),
                          box(x, y, 110, 70, 121, 176), box(x, y, 188, 52, 199, 158)});
            // The beam slopes up to the right.
            const float t = std::clamp((x - 110.0f) / 89.0f, 0.0f, 1.0f);
            // Runs from 70 at x 110 to 52 at x 199, meeting the tops of both stems.
            const float top = 70.0f - 18.0f * t;
            if (x >= 110 && x <= 199)
                note = std::min(note, std::max(top - y, y - (top + 24.0f)));
            const float white = coverage(note * k) * disc;
            uint8_t* p = &icon.rgba[(size_t(py) * size + px) * 4];
            // Accent green under white, straight alpha.
            const float r = 0x1d + (255 - 0x1d) * white, g = 0xb9 + (255 - 0xb9) * white,
                        b = 0x54 + (255 - 0x54) * white;
            p[0] = static_cast<uint8_t>(std::lround(r));
            p[1] = static_cast<uint8_t>(std::lround(g));
            p[2] = static_cast<uint8_t>(std::lround(b));
            p[3] = static_cast<uint8_t>(std::lround(disc * 255.0f));
        }
    return icon;
}

} // namespace vorna
