// The player bar: the song now playing (cover, title, artists or the loading line, the heart and
// the song menu), the transport column with the seek bar, and the volume and window buttons.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/app.h"
#include "base/tr.h"
#include "gui/layers.h"
#include "gui/popup.h"
#include "library/changes.h"
#include "themes/theme_list.h"
#include "ui/decorations.h"
#include "ui/parts/helpers.h"
#include "ui/player_bar.h"
#include "ui/parts/seams.h"
#include "ui/parts/shell.h"
#include "widgets/artwork.h"
#include "widgets/buttons.h"
#include "widgets/focus.h"
#include "widgets/song_menu.h"
#include "widgets/text.h"
#include "widgets/toggle_slider.h"

namespace vorna {

namespace {

// The senses shared by the bar's hand-made hit areas: the cover, the title, the heart and the play
// button.
constexpr uint8_t click_focus = gui::SenseClick | gui::SenseFocus;

// What the play button and the second line read of the loader, for the current generation.
struct LoadView {
    bool staged = false;
    std::string stage;
    bool other_generation = false;
};

// The stage text is copied only when the status belongs to the player's current load generation,
// so the text of a superseded load never reaches the bar. In that case other_generation is set
// instead, which the play button shows as busy.
LoadView load_view(const AudioPlayer& player) {
    const LoadStatus st = player.load_status();
    LoadView v;
    v.other_generation = st.generation != player.load_generation->load();
    if (!v.other_generation && st.kind == LoadStatus::Kind::Stage) {
        v.staged = true;
        v.stage = st.text;
    }
    return v;
}

// Takes the player's state mutex just for this read, so the caller must not already hold it.
bool pending_seek(const AudioPlayer& player) {
    std::lock_guard lock(player.state->mutex);
    return player.state->state.pending_seek.has_value();
}

// The shared pointer is copied under the lock and read after it is released: the copy keeps the
// object alive even if the player swaps in another one meanwhile. Without one the fraction is 0.
float downloaded_fraction(const AudioPlayer& player) {
    std::shared_ptr<DownloadFraction> f;
    {
        std::lock_guard lock(player.state->mutex);
        f = player.state->state.fraction;
    }
    return f ? f->get() : 0.0f;
}

// An opaque colour at `alpha`, its channels premultiplied.
Color at_alpha(Color c, uint8_t alpha) {
    // Adding 127 before the division rounds to the nearest value: a channel of 200 at alpha 22
    // gives (4400 + 127) / 255 = 17. The product is computed as int, so it doesn't overflow eight
    // bits.
    auto mul = [alpha](uint8_t v) { return static_cast<uint8_t>((v * alpha + 127) / 255); };
    return Color{mul(c.r), mul(c.g), mul(c.b), alpha};
}

} // namespace

namespace ui {

// Runs through eight frames at 12 a second: a time of 1.0 s gives step 12, which is frame 4. The
// remainder is taken in floating point before the cast, so a large time can't overflow the int.
// Paused, reduced motion and unusable times all give frame 0.
int runner_frame(double ui_time, bool playing, bool reduced) {
    if (!playing || reduced || !std::isfinite(ui_time) || ui_time < 0)
        return 0;
    return static_cast<int>(std::fmod(std::floor(ui_time * 12), 8.0));
}

} // namespace ui

// Draws the song block first, then the controls and the side buttons. Menu choices and title
// clicks are only collected while the block is drawn, and are carried out together at its end.
void App::player_bar(gui::Ui& ui) {
    const ThemeLook& lk = look();
    const LookColors& c = lk.colors;
    const ImRect R = ui.max_rect();
    const float W = R.GetWidth(), cy = R.GetCenter().y;
    const ui::PlayerBarLayout l = ui::player_bar_layout(R.Min.x, W, lk);
    gui::Painter p = ui.painter();
    const float x0 = l.block_left;
    if (saved.settings.theme == hidden_theme) {
        // The strip reaches 24 points past the bar on both sides but is cut to the clip area;
        // nothing is drawn when the cut leaves no area.
        ImRect strip(R.Min.x - 24, R.Min.y, R.Max.x + 24, R.Max.y);
        strip.ClipWithFull(ui.clip_rect());
        if (strip.GetWidth() > 0 && strip.GetHeight() > 0)
            ui::hidden_theme_strip(ui, strip, at_alpha(c.text, 22), 1.0f, 0.0f);
    }

    if (!now_playing) {
        const gui::Galley g = gui::layout_elided(ui.ctx(), "Pick something to play", font(family_proportional, 13), c.text_faint, l.left_width);
        p.text(ImVec2(x0, cy - g.size.y / 2), g);
    } else {
        // A copy, so that the rest of the block keeps working with one song even if a click
        // handled below changes now_playing.
        const Track song = *now_playing;
        SongActions actions;
        const std::vector<std::string> names = playlist_names(saved.playlists);
        SongMenuContext menu;
        menu.playlist_titles = names;
        menu.is_liked = liked_ids.contains(song.id);
        menu.is_downloaded = saved.downloads.contains(song.id);
        const gui::Id menu_id = ui.make_id("np_menu");

        float tx = x0;
        // The cover and the title open the same menu, drawn once after both.
        bool menu_asked = false;
        if (l.cover_shown) {
            const ImRect cover(x0, cy - 28, x0 + 56, cy + 28);
            cover_image(ui, cover, song.big_cover(), 6);
            const gui::Response r = ui.interact(cover, ui.make_id("np_cover"), click_focus);
            report_button(ui, r, "Now playing: " + song.title + " by " + song.artist_names() + ". Open queue");
            focus_ring(ui, r);
            hand_on_hover(ui, r);
            if (r.clicked)
                navigate(Page(Page::Kind::Queue), ui.ctx());
            // Remembered rather than acted on, because the menu is attached to the title further
            // down.
            menu_asked = r.secondary_clicked || r.long_touched;
            tx = cover.Max.x + 14;
        }
        // What the column has left after the cover, less 40 points for the heart. With a column of
        // 280 and the cover shown, that is 280 − 70 − 40 = 170. It never falls below 1.
        const float mw = std::max(1.0f, x0 + l.left_width - tx - 40);
        const gui::Galley title = ellipsis_text(ui, song.title, font(family_semibold, 13.5f), c.text, mw);
        // As wide as the drawn text, not the column, so the click area, focus ring and underline
        // end with the title.
        const ImRect title_rect(tx, cy - 18, tx + title.size.x, cy - 18 + title.size.y);
        p.text(title_rect.Min, title);
        const gui::Response tr_ = ui.interact(title_rect, ui.make_id("np_title"), click_focus);
        report_button(ui, tr_, song.title);
        focus_ring(ui, tr_);
        hand_on_hover(ui, tr_);
        {
            std::optional<std::string> note;
            {
                // The note is copied under its mutex and the lock is released before the tooltip
                // is drawn.
                std::lock_guard lock(player->start_timing->mutex);
                note = player->start_timing->value;
            }
            if (note)
                gui::tooltip(ui, tr_, *note);
        }
        if (tr_.hovered && hover_effects_on())
            p.line(ImVec2(tx, title_rect.Max.y - 1), ImVec2(title_rect.Max.x, title_rect.Max.y - 1), gui::Stroke{1, c.text});
        if (tr_.clicked)
            actions.push_back(song_actions::OpenSongAlbum{song});
        // A copy of the title's response that also counts a right click or long touch on the
        // cover, so one context_menu call with one id serves both.
        gui::Response opener = tr_;
        opener.secondary_clicked = opener.secondary_clicked || menu_asked;
        gui::context_menu(ui, opener, menu_id, [&](gui::Ui& m) { song_menu(m, song, menu, actions); });

        const LoadView lv = load_view(*player);
        float second_w;
        if (lv.staged) {
            const gui::Galley g = ellipsis_text(ui, ui::loading_label(lv.stage), font(family_proportional, 12), c.button_active, mw);
            p.text(ImVec2(tx, cy + 2), g);
            second_w = g.size.x;
            // Keeps frames coming while a stage is shown, so that its text and its end are noticed
            // within about 0.2 s without any input.
            ui.ctx().request_repaint_after(0.2);
        } else {
            const ArtistLinks links = artist_links(ui, ui.make_id("np_artists"), ImVec2(tx, cy + 2), song,
                                                   font(family_proportional, 12.5f), c.subtext, mw);
            if (links.featured_clicked)
                open_artist(*links.featured_clicked, ui.ctx());
            else if (links.main.clicked)
                open_artist(song.artist, ui.ctx());
            // Lays the names out again with the same font and width limit, only to learn how wide
            // the line is for placing the heart.
            second_w = ellipsis_text(ui, song.artist_names(), font(family_proportional, 12.5f), c.subtext, mw).size.x;
        }

        // The heart follows the longer of the two lines, yet its centre stays 18 points inside the
        // column. With tx 70 and lines of 100 and 80 the centre is at 192; in a column of 280
        // starting at 0 it can't pass 262.
        const float hx = std::min(tx + std::max(title.size.x, second_w) + 22, x0 + l.left_width - 18);
        const ImRect heart(hx - 15, cy - 15, hx + 15, cy + 15);
        const gui::Response hr = ui.interact(heart, ui.make_id("np_like"), click_focus);
        const bool liked = liked_ids.contains(song.id);
        labelled_focus_ring(ui, hr, liked, "Like current song");
        hand_on_hover(ui, hr);
        // The song's id is part of the key, so each song has its own animation value and one
        // song's pop isn't carried over to the next. Reduced motion sets the duration to 0.
        const float t = gui::animate_bool(ui.ctx(), gui::make_id(gui::make_id(ui.id(), "np_like_pop"), song.id), liked,
                                          reduced_motion() ? 0.0f : 0.32f);
        // Whole points: every new size is a new bake of the font atlas.
        const float size = liked && t < 1 ? std::round(18 * (1 + 0.4f * std::sin(std::numbers::pi_v<float> * t))) : 18;
        if (liked)
            p.icon_text(ImVec2(hx, cy), glyph_heart, font(family_phosphor_fill, size), c.button_active);
        else
            p.icon_text(ImVec2(hx, cy), glyph_heart, font(family_proportional, size),
                        hr.hovered && hover_effects_on() ? c.text : c.subtext);
        if (hr.clicked)
            ui::toggle_like(*this, song, ui.ctx());
        // Runs after the title, menu and heart have been drawn, so an action can't change the song
        // or the lists while they are still being read.
        if (!actions.empty())
            ui::song_menu_action(*this, std::move(actions), {song}, ui.ctx());
    }

    player_controls(ui, ImRect(l.controls_left, R.Min.y, l.controls_left + l.controls_width, R.Max.y), l.controls_width);
    player_side_buttons(ui, ImRect(R.Max.x - l.right_width, R.Min.y, R.Max.x, R.Max.y));
}

// Lays out a 40-point button row with the seek bar under it. The buttons are placed by fixed
// distances from the row's centre, so the play button stays in the middle whatever the width.
void App::player_controls(gui::Ui& ui, const ImRect& rect, float width) {
    const LookColors& c = look().colors;
    gui::Ui col = ui.child(rect, gui::Dir::TopDown, true, "controls");
    col.add_space(10);
    const ImRect row = col.reserve(ImVec2(width, 40));
    const float cx = row.GetCenter().x, ry = row.GetCenter().y;
    // A child area 40 points high and w wide, centred on the given x; the salt keeps the ids of
    // the buttons apart.
    auto place = [&](float centre, float w, std::string_view salt) {
        return col.child(ImRect(centre - w / 2, ry - 20, centre + w / 2, ry + 20), gui::Dir::LeftToRight, true, salt);
    };
    auto dot = [&](const gui::Response& r) {
        col.painter().circle_filled(ImVec2(r.rect.GetCenter().x, r.rect.Max.y - 1), 2, c.button_active);
    };

    {
        gui::Ui a = place(cx - 100, 29, "shuffle");
        const bool on = saved.shuffle;
        const gui::Response r = icon_button(a, icon(0xE422), 17, on ? c.button_active : c.subtext,
                                            on ? "Shuffle: on (S)" : "Shuffle: off (S)", IconToggle{"Shuffle", on});
        if (on)
            dot(r);
        if (r.clicked)
            ui::toggle_shuffle(*this);
    }
    {
        gui::Ui a = place(cx - 50, 31, "previous");
        if (icon_button(a, icon(0xE5A4), 19, c.text, "Previous (Ctrl ←)").clicked)
            restart_or_previous(ui.ctx());
    }
    {
        const ImRect sq(cx - 20, ry - 20, cx + 20, ry + 20);
        const gui::Response r = col.interact(sq, col.make_id("play"), click_focus);
        // A song that has ended counts as not playing, even if the player isn't paused, so the
        // button offers Play again.
        const bool playing = now_playing && !playback_ended && !player->is_paused();
        report_button(col, r, playing ? "Pause" : "Play");
        focus_ring(col, r);
        hand_on_hover(col, r);
        gui::Painter p = col.painter();
        p.circle_filled(sq.GetCenter(), 19, r.hovered && hover_effects_on() ? c.text.scaled(0.85f) : c.text);
        const LoadView lv = load_view(*player);
        // Any of three things shows the spinner: a load stage, a loader status from another
        // generation, or a seek not yet carried out. The button still takes clicks meanwhile.
        const bool busy = now_playing && (lv.staged || lv.other_generation || pending_seek(*player));
        if (busy)
            gui::spinner(col, sq.GetCenter(), 8, 2.2f, c.main);
        else
            p.icon_text(sq.GetCenter(), playing ? glyph_pause : glyph_play, font(family_phosphor_fill, 18), c.main);
        gui::tooltip(col, r, "Play / Pause (Space)");
        if (r.clicked)
            ui::toggle_play_pause(*this, ui.ctx());
    }
    {
        gui::Ui a = place(cx + 50, 31, "next");
        if (icon_button(a, icon(0xE5A6), 19, c.text, "Next (Ctrl →)").clicked)
            ui::play_next(*this, ui.ctx());
    }
    {
        gui::Ui a = place(cx + 100, 29, "repeat");
        const Repeat mode = saved.repeat;
        const char* tip = mode == Repeat::Off ? "Repeat: off (R)" : mode == Repeat::All ? "Repeat: all (R)" : "Repeat: one (R)";
        const gui::Response r = icon_button(a, icon(mode == Repeat::One ? 0xE3F8 : 0xE3F6), 17,
                                            mode == Repeat::Off ? c.subtext : c.button_active, tip);
        if (mode != Repeat::Off)
            dot(r);
        // Steps from off to all, to one, and back to off.
        if (r.clicked)
            saved.repeat = mode == Repeat::Off ? Repeat::All : mode == Repeat::All ? Repeat::One : Repeat::Off;
    }
    col.add_space(2);
    const ImRect seek_row = col.reserve(ImVec2(width, 18));
    gui::Ui srow = col.child(seek_row, gui::Dir::LeftToRight, true, "seek");
    srow.set_item_spacing(ImVec2(8, 6));
    seek_bar(srow, width);
}

void App::seek_bar(gui::Ui& ui, float width) {
    const LookColors& c = look().colors;
    // Without a song the duration is 0, which also keeps the division below from running and
    // leaves the position at 0.
    const uint32_t d = now_playing ? player->duration(&*now_playing, playback_ended) : 0;
    float live = 0;
    if (d > 0 && !playback_ended && now_playing) {
        const float pos = static_cast<float>(std::chrono::duration<double>(player->position()).count());
        live = pos / static_cast<float>(d);
    }
    // While a drag is held its value replaces the playing position, so both the handle and the
    // left time label follow the pointer before the seek is made.
    const float shown = seek_drag.value_or(live);
    ui.add_space(2);
    const FontId f = font(family_proportional, 11.5f);
    {
        const ImRect box = ui.reserve(ImVec2(42, 16));
        const gui::Galley g = gui::layout_elided(ui.ctx(), ui::fmt_time(ui::seconds_of_share(d, shown)), f, c.subtext, 42);
        // Right-aligned against the slider, while the total time after it is left-aligned, so a
        // change in text width never moves the slider.
        ui.painter().text(ImVec2(box.Max.x - g.size.x, box.GetCenter().y - g.size.y / 2), g);
    }
    const bool buffer = now_playing && !playback_ended;
    const float fraction = buffer ? downloaded_fraction(*player) : 0.0f;
    // Taken before the slider can overwrite seek_drag: the frame that ends a drag may bring no new
    // value, and then this is the position to seek to.
    const std::optional<float> held = seek_drag;
    // Of the 104 points, 84 are the two time labels and the rest is room for the gaps. A shown
    // value that isn't finite is drawn as 0.
    SliderResult s = slim_slider(ui, std::max(width - 104, 1.0f), std::isfinite(shown) ? shown : 0.0f, buffer, fraction, "Seek");
    if (s.value)
        seek_drag = s.value;
    const gui::Response& r = s.response;
    const bool released_click = r.clicked && !r.key_activated;
    // The seek is made when the gesture is finished or a key changes the value, not on every step
    // of a drag. A drag left at 0.5 calls seek_fraction once with 0.5. The held value is cleared
    // first, so the bar returns to the live position.
    if (r.drag_stopped || r.key_activated || released_click || r.changed) {
        const std::optional<float> target = s.value ? s.value : held;
        seek_drag.reset();
        if (target)
            ui::seek_fraction(*this, *target);
    } else if (!r.dragged) {
        // With neither a drag nor a finished gesture, a leftover value is dropped; otherwise the
        // bar would stay frozen at it while the song plays on.
        seek_drag.reset();
    }
    if (saved.settings.theme == hidden_theme && now_playing) {
        const ImRect slider = r.rect;
        const float scx = slider.GetCenter().y;
        const bool playing = !playback_ended && !player->is_paused();
        auto runner = ui::embedded_texture(ui.ctx(), ui::hidden_runner, ui::decoration_bytes(ui::hidden_runner), false);
        ui::hidden_theme_strip(ui, ImRect(slider.Min.x, scx - 2.5f, slider.Max.x, scx + 2.5f),
                               Color{0, 0, 0, 110}, 0.35f, 0.3f);
        const int frame = ui::runner_frame(ui.ctx().time(), playing, reduced_motion());
        // One twelfth of a second, in step with the 12 frames a second of runner_frame; a still
        // runner asks for no repaints.
        if (playing && !reduced_motion())
            ui.ctx().request_repaint_after(0.083333333);
        // Limited to 0..1 so the runner stays on the slider even when the position runs past the
        // stated duration.
        const float at = slider.Min.x + std::clamp(std::isfinite(shown) ? shown : 0.0f, 0.0f, 1.0f) * slider.GetWidth();
        const ImRect square(at - 13, scx - 10 - 13, at + 13, scx - 10 + 13);
        // The texture holds eight frames side by side, each an eighth of its width: frame 4 is
        // drawn from 0.5 to 0.625. Nothing is drawn for a texture without a size.
        if (runner->width > 0 && runner->height > 0)
            ui.painter().image(runner->id, square, ImRect(frame * 0.125f, 0, (frame + 1) * 0.125f, 1),
                               Color::rgb(255, 255, 255), 0);
    }
    {
        const ImRect box = ui.reserve(ImVec2(42, 16));
        const gui::Galley g = gui::layout_elided(ui.ctx(), ui::fmt_time(d), f, c.subtext, 42);
        ui.painter().text(ImVec2(box.Min.x, box.GetCenter().y - g.size.y / 2), g);
    }
}

// The row is filled from the right, so the order of the code is the reverse of what is seen: the
// volume slider stands at the right edge and the Queue button furthest left.
void App::player_side_buttons(gui::Ui& ui, const ImRect& rect) {
    const LookColors& c = look().colors;
    gui::Ui g = ui.child(rect, gui::Dir::RightToLeft, true, "side");
    g.set_item_spacing(ImVec2(6, 6));
    SliderResult v = slim_slider(g, 104, saved.volume, false, 0, "Volume");
    if (v.value)
        set_volume_setting(*v.value);
    // Read after the slider's change has been handed on, not before, so that the icon can follow a
    // drag in the same frame.
    const float vol = saved.volume;
    // Three icons: one at 0, one below half and one from half upwards, so 0.3 gets the middle one
    // and 0.5 the last.
    const char32_t speaker = vol <= 0 ? 0xE45C : vol < 0.5f ? 0xE44C : 0xE44A;
    if (icon_button(g, icon(speaker), 17, c.subtext, volume_before_mute ? "Unmute (M)" : "Mute (M)").clicked)
        toggle_mute();
    // Lit on the lyrics page, or when the panel is switched on and the window is wide enough for
    // it. This is the same width limit as in panel_layout, so the button isn't lit for a panel
    // that a narrow window hides.
    const bool lyrics_lit = page.kind == Page::Kind::Lyrics ||
                            (saved.settings.lyrics_panel && ui.ctx().info().width >= ui::wide_window);
    if (icon_button(g, icon(0xE75C), 17, lyrics_lit ? c.button_active : c.subtext, tr("Lyrics (L)")).clicked)
        toggle_lyrics_page(ui.ctx());
    if (icon_button(g, icon(0xE64C), 17, saved.settings.mini_open ? c.button_active : c.subtext,
                    tr("Mini player (Ctrl+M)"))
            .clicked)
        saved.settings.mini_open = !saved.settings.mini_open;
    if (icon_button(g, icon(0xE6AC), 17, page.kind == Page::Kind::Queue ? c.button_active : c.subtext, "Queue").clicked) {
        // A second click on the button leaves the queue for the page before it instead of opening
        // it again.
        if (page.kind == Page::Kind::Queue)
            go_back(ui.ctx());
        else
            navigate(Page(Page::Kind::Queue), ui.ctx());
    }
}

} // namespace vorna
