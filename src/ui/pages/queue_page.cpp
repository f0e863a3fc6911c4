/*
 * Draws the queue in up to three song tables and edits it when the user clears it or turns
 * autoplay off. The queue is one list; split_queue finds the borders between the played part, the
 * songs lined up and the autoplay run, and the tables draw spans of it. Each table collects its
 * actions while drawing, and they are applied only afterwards, because they may change the list
 * being drawn. Borders are therefore good only until the next change and are worked out again
 * after the switch.
 */
#include "ui/pages/queue_page.h"

#include <algorithm>

#include "app/app.h"
#include "base/tr.h"
#include "ui/pages/seams.h"
#include "ui/pages/song_list.h"
#include "widgets/focus.h"
#include "widgets/scaffold.h"
#include "widgets/toggle_slider.h"

namespace vorna::pages {

// Walks back from the end while the songs are ones autoplay added. With 6 songs, pos 1 and added
// songs at 2, 4 and 5, the result is next 2, autoplay 4, end 6: the added song at 2 stays in "Next
// up" because the song at 3 breaks the run.
QueueSplit split_queue(const std::vector<Track>& queue, size_t pos, bool autoplay_on,
                       const std::unordered_set<std::string>& autoplay_added) {
    QueueSplit s;
    s.end = queue.size();
    // At the last song this equals end, which leaves both parts empty.
    s.next = std::min(pos + 1, s.end);
    // Without a run the autoplay part is empty and "Next up" reaches the end.
    s.autoplay = s.end;
    if (!autoplay_on || s.next >= s.end || autoplay_added.empty())
        return s;
    size_t m = s.end;
    while (m > s.next && autoplay_added.count(queue[m - 1].id))
        --m;
    s.autoplay = m;
    return s;
}

void clear_next_up(App& app, const QueueSplit& split) {
    // Nothing to clear, or a split taken from a longer queue than the present one.
    if (split.next >= split.autoplay || split.autoplay > app.queue.size())
        return;
    if (app.unshuffled_queue) {
        auto& kept = *app.unshuffled_queue;
        for (size_t i = split.next; i < split.autoplay; ++i) {
            // One copy is taken out per cleared song, so a song that was queued twice and cleared
            // once keeps its other copy.
            auto it = std::find_if(kept.begin(), kept.end(), [&](const Track& t) { return t.id == app.queue[i].id; });
            if (it != kept.end())
                kept.erase(it);
        }
    }
    // Comes after the loop above, which still reads the songs at these positions.
    app.queue.erase(app.queue.begin() + static_cast<ptrdiff_t>(split.next),
                    app.queue.begin() + static_cast<ptrdiff_t>(split.autoplay));
}

void turn_autoplay_off(App& app, gui::Ctx& ctx) {
    app.saved.autoplay = false;
    // The current song stays even if autoplay added it; the cap keeps the start of the range
    // inside the queue.
    const size_t after = std::min(app.queue_pos + 1, app.queue.size());
    auto added = [&](const Track& t) { return app.autoplay_added.count(t.id) > 0; };
    app.queue.erase(std::remove_if(app.queue.begin() + static_cast<ptrdiff_t>(after), app.queue.end(), added),
                    app.queue.end());
    if (app.unshuffled_queue) {
        // Gathered after the erase, so it holds just the songs that remain, played ones included.
        // Those keep their place in the kept order.
        std::unordered_set<std::string> in_queue;
        for (const Track& t : app.queue)
            in_queue.insert(t.id);
        auto& kept = *app.unshuffled_queue;
        kept.erase(std::remove_if(kept.begin(), kept.end(),
                                  [&](const Track& t) { return added(t) && !in_queue.count(t.id); }),
                   kept.end());
    }
    app.autoplay_pool.clear();
    app.autoplay_pool_seed.reset();
    // A late answer of the radio request is ignored.
    app.radio_rx.reset();
    app.radio_seed.reset();
    app.awaiting_radio = false;
    ctx.request_repaint();
}

namespace {

// Rows of the autoplay table count from the first song after the current one.
void rebase(SongActions& actions, size_t by) {
    for (SongAction& a : actions) {
        if (auto* p = std::get_if<song_actions::Play>(&a.value))
            p->row += by;
        else if (auto* m = std::get_if<song_actions::Move>(&a.value))
            m->row += by;
        else if (auto* r = std::get_if<song_actions::RemoveFromQueue>(&a.value))
            r->row += by;
    }
}

// Row numbers in the actions must count from `after`, since that is where the list passed along
// starts. That list is a copy, as an action may change the queue it was taken from.
void hand_on(App& app, SongActions actions, size_t after, gui::Ctx& ctx) {
    if (actions.empty())
        return;
    const size_t from = std::min(after, app.queue.size());
    const std::vector<Track> rest(app.queue.begin() + static_cast<ptrdiff_t>(from), app.queue.end());
    app.song_menu_action(std::move(actions), rest, ctx);
}

} // namespace

void queue_page(App& app, gui::Ui& ui) {
    page_title(ui, "Queue");
    if (!app.now_playing) {
        empty_state(ui, icon(0xE6AC), "Nothing playing", "Pick a song and your queue will appear here.");
        return;
    }
    gui::Ctx& ctx = ui.ctx();
    std::vector<std::string> titles;
    SongTableContext cx = table_context(app, titles);

    section_heading(ui, "Now playing");
    {
        // A copy, so the song stays valid while the actions below change what is playing.
        const std::vector<Track> now{*app.now_playing};
        SongActions actions;
        song_table(ui, "q_now", now, cx, actions);
        for (SongAction& a : actions) {
            // Play on the current song pauses or resumes it; the other actions go on one at a
            // time.
            if (a.is<song_actions::Play>())
                app.toggle_play_pause(ctx);
            else
                app.song_menu_action(SongActions{std::move(a)}, now, ctx);
        }
    }

    // Read after the actions above, which may have moved the position or changed the queue.
    const size_t pos = app.queue_pos;
    const QueueSplit split = split_queue(app.queue, pos, app.saved.autoplay, app.autoplay_added);
    const bool next_empty = split.next >= split.autoplay;
    // With autoplay on and nothing lined up the section is left out; with autoplay off it stays
    // and shows the hint.
    if (!(next_empty && app.saved.autoplay)) {
        const bool clear = section_heading(ui, "Next up", next_empty ? std::nullopt : std::optional<std::string_view>("Clear"));
        if (clear) {
            clear_next_up(app, split);
            ctx.request_repaint();
            // The split no longer fits the queue, so the rest of the page waits for the next
            // frame.
            return;
        }
        if (next_empty) {
            gui::Galley g = gui::layout_elided(ctx, tr("Nothing queued. Right-click a song → “Add to queue”."),
                                               font(family_proportional, 13), look().colors.subtext,
                                               ui.available_width());
            ImRect r = ui.reserve(g.size);
            ui.painter().text(r.Min, g);
        } else {
            SongTableContext next_cx = cx;
            next_cx.queue_mode = true;
            SongActions actions;
            song_table(ui, "q_next",
                       std::span<const Track>(app.queue).subspan(split.next, split.autoplay - split.next), next_cx,
                       actions);
            hand_on(app, std::move(actions), split.next, ctx);
        }
    }

    ui.add_space(18);
    const LookColors& c = look().colors;
    bool autoplay = app.saved.autoplay;
    bool flipped = false;
    ui.row(32, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        gui::Galley g = gui::layout_elided(ctx, tr("Autoplay"), font(family_bold, 20), c.text, 1e6f);
        ImRect r = row.reserve(g.size);
        row.painter().text(r.Min, g);
        gui::Ui right = row.child(ImRect(row.cursor(), row.max_rect().Max), gui::Dir::RightToLeft, true, "switch");
        flipped = toggle_switch(right, autoplay, "Autoplay", c.button, c.text_faint).changed;
    });
    // The switch was given a copy, so the saved setting still holds the old value here and tells
    // which way to go.
    if (flipped) {
        if (app.saved.autoplay)
            turn_autoplay_off(app, ctx);
        else
            app.saved.autoplay = true;
    }

