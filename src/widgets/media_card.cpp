/*
 * Draws a media card and turns the frame's input on it into a single CardResponse. media_card
 * allocates the tile, paints the background, artwork, badge and text in that order, and then lays
 * the Play button over the artwork. Nothing about a card is kept here between frames: the hover
 * timer and the animations live in the context, under ids derived from the card's id. The
 * placeholder and gradient helpers paint what the artwork alone does not supply.
 */
#include "widgets/media_card.h"

#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>

#include "base/unicode.h"
#include "gui/popup.h"
#include "widgets/artwork.h"
#include "widgets/focus.h"
#include "widgets/text.h"

namespace vorna {

// Keeps the time the hover began in the context's memory, under a key made from id. No entry means
// not hovered, a time means waiting, and -1 means this hover has already been reported. Call it
// with hovered false as well, because that call clears the entry and arms the next hover.
bool hover_delay(gui::Ui& ui, gui::Id id, bool hovered) {
    gui::Ctx& ctx = ui.ctx();
    gui::Id key = gui::make_id(id, "hover-delay");
    if (!hovered) {
        ctx.memory().remove(key);
        return false;
    }
    double now = ctx.time();
    double* since = ctx.memory().get_transient<double>(key, now);
    if (!since) {
        ctx.memory().get_or_transient<double>(key, now, now);
        ctx.memory().set_rest(key, true);
        // Asks for a frame just past the 0.25 s mark, as a resting pointer may cause none. A hover
        // that begins at 10.00 is then reported at about 10.26.
        ctx.request_repaint_after(0.26);
        return false;
    }
    if (*since >= 0 && now - *since >= 0.25) {
        *since = -1;
        return true;
    }
    return false;
}

std::string placeholder_letter(std::string_view name) {
    size_t pos = 0;
    // Skips punctuation, spaces and symbols, so "(1975)" gives "1". ASCII is tested directly, and
    // ICU decides for the rest, which lets letters and digits of other scripts count.
    while (pos < name.size()) {
        char32_t c = next_char(name, pos);
        bool ok = c < 0x80 ? ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
                           : (u_isUAlphabetic(static_cast<UChar32>(c)) || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) ||
                              u_isdigit(static_cast<UChar32>(c)) || u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE);
        if (ok && c != replacement_char) {
            std::string one;
            append_utf8(one, c);
            return uppercase_text(one);
        }
    }
    return "?";
}

void letter_placeholder(gui::Ui& ui, const ImRect& rect, std::string_view name, uint8_t radius) {
    const LookColors& c = look().colors;
    // Mixes 18% of the button colour into 82% of the elevated highlight. Adding 0.5 makes the cast
    // round to nearest: 200 and 41 give 69.62, which becomes 70 rather than 69.
    auto ch = [](uint8_t b, uint8_t e) {
        return static_cast<uint8_t>(std::clamp(0.18f * b + 0.82f * e + 0.5f, 0.0f, 255.0f));
    };
    Color fill{ch(c.button.r, c.highlight_elevated.r), ch(c.button.g, c.highlight_elevated.g),
               ch(c.button.b, c.highlight_elevated.b), ch(c.button.a, c.highlight_elevated.a)};
    gui::Painter p = ui.painter();
    p.rect_filled(rect, radius, fill);
    p.icon_text(rect.GetCenter(), placeholder_letter(name), font(family_bold, 0.42f * rect.GetHeight()), c.text);
}

void gradient_rect(gui::Ui& ui, const ImRect& r, Color top, Color bottom) {
    // The corners run clockwise from the top left. The two triangles share the diagonal from
    // corner 0 to corner 2, and since both corners of an edge have the same colour, the blend runs
    // only from top to bottom.
    gui::GradientVertex v[] = {{r.Min, top}, {ImVec2(r.Max.x, r.Min.y), top}, {r.Max, bottom},
                               {ImVec2(r.Min.x, r.Max.y), bottom}};
    uint32_t idx[] = {0, 1, 2, 0, 2, 3};
    ui.painter().mesh(v, idx);
}

