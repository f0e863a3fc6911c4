/*
 * Draws a page's header into one reserved band, placing each part by coordinates instead of by
 * layout. page_hero picks the form: fullbleed only paints, while banner also handles clicks and
 * returns them in a HeroResponse for the page to act on. Later shapes cover earlier ones, so both
 * go from background to picture to text. Theme values come first where they are set, with the
 * built-in sizes and colours as the fallback.
 */
#include "ui/pages/hero.h"

#include <algorithm>
#include <string>

#include "base/tr.h"
#include "base/unicode.h"
#include "gui/cursor.h"
#include "widgets/artwork.h"
#include "widgets/focus.h"
#include "widgets/media_card.h"
#include "widgets/text.h"

namespace vorna::pages {

namespace {

constexpr Color hero_base = Color::rgb(14, 13, 20);
constexpr Color light_title = Color::rgb(0xF5, 0xF5, 0xFA);
constexpr Color light_secondary = Color::rgb(0xCD, 0xCD, 0xDA);

float hero_radius(const ThemeLook& lk) {
    return static_cast<float>(lk.hero.corner_radius.value_or(lk.radius_lg));
}

std::string shown_title(const ThemeLook& lk, std::string_view title) {
    return lk.hero.uppercase.value_or(false) ? uppercase_text(title) : std::string(title);
}

HeroResponse banner(gui::Ui& ui, const HeroItem& item, const ImRect& band) {
    HeroResponse out;
    const ThemeLook& lk = look();
    const LookColors& c = lk.colors;
    const float radius = hero_radius(lk);
    // The cover is 144 points square, so a radius of 72 turns it into a circle.
    const float cover_radius = item.round ? 72.0f : static_cast<float>(lk.radius_md);
    gui::Painter p = ui.painter();

    if (lk.hero.fill) {
        p.rect_filled(band, radius, *lk.hero.fill);
    } else {
        p.rect_filled(band, radius, mix(hero_base, c.button, 0.12f));
        ImRect inner(band.Min.x + 1, band.Min.y + 1, band.Max.x - 1, band.Max.y - 1);
        gradient_rect(ui, inner, c.button.scaled(0.22f), Color{});
    }
    if (lk.hero.stroke)
        p.rect_stroke(band, radius, gui::Stroke{lk.hero.stroke->width, lk.hero.stroke->color}, gui::StrokeKind::Inside);

    Color title_color = light_title, secondary = light_secondary;
    // A text colour set by the theme wins, with 80% of it for the lesser lines. A theme that sets
    // only the fill gets its normal text colours, because the light pair is meant for the dark
    // built-in background.
    if (lk.hero.text_color) {
        title_color = *lk.hero.text_color;
        secondary = lk.hero.text_color->scaled(0.8f);
    } else if (lk.hero.fill) {
        title_color = c.text;
        secondary = c.subtext;
    }

    const float ym = (band.Min.y + band.Max.y) / 2;
    // In the 192-point band this leaves 24 points above and below the cover, the same as at its
    // left.
    const ImRect cover(ImVec2(band.Min.x + 24, ym - 72), ImVec2(band.Min.x + 168, ym + 72));
    p.shadow(ImRect(cover.Min.x, cover.Min.y + 10, cover.Max.x, cover.Max.y + 10), cover_radius, 28,
             Color::straight(0, 0, 0, 110));
    if (item.cover) {
        cover_image(ui, cover, item.cover, cover_radius);
    } else {
        p.rect_filled(cover, cover_radius, c.button.scaled(0.55f));
        gradient_rect(ui, cover, Color{18, 18, 18, 18}, Color{});
        if (!item.icon.empty())
            p.icon_text(cover.GetCenter(), item.icon, font(family_phosphor_fill, 60), Color::rgb(255, 255, 255));
    }

    if (item.editable) {
        gui::Response r = ui.interact(cover, ui.make_id("hero_cover"), gui::SenseClick | gui::SenseFocus);
        report_button(ui, r, tr("Change cover"));
        focus_ring(ui, r);
        hand_on_hover(ui, r);
        // Painted after the cover so that the veil and the hint lie on top of it.
        if (r.hovered && gui::hover_effects_on()) {
            p.rect_filled(cover, cover_radius, Color::straight(0, 0, 0, 140));
            const ImVec2 mid = cover.GetCenter();
            p.icon_text(ImVec2(mid.x, mid.y - 10), icon(0xE3B4), font(family_proportional, 40), Color::rgb(255, 255, 255));
            p.icon_text(ImVec2(mid.x, mid.y + 26), tr("Change cover"), font(family_medium, 13),
                        Color::rgb(255, 255, 255));
        }
        // Set only for an editable item, so an empty value tells the page that there is no cover
        // control, which is different from one that wasn't clicked.
        out.cover = r;
    }

    const float left = cover.Max.x + 28;
    // In a band 800 points wide the text starts at 168 + 28 = 196 and may take 800 - 196 - 24 =
    // 580.
    const float width = std::max(band.Max.x - left - 24, 1.0f);
    gui::Galley kind = ellipsis_text(ui, uppercase_text(item.kind), font(family_semibold, 11.5f), secondary, width);
    p.text(ImVec2(left, cover.Max.y - 112), kind);

    const std::string title = shown_title(lk, item.title);
    const bool light_weight = lk.hero.bold && !*lk.hero.bold;
    // The size depends on the title as shown, after any change to capitals, since that can alter
    // the number of characters.
    const float size = lk.hero.font_size.value_or(hero_title_size(title));
    gui::Galley t = ellipsis_text(ui, title, font(light_weight ? family_semibold : family_bold, size), title_color, width);
    // The bottom edge of the title is fixed at 30 points above the cover's, so a larger size grows
    // upwards and stays clear of the links below.
    const ImVec2 title_at(left, cover.Max.y - 30 - t.size.y);
    p.text(title_at, t);
    if (item.editable) {
        // Just the measured text reacts, not the empty space to its right. The reported name below
        // uses the title as given, without the theme's capitals.
        const ImRect tr_rect(title_at, ImVec2(title_at.x + t.size.x, title_at.y + t.size.y));
        gui::Response r = ui.interact(tr_rect, ui.make_id("hero_title"), gui::SenseClick | gui::SenseFocus);
        report_button(ui, r, std::string(tr("Rename")) + ": " + std::string(item.title));
        focus_ring(ui, r, RingLook{.text_room = text_ring_room});
        gui::tooltip(ui, r, tr("Rename"));
        if (r.hovered)
            gui::set_text_cursor(); // the title reads as text that can be edited
        out.rename_clicked = r.clicked;
    }

    float x = left;
    const float right = left + width, y = cover.Max.y - 20;
    const FontId body = font(family_proportional, 13.5f);
    for (size_t i = 0; i < item.links.size(); ++i) {
        if (i > 0) {
            gui::Galley sep = ellipsis_text(ui, ", ", body, secondary, 1e6f);
            p.text(ImVec2(x, y), sep);
            x += sep.size.x;
        }
        const float room = std::max(right - x, 0.0f);
        if (room < 24)
            break;
        // The index is part of the id, so two links with the same text remain separate controls. x
        // then moves to the link's right edge, where the next comma or the detail text begins.
        gui::Response r = text_link(ui, gui::make_id(ui.make_id("hero_link"), std::to_string(i)), ImVec2(x, y),
                                    item.links[i], font(family_semibold, 13.5f), title_color, room);
        if (r.clicked && !out.link_clicked)
            out.link_clicked = i;
        x = r.rect.Max.x;
    }
    if (!item.detail.empty()) {
        const float room = std::max(right - x, 0.0f);
        if (room >= 1) {
            gui::Galley d = ellipsis_text(ui, item.detail, body, secondary, room);
            p.text(ImVec2(x, y), d);
        }
    }
    return out;
}

// Requires item.cover to be set, since it is dereferenced below; page_hero checks this before
// choosing the form. Links and editing have no controls here, so the response stays empty.
void fullbleed(gui::Ui& ui, const HeroItem& item, const ImRect& band) {
    const ThemeLook& lk = look();
    const LookColors& c = lk.colors;
    const float radius = hero_radius(lk);
    gui::Painter p = ui.painter();
    const Color base = mix(hero_base, c.button, 0.10f);
    p.rect_filled(band, radius, base);
    const float w = band.GetWidth(), h = band.GetHeight();
    const float ppp = std::max(ui.ctx().pixels_per_point(), 0.01f);
    // The picture is at most 1000 physical pixels wide, but no narrower than the band is high and
    // no wider than the band. At 1.25 pixels per point a 1400-point band gets 800 points of
    // picture; at 1.0 a 900-point band is filled completely.
    const float pw = std::min(w, std::max(1000.0f / ppp, h));
    const ImRect pic(ImVec2(band.Max.x - pw, band.Min.y), band.Max);
    // The corners are rounded here only when the picture spans the band. A narrower one has its
    // left edge inside the band, where rounding would show.
    image_fill(ui, pic, *item.cover, pw >= w - 0.5f ? radius : 0.0f);
    if (pw < w - 0.5f) {
        // Hides the picture's left edge by fading from base to clear over its first 45%. The
        // colour must be the one the band was filled with, or the seam would be visible.
        const gui::GradientVertex v[4] = {{pic.Min, base},
                                          {ImVec2(pic.Min.x + 0.45f * pw, pic.Min.y), Color{}},
                                          {ImVec2(pic.Min.x + 0.45f * pw, pic.Max.y), Color{}},
                                          {ImVec2(pic.Min.x, pic.Max.y), base}};
        const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
        p.mesh(v, idx);
    }
    gradient_rect(ui, band, Color::straight(0, 0, 0, 20), Color::straight(0, 0, 0, 200));

    const float left = band.Min.x + 28, width = std::max(w - 56, 1.0f);
    gui::Galley t = ellipsis_text(ui, shown_title(lk, item.title), font(family_bold, lk.hero.font_size.value_or(64)),
                                  light_title, width);
    // Stacked upwards from the band's bottom: the detail starts 36 points above it, the title ends
    // 46 above it, and the kind line ends 20 above the title.
    const float title_top = band.Max.y - 46 - t.size.y;
    p.text(ImVec2(left, title_top), t);
    gui::Galley kind = ellipsis_text(ui, uppercase_text(item.kind), font(family_semibold, 11.5f), light_secondary, width);
    p.text(ImVec2(left, title_top - 20 - kind.size.y), kind);
    gui::Galley d = ellipsis_text(ui, item.detail, font(family_proportional, 14), light_secondary, width);
    p.text(ImVec2(left, band.Max.y - 36), d);
}

} // namespace

float hero_title_size(std::string_view title) {
    return char_count(title) <= 28 ? 44.0f : 30.0f;
}

HeroResponse page_hero(gui::Ui& ui, const HeroItem& item) {
    const bool full = item.round && item.cover && look().layout.hero == HeroLayout::Fullbleed;
    ui.add_space(8);
    const ImRect band = ui.reserve(ImVec2(ui.available_width(), full ? fullbleed_height : banner_height));
    HeroResponse out;
    if (full)
        fullbleed(ui, item, band);
    else
        out = banner(ui, item, band);
    ui.add_space(18);
    return out;
}

} // namespace vorna::pages
