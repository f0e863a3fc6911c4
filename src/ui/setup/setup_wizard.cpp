// The setup's steps 0 (welcome), 2 (artists), 3 (settings) and 4 (theme), and what they share.
#include "ui/setup/setup_wizard.h"

#include <cmath>

#include "app/app.h"
#include "base/tr.h"
#include "gui/modal.h"
#include "net/account.h"
#include "ui/parts/dialog_frame.h"
#include "themes/theme_list.h"
#include "ui/pages/settings_themes.h"
#include "ui/parts/pick_artists_view.h"
#include "ui/setup/setup_blocks.h"
#include "widgets/focus.h"

namespace vorna::ui {

namespace {

constexpr int key_enter = 40, key_keypad_enter = 88;

// Reads the frame's input and not a widget's response, so it answers even when no control has the
// focus.
bool enter_pressed(gui::Ctx& ctx) {
    return ctx.input().key_pressed(key_enter) || ctx.input().key_pressed(key_keypad_enter);
}

void step_pills(gui::Ui& ui, uint8_t step) {
    const ImRect strip = ui.reserve(ImVec2(ui.available_width(), 8));
    // Four pills of 8, one of 24 and four gaps of 6 make 80 whatever the step, so starting 40 left
    // of the centre keeps the strip centred.
    float x = strip.GetCenter().x - 40;
    gui::Painter p = ui.painter();
    for (uint8_t k = 0; k < 5; ++k) {
        const float w = k == step ? 24 : 8;
        p.rect_filled(ImRect(x, strip.Min.y, x + w, strip.Max.y), 4, k <= step ? setup_lilac : setup_off);
        x += w + 6;
    }
}

void welcome_step(gui::Ui& ui, SetupState& s) {
    ui.add_space(10);
    const ImRect strip = ui.reserve(ImVec2(ui.available_width(), 110));
    const double t = ui.ctx().time();
    constexpr float heights[5] = {37.4f, 74.8f, 110.0f, 59.4f, 23.1f};
    gui::Painter p = ui.painter();
    const ImVec2 c = strip.GetCenter();
    for (int k = 0; k < 5; ++k) {
        // The height swings by 6% either way, and each bar trails the one before it by 0.5
        // radians, which makes a wave. The middle bar reaches 116.6, or 3.3 beyond the strip at
        // the top and bottom; the spaces around the strip take that up.
        const float h = heights[k] * static_cast<float>(1 + 0.06 * std::sin(2.4 * t - 0.5 * k));
        // Five bars 34.1 apart and 20.9 wide span 4 * 34.1 + 20.9 = 157.3; half of it, 78.65, puts
        // the group in the middle.
        const float left = c.x - 78.65f + 34.1f * k;
        p.rect_filled(ImRect(left, c.y - h / 2, left + 20.9f, c.y + h / 2), 10, setup_light);
    }
    ui.add_space(22);
    setup_title(ui, "Welcome to Vorna!");
    ui.add_space(8);
    setup_subtitle(ui, "Let's get you set up. It takes about a minute.");
    const NavClicks nav = setup_nav_row(ui, "Get started", true, std::nullopt);
    if (nav.main || enter_pressed(ui.ctx())) {
        // The stored session is looked up on leaving the step, not in each frame. The account step
        // is passed over when there is a session already or when no accounts address is set.
        const bool signed_in = load_account_session().has_value();
        setup_go(s, !signed_in && !accounts_base_url().empty() ? setup_account : setup_artists);
    }
}

void artists_step(gui::Ui& ui, SetupState& s, App& app, float max_height) {
    setup_title(ui, s.signed_in_name.empty() ? "Pick 3 artists you like" : "Perfect, now pick 3 artists you like");
    ui.add_space(6);
    setup_subtitle(ui, "Your home page starts from them until what you play takes over.");
    ui.add_space(18);
    const PickArtistsCalls calls = app_picker_calls(app);
    // The picker lives in the setup's state, so the search is started once, on the step's first
    // frame, and the picks last from frame to frame. Both ways out drop it.
    if (!s.picker) {
        s.picker.emplace();
        pick_artists_start_search(*s.picker, ui.ctx().repaint(), calls);
    }
    // Polled before drawing, so that what has arrived can show in this same frame.
    pick_artists_poll(*s.picker, ui.ctx().time(), ui.ctx().repaint(), calls);
    // The list gets what 420 units of other content leave, within 180 to 420: a max_height of 660
    // gives 240, one of 540 gives 180.
    const float results = std::clamp(max_height - 420, 180.0f, 420.0f);
    pick_artists_ui(*s.picker, ui, ui.ctx().time(), results, calls);
    const size_t picks = s.picker->picked_artists.size();
    const bool can = picks >= 3;
    // The subtraction is unsigned and runs only while picks is below 3, so it can't wrap; one pick
    // reads "Pick 2".
    const std::string label = can ? std::string(tr("Continue")) : std::string(tr("Pick")) + " " + std::to_string(3 - picks);
    const NavClicks nav = setup_nav_row(ui, label, can, "Skip");
    if (nav.main && can) {
        // The picks must be followed before the picker that holds them is reset. The cached home
        // page is dropped because it was made before these artists were followed.
        follow_picked_artists(app.saved.followed_artists, s.picker->picked_artists);
        app.page_cache.erase("home");
        s.picker.reset();
        setup_go(s, setup_settings);
    } else if (nav.second) {
        s.picker.reset();
        setup_go(s, setup_settings);
    }
}

void settings_step(gui::Ui& ui, App& app, SetupState& s) {
    setup_title(ui, "Now choose your settings");
    ui.add_space(6);
    setup_subtitle(ui, "You can change any of these later in Settings.");
    ui.add_space(24);
    // A copy taken before anything changes: apply_settings below is handed the former settings
    // once the new ones are in place.
    const Settings old = app.saved.settings;
    // Ultra-Gaming counts as Gaming too, so UltraLow turns both switches on.
    bool gaming = old.perf_mode != Mode::Normal, ultra = old.perf_mode == Mode::UltraLow;
    bool discord = old.discord_status, expl = old.explicit_;
    bool changed = setup_toggle_row(ui, gaming, "Gaming Mode",
                                    "Pauses Vorna's extras while you play. Your music stays the same.", 0);
    // Read after the first switch has run, so the second row comes or goes in the frame of the
    // click. If Gaming is turned off while ultra is still true, setup_perf_mode ignores ultra and
    // gives Normal. The rows are joined with |= because || would skip drawing the later ones after
    // a change.
    if (gaming)
        changed |= setup_toggle_row(ui, ultra, "Ultra-Gaming Mode",
                                    "The least Vorna can use: fewer pictures and redraws on top of Gaming Mode.", 22);
    changed |= setup_toggle_row(ui, discord, "Discord status", "Shows the song you're playing on your Discord profile.", 0);
    changed |= setup_toggle_row(ui, expl, "Explicit songs", "Plays the uncensored version of a song when there is one.", 0);
    if (changed) {
        app.saved.settings.perf_mode = setup_perf_mode(gaming, ultra);
        app.saved.settings.discord_status = discord;
        app.saved.settings.explicit_ = expl;
        app.apply_settings(old, ui.ctx());
        app.toast_slot.reset(); // nothing shows behind the setup
    }
    if (setup_nav_row(ui, "Continue", true, std::nullopt).main)
        setup_go(s, setup_theme);
}

// Compares byte by byte. The sizes are matched first, which keeps b[i] in range, and the casts are
// needed because std::tolower is undefined for negative values.
bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void theme_step(gui::Ui& ui, App& app, SetupState& s) {
    setup_title(ui, "Lastly, pick your theme");
    ui.add_space(6);
    setup_subtitle(ui, "It changes as you click, so try a few.");
    ui.add_space(20);
    // Built-in themes only, the hidden one left out, in the list's order.
    std::vector<const Theme*> themes;
    // A theme without schemes is left out as well, since the preview below takes schemes.front().
    for (const Theme& t : app.themes)
        if (t.builtin && t.name != hidden_theme && !t.schemes.empty())
            themes.push_back(&t);
    // Takes the list's own spelling, so the exact comparison further down works even if the saved
    // name differs in case.
    std::string current;
    for (const Theme* t : themes)
        if (ascii_iequal(t->name, app.saved.settings.theme)) {
            current = t->name;
            break;
        }
    if (current.empty() && !themes.empty())
        current = themes.front()->name;
    const float avail = ui.available_width();
    // Three columns with two gaps of 14: 696 available gives 668 / 3, rounded down to 222.
    const float w = std::floor((avail - 28) / 3);
    std::optional<std::string> clicked;
    size_t i = 0;
    while (i < themes.size()) {
        const float h = 0.62f * w + 26;
        ui.row(h, gui::Dir::LeftToRight, false, [&](gui::Ui& row) {
            row.set_item_spacing(ImVec2(14, 14));
            // i is shared with the outer loop and moves on in here, which is what ends that loop.
            // Seven themes make rows of 3, 3 and 1.
            for (size_t k = 0; k < 3 && i < themes.size(); ++k, ++i) {
                const std::string& name = themes[i]->name;
                const gui::Response r =
                    row.allocate(ImVec2(w, h), gui::SenseClick | gui::SenseFocus, row.make_id(name));
                // The preview fills the upper part of the cell; the last 26 units are for the
                // name.
                const ImRect pv(r.rect.Min, ImVec2(r.rect.Max.x, r.rect.Min.y + 0.62f * w));
                pages::paint_theme_preview(row, pv, themes[i]->schemes.front());
                gui::Painter p = row.painter();
                const bool is_current = name == current;
                // In the lowest mode with software drawing, hovering leaves the outline as it is.
                const bool calm = app.saved.settings.perf_mode == Mode::UltraLow && software_drawing.load();
                if (is_current)
                    p.rect_stroke(pv, 12, gui::Stroke{2.5f, setup_lilac}, gui::StrokeKind::Middle);
                else if (r.hovered && !calm)
                    p.rect_stroke(pv, 12, gui::Stroke{1, Color{90, 90, 90, 90}}, gui::StrokeKind::Middle);
                else
                    p.rect_stroke(pv, 12, gui::Stroke{1, Color{30, 30, 30, 30}}, gui::StrokeKind::Middle);
                const gui::Galley g = gui::layout_elided(row.ctx(), name, font(family_semibold, 13),
                                                         is_current ? setup_lilac : setup_light, w - 4);
                p.text(ImVec2(pv.Min.x + 2, pv.Max.y + 7), g);
                gui::WidgetInfo info;
                info.label = name;
                info.selected = is_current;
                row.widget_info(r, std::move(info));
                setup_focus_ring(row, r, 12);
                if (r.hovered)
                    row.set_hand_cursor();
                if (r.clicked && !is_current)
                    clicked = name;
            }
        });
        ui.add_space(14);
    }
    // Applied after the grid is drawn, so all its cards are painted from the same settings and the
    // pointers into app.themes are no longer needed. The scheme is cleared because it was chosen
    // for the former theme.
    if (clicked) {
        const Settings old = app.saved.settings;
        app.saved.settings.theme = *clicked;
        app.saved.settings.scheme.clear();
        app.apply_settings(old, ui.ctx());
        app.toast_slot.reset();
    }
    if (setup_nav_row(ui, "Finish", true, std::nullopt).main)
        setup_go(s, setup_done_step);
}

} // namespace

Mode setup_perf_mode(bool gaming, bool ultra) {
    if (!gaming)
        return Mode::Normal;
    return ultra ? Mode::UltraLow : Mode::Gaming;
}

// May be called in the middle of a frame: the old step finishes drawing and the new one shows in
// the next. A start of -1 means not yet started; the overlay swaps it for its own clock, so no
// time is needed here.
void setup_go(SetupState& s, uint8_t step) {
    s.step = step;
    s.step_started = -1.0;
    s.error.reset();
}

// A window of 700 leaves 620, so the wide steps take 620 and the others their 560. The floor of
// 380 holds even when the window less its 80 of margin is narrower.
float setup_card_width(uint8_t step, float window_width) {
    const float c = (step == setup_artists || step == setup_theme) ? 760.0f : 560.0f;
    return std::min(c, std::max(window_width - 80, 380.0f));
}

// Rises over 0.4 seconds, holds until 1.3 and is gone at 1.6, the moment after which the overlay
// ends the setup. Both 0.2 and 1.45 give 0.5.
float setup_greeting_opacity(double t) {
    const double a = std::clamp(t / 0.4, 0.0, 1.0) * (1.0 - std::clamp((t - 1.3) / 0.3, 0.0, 1.0));
    return static_cast<float>(a);
}

std::string setup_greeting(std::string_view name) {
    std::string g(tr("Perfect, welcome in"));
    if (!name.empty())
        g += ", @" + std::string(name);
    return g;
}

void setup_wizard_ui(gui::Ui& ui, float card_width, SetupState& s, App& app, float max_height) {
    if (s.step >= setup_done_step)
        return;
    // 64 is the overlay's margin of 32 on either side of the card.
    ui.set_max_width(card_width - 64);
    // With no automatic spacing, the gaps are the ones the steps add themselves, and wrapped lines
    // stay close together.
    ui.set_item_spacing_y(0);
    step_pills(ui, s.step);
    ui.add_space(18);
    switch (s.step) {
    case setup_welcome: welcome_step(ui, s); break;
    case setup_account: setup_account_step(ui, s, app); break;
    case setup_artists: artists_step(ui, s, app, max_height); break;
    case setup_settings: settings_step(ui, app, s); break;
    // Steps from setup_done_step on have returned above, so what lands here is the theme step.
    default: theme_step(ui, app, s); break;
    }
}

} // namespace vorna::ui
