// The overlay that hosts the first-run setup over the whole window: the drifting glows, the card
// with the current step, the closing greeting, and the end of the setup, after which the intro
// plays.
#include <cmath>

#include "app/app.h"
#include "gui/layers.h"
#include "gui/modal.h"
#include "ui/setup/setup_wizard.h"
#include "widgets/focus.h"

namespace vorna::ui {

namespace {

constexpr Color backdrop{14, 8, 26, 255};

struct Glow {
    float x, y, r;
    Color colour;
};

void glow(gui::Painter& p, ImVec2 centre, float radius, Color c) {
    constexpr int segments = 48;
    std::vector<gui::GradientVertex> v;
    std::vector<uint32_t> idx;
    v.push_back({centre, c});
    for (int k = 0; k <= segments; ++k) {
        const float a = 2.0f * static_cast<float>(M_PI) * k / segments;
        v.push_back({ImVec2(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)), Color{0, 0, 0, 0}});
    }
    for (uint32_t k = 1; k <= segments; ++k) {
        idx.push_back(0);
        idx.push_back(k);
        idx.push_back(k + 1);
    }
    p.mesh(v, idx);
}

Color glow_colour(uint8_t r, uint8_t g, uint8_t b, float alpha) {
    auto m = [&](uint8_t x) { return static_cast<uint8_t>(std::lround(x * alpha)); };
    return Color{m(r), m(g), m(b), static_cast<uint8_t>(std::lround(255 * alpha))};
}

void paint_backdrop(gui::Ui& ui, float w, float h, double t) {
    gui::Painter p = ui.painter();
    p.rect_filled(ImRect(0, 0, w, h), 0, backdrop);
    const float big = std::max(w, h) * 0.5f;
    const float T = static_cast<float>(t);
    const Glow glows[4] = {
        {0.22f + 0.05f * std::sin(0.13f * T), 0.30f + 0.06f * std::cos(0.11f * T), 0.55f, glow_colour(124, 58, 237, 0.55f)},
        {0.80f + 0.04f * std::cos(0.09f * T), 0.70f + 0.05f * std::sin(0.12f * T), 0.60f, glow_colour(168, 85, 247, 0.45f)},
        {0.62f + 0.06f * std::sin(0.07f * T), 0.15f + 0.04f * std::sin(0.10f * T), 0.40f, glow_colour(99, 102, 241, 0.35f)},
        {0.10f + 0.04f * std::cos(0.08f * T), 0.90f + 0.03f * std::cos(0.14f * T), 0.45f, glow_colour(192, 38, 211, 0.25f)},
    };
    for (const Glow& g : glows)
        glow(p, ImVec2(g.x * w, g.y * h), g.r * big, g.colour);
}

struct CardHeight {
    float height = 0;
};

constexpr gui::Id setup_focus_scope = 0x73657466; // "setf"

} // namespace

void setup_overlay(App& app, gui::Ctx& ctx) {
    if (!app.setup)
        return;
    SetupState s = std::move(*app.setup);
    app.setup.reset();
    const double now = ctx.time();
    if (s.step_started < 0)
        s.step_started = now;
    const double since = now - s.step_started;
    const float p = static_cast<float>(std::clamp(since / 0.35, 0.0, 1.0));
    const float slide = std::pow(1 - p, 3.0f) * 18;
    const float w = ctx.info().width, h = ctx.info().height;
    bool finished = false;

    gui::area(ctx, "setup_backdrop", ImRect(0, 0, w, h), gui::Layer::Overlay, true, [&](gui::Ui& ui) {
        // The backdrop takes every click that misses the card.
        (void)ui.interact(ImRect(0, 0, w, h), ui.make_id("shield"), gui::SenseClick | gui::SenseDrag);
        paint_backdrop(ui, w, h, now);
        if (s.step >= setup_done_step) {
            const float a = setup_greeting_opacity(since) * std::min(1.0f, p);
            const gui::Galley g = gui::layout_elided(ctx, setup_greeting(s.signed_in_name), font(family_bold, 30),
                                                     Color{244, 241, 252, 255}.scaled(a), w);
            ui.painter().text(ImVec2(std::round(w / 2 - g.size.x / 2), std::round(h / 2 - g.size.y / 2)), g);
            finished = since > 1.6;
        }
    });
    if (s.step < setup_done_step) {
        // The greeting's size is asked for ahead, so that its glyphs are baked before it fades in
        // rather than in its first frame (a bake takes longer than the greeting lasts on a slow PC).
        (void)gui::text_size(ctx, "P", font(family_bold, 30));
        const float card_w = setup_card_width(s.step, w);
        const float max_h = h - 60;
        CardHeight& known = ctx.memory().get_or<CardHeight>(gui::make_id(0x73657475, "card"), CardHeight{});
        const float card_h = std::min(known.height > 0 ? known.height : 400.0f, max_h);
        float top = std::round((h - card_h) / 2 + slide);
        top = std::clamp(top, 0.0f, std::max(0.0f, h - card_h));
        const float left = std::round((w - card_w) / 2);
        const ImRect card(left, top, left + card_w, top + card_h);
        // Over the whole window, so that the card's shadow is not cut at its edges.
        gui::area(ctx, "setup_card", ImRect(0, 0, w, h), gui::Layer::Overlay, true, [&](gui::Ui& ui) {
            ui.multiply_opacity(std::min(1.0f, p));
            gui::Painter pt = ui.painter();
            pt.shadow(ImRect(card.Min.x, card.Min.y + 12, card.Max.x, card.Max.y + 12), 22, 40, Color{0, 0, 0, 90});
            pt.rect_filled(card, 22, Color{18, 14, 30, 150});
            pt.rect_stroke(card, 22, gui::Stroke{1, Color{60, 52, 80, 90}}, gui::StrokeKind::Inside);
            gui::Ui inner = ui.child(ImRect(card.Min.x + 32, card.Min.y + 32, card.Max.x - 32, card.Min.y + max_h),
                                     gui::Dir::TopDown, false, "steps");
            const uint8_t step_before = s.step;
            // Tab walks the card's controls only, never the page hidden behind the backdrop; a
            // dialog open over the setup keeps it for its own.
            gui::FocusState& focus = ctx.focus();
            if (!gui::modal_open(ctx))
                focus.hold_tab_in(setup_focus_scope);
            focus.push_scope(setup_focus_scope);
            setup_wizard_ui(inner, card_w, s, app, max_h);
            focus.pop_scope();
            const float used = inner.min_rect().Max.y - card.Min.y + 32;
            if (step_before == s.step && std::fabs(used - known.height) > 0.5f) {
                known.height = used;
                ctx.request_repaint();
            } else if (step_before != s.step) {
                known.height = 0;
            }
        });
    }
    take_setup_account_result(app, s, ctx);
    ctx.request_repaint();
    if (finished) {
        app.saved.setup_done = true;
        app.save_now = true;
        app.intro = IntroState(IntroLogo{});
        // A sign-in still on its way is applied when it arrives.
        if (s.account_rx)
            app.setup_account_rx = std::move(s.account_rx);
        return;
    }
    app.setup = std::move(s);
}

} // namespace vorna::ui
