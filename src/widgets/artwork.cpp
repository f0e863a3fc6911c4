/*
 * Paints pictures in layers: a flat placeholder tile first, then the loaded picture over it with a
 * fade-in. The two entry points differ in how they choose the part of the picture to show, and
 * both hand an ArtImage to one shared painting step. A picture that is not ready leaves the
 * placeholder showing and is asked for again the next time the rect is drawn. The liked-songs
 * address bypasses the loader and becomes a gradient mesh with a heart.
 */
#include "widgets/artwork.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gui/artcache.h"
#include "gui/loaders.h"
#include "widgets/focus.h"

namespace vorna {

namespace {
// Mixes in 30% white: 76.5 is 0.3 × 255 and the extra 0.5 rounds to nearest, so 100 gives 147 and
// 255 stays 255.
uint8_t lighten(uint8_t v) {
    return static_cast<uint8_t>(std::clamp(v * 0.7f + 76.5f + 0.5f, 0.0f, 255.0f));
}

Color blend(Color a, Color b, float q) { // q × a + (1 − q) × b
    auto ch = [q](uint8_t x, uint8_t y) {
        return static_cast<uint8_t>(std::clamp(q * x + (1 - q) * y + 0.5f, 0.0f, 255.0f));
    };
    return Color{ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
}

void liked_tile(gui::Ui& ui, const ImRect& r, float radius, ImDrawFlags corners) {
    const LookColors& c = look().colors;
    Color L{lighten(c.button_active.r), lighten(c.button_active.g), lighten(c.button_active.b),
            lighten(c.button_active.a)};
    float denom = std::max(r.GetWidth() + r.GetHeight(), 1.0f);
    // q runs from 0 at the top-left corner to 1 at the bottom-right, so the tile goes from the
    // lightened colour to the plain button colour.
    auto colour_at = [&](ImVec2 p) {
        float q = ((p.y - r.Min.y) + (p.x - r.Min.x)) / denom;
        return blend(c.button, L, q);
    };
    std::vector<ImVec2> outline = rounded_outline(r, radius, corners);
    std::vector<gui::GradientVertex> v;
    // Vertex 0 is the hub that the triangles share. The centre lies halfway along the diagonal,
    // hence 0.5.
    v.push_back({r.GetCenter(), blend(c.button, L, 0.5f)});
    for (ImVec2 p : outline)
        v.push_back({p, colour_at(p)});
    std::vector<uint32_t> idx;
    for (uint32_t i = 1; i < v.size(); ++i) {
        idx.push_back(0);
        idx.push_back(i);
        // The last triangle wraps round to vertex 1; without that a wedge of the tile would stay
        // unpainted.
        idx.push_back(i + 1 < v.size() ? i + 1 : 1);
    }
    gui::Painter p = ui.painter();
    p.mesh(v, idx);
    p.icon_text(ImVec2(r.GetCenter().x, r.GetCenter().y + 0.02f * r.GetHeight()), icon(0xE2A8),
                font(family_phosphor_fill, 0.42f * r.GetHeight()), Color::rgb(255, 255, 255));
}
} // namespace

std::vector<ImVec2> rounded_outline(const ImRect& r, float radius, ImDrawFlags corners) {
    // Arcs larger than half the shorter side would overlap: a 40×20 rect asked for 15 gets 10.
    radius = std::clamp(radius, 0.0f, std::min(r.GetWidth(), r.GetHeight()) / 2);
    std::vector<ImVec2> pts;
    struct Corner {
        ImDrawFlags flag;
        float x, y, dx, dy; // the corner and the way to its arc's centre
        float a0;
    };
    const float pi = static_cast<float>(M_PI);
    // y grows downwards, so rising angles run clockwise on screen. At the origin with radius 4,
    // the top-left arc starts at (0, 4) on the left edge and ends a quarter turn later at (4, 0)
    // on the top edge.
    const Corner all[] = {{ImDrawFlags_RoundCornersTopLeft, r.Min.x, r.Min.y, 1, 1, pi},
                          {ImDrawFlags_RoundCornersTopRight, r.Max.x, r.Min.y, -1, 1, 1.5f * pi},
                          {ImDrawFlags_RoundCornersBottomRight, r.Max.x, r.Max.y, -1, -1, 0},
                          {ImDrawFlags_RoundCornersBottomLeft, r.Min.x, r.Max.y, 1, -1, 0.5f * pi}};
    for (const Corner& k : all) {
        const float rr = (corners & k.flag) != 0 ? radius : 0.0f;
        const int steps = rr > 0 ? 8 : 1;
        const ImVec2 c(k.x + k.dx * rr, k.y + k.dy * rr);
        for (int i = 0; i <= steps; ++i) {
            float a = k.a0 + 0.5f * pi * static_cast<float>(i) / steps;
            pts.emplace_back(c.x + std::cos(a) * rr, c.y + std::sin(a) * rr);
        }
    }
    return pts;
}

ImRect cover_uv(std::string_view uri) {
    ImRect uv(0, 0, 1, 1);
    std::string host = std::string(youtube_thumbnail_host) + "/";
    if (uri.find(host) != std::string_view::npos) {
        // The span is 0.5625, or 9/16, of the width, which cuts a centred square out of a 16:9
        // picture.
        uv.Min.x = 0.21875f;
        uv.Max.x = 0.78125f;
        if (uri.find("hqdefault") != std::string_view::npos) {
            // This size is a 4:3 picture, so the height is cut as well: 480×360 leaves 270×270,
            // again a square.
            uv.Min.y = 0.125f;
            uv.Max.y = 0.875f;
        }
    }
    return uv;
}

// Keeps the picture's proportions by cutting the longer way. A 200×100 rect shows half the height,
// from 0.175 to 0.675, since the band sits above the middle; a 100×200 rect shows the middle half
// of the width, 0.25 to 0.75.
ImRect fill_uv(ImVec2 size) {
    float a = size.x / std::max(size.y, 1.0f);
    if (a >= 1) {
        float band = 1 / a;
        float top = 0.35f * (1 - band);
        return ImRect(0, top, 1, top + band);
    }
    float side = (1 - a) / 2;
    return ImRect(side, 0, side + a, 1);
}

void art_image(const ArtImage& image, gui::Ui& ui, const ImRect& rect, std::string_view uri) {
    gui::Ctx& ctx = ui.ctx();
    painter::SamplingOptions sampling;
    gui::TexturePoll poll = ctx.loaders().load_texture(uri, sampling);
    if (poll.state != gui::TexturePoll::State::Ready)
        return;
    // The fade is keyed by address and not by widget, so a picture drawn in two places shares one
    // progress.
    float p = ease_out_progress(ctx, gui::make_id(gui::make_id(0, "art_in"), uri), 0.22f);
    Color tint = image.tint;
    if (p < 1) {
        uint8_t v = static_cast<uint8_t>(std::clamp(p * 255.0f, 0.0f, 255.0f));
        tint = Color{v, v, v, v};
    }
    float ppp = std::max(ctx.pixels_per_point(), 0.01f);
    // Rounds edges to whole physical pixels: at 1.5 pixels per point, 10.3 becomes 15 pixels,
    // which is 10 points.
    auto snap = [ppp](float v) { return std::round(v * ppp) / ppp; };
    ImRect snapped(snap(rect.Min.x), snap(rect.Min.y), snap(rect.Max.x), snap(rect.Max.y));
    // The texture made for the drawn size: a large cover in a 40-px row takes its box-filtered copy.
    uint32_t side = static_cast<uint32_t>(std::lround(std::max(snapped.GetWidth(), snapped.GetHeight()) * ppp));
    painter::TextureId texture = poll.texture_for(side);
    if (poll.frames.size() > 1) {
        // Animated: the frame of the input clock, and a frame asked for when the next is due.
        double until_next = 0;
        size_t i = gui::animation_frame(poll.delays, ctx.time(), &until_next);
        // The frame replaces the size-matched texture chosen above.
        texture = poll.frames[std::min(i, poll.frames.size() - 1)];
        ctx.request_repaint_after(std::max(until_next, 0.01));
    }
    ui.painter().image(texture, snapped, image.uv, tint, image.radius, image.corners);
}

void cover_image(gui::Ui& ui, const ImRect& rect, std::optional<std::string_view> uri, float radius,
                 ImDrawFlags corners) {
    // Returning here keeps an off-screen cover from being marked as used or loaded.
    if (!ui.is_visible(rect))
        return;
    if (uri && *uri == liked_songs_uri) {
        liked_tile(ui, rect, radius, corners);
        return;
    }
    const LookColors& c = look().colors;
    gui::Painter p = ui.painter();
    // Drawn even when a picture follows, because the picture may still be loading or partly faded
    // in.
    p.rect_filled(rect, radius, c.highlight_elevated, corners);
    static const std::string notes = icon(0xE340);
    p.icon_text(rect.GetCenter(), notes, font(family_proportional, 0.38f * rect.GetHeight()), c.text_faint);
    if (!uri || uri->empty())
        return;
    art_mark_used(*uri);
    ArtImage image;
    image.uv = cover_uv(*uri);
    image.radius = radius;
    image.corners = corners;
    art_image(image, ui, rect, *uri);
}

void image_fill(gui::Ui& ui, const ImRect& rect, std::string_view uri, float radius) {
    if (!ui.is_visible(rect))
        return;
    ui.painter().rect_filled(rect, radius, look().colors.highlight_elevated);
    art_mark_used(uri);
    ArtImage image;
    image.uv = fill_uv(rect.GetSize());
    image.radius = radius;
    art_image(image, ui, rect, uri);
}

} // namespace vorna
