// The mini player: a small borderless window with the song, three controls and the progress line;
// dragged by its background, a double-click there brings the main window back.
#include "ui/mini.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>

#include "app/app.h"
#include "base/tr.h"
#include "gui/layers.h"
#include "gui/popup.h"
#include "gui/runtime.h"
#include "online/lyrics/lyrics.h"
#include "online/lyrics/lyrics_state.h"
#include "ui/parts/seams.h"
#include "widgets/artwork.h"
#include "widgets/focus.h"
#include "widgets/menu.h"
#include "widgets/text.h"

namespace vorna {

namespace ui {

// The low byte of the constant is zero, so on_top becomes the last bit. Switching the setting
// therefore asks for a different viewport instead of changing the options of the open one.
gui::ViewportId mini_viewport_id(bool on_top) {
    return 0x6d696e6900ull | (on_top ? 1u : 0u); // "mini"
}

// Gives the saved position back only when the window could be seen there; no value leaves the
// position unset in the window options. Non-finite numbers are refused first, because NaN would
// pass the comparisons below.
std::optional<std::pair<float, float>> mini_open_position(const std::optional<std::pair<float, float>>& saved,
                                                         const std::vector<gui::DisplayBounds>& displays) {
    if (!saved || !std::isfinite(saved->first) || !std::isfinite(saved->second))
        return std::nullopt;
    // Without a display list there is nothing to test against, so only absurdly distant positions
    // are refused.
    if (displays.empty()) {
        constexpr float plausible = 100000;
        if (std::abs(saved->first) > plausible || std::abs(saved->second) > plausible)
            return std::nullopt;
        return saved;
    }
    if (!gui::overlaps_displays(*saved, mini_width, mini_height, displays, 50, 20))
        return std::nullopt;
    return saved;
}

gui::WindowOptions mini_window_options(bool on_top, std::optional<std::pair<float, float>> position) {
    gui::WindowOptions o;
    o.title = "Vorna mini player";
    o.width = mini_width;
    o.height = mini_height;
    o.position = position;
    o.resizable = false;
    o.decorations = false;
    o.taskbar = false;
    o.always_on_top = on_top;
    return o;
}

} // namespace ui

namespace {

// Draws one round control and returns whether it was clicked. The id is made from the label, so
// labels in one Ui must differ, and the middle button has one id as "Play" and another as "Pause".
bool mini_control_button(gui::Ui& ui, ImVec2 c, std::string_view glyph, std::string_view label, bool primary) {
    const LookColors& col = look().colors;
    const float r = primary ? 16 : 13;
    ImRect hit(c.x - r, c.y - r, c.x + r, c.y + r);
    // The clickable square is cut to the clip area, so a control doesn't react where it isn't
    // drawn.
    hit.ClipWith(ui.clip_rect());
    const gui::Response resp = ui.interact(hit, ui.make_id(label), gui::SenseClick | gui::SenseFocus);
    report_button(ui, resp, label);
    focus_ring(ui, resp);
    hand_on_hover(ui, resp);
    const bool hl = resp.hovered && hover_effects_on();
    gui::Painter p = ui.painter();
    if (primary) {
        p.circle_filled(c, 15, hl ? col.text.scaled(0.85f) : col.text);
        p.icon_text(c, glyph, font(family_phosphor_fill, 14), col.main);
    } else {
        if (hl)
            p.circle_filled(c, 13, col.highlight);
        p.icon_text(c, glyph, font(family_phosphor_fill, 14), col.text);
    }
    return resp.clicked;
}

// The main window may be hidden or minimized, so it is shown and restored before it is asked to
// take the focus.
void bring_main_window_back(gui::Ctx& ctx) {
    gui::Runtime& rt = ctx.runtime();
    rt.send(gui::main_viewport, gui::ViewportCommand::visible(true));
    rt.send(gui::main_viewport, gui::ViewportCommand::minimized(false));
    rt.send(gui::main_viewport, gui::ViewportCommand::focus());
}

} // namespace

void App::mini_player(gui::Ctx& main_ctx) {
    // Read once, so the viewport id, the window options and the menu's mark agree throughout this
    // call; a change made in the menu takes effect on the next one.
    const bool on_top = saved.settings.mini_on_top;
    const gui::ViewportId id = ui::mini_viewport_id(on_top);
    const auto position = ui::mini_open_position(saved.settings.mini_pos, main_ctx.runtime().platform().display_bounds());
    gui::show_viewport(main_ctx, id, ui::mini_window_options(on_top, position), [&](gui::Ctx& ctx) {
        gui::take_style(main_ctx);
        // Closing only clears the setting and returns before the position is stored or anything is
        // drawn.
        if (ctx.info().close_requested || ctx.input().close_requested()) {
            saved.settings.mini_open = false;
            return;
        }
        // Follows the window while it is open, so the next opening starts from the last known
        // place. An unknown position keeps the old one.
        if (ctx.info().position)
            saved.settings.mini_pos = ctx.info().position;
        // Falls back to the nominal size while the window reports none.
        const float w = ctx.info().width > 0 ? ctx.info().width : ui::mini_width;
        const float h = ctx.info().height > 0 ? ctx.info().height : ui::mini_height;
        gui::area(ctx, "mini", ImRect(0, 0, w, h), gui::Layer::Panels, true, [&](gui::Ui& ui) {
            const LookColors& c = look().colors;
            const ImRect R(0, 0, w, h);
            const float cy = R.GetCenter().y;
            gui::Painter p = ui.painter();
            p.rect_filled(R, 0, c.player);
            p.rect_stroke(R, 0, gui::Stroke{1, c.border}, gui::StrokeKind::Inside);

            // The background first, so the controls drawn over it take their own clicks.
            const gui::Response bg = ui.interact(R, ui.make_id("mini_bg"), gui::SenseClick | gui::SenseDrag);
            // The window has no title bar, so a drag of the background is handed to the window
            // system as a move.
            if (bg.drag_started)
                ctx.send(gui::ViewportCommand::start_move());
            if (bg.double_clicked)
                bring_main_window_back(ctx);
            gui::context_menu(ui, bg, ui.make_id("mini_menu"), [&](gui::Ui& m) {
                menu_popup_style(m);
                if (menu_item(m, icon(0xE5DE), "Open Vorna"))
                    bring_main_window_back(ctx);
                if (menu_item(m, on_top ? icon(0xE182) : std::string(), "Always on top"))
                    saved.settings.mini_on_top = !saved.settings.mini_on_top;
                menu_separator(m);
                if (menu_item(m, icon(0xE4F6), "Close mini player"))
                    saved.settings.mini_open = false;
            });

            if (!now_playing) {
                p.icon_text(R.GetCenter(), tr("Nothing playing"), font(family_medium, 13), c.subtext);
            } else {
                const Track& song = *now_playing;
                cover_image(ui, ImRect(R.Min.x + 10, cy - 26, R.Min.x + 62, cy + 26), song.small_cover(), 7);
                // 72 points lie left of the text and 110 right of it, so it ends one point short
                // of the leftmost button, whose edge is 109 points from the right.
                const float mw = std::max(1.0f, w - 182);
                p.text(ImVec2(R.Min.x + 72, cy - 18), ellipsis_text(ui, song.title, font(family_semibold, 13), c.text, mw));
                // After the end of playback the player is not asked, here or for the two
                // positions; otherwise a current song must come with a player.
                const bool playing = !playback_ended && !player->is_paused();
                const double at = playback_ended ? 0.0 : std::chrono::duration<double>(player->position()).count();
                std::string second = song.artist_names();
                Color second_color = c.subtext;
                if (saved.settings.mini_lyrics) {
                    const LyricsState& lyrics = request_lyrics(song, main_ctx);
                    const auto* ready = std::get_if<LyricsState::Ready>(&lyrics.state);
                    if (ready && ready->lyrics && !ready->lyrics->synced.empty()) {
                        const std::vector<LyricLine>& lines = ready->lyrics->synced;
                        // The lines started by now, found by halving the ordered list.
                        const auto next = std::upper_bound(lines.begin(), lines.end(), at,
                                                           [](double t, const LyricLine& l) { return t < l.at; });
                        if (next != lines.begin()) {
                            // An empty line is a pause: the artists show through it.
                            if (!std::prev(next)->text.empty()) {
                                second = std::prev(next)->text;
                                second_color = c.button_active;
                            }
                            // Wakes the window when the next line is due, 2.5 s ahead if that is
                            // the distance. The 0.05 s floor prevents a burst of repaints close to
                            // the change, and paused playback needs no timer.
                            if (next != lines.end() && playing)
                                ctx.request_repaint_after(std::max(double(next->at) - at, 0.05));
                        }
                    }
                }
                p.text(ImVec2(R.Min.x + 72, cy + 1),
                       ellipsis_text(ui, second, font(family_proportional, 11.5f), second_color, mw));
                if (mini_control_button(ui, ImVec2(R.Max.x - 96, cy), icon(0xE5A4), "Previous", false))
                    restart_or_previous(main_ctx);
                if (mini_control_button(ui, ImVec2(R.Max.x - 62, cy), icon(playing ? 0xE39E : 0xE3D0),
                                        playing ? "Pause" : "Play", true))
                    ui::toggle_play_pause(*this, main_ctx);
                if (mini_control_button(ui, ImVec2(R.Max.x - 28, cy), icon(0xE5A6), "Next", false))
                    ui::play_next(*this, main_ctx);
                // Read again instead of reusing at, since a button above may have acted in
                // between.
                const double pos = playback_ended ? 0.0 : std::chrono::duration<double>(player->position()).count();
                // The divisor is at least 1, so a song of unknown length 0 doesn't divide by zero,
                // and the clamp keeps the bar inside its track. 90 s of 240 gives 0.375.
                const float share = static_cast<float>(std::clamp(pos / std::max<double>(song.duration, 1), 0.0, 1.0));
                const ImRect track(R.Min.x + 12, R.Max.y - 5, R.Max.x - 12, R.Max.y - 3);
                p.rect_filled(track, 1, c.highlight_elevated);
                if (share > 0)
                    p.rect_filled(ImRect(track.Min.x, track.Min.y, track.Min.x + track.GetWidth() * share, track.Max.y), 1,
                                  c.button_active);
            }

            // The close button exists only while the pointer is over the window. It comes after
            // the background, like the other controls, so that it takes its own clicks.
            if (ui.pointer_in(R)) {
                const ImVec2 cc(R.Max.x - 11, R.Min.y + 11);
                ImRect hit(cc.x - 8, cc.y - 8, cc.x + 8, cc.y + 8);
                hit.ClipWith(ui.clip_rect());
                const gui::Response r = ui.interact(hit, ui.make_id("mini_close"), gui::SenseClick | gui::SenseFocus);
                report_button(ui, r, tr("Close mini player"));
                focus_ring(ui, r);
                gui::tooltip(ui, r, tr("Close mini player"));
                if (r.hovered && hover_effects_on())
                    p.circle_filled(cc, 8, c.highlight_elevated);
                p.icon_text(cc, icon(0xE4F6), font(family_proportional, 10), c.subtext);
                if (r.clicked)
                    saved.settings.mini_open = false;
            }
        });
    });
}

} // namespace vorna
