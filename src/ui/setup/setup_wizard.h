#pragma once
// The first-run setup a new user walks through once: welcome, an optional account, favourite
// artists, four settings and a theme, each applied at once. The overlay (backdrop, card, greeting)
// hosts the steps while App::setup holds a SetupState and ends the setup after the greeting.
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.h"
#include "base/perf.h"
#include "library/saved.h"
#include "app/state/setup_state.h"

namespace vorna {
class App;
}

namespace vorna::ui {

// Draws the current step (0 to 4) into the card; nothing at step 5.
void setup_wizard_ui(gui::Ui& ui, float card_width, SetupState& setup, App& app, float max_height);

// The account step (step 1) and its job's result, which the overlay takes each frame.
void setup_account_step(gui::Ui& ui, SetupState& setup, App& app);
// Moves the state to a step (entrance anew, no stale error).
void setup_go(SetupState& setup, uint8_t step);
// The account job's message, when one has arrived: an error stays on the form; a sign-in is
// applied to the App and, from steps 0 and 1 only, moves to the artists step.
void take_setup_account_result(App& app, SetupState& setup, gui::Ctx& ctx);
// A sign-in that was still running when the setup ended, taken by the App each frame.
void take_late_setup_sign_in(App& app, gui::Ctx& ctx);


// The overlay, run by the root layout while App::setup is set, before the intro.
void setup_overlay(App& app, gui::Ctx& ctx);

// The card's width for a step and a window width; the greeting's opacity t seconds into step 5.
float setup_card_width(uint8_t step, float window_width);
float setup_greeting_opacity(double t);
std::string setup_greeting(std::string_view signed_in_name);

// The performance mode for the setup's two switches (Gaming off ends Ultra-Gaming too).
Mode setup_perf_mode(bool gaming, bool ultra);

// The username check of the account step: trimmed, 3 to 20 ASCII letters, digits, "." or "_".
bool setup_username_ok(std::string_view trimmed);

// Themes offered by the theme step (built-in, not hidden), in list order.
struct SetupTheme {
    std::string name;
    Color preview_fill; // the first scheme's main colour
    Color preview_accent;
};

} // namespace vorna::ui
