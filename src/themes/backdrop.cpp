/*
 * Paints three drifting glows behind a page in a colour taken from a cover picture, and works that
 * colour out. Each frame, backdrop_ui compares the wanted link with the one in its state, hands a
 * new link to the caller's start_job and polls the channel for the answer. The answer sets a
 * target colour, ease_color moves the shown colour towards it, and glow_place and glow_mesh turn
 * the result into one triangle mesh. backdrop_colour_job is the sending end: it fetches, decodes
 * and averages the picture, then asks for a repaint. The two sides talk through the channel, so
 * the state needs no lock.
 */
#include "themes/backdrop.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gui/artcache.h"
#include "gui/loaders.h"
#include "gui/repaint.h"
#include "gui/textures.h"
#include "gui/ui.h"

namespace vorna {

namespace {

// x and y are offsets from the rect's centre as shares of its width and height, wx and wy are
// drift speeds in radians per second, and radius is a share of the longer side.
struct GlowSpec {
    float x, y, wx, wy, radius;
};
constexpr GlowSpec glows[3] = {
    {-0.28f, -0.30f, 0.11f, 0.07f, 0.75f},
    {0.30f, -0.05f, 0.08f, 0.10f, 0.62f},
    {0.00f, 0.38f, 0.06f, 0.09f, 0.55f},
};

uint8_t round_byte(float v) {
    return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

// The sRGB curve for channels in 0..1. from_linear is its inverse, and the two thresholds are the
// same point seen from either side: 0.04045 / 12.92 ≈ 0.0031308.
double to_linear(double x) {
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}
double from_linear(double x) {
    return x <= 0.0031308 ? x * 12.92 : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
}

} // namespace

std::pair<uint32_t, uint32_t> backdrop_fit(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0)
        return {0, 0};
    // The smaller ratio keeps the shape: 640 × 480 gives 24 × 18. It may exceed 1, so a tiny
    // picture grows. The floor of 1 below keeps thin strips alive, as 1000 × 10 would round to 24
    // × 0.
    const double s = std::min(24.0 / width, 24.0 / height);
    auto side = [s](uint32_t v) { return std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(v * s))); };
    return {side(width), side(height)};
}

Color cover_color_of(const gui::Rgba8Image& picture) {
    const auto [w, h] = backdrop_fit(picture.width, picture.height);
    if (w == 0 || picture.rgba.size() < size_t(picture.width) * picture.height * 4)
        return Color::rgb(0, 0, 0);
    // Box filter: each small pixel is the mean of the source pixels it covers.
    double sum[3] = {0, 0, 0}, wsum[3] = {0, 0, 0}, weights = 0;
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t y0 = uint32_t(uint64_t(y) * picture.height / h);
        // When the picture is smaller than the grid, both bounds can fall on the same row; taking
        // at least one row keeps n above zero. The 64-bit product keeps y * height from
        // overflowing.
        const uint32_t y1 = std::max(y0 + 1, uint32_t(uint64_t(y + 1) * picture.height / h));
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t x0 = uint32_t(uint64_t(x) * picture.width / w);
            const uint32_t x1 = std::max(x0 + 1, uint32_t(uint64_t(x + 1) * picture.width / w));
            double c[3] = {0, 0, 0};
            for (uint32_t sy = y0; sy < y1; ++sy)
                for (uint32_t sx = x0; sx < x1; ++sx) {
                    const uint8_t* p = &picture.rgba[(size_t(sy) * picture.width + sx) * 4];
                    for (int k = 0; k < 3; ++k)
                        c[k] += p[k];
                }
            const double n = double(y1 - y0) * (x1 - x0);
            for (double& v : c)
                v = std::round(v / n) / 255.0;
            const double mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
            const double sat = mx > 0 ? (mx - mn) / mx : 0;
            // Vivid pixels of middling brightness count most: a pure hue weighs 1 at brightness
            // 0.6 and 0.6 at full brightness, while a grey weighs 0.
            const double weight = std::max(0.0, 1 - std::abs(mx - 0.6)) * sat * sat;
            for (int k = 0; k < 3; ++k) {
                sum[k] += c[k];
                wsum[k] += weight * c[k];
            }
            weights += weight;
        }
    }
    const double count = double(w) * h;
    double mean[3];
    // With hardly any vivid pixels the plain mean is used, since dividing by a tiny weight would
    // let a few stray pixels decide the colour.
    for (int k = 0; k < 3; ++k)
        mean[k] = weights <= 0.02 * count ? sum[k] / count : wsum[k] / weights;
    // One factor for all three channels keeps the hue while lifting the brightest to 0.85, which
    // truncates to 216. The floor of 0.05 caps the factor at 17, so a nearly black cover stays
    // dark.
    const double top = std::max(0.05, std::max({mean[0], mean[1], mean[2]}));
    auto byte = [&](double v) { return static_cast<uint8_t>(std::clamp(v * (0.85 / top), 0.0, 1.0) * 255); };
    return Color::rgb(byte(mean[0]), byte(mean[1]), byte(mean[2]));
}

