/*
 * Reads colour text from themes and does the arithmetic on colours. parse_color_ref is the widest
 * entry: it turns var(...) into a key name and passes other text to parse_color, which tries the
 * colour names, then the rgb forms, then hex digits. Both numeric forms end in premultiplied, so a
 * parsed colour comes out with its channels already scaled by alpha. Text that does not fit gives
 * an empty result instead of an error. The functions keep no state apart from a lookup table in
 * contrast_ratio.
 */
#include "themes/colors.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "base/hex.h"
#include "base/unicode.h"
#include "themes/numbers.h"

namespace vorna {

namespace {

bool starts_with(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}
bool ends_with(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

bool ascii_equal_case(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

uint8_t channel_byte(double v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); // truncated toward zero
}

// Needs a text that contains an opening bracket, which parse_color checks first. "rgba(255, 0, 0,
// 50%)" splits into four pieces, 50% gives 127.5 and truncates to 127, and the result is 127, 0,
// 0, 127.
std::optional<Color> functional_color(std::string_view v) {
    if (!ends_with(v, ")"))
        return std::nullopt;
    const size_t open = v.find('(');
    std::string_view inner = v.substr(open + 1, v.size() - open - 2);
    // Pieces after the fourth are never read, so none are kept.
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= inner.size() && pieces.size() < 4; ++i) {
        if (i == inner.size() || inner[i] == ' ' || inner[i] == ',' || inner[i] == '/') {
            // Neighbouring separators, as in ", ", leave an empty run that is skipped, so commas,
            // spaces and slashes mix freely.
            if (i > start)
                pieces.push_back(inner.substr(start, i - start));
            start = i + 1;
        }
    }
    if (pieces.size() < 3)
        return std::nullopt;
    uint8_t rgb[3];
    for (int i = 0; i < 3; ++i) {
        auto n = parse_decimal(trim_white_space(pieces[i]));
        if (!n)
            return std::nullopt;
        rgb[i] = channel_byte(*n);
    }
    uint8_t alpha = 255;
    if (pieces.size() >= 4) {
        std::string_view a = trim_white_space(pieces[3]);
        bool percent = false;
        while (ends_with(a, "%")) {
            a.remove_suffix(1);
            percent = true;
        }
        auto n = parse_decimal(a);
        if (!n)
            return std::nullopt;
        // A plain alpha is a share of 1 and is clamped before scaling; a percentage is scaled
        // first and clamped by channel_byte.
        const double value = percent ? *n / 100.0 * 255.0 : std::clamp(*n, 0.0, 1.0) * 255.0;
        alpha = channel_byte(value);
    }
    return premultiplied(rgb[0], rgb[1], rgb[2], alpha);
}

} // namespace

Color premultiplied(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (a == 255)
        return Color{r, g, b, a};
    if (a == 0)
        return Color{0, 0, 0, 0};
    auto mul = [a](uint8_t c) {
        // Divides by 255 with rounding, using shifts alone: 200 at alpha 128 gives 25600, then
        // (25728 + 100) >> 8 = 100, where the exact value is 100.39.
        const unsigned x = unsigned(c) * a;
        return static_cast<uint8_t>((x + 128 + ((x + 128) >> 8)) >> 8);
    };
    return Color{mul(r), mul(g), mul(b), a};
}

std::optional<Color> parse_color(std::string_view text) {
    std::string_view t = trim_white_space(text);
    while (ends_with(t, ";"))
        t.remove_suffix(1);
    // The second trim is for a space before the semicolon, as in "#fff ;".
    t = trim_white_space(t);
    // Letter case matters only for ASCII letters here: no character beyond ASCII lower-cases to a
    // digit, sign, point, bracket or letter of these words, except the Kelvin sign, which makes
    // "black" (a short text). So only a short text beyond ASCII is lower-cased whole; the rest is
    // read as it stands, without a copy.
    std::string lowered;
    if (t.size() <= 16 &&
        !std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        // From here t is a view into lowered, which therefore has to live as long as the function
        // reads the text.
        lowered = lowercase_text(t);
        t = lowered;
    }
    const std::string_view v = t;
    if (ascii_equal_case(v, "transparent"))
        return Color{0, 0, 0, 0};
    if (ascii_equal_case(v, "white"))
        return Color{255, 255, 255, 255};
    if (ascii_equal_case(v, "black"))
        return Color{0, 0, 0, 255};
    if (ascii_equal_case(v.substr(0, 5), "rgba(") || ascii_equal_case(v.substr(0, 4), "rgb("))
        return functional_color(v);
    std::string_view h = v;
    // The hash is optional and may repeat: "fff", "#fff" and "##fff" read alike.
    while (starts_with(h, "#"))
        h.remove_prefix(1);
    // This check also bounds the writes into d, which has room for eight digits.
    if (h.size() != 3 && h.size() != 4 && h.size() != 6 && h.size() != 8)
        return std::nullopt;
    int d[8];
    for (size_t i = 0; i < h.size(); ++i)
        if ((d[i] = hex_value(h[i])) < 0)
            return std::nullopt;
    // Alpha starts opaque and is replaced only by the forms with four or eight digits. A short
    // digit is doubled by the factor 17, so "#f80" gives 255, 136, 0, the same as "#ff8800".
    uint8_t c[4] = {0, 0, 0, 255};
    if (h.size() <= 4)
        for (size_t i = 0; i < h.size(); ++i)
            c[i] = static_cast<uint8_t>(d[i] * 17);
    else
        for (size_t i = 0; i < h.size() / 2; ++i)
            c[i] = static_cast<uint8_t>(d[2 * i] * 16 + d[2 * i + 1]);
    return premultiplied(c[0], c[1], c[2], c[3]);
}

std::optional<ColorRef> parse_color_ref(std::string_view text) {
    const std::string_view v = trim_white_space(text);
    if (v.size() >= 5 && starts_with(v, "var(") && ends_with(v, ")")) {
        // "var(--spice-Button, #fff)" becomes the key "button": the fallback after the comma is
        // dropped, then the dashes and the prefix. Whether the key exists is not checked here, as
        // that depends on the scheme chosen later.
        std::string_view inner = v.substr(4, v.size() - 5);
        if (const size_t comma = inner.find(','); comma != std::string_view::npos)
            inner = inner.substr(0, comma);
        inner = trim_white_space(inner);
        while (starts_with(inner, "--"))
            inner.remove_prefix(2);
        if (starts_with(inner, "spice-"))
            inner.remove_prefix(6);
        return ColorRef{SchemeKey{lowercase_text(inner)}};
    }
    if (auto c = parse_color(v))
        return ColorRef{*c};
    return std::nullopt;
}

Color blend_toward(Color a, Color b, float t) {
    auto one = [t](uint8_t x, uint8_t y) {
        // From 10 to 20 with t = 0.25 this gives 12.5 and rounds to 13. A t outside 0..1 runs past
        // the end colours, and the clamp keeps the result within a byte.
        const float v = float(x) + (float(y) - float(x)) * t;
        return static_cast<uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f));
    };
    return Color{one(a.r, b.r), one(a.g, b.g), one(a.b, b.b), 255};
}

double contrast_ratio(Color a, Color b) {
    // The linear value of each channel byte, worked out once: a theme with many schemes asks for
    // thousands of ratios.
    static const std::array<double, 256> linear = [] {
        std::array<double, 256> t{};
        for (size_t v = 0; v < t.size(); ++v) {
            const double x = double(v) / 255.0;
            t[v] = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    auto lum = [](Color c) { return 0.2126 * linear[c.r] + 0.7152 * linear[c.g] + 0.0722 * linear[c.b]; };
    const double la = lum(a), lb = lum(b);
    // The lighter colour goes on top, so the order of the arguments does not matter: equal colours
    // give 1, and black with white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace vorna
