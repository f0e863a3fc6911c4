// The window shell's shared pieces: the panel geometry, the player bar's columns, the toast's look,
// time texts, wrapped text and the page frame.
#include "ui/parts/shell.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/app.h"
#include "base/perf.h"
#include "base/unicode.h"
#include "ui/parts/seams.h"
#include "widgets/text.h"

namespace vorna::ui {

// A missing, NaN or infinite padding gives the fallback as it stands, neither clamped nor
// truncated. A usable one is clamped, then cut towards zero: 12.9 gives 12, −3.7 gives −3 and 500
// gives 127.
float part_padding(const PartLook& part, float fallback) {
    if (!part.padding || !std::isfinite(*part.padding))
        return fallback;
    return std::trunc(std::clamp(*part.padding, -128.0f, 127.0f));
}

Color frame_color(const ThemeLook& look) {
    return look.sidebar.fill.value_or(look.colors.sidebar);
}

// The player bar takes the full width first, then the sidebar and the lyrics panel take their
// sides, and the top bar and page share the rest. For 1200 × 800 with the full sidebar, lyrics and
// no inset: bottom starts at y 712, left ends at x 240, right starts at x 880, and the page spans
// 240..880 by 60..712.
PanelLayout panel_layout(float w, float h, const ThemeLook& look, bool lyrics_wanted, bool on_lyrics_page) {
    w = std::max(w, 0.0f);
    h = std::max(h, 0.0f);
    PanelLayout p;
    const float bottom_top = std::max(0.0f, h - player_bar_height);
    p.bottom = ImRect(0, bottom_top, w, h);
    const float sw =
        std::min(look.layout.sidebar == SidebarLayout::Icons ? compact_sidebar_width : sidebar_width, w);
    p.left = ImRect(0, 0, sw, bottom_top);
    p.lyrics_shown = lyrics_wanted && !on_lyrics_page && w >= wide_window;
    float right_edge = w;
    if (p.lyrics_shown) {
        p.right = ImRect(w - lyrics_panel_width, 0, w, bottom_top);
        right_edge = w - lyrics_panel_width;
    }
    p.inset = look.layout.inset;
    if (p.inset) {
        // The card keeps 8 points free above, below and to its right. The min and max stop its
        // edges from crossing when the window is tiny.
        p.card = ImRect(sw, std::min(8.0f, bottom_top), std::max(sw, right_edge - 8),
                        std::max(0.0f, bottom_top - 8));
        p.top = ImRect(p.card.Min.x, p.card.Min.y, p.card.Max.x,
                       std::min(p.card.Min.y + top_bar_height, p.card.Max.y));
        p.page = ImRect(p.card.Min.x, p.top.Max.y, p.card.Max.x, p.card.Max.y);
    } else {
        p.top = ImRect(sw, 0, std::max(sw, right_edge), std::min(top_bar_height, bottom_top));
        p.page = ImRect(sw, p.top.Max.y, std::max(sw, right_edge), bottom_top);
    }
    return p;
}

PlayerBarLayout player_bar_layout(float left, float w, const ThemeLook& look) {
    PlayerBarLayout l;
    w = std::max(w, 0.0f);
    l.left_width = std::clamp(w * 0.28f, 220.0f, 360.0f);
    l.right_width = std::min(l.left_width, 260.0f);
    if (look.layout.player == PlayerLayout::ControlsLeft) {
        l.controls_width = std::clamp(w * 0.34f, 300.0f, 520.0f);
        l.controls_left = left;
        l.block_left = left + l.controls_width + 28;
    } else {
        // The controls are centred on the whole bar, not on the gap between the side columns. With
        // w = 1000 the sides are 280 and 260, so the controls get 428 and start 286 points from
        // the left edge.
        l.controls_width = std::clamp(w - l.left_width - l.right_width - 32, 280.0f, 640.0f);
        l.controls_left = left + w / 2 - l.controls_width / 2;
        l.block_left = left;
    }
    // The cover is left out only when the sidebar is full and set to show the large artwork; the
    // icon sidebar keeps it here.
    l.cover_shown = !(look.layout.now_playing_art == NowPlayingArtLayout::SidebarLarge &&
                      look.layout.sidebar == SidebarLayout::Full);
    return l;
}

ToastLook toast_look(double t, double life, bool reduced_motion) {
    ToastLook out;
    double a = 1;
    if (!reduced_motion) {
        // Fades in over 0.15 s and out over the last 0.5 s: with a life of 3, both t = 0.075 and t
        // = 2.75 give half opacity.
        if (t < 0.15)
            a = t / 0.15;
        else if (t > life - 0.5)
            a = (life - t) * 2;
    }
    out.opacity = static_cast<float>(std::clamp(a, 0.0, 1.0));
    // The bottom edge rises from −90 to the resting −104, fast at first: halfway through, the
    // offset is −102.25.
    if (!reduced_motion && t < 0.15) {
        const double p = std::clamp(t / 0.15, 0.0, 1.0);
        out.offset = static_cast<float>(-104 + 14 * std::pow(1 - p, 3));
    }
    // The fade-out starts at life − 0.5 and the toast ends at life, however long it lives.
    double delay;
    // While the toast stands still one long wait is enough: at t = 1 of a life of 3 the next
    // repaint comes after 1.5 s, just as the fade-out begins. Fades repaint every 0.03 s.
    if (reduced_motion)
        delay = life - t;
    else if (t < 0.15)
        delay = 0.03;
    else if (t <= life - 0.5)
        delay = (life - 0.5) - t;
    else
        delay = 0.03;
    out.repaint_after = std::max(delay, 0.01);
    return out;
}

std::string fmt_time(uint32_t s) {
    return std::to_string(s / 60) + ":" + (s % 60 < 10 ? "0" : "") + std::to_string(s % 60);
}

uint32_t seconds_of_share(uint32_t duration, float share) {
    const float s = static_cast<float>(duration) * share;
    // Written as a negation so that NaN also ends up as 0.
    if (!(s > 0))
        return 0;
    // As a float this limit rounds up to 2^32, so whatever passes it fits the cast below, which
    // would be undefined for larger values.
    if (s >= 4294967295.0f)
        return 4294967295u;
    return static_cast<uint32_t>(s);
}

std::vector<std::string> wrap_text(gui::Ctx& ctx, std::string_view text, const FontId& font, float width) {
    return wrapped_texts(ctx, text, font, width, true);
}

void page_transition(App& app, gui::Ui& area, float p) {
    // The page slides up 12 points while it fades in: top margin 16 at the start, 4 at the end.
    const float top = std::trunc((1 - p) * 12) + 4;
    const ImRect m = area.max_rect();
    gui::Ui inner =
        area.child(ImRect(m.Min.x + 28, m.Min.y + top, std::max(m.Min.x + 28, m.Max.x - 28), m.Max.y),
                   gui::Dir::TopDown, false, "page");
    if (p < 1)
        inner.multiply_opacity(std::max(p, 0.0f));
    page_contents(app, inner);
    // The content's height is known only after the page has been drawn, so the space, with both
    // margins added, is reserved last.
    area.reserve(ImVec2(1, inner.min_rect().GetHeight() + top + 32));
}

} // namespace vorna::ui