bool ease_color(std::array<float, 3>& color, const std::array<float, 3>& target, double dt) {
    dt = std::clamp(dt, 0.0, 0.5);
    // An exponential step makes the speed independent of the frame rate: two steps of 0.1 s leave
    // the same gap as one of 0.2 s. The longest step, 0.5 s, closes about 67% of the gap.
    const float f = static_cast<float>(1 - std::exp(-2.2 * dt));
    bool easing = false;
    for (int k = 0; k < 3; ++k) {
        color[k] += (target[k] - color[k]) * f;
        easing = easing || std::abs(color[k] - target[k]) > 1.0f;
    }
    return easing;
}

// Turns the hue in linear light and keeps saturation and value. Pure red turned by 35 degrees gets
// hue 0.097, falls in sector 0 with f = 0.583 and comes out as 255, 201, 0.
Color hue_turned(Color c, double degrees) {
    const double r = to_linear(c.r / 255.0), g = to_linear(c.g / 255.0), b = to_linear(c.b / 255.0);
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double hue = 0;
    // A grey would divide by zero here. Its hue stays 0 and its saturation is 0, so the turn
    // leaves it grey.
    if (mx > mn) {
        if (mx == r)
            hue = (g - b) / (6 * (mx - mn));
        else if (mx == g)
            hue = (b - r) / (6 * (mx - mn)) + 1.0 / 3;
        else
            hue = (r - g) / (6 * (mx - mn)) + 2.0 / 3;
    }
    const double sat = std::clamp(mx > 0 ? 1 - mn / mx : 0.0, 0.0, 1.0), val = mx;
    hue += degrees / 360;
    // Wraps into one turn, from below as well: -0.1 becomes 0.9. Rounding can still leave exactly
    // 1, which the remainder in sector sends back to 0.
    hue -= std::floor(hue);
    // Back from hue, saturation and value.
    const double h6 = hue * 6;
    const int sector = static_cast<int>(std::floor(h6)) % 6;
    const double f = h6 - std::floor(h6);
    const double p = val * (1 - sat), q = val * (1 - sat * f), t = val * (1 - sat * (1 - f));
    double rgb[3];
    switch (sector) {
    case 0: rgb[0] = val, rgb[1] = t, rgb[2] = p; break;
    case 1: rgb[0] = q, rgb[1] = val, rgb[2] = p; break;
    case 2: rgb[0] = p, rgb[1] = val, rgb[2] = t; break;
    case 3: rgb[0] = p, rgb[1] = q, rgb[2] = val; break;
    case 4: rgb[0] = t, rgb[1] = p, rgb[2] = val; break;
    default: rgb[0] = val, rgb[1] = p, rgb[2] = q; break;
    }
    auto byte = [](double v) { return static_cast<uint8_t>(std::clamp(std::round(from_linear(v) * 255), 0.0, 255.0)); };
    return Color::rgb(byte(rgb[0]), byte(rgb[1]), byte(rgb[2]));
}