// The extra 66 points of height hold the two text lines. At a width of 176 and the default padding
// of 10, the artwork is 156 square, the title starts 176 below the card's top and the subtitle
// 196, in a card 242 high.
CardResponse media_card(gui::Ui& ui, float w, const CardItem& item) {
    gui::Ctx& ctx = ui.ctx();
    // The hover timer, the animations and the Play button all hang off this id, so cards in the
    // same Ui need different item ids.
    const gui::Id id = gui::make_id(ui.id(), static_cast<uint64_t>(item.id));
    gui::Response r = ui.allocate(ImVec2(w, w + 66), gui::SenseClick | gui::SenseFocus, id);
    std::string label(item.title);
    label += ", ";
    label += item.subtitle;
    report_button(ui, r, label);
    focus_ring(ui, r);
    // The Play button lies on top of the card. Testing the rectangle too keeps the card hovered
    // while the pointer is over the button; otherwise a button that took the hover would start its
    // own fade-out.
    const bool hovered = r.hovered || ui.pointer_in(r.rect);
    const LookColors& c = look().colors;
    const PartLook& card = look().card;
    float radius = card.corner_radius ? *card.corner_radius : look().radius_lg;
    gui::Painter p = ui.painter();
    if (hovered && hover_effects_on())
        p.rect_filled(r.rect, radius, c.highlight);
    else if (card.fill)
        p.rect_filled(r.rect, radius, *card.fill);
    if (card.stroke)
        p.rect_stroke(r.rect, radius, gui::Stroke{card.stroke->width, card.stroke->color}, gui::StrokeKind::Inside);

    float pad = card.padding.value_or(10.0f);
    float s = w - 2 * pad;
    ImRect art(r.rect.Min.x + pad, r.rect.Min.y + pad, r.rect.Min.x + pad + s, r.rect.Min.y + pad + s);
    if (item.round) {
        // Half the side makes the artwork a circle: 156 gives 78. The cap at 255 keeps the cast to
        // uint8_t below in range.
        float rr = std::trunc(std::min(s / 2, 255.0f));
        // On a round card an empty artwork string counts as no artwork, and the title's letter is
        // shown instead.
        if (item.artwork && !item.artwork->empty())
            cover_image(ui, art, *item.artwork, rr);
        else
            letter_placeholder(ui, art, item.title, static_cast<uint8_t>(rr));
    } else {
        cover_image(ui, art, item.artwork ? std::optional<std::string_view>(*item.artwork) : std::nullopt,
                    look().radius_md);
    }

    if (item.badge) {
        gradient_rect(ui, ImRect(art.Min.x, art.Max.y - 46, art.Max.x, art.Max.y), Color{0, 0, 0, 0},
                      Color{0, 0, 0, 150});
        // The limit of s - 20 leaves room for the 8-point inset and the label's 6 points of
        // padding on each side, so the box ends within the artwork.
        gui::Galley g = ellipsis_text(ui, *item.badge, font(family_bold, 15), Color::rgb(255, 255, 255), s - 20);
        ImVec2 at(art.Min.x + 8, art.Max.y - 32);
        p.rect_filled(ImRect(at, ImVec2(at.x + g.size.x + 12, at.y + g.size.y + 6)), 4, c.button);
        p.text(ImVec2(at.x + 6, at.y + 3), g);
    }
    p.text(ImVec2(art.Min.x, art.Max.y + 10), ellipsis_text(ui, item.title, font(family_semibold, 13.5f), c.text, s));
    if (!item.subtitle.empty())
        p.text(ImVec2(art.Min.x, art.Max.y + 30),
               ellipsis_text(ui, item.subtitle, font(family_proportional, 12), c.subtext, s));

    CardResponse result = CardResponse::Nothing;
    // A click takes precedence over a completed hover in the same frame, and a click on Play,
    // tested last, replaces either.
    if (r.clicked)
        result = CardResponse::Open;
    else if (hover_delay(ui, id, hovered))
        result = CardResponse::Hovered;

    float v = gui::animate_bool(ctx, gui::make_id(id, "hover-anim"), hovered, gui::style_animation_time());
    // The button exists for as long as v is above 0, so it can still be clicked while it fades
    // out. It slides up 8 points on the way in: at v = 0.5 it sits 4 points below its final place.
    if (v > 0 && !item.round) {
        ImVec2 ctr(art.Max.x - 26, art.Max.y - 26 + (1 - v) * 8);
        ImRect hit(ctr.x - 21, ctr.y - 21, ctr.x + 21, ctr.y + 21);
        gui::Id play_id = gui::make_id(id, "play");
        gui::Response play = ui.interact(hit, play_id, gui::SenseClick | gui::SenseFocus);
        hand_on_hover(ui, play);
        report_button(ui, play, "Play " + std::string(item.title));
        focus_ring(ui, play);
        float h = gui::animate_bool(ctx, gui::make_id(play_id, "hover"), play.hovered && hover_effects_on(),
                                    reduced_motion() ? 0.0f : 0.12f);
        // Only the drawing grows on hover, from a radius of 21 to 22.26. The hit area above stays
        // 42 points square.
        float R = 21 * (1 + 0.06f * h);
        const PartLook& pb = look().play_button;
        Color C = pb.fill.value_or(c.button);
        float rr = std::round(R);
        ImRect square(ctr.x - R, ctr.y - R, ctr.x + R, ctr.y + R);
        p.shadow(ImRect(square.Min.x, square.Min.y + 4, square.Max.x, square.Max.y + 4), rr,
                 12, Color{0, 0, 0, static_cast<uint8_t>(std::clamp(110 * v, 0.0f, 255.0f))});
        float grow = std::round(2 * h);
        p.shadow(ImRect(square.Min.x - grow, square.Min.y - grow, square.Max.x + grow, square.Max.y + grow),
                 std::min(rr + grow, 255.0f), 14, C.scaled((0.22f + 0.28f * h) * v));
        p.circle_filled(ctr, R, C.scaled(v));
        p.icon_text(ctr, icon(0xE3D0), font(family_phosphor_fill, 17),
                    pb.text_color.value_or(Color::rgb(255, 255, 255)).scaled(v));
        if (play.clicked)
            result = CardResponse::Play;
    }
    if (r.hovered)
        ui.set_hand_cursor();
    return result;
}

} // namespace vorna