    // The split again: the switch may have changed the queue.
    const QueueSplit now = split_queue(app.queue, app.queue_pos, app.saved.autoplay, app.autoplay_added);
    const bool auto_list = app.saved.autoplay && now.autoplay < now.end;
    std::string status;
    // The seed is named only while its songs are listed; otherwise a running request comes before
    // the general line.
    if (!app.saved.autoplay)
        status = tr("Turn on to keep playing similar songs when your queue ends.");
    else if (app.autoplay_pool_seed && auto_list)
        status = fill_template(tr("Songs like {}"), "“" + app.autoplay_pool_seed->title + "”") + " · " +
                 app.autoplay_pool_seed->artist.name;
    else if (app.radio_rx)
        status = tr("Finding songs like this one…");
    else
        status = tr("Similar songs will play when your queue ends.");
    ui.add_space(2);
    gui::Galley line = gui::layout_elided(ctx, status, font(family_proportional, 13), c.subtext, ui.available_width());
    ImRect lr = ui.reserve(line.size);
    ui.painter().text(lr.Min, line);
    ui.add_space(8);

    if (auto_list) {
        SongTableContext auto_cx = cx;
        auto_cx.queue_mode = true;
        SongActions actions;
        song_table(ui, "q_auto", std::span<const Track>(app.queue).subspan(now.autoplay, now.end - now.autoplay),
                   auto_cx, actions);
        // The table starts at the run but hand_on counts from the song after the current one. With
        // next 2 and autoplay 4, table row 0 becomes row 2, which is queue position 4.
        rebase(actions, now.autoplay - now.next);
        hand_on(app, std::move(actions), now.next, ctx);
    }
}

} // namespace vorna::pages