std::pair<ImVec2, float> glow_place(int i, ImRect rect, double t) {
    const GlowSpec& g = glows[i];
    const ImVec2 c = rect.GetCenter();
    const float w = rect.GetWidth(), h = rect.GetHeight();
    // The phase keeps the glows from swinging in step. At t = 0 in a 1000 × 600 rect, glow 0 sits
    // 280 left of the centre and 120 above it (-0.30 + 0.1 = -0.20 of the height), with radius
    // 750.
    const double phase = 2.1 * i;
    const float x = c.x + float((g.x + 0.12 * std::sin(g.wx * t + phase)) * w);
    const float y = c.y + float((g.y + 0.1 * std::cos(g.wy * t + phase)) * h);
    return {ImVec2(x, y), g.radius * std::max(w, h)};
}

void glow_mesh(ImVec2 centre, float radius, Color color, float k, std::vector<gui::GradientVertex>& vertices,
               std::vector<uint32_t>& indices) {
    // Alpha is scaled along with the colour, which keeps it premultiplied. An opaque colour with k
    // = 0.3 has alpha 77 at the centre, 42 on the inner ring and 0 at the rim.
    const Color inner{round_byte(color.r * k), round_byte(color.g * k), round_byte(color.b * k), round_byte(color.a * k)};
    const Color ring{round_byte(inner.r * 0.55f), round_byte(inner.g * 0.55f), round_byte(inner.b * 0.55f),
                     round_byte(inner.a * 0.55f)};
    // Indices count from here because the caller gathers several glows in the same two buffers.
    const auto base = static_cast<uint32_t>(vertices.size());
    vertices.push_back({centre, inner});
    for (int ring_index = 0; ring_index < 2; ++ring_index) {
        const float r = ring_index == 0 ? 0.45f * radius : radius;
        const Color c = ring_index == 0 ? ring : Color{0, 0, 0, 0};
        for (int j = 0; j < 40; ++j) {
            const double a = j / 40.0 * 2 * std::numbers::pi;
            vertices.push_back({ImVec2(centre.x + float(std::cos(a)) * r, centre.y + float(std::sin(a)) * r), c});
        }
    }
    for (uint32_t j = 0; j < 40; ++j) {
        // The inner ring is base + 1 to base + 40 and the rim base + 41 to base + 80; the wrap
        // joins the last slice to the first.
        const uint32_t n = (j + 1) % 40;
        const uint32_t a = base + 1 + j, b = base + 1 + n, ra = base + 41 + j, rb = base + 41 + n;
        indices.insert(indices.end(), {base, a, b});
        indices.insert(indices.end(), {a, ra, rb, a, rb, b});
    }
}

void corner_fan(ImRect rect, int corner, float r, std::vector<ImVec2>& points) {
    const bool left = corner == 0 || corner == 2, top = corner == 0 || corner == 1;
    const ImVec2 p(left ? rect.Min.x : rect.Max.x, top ? rect.Min.y : rect.Max.y);
    // The signs point from the corner into the rect, so one formula serves all four corners. For
    // corner 0 of a rect at the origin with r = 10, the arc runs from (0, 10) to (10, 0).
    const float sx = left ? 1.0f : -1.0f, sy = top ? 1.0f : -1.0f;
    const ImVec2 centre(p.x + sx * r, p.y + sy * r);
    points.push_back(p);
    // From the vertical edge (angle 0: the point level with the centre) to the horizontal one.
    for (int k = 0; k <= 10; ++k) {
        const double a = k / 10.0 * std::numbers::pi / 2;
        points.emplace_back(centre.x - sx * r * float(std::cos(a)), centre.y - sy * r * float(std::sin(a)));
    }
}

