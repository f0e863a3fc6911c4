// The main window's frame: the global shortcuts, the fixed panels (player bar, sidebar, lyrics
// panel, top bar, page area or the inset card), the toast and the overlays, in that order.
#include <algorithm>
#include <cmath>
#include <limits>

#include <SDL2/SDL_scancode.h>

#include "app/app.h"
#include "base/perf.h"
#include "base/tr.h"
#include "base/unicode.h"
#include "gui/layers.h"
#include "gui/modal.h"
#include "gui/popup.h"
#include "ui/dialogs/host.h"
#include "ui/dialogs/update_dialog.h"
#include "ui/library_notice.h"
#include "ui/pages/lyrics_page.h"
#include "ui/parts/seams.h"
#include "ui/setup/setup_wizard.h"
#include "ui/parts/shell.h"
#include "widgets/focus.h"
#include "widgets/text.h"

namespace vorna {

namespace {

// Fills a panel and returns the region inside its margins (left, right, top, bottom).
gui::Ui panel(gui::Ui& root, const ImRect& r, Color fill, float l, float rt, float t, float b, std::string_view salt) {
    // The fill covers the whole rectangle, margins included; only the returned region is inset.
    root.painter().rect_filled(r, 0, fill);
    // The far edges are clamped to the near ones, so margins wider than the panel give an empty
    // region and not an inverted one. A panel 20 wide with margins 16 and 14 would have its right
    // edge at 6, left of the left edge at 16; the clamp puts it at 16, for a width of 0.
    ImRect inner(r.Min.x + l, r.Min.y + t, std::max(r.Min.x + l, r.Max.x - rt), std::max(r.Min.y + t, r.Max.y - b));
    return root.child(inner, gui::Dir::TopDown, false, salt);
}

} // namespace

// Setting a level by hand also ends a mute: the level kept by toggle_mute is dropped, so the next
// toggle mutes again and doesn't bring the old level back.
void App::set_volume_setting(float volume) {
    // std::clamp would let a NaN through into the saved settings and the player. Infinities are
    // ignored too, not clamped to an end of the range.
    if (!std::isfinite(volume))
        return;
    saved.volume = std::clamp(volume, 0.0f, 1.0f);
    volume_before_mute.reset();
    player->set_volume(saved.volume);
}

// volume_before_mute is both the muted flag and the level to return to. At 0.8 the first call
// keeps 0.8 and sets 0, and the second sets 0.8 again; from 0.02 the way back leads to 0.05. While
// muted, saved.volume really is 0.
void App::toggle_mute() {
    if (volume_before_mute) {
        saved.volume = *volume_before_mute;
        volume_before_mute.reset();
    } else {
        volume_before_mute = std::max(saved.volume, 0.05f); // unmuting never restores silence
        saved.volume = 0;
    }
    player->set_volume(saved.volume);
}

// Past three seconds, or on the first queue entry, the current song starts over; otherwise the
// entry before it plays.
void App::restart_or_previous(gui::Ctx& ctx) {
    const Duration p = player->position();
    const double secs = std::chrono::duration<double>(p).count();
    if (secs > 3.0 || queue_pos == 0) {
        // A song that has already ended is started anew through play_current; one still under way
        // only needs a seek.
        if (playback_ended)
            ui::play_current(*this, ctx);
        else
            player->seek(Duration::zero());
        return;
    }
    // queue_pos is at least 1 here, as 0 returned above, so the unsigned subtraction can't wrap.
    // The upper bound covers a queue that has become shorter than the position: with queue_pos 9
    // and 5 songs left, min(8, 4) gives 4. An empty queue gives 0.
    queue_pos = std::min(queue_pos - 1, queue.empty() ? 0 : queue.size() - 1);
    ui::play_current(*this, ctx);
}

// Any mode other than Normal goes back to Normal. The copy of the old settings has to be taken
// before the change, because apply_settings is handed the state from before it.
void App::toggle_gaming_mode(gui::Ctx& ctx) {
    const Settings old = saved.settings;
    saved.settings.perf_mode = old.perf_mode == Mode::Normal ? Mode::Gaming : Mode::Normal;
    apply_settings(old, ctx);
}

void App::toggle_lyrics_page(gui::Ctx& ctx) {
    // Asked before the width, so on the lyrics page the key leaves it even in a window wide enough
    // for the side panel.
    if (page.kind == Page::Kind::Lyrics) {
        go_back(ctx);
        return;
    }
    if (ctx.info().width >= ui::wide_window)
        saved.settings.lyrics_panel = !saved.settings.lyrics_panel;
    else
        navigate(Page(Page::Kind::Lyrics), ctx);
}

void App::shortcuts(gui::Ctx& ctx) {
    // The single keys wait while text is typed, or while a control shows the focus: it takes
    // Space as a press, as it does Enter. A dialog holds them too, so nothing plays behind it.
    const bool keys_taken = gui::text_field_active(ctx) || ctx.focus().shown() || gui::modal_open(ctx);
    gui::InputFrame& in = ctx.input();
    using gui::ModAlt;
    using gui::ModCtrl;
    constexpr uint16_t none = 0;
    // As a condition, the returned count acts once a frame however many presses it holds; the
    // volume keys below loop over it instead.
    if (in.consume_shortcut(SDL_SCANCODE_K, ModCtrl, none))
        focus_search = true;
    if (in.consume_shortcut(SDL_SCANCODE_G, ModCtrl, none))
        toggle_gaming_mode(ctx);
    if (in.consume_shortcut(SDL_SCANCODE_M, ModCtrl, none))
        saved.settings.mini_open = !saved.settings.mini_open;
    if (in.consume_shortcut(SDL_SCANCODE_RIGHT, ModCtrl, none))
        ui::play_next(*this, ctx);
    if (in.consume_shortcut(SDL_SCANCODE_LEFT, ModCtrl, none))
        restart_or_previous(ctx);
    if (in.consume_shortcut(SDL_SCANCODE_LEFT, ModAlt, ModCtrl))
        go_back(ctx);
    if (in.consume_shortcut(SDL_SCANCODE_RIGHT, ModAlt, ModCtrl))
        go_forward(ctx);
    // Each press counted in this frame is its own step of 0.1, so 0.75 with two presses ends at
    // 0.95 and a third stops at 1. While muted the steps start from 0, and the level kept for
    // unmuting is lost.
    for (int n = in.consume_shortcut(SDL_SCANCODE_UP, ModCtrl, none); n > 0; --n)
        set_volume_setting(std::min(std::max(saved.volume + 0.1f, 0.0f), 1.0f));
    for (int n = in.consume_shortcut(SDL_SCANCODE_DOWN, ModCtrl, none); n > 0; --n)
        set_volume_setting(std::min(std::max(saved.volume - 0.1f, 0.0f), 1.0f));
    if (!keys_taken) {
        if (in.consume_shortcut(SDL_SCANCODE_SPACE, none, ModCtrl))
            ui::toggle_play_pause(*this, ctx);
        if (in.consume_shortcut(SDL_SCANCODE_S, none, ModCtrl))
            ui::toggle_shuffle(*this);
        if (in.consume_shortcut(SDL_SCANCODE_R, none, ModCtrl))
            saved.repeat = saved.repeat == Repeat::Off ? Repeat::All
                           : saved.repeat == Repeat::All ? Repeat::One
                                                         : Repeat::Off;
        if (in.consume_shortcut(SDL_SCANCODE_L, none, ModCtrl))
            toggle_lyrics_page(ctx);
        if (in.consume_shortcut(SDL_SCANCODE_M, none, ModCtrl))
            toggle_mute();
    }
    // The pointer buttons don't look at keys_taken, so they change the page even while text is
    // typed or a dialog is open.
    if (in.pointer_pressed(3))
        go_back(ctx);
    if (in.pointer_pressed(4))
        go_forward(ctx);
}

void App::central_panel_ui(gui::Ui& ui) {
    backdrop_ui(ui); // behind the page
    // The banner stays above the page's scroll area, so it never scrolls away.
    // So does the notice of a library that couldn't be read, until the user closes it.
    const auto banner = ui::update_banner_of(update.state, update.banner_closed);
    if (banner || library_notice) {
        const ImRect m = ui.max_rect();
        const float top = ui.cursor().y;
        // The child spans the rest of the page's height because the height of its contents isn't
        // known yet; what it really used is measured afterwards.
        gui::Ui row = ui.child(ImRect(m.Min.x + 28, top + 4, std::max(m.Min.x + 28, m.Max.x - 28), m.Max.y),
                               gui::Dir::TopDown, false, "update_banner");
        row.set_item_spacing_y(0);
        ui::library_notice_ui(*this, row);
        if (banner)
            ui::update_banner_ui(*this, row, *banner);
        // Filling the child doesn't move this region's cursor, so the used height is reserved
        // here, or the page would start under the banner. With top at 60 the row starts at 64;
        // contents 40 high leave its cursor at 104, and 44 is reserved, the gap of 4 included. The
        // spacing is zero only for this step and is then put back.
        const ImVec2 spacing = ui.item_spacing();
        ui.set_item_spacing_y(0);
        ui.reserve(ImVec2(ui.available_width(), row.cursor().y - top));
        ui.set_item_spacing(spacing);
    }
    // A new page (kind or argument) fades in; the very first one shows at once.
    const std::string key_text = page_debug_text(page);
    const gui::Id key = gui::make_id(0, key_text);
    const gui::Id key_slot = gui::make_id(0, "page_shown");
    const gui::Id fade_id = gui::make_id(0, "page");
    gui::Memory& memory = ui.ctx().memory();
    if (const gui::Id* shown = memory.get<gui::Id>(key_slot); !shown) {
        memory.insert<gui::Id>(key_slot, key);
        // A start infinitely long ago makes the fade count as finished.
        memory.insert<double>(fade_id, -std::numeric_limits<double>::infinity());
    } else if (*shown != key) {
        memory.insert<gui::Id>(key_slot, key);
        memory.remove(fade_id); // the next query starts the fade now
    }
    // Has to come after the block above: asked earlier, a new page would be drawn for one frame
    // with the finished fade of the page before it.
    const float p = ease_out_progress(ui.ctx(), fade_id, 0.2f);
    // One scroll offset per page, so going back returns to where the page was.
    const gui::Id scroll_id = gui::make_id(ui.id(), key_text);
    gui::scroll_area(ui, scroll_id, ImVec2(ui.available_width(), ui.available().y),
                     [&](gui::Ui& area) { ui::page_transition(*this, area, p); });
}

void App::root_ui(gui::Ctx& ctx) {
    // Runs before the look and the layout are read, so a shortcut that changes the page or the
    // lyrics panel already counts in this frame's layout.
    shortcuts(ctx);
    const ThemeLook& lk = look();
    const float w = ctx.info().width, h = ctx.info().height;
    const ui::PanelLayout p =
        ui::panel_layout(w, h, lk, saved.settings.lyrics_panel, page.kind == Page::Kind::Lyrics);
    const Color frame = ui::frame_color(lk);
    gui::area(ctx, "shell", ImRect(0, 0, w, h), gui::Layer::Panels, true, [&](gui::Ui& root) {
        // Bottom: the player bar.
        {
            const float pad = ui::part_padding(lk.player_bar, 16);
            gui::Ui bar = panel(root, p.bottom, lk.player_bar.fill.value_or(lk.colors.player), pad, pad, 0, 0, "bottom");
            // A theme without its own stroke still gets a thin border line here, while the sidebar
            // below then gets none.
            if (lk.player_bar.stroke)
                root.painter().line(p.bottom.Min, ImVec2(p.bottom.Max.x, p.bottom.Min.y),
                                    gui::Stroke{lk.player_bar.stroke->width, lk.player_bar.stroke->color});
            else
                root.painter().line(p.bottom.Min, ImVec2(p.bottom.Max.x, p.bottom.Min.y), gui::Stroke{1, lk.colors.border});
            player_bar(bar);
        }
        // Left: the sidebar.
        {
            const float pad = ui::part_padding(lk.sidebar, 12);
            gui::Ui side = panel(root, p.left, frame, pad, pad, 18, 12, "left");
            sidebar_ui(side);
            if (lk.sidebar.stroke)
                root.painter().line(ImVec2(p.left.Max.x, p.left.Min.y), p.left.Max,
                                    gui::Stroke{lk.sidebar.stroke->width, lk.sidebar.stroke->color});
        }
        // Right: the lyrics panel.
        if (p.lyrics_shown) {
            gui::Ui right = panel(root, p.right, frame, 16, 14, 16, 0, "right");
            ui::lyrics_panel_ui(*this, right);
            if (!p.inset)
                root.painter().line(p.right.Min, ImVec2(p.right.Min.x, p.right.Max.y), gui::Stroke{1, lk.colors.border});
        }
        if (p.inset) {
            // The space between the sidebar and the lyrics panel, or the window's right edge
            // without one, down to the player bar. It gets the side panels' color, so the card
            // seems set into one surface. It must be painted before the card, which it would
            // otherwise cover; the card's rounded corners let it show.
            const ImRect rest(p.left.Max.x, 0, p.lyrics_shown ? p.right.Min.x : w, p.bottom.Min.y);
            root.painter().rect_filled(rest, 0, frame);
            root.painter().rect_filled(p.card, lk.radius_lg, lk.colors.main);
            // Without a header fill the card's own color stays visible behind the top bar.
            if (lk.header.fill)
                root.painter().rect_filled(p.top, lk.radius_lg, *lk.header.fill);
            gui::Ui top = root.child(ImRect(p.top.Min.x + 24, p.top.Min.y, std::max(p.top.Min.x + 24, p.top.Max.x - 24), p.top.Max.y),
                                     gui::Dir::LeftToRight, true, "top");
            top_bar(top);
            gui::Ui page_ui = root.child(p.page, gui::Dir::TopDown, false, "page");
            central_panel_ui(page_ui);
        } else {
            gui::Ui top = panel(root, p.top, lk.header.fill.value_or(lk.colors.main), 24, 24, 0, 0, "top");
            // panel() returns a top-down region, so the top bar needs this left-to-right child
            // over the same space.
            gui::Ui row = top.child(top.max_rect(), gui::Dir::LeftToRight, true, "row");
            top_bar(row);
            gui::Ui page_ui = panel(root, p.page, lk.colors.main, 0, 0, 0, 0, "page");
            central_panel_ui(page_ui);
        }
    });
    ui::dialogs_ui(*this, ctx);
    if (toast_slot)
        draw_toast(ctx);
    ui::setup_overlay(*this, ctx);
    if (intro)
        intro_ui(ctx);
}

void App::draw_toast(gui::Ctx& ctx) {
    if (!toast_slot)
        return;
    const double t = ctx.time() - toast_slot->start;
    const double life = toast_lifetime(toast_slot->text);
    if (t >= life)
        return; // the drain removes it on the redraw it asked for
    const ui::ToastLook tl = ui::toast_look(t, life, motion_off.load());
    // Asked for before the opacity test, so that a toast still at opacity 0 gets the later frame
    // in which it can be seen.
    ctx.request_repaint_after(tl.repaint_after);
    if (tl.opacity <= 0)
        return;
    const float w = ctx.info().width, h = ctx.info().height;
    const FontId f = font(family_medium, 13);
    // Lines wrap at 60% of the window less the two side margins of 16, but never below 40. A
    // window 1000 wide gives 568; one 100 wide would give 28 and gets 40.
    const std::vector<gui::Galley> lines =
        wrapped_lines(ctx, toast_slot->text, f, look().colors.main, std::max(0.6f * w - 32, 40.0f));
    float text_w = 0;
    for (const gui::Galley& l : lines)
        text_w = std::max(text_w, l.size.x);
    const float line_h = 17;
    // The box shrinks to its longest line. Two lines, the wider one 200, make it 232 wide and 2 *
    // 17 + 20 = 54 high.
    const float box_w = text_w + 32, box_h = line_h * static_cast<float>(lines.size()) + 20;
    // A negative offset lifts the box from the window's lower edge; a positive one pushes it
    // below.
    const float bottom = h + tl.offset;
    const ImRect box((w - box_w) / 2, bottom - box_h, (w + box_w) / 2, bottom);
    // The area is larger than the box so that the shadow, drawn 6 lower, has room, with more of it
    // below than at the sides.
    gui::area(ctx, "toast", ImRect(box.Min.x - 24, box.Min.y - 24, box.Max.x + 24, box.Max.y + 32),
              gui::Layer::Foreground, false, [&](gui::Ui& ui) {
                  ui.multiply_opacity(tl.opacity);
                  gui::Painter pt = ui.painter();
                  pt.shadow(ImRect(box.Min.x, box.Min.y + 6, box.Max.x, box.Max.y + 6), 10, 20, Color{0, 0, 0, 120});
                  // The theme's colors are swapped: the box takes the text color and the letters
                  // the main background color, which was set when the lines were laid out.
                  pt.rect_filled(box, 10, look().colors.text);
                  float y = box.Min.y + 10;
                  for (const gui::Galley& l : lines) {
                      // Half of the 17 - 13 left over goes above the letters, which centers them
                      // in their line.
                      pt.text(ImVec2(box.Min.x + 16, y + (line_h - 13) / 2), l);
                      y += line_h;
                  }
              });
}

} // namespace vorna
