#pragma once
// Colours as the themes and widgets name them: premultiplied RGBA bytes.
#include <algorithm>
#include <cstdint>

namespace vorna {

struct Color {
    uint8_t r = 0, g = 0, b = 0, a = 0;

    bool operator==(const Color&) const = default;

    static constexpr Color rgb(uint8_t r, uint8_t g, uint8_t b) { return Color{r, g, b, 255}; }
    // From straight (not premultiplied) bytes.
    static constexpr Color straight(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        auto mul = [a](uint8_t c) { return static_cast<uint8_t>((c * a + 127) / 255); };
        return Color{mul(r), mul(g), mul(b), a};
    }
    static constexpr Color hex(uint32_t rrggbb) {
        return rgb(static_cast<uint8_t>(rrggbb >> 16), static_cast<uint8_t>(rrggbb >> 8),
                   static_cast<uint8_t>(rrggbb));
    }

    // Every byte times f (premultiplied colours fade this way).
    constexpr Color scaled(float f) const {
        f = std::clamp(f, 0.0f, 1.0f);
        auto mul = [f](uint8_t c) { return static_cast<uint8_t>(c * f + 0.5f); };
        return Color{mul(r), mul(g), mul(b), mul(a)};
    }
    // This colour at alpha a (0..255) of its own.
    constexpr Color with_alpha(uint8_t alpha) const { return scaled(alpha / 255.0f); }
    // A colour is dark when r + g + b < 385.
    constexpr bool dark() const { return r + g + b < 385; }
};

// a at t = 0, b at t = 1.
constexpr Color mix(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    auto lerp = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(x + (y - x) * t + 0.5f); };
    return Color{lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a)};
}

} // namespace vorna