void backdrop_ui(gui::Ui& ui, BackdropState& s, const BackdropFrame& f, ImRect rect, std::array<int, 4> radii,
                 std::optional<Color> mask) {
    if (!f.enabled)
        return;
    gui::Ctx& ctx = ui.ctx();
    // A new cover: a new job; the old colour stays until its answer comes.
    if (f.link != s.link) {
        // Without a link the glows ease back to the button colour. A job still running is not
        // stopped; the link check below drops its answer.
        if (!f.link) {
            s.link.reset();
            s.cover_color.reset();
        } else {
            s.link = f.link;
            // Replacing the receiver cuts off the earlier job, whose late answer must not be taken
            // for this link's.
            auto [tx, rx] = make_channel<CoverColor>();
            s.rx = std::move(rx);
            if (f.start_job)
                (void)f.start_job(*f.link, std::move(tx));
        }
    }
    if (s.rx) {
        if (auto message = s.rx->try_recv()) {
            // An answer without a colour clears the previous cover's colour too, and the target
            // becomes the button colour.
            if (s.link && *s.link == message->link)
                s.cover_color = message->color;
            s.rx.reset();
        }
    }
    const double now = ctx.time();
    const double dt = now - s.time;
    s.time = now;
    const Color target_color = s.cover_color.value_or(f.button);
    const std::array<float, 3> target{float(target_color.r), float(target_color.g), float(target_color.b)};
    // The first frame starts on the target, so nothing fades in from black.
    if (!s.color)
        s.color = target;
    const bool easing = ease_color(*s.color, target, dt);

    auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
    const Color a = Color::rgb(byte((*s.color)[0]), byte((*s.color)[1]), byte((*s.color)[2]));
    const Color colors[3] = {a, hue_turned(a, 35), f.button};
    const double t = f.moving ? now : 0.0;
    const float k = f.dark ? 0.3f : 0.2f;
    std::vector<gui::GradientVertex> vertices;
    std::vector<uint32_t> indices;
    vertices.reserve(3 * 81);
    indices.reserve(3 * 360);
    for (int i = 0; i < 3; ++i) {
        const auto [centre, radius] = glow_place(i, rect, t);
        glow_mesh(centre, radius, colors[i], k, vertices, indices);
    }
    // The glows reach past the page area; nothing outside it is theirs to paint.
    const ImRect clip(ImMax(ui.clip_rect().Min, rect.Min), ImMin(ui.clip_rect().Max, rect.Max));
    gui::Ui inside(ctx, ui.id(), rect, clip);
    gui::Painter painter = inside.painter();
    painter.mesh(vertices, indices);
    // The mask goes on after the glows because it has to cover them in the corners.
    if (mask) {
        std::vector<gui::GradientVertex> fan;
        std::vector<uint32_t> fan_indices;
        for (int corner = 0; corner < 4; ++corner) {
            if (radii[corner] < 1)
                continue;
            std::vector<ImVec2> points;
            corner_fan(rect, corner, float(radii[corner]), points);
            const auto base = static_cast<uint32_t>(fan.size());
            for (const ImVec2& p : points)
                fan.push_back({p, *mask});
            for (uint32_t j = 1; j <= 10; ++j)
                fan_indices.insert(fan_indices.end(), {base, base + j, base + j + 1});
        }
        if (!fan.empty())
            painter.mesh(fan, fan_indices);
    }
    // While moving and focused, five frames a second carry both the drift and the easing.
    // Otherwise frames are requested only until the colour settles.
    if (f.moving && f.focused)
        ctx.request_repaint_after(0.2);
    else if (easing)
        ctx.request_repaint();
}

void backdrop_colour_job(std::string link, Sender<CoverColor> tx, gui::RepaintHandle repaint) {
    std::optional<Color> color;
    // For other links, and when the fetch or decoding fails, the message still goes out with no
    // colour, which tells backdrop_ui to let go of the old one.
    if (link.rfind("http", 0) == 0 || link.rfind("file://", 0) == 0) {
        // The art cache's reader: its size cap and time limit, and only permitted local files.
        if (auto bytes = fetch_picture(link))
            if (auto picture = gui::decode_image(*bytes); picture && picture->width > 0 && picture->height > 0)
                color = cover_color_of(*picture);
    }
    (void)tx.send(CoverColor{std::move(link), color});
    // This follows the send so that the frame it causes can find the message.
    repaint.request_repaint();
}

} // namespace vorna
