/*
 * Draws a song's lyrics in two places, a side panel and a full page, which share lyrics_page_ui.
 * That function asks the app for the lyrics on each frame and picks a state message, timed lines
 * (synced_body) or plain text (plain_body). State between frames lives in ctx.memory(): line
 * heights, the plain layout, the last line scrolled to and the last wheel time. The panel reads
 * the wheel before it draws the lyrics, so a turn pauses following in the same frame.
 */
#include "ui/pages/lyrics_page.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/app.h"
#include "base/tr.h"
#include "base/unicode.h"
#include "gui/fonts.h"
#include "gui/input.h"
#include "gui/layers.h"
#include "gui/popup.h"
#include "net/net.h"
#include "online/lyrics/azlyrics.h"
#include "online/lyrics/lyrics_state.h"
#include "online/youtube/youtube.h"
#include "ui/parts/seams.h"
#include "ui/parts/shell.h"
#include "widgets/artwork.h"
#include "widgets/buttons.h"
#include "widgets/focus.h"
#include "widgets/scaffold.h"
#include "widgets/text.h"

namespace vorna::ui {

namespace {

constexpr gui::Id last_line_salt = 0x6c6c6c6e; // "llln"
constexpr gui::Id heights_salt = 0x6c686774;   // "lhgt"
constexpr gui::Id plain_salt = 0x6c706c6e;     // "lpln"
constexpr double follow_pause = 4.0;

// Remembered heights of the timed lines of one view and song, so that lines out of sight cost no
// layout.
struct LineHeights {
    float width = 0;
    float size = 0;
    // One entry per timed line; -1 means not measured yet, which makes synced_body lay the line
    // out whatever its position.
    std::vector<float> heights;
};

// Where each line of plain lyrics starts and its top, kept while the lyrics, the width, the size
// and the fonts stay, so that a frame lays out only the lines in view.
struct PlainLayout {
    // A weak pointer, so this memo doesn't keep old lyrics alive. Once they are gone lock() gives
    // null, which differs from the lyrics being drawn and forces a rebuild.
    std::weak_ptr<const Lyrics> lyrics;
    float width = 0;
    float size = 0;
    float spacing = 0;
    uint64_t fonts = 0;
    std::vector<size_t> starts; // each line's first byte in the text
    // One entry more than `starts`, each step including the spacing: with row height 24 and
    // spacing 8, a one-row and a two-row line give 0, 32, 88.
    std::vector<float> tops;    // each line's top below the first's, and the whole height last
};

// Returns whether the button was clicked, false when there is none. The compact form leaves out
// the glyph. All the texts go through tr() here, so callers pass them untranslated.
bool lyrics_state_block(gui::Ui& ui, bool compact, std::string_view glyph, std::string_view title,
                        std::string_view text, std::optional<std::string_view> button) {
    if (!compact)
        return empty_state(ui, glyph, tr(title), tr(text),
                           button ? std::optional<std::string_view>(tr(*button)) : std::nullopt);
    const LookColors& c = look().colors;
    ui.add_space(10);
    const float w = std::max(1.0f, ui.available_width());
    for (const gui::Galley& g : wrapped_lines(ui.ctx(), tr(title), font(family_semibold, 14), c.text, w))
        ui.painter().text(ui.reserve(ImVec2(w, g.size.y + 2)).Min, g);
    for (const gui::Galley& g :
         wrapped_lines(ui.ctx(), tr(text), font(family_proportional, 12.5f), c.subtext, w))
        ui.painter().text(ui.reserve(ImVec2(w, g.size.y + 2)).Min, g);
    if (!button)
        return false;
    ui.add_space(6);
    return pill_button(ui, "", tr(*button)).clicked;
}

// One line of text as it wrapped, centred or from the left, as one clickable block.
gui::Response text_block(gui::Ui& ui, gui::Id id, const std::vector<gui::Galley>& rows, Color color,
                         float row_h, bool centre, bool clickable) {
    const float w = std::max(1.0f, ui.available_width());
    const float h = row_h * static_cast<float>(rows.size());
    gui::Response r = ui.allocate(ImVec2(w, h), clickable ? gui::SenseClick : gui::SenseHover, id);
    if (!ui.is_visible(r.rect))
        return r;
    gui::Painter p = ui.painter();
    // Only the rows in view: a line of lyrics may wrap into thousands.
    const ImRect clip = ui.clip_rect();
    // Rows have equal height, so a division finds the first visible one: block top 40, view top
    // 100 and row_h 28 give floor(60 / 28) = 2. A block starting below the view top gives a
    // negative number, which must become 0 before the cast to size_t.
    const float first = std::floor((clip.Min.y - r.rect.Min.y) / row_h);
    const size_t from = first > 0 ? std::min(rows.size(), static_cast<size_t>(first)) : 0;
    for (size_t i = from; i < rows.size(); ++i) {
        const gui::Galley& g = rows[i];
        const float y = r.rect.Min.y + row_h * static_cast<float>(i);
        if (y > clip.Max.y)
            break;
        const float x = centre ? r.rect.Min.x + (w - g.size.x) / 2 : r.rect.Min.x;
        p.text(ImVec2(x, y + (row_h - g.size.y) / 2), g, color);
    }
    return r;
}

// Position in seconds, the unit of LyricLine::at. An ended song counts as 0, so the highlight goes
// back to the start.
double playback_seconds(App& app) {
    if (app.playback_ended)
        return 0;
    return std::chrono::duration<double>(app.player->position()).count();
}

// Lays out or skips each timed line, scrolls to the current one when it changes, and notes a
// click. The seek waits until after the loop, so the whole list is drawn for one position `p`.
void synced_body(App& app, gui::Ui& ui, const Track& song, const Lyrics& lyrics, float size,
                 std::string_view view, bool follow) {
    gui::Ctx& ctx = ui.ctx();
    const LookColors& c = look().colors;
    const double p = playback_seconds(app);
    const std::optional<size_t> current = lyrics_current_line(lyrics.synced, p);
    // Both keys hold the view name and the song id, so the panel and the page keep separate scroll
    // marks and heights, and a new song starts fresh.
    const gui::Id view_id = gui::make_id(gui::make_id(last_line_salt, view), song.id);
    const gui::Id heights_id = gui::make_id(gui::make_id(heights_salt, view), song.id);
    const bool centre = app.saved.settings.lyrics_center;
    const FontId f = font(family_bold, size);
    const float row_h = std::round(size * 1.25f);
    const float width = std::max(1.0f, ui.available_width());
    LineHeights& memo = ctx.memory().get_or<LineHeights>(heights_id, LineHeights{});
    // Wrapping depends on width and text size, so a change in either drops all heights and the
    // loop below measures every line again.
    if (memo.width != width || memo.size != size || memo.heights.size() != lyrics.synced.size()) {
        memo.width = width;
        memo.size = size;
        memo.heights.assign(lyrics.synced.size(), -1.0f);
    }
    ui.set_item_spacing_y(0.45f * size);
    std::optional<float> seek_to;
    const ImRect clip = ui.clip_rect();
    for (size_t i = 0; i < lyrics.synced.size(); ++i) {
        const LyricLine& line = lyrics.synced[i];
        const ImVec2 at = ui.cursor();
        const bool is_current = current && *current == i;
        // The index under view_id is the last line scrolled to. While `follow` is off it isn't
        // updated, so a line that became current meanwhile still gets its scroll when following
        // resumes.
        const bool wants_scroll =
            follow && is_current &&
            (!ctx.memory().get<size_t>(view_id) || *ctx.memory().get<size_t>(view_id) != i);
        // Out of sight: the remembered height only.
        if (memo.heights[i] >= 0 && !wants_scroll &&
            (at.y + memo.heights[i] < clip.Min.y - 6 || at.y > clip.Max.y + 6)) {
            // Reserving the remembered height keeps the lines below and the scroll length in
            // place. A line that wants a scroll never gets here, because scroll_to_rect needs its
            // response.
            ui.reserve(ImVec2(width, memo.heights[i]));
            continue;
        }
        const std::string text = line.text.empty() ? std::string("\xE2\x99\xAA") : line.text;
        const Color color = !current        ? c.subtext
                            : i == *current ? c.text
                            : i < *current  ? c.text_faint
                                            : c.subtext;
        const auto rows = kept_wrapped_lines(ctx, text, f, color, width);
        const gui::Response r = text_block(ui, gui::make_id(view_id, static_cast<uint64_t>(i)), *rows, color,
                                           row_h, centre, true);
        memo.heights[i] = r.rect.GetHeight();
        gui::WidgetInfo info;
        info.role = gui::Role::Button;
        info.label = text;
        info.selected = is_current;
        ui.widget_info(r, std::move(info));
        hand_on_hover(ui, r);
        if (r.clicked)
            seek_to = line.at;
        if (wants_scroll) {
            gui::scroll_to_rect(ui, r.rect, true, motion_off.load() ? 0.0f : 0.3f);
            // Without this mark the view would be pulled back to the line on each frame.
            ctx.memory().insert(view_id, i);
        }
    }
    if (seek_to) {
        const uint32_t d =
            app.player->duration(app.now_playing ? &*app.now_playing : nullptr, app.playback_ended);
        // With a duration of 0 there is no share and the click does nothing. Removing the wheel
        // time ends the pause, so the view follows to the clicked line without waiting out the 4
        // seconds.
        if (auto share = lyrics_seek_share(*seek_to, d)) {
            seek_fraction(app, *share);
            ctx.memory().remove(lyrics_scrolled_key());
        }
    }
    if (app.now_playing && !app.playback_ended && !app.player->is_paused())
        if (auto delay = lyrics_repaint_delay(lyrics.synced, p))
            ctx.request_repaint_after(*delay);
}

// One line of plain lyrics as it is shown: without its carriage return, a blank one as a space.
std::string_view plain_line(std::string_view text, size_t start, size_t end) {
    // `end` is the index of the newline, or the text's size. For "Hi" followed by CR and LF, start
    // 0 and end 3 give "Hi". The result may point into `text`, so it must not outlive it.
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line.empty() ? std::string_view(" ") : line;
}

void plain_body(App& app, gui::Ui& ui, const std::shared_ptr<const Lyrics>& lyrics, float size,
                std::string_view view) {
    gui::Ctx& ctx = ui.ctx();
    const LookColors& c = look().colors;
    const FontId f = font(family_semibold, 0.85f * size);
    const float row_h = std::round(0.85f * size * 1.3f);
    const bool centre = app.saved.settings.lyrics_center;
    const float width = std::max(1.0f, ui.available_width());
    const float spacing = ui.item_spacing().y;
    static const std::string none;
    const std::string& text = lyrics->plain ? *lyrics->plain : none;
    // Keyed by the view alone, so a view holds one layout and a song change replaces it through
    // the lyrics comparison below.
    PlainLayout& m =
        ctx.memory().get_or_transient<PlainLayout>(gui::make_id(plain_salt, view), PlainLayout{}, ctx.time());
    const uint64_t fonts = ctx.fonts().generation();
    if (m.lyrics.lock() != lyrics || m.width != width || m.size != size || m.spacing != spacing ||
        m.fonts != fonts) {
        m = PlainLayout{lyrics, width, size, spacing, fonts, {}, {0.0f}};
        size_t start = 0;
        for (;;) {
            // On the last line find gives npos, which min turns into the text's size. Empty text
            // makes one blank line, and a final newline adds a blank last line.
            const size_t end = std::min(text.find('\n', start), text.size());
            const size_t rows = wrapped_line_count(ctx, plain_line(text, start, end), f, width);
            m.starts.push_back(start);
            m.tops.push_back(m.tops.back() + row_h * static_cast<float>(rows) + spacing);
            if (end == text.size())
                break;
            start = end + 1;
        }
    }
    const size_t n = m.starts.size();
    const float top = ui.cursor().y;
    const ImRect clip = ui.clip_rect();
    // The first line whose bottom reaches the view, and the first after it that starts below the view.
    const size_t first = static_cast<size_t>(
        std::lower_bound(m.tops.begin() + 1, m.tops.end(), clip.Min.y - 6 - top + spacing) -
        (m.tops.begin() + 1));
    size_t last = first;
    while (last < n && top + m.tops[last] <= clip.Max.y + 6)
        ++last;
    // Stands for the lines above the view. One spacing is taken off because the layout adds it
    // after the block: for first = 1 and tops[1] = 32, 32 - 8 = 24.
    if (first > 0)
        ui.reserve(ImVec2(width, m.tops[std::min(first, n)] - spacing));
    for (size_t i = first; i < last; ++i) {
        const size_t end = i + 1 < n ? m.starts[i + 1] - 1 : text.size();
        const auto rows = kept_wrapped_lines(ctx, plain_line(text, m.starts[i], end), f, c.text, width);
        (void)text_block(ui, 0, *rows, c.text, row_h, centre, false);
    }
    if (last < n)
        ui.reserve(ImVec2(width, m.tops[n] - m.tops[last] - spacing));
}

void lyrics_credit(App& app, gui::Ui& ui, const Track& song) {
    gui::Ctx& ctx = ui.ctx();
    const LookColors& c = look().colors;
    const bool centre = app.saved.settings.lyrics_center;
    const float w = std::max(1.0f, ui.available_width());
    const FontId f = font(family_proportional, 11.5f);
    (void)text_block(
        ui, 0,
        wrapped_lines(ctx, tr("Lyrics from LRCLIB, a free, open lyrics database."), f, c.text_faint, w),
        c.text_faint, 16, centre, false);
    const std::string_view label = tr("See them on Genius");
    const float lw = std::min(w, gui::text_size(ctx, label, f).x);
    const ImRect row = ui.reserve(ImVec2(w, 16));
    const float x = centre ? row.Min.x + (w - lw) / 2 : row.Min.x;
    const gui::Response r =
        text_link(ui, ui.make_id("genius"), ImVec2(x, row.Min.y), label, f, c.subtext, lw);
    if (r.clicked)
        ctx.open_url(genius_search_link(song));
}

} // namespace

// A setting above 2 counts as 2, which keeps the index in range: 1 gives 16.5 in the panel and 22
// on the page, 7 gives 20 and 28.
float lyrics_text_size(uint8_t setting, bool panel) {
    static constexpr float page[] = {17, 22, 28}, side[] = {14.5f, 16.5f, 20};
    const size_t i = std::min<size_t>(setting, 2);
    return panel ? side[i] : page[i];
}

// The lines must be sorted by time. The line before the first one later than p is current: for
// times 5, 10, 15, p = 10 gives index 1 and p = 4 gives none. Of equal times the last wins.
std::optional<size_t> lyrics_current_line(const std::vector<LyricLine>& lines, double p) {
    const auto it = std::upper_bound(lines.begin(), lines.end(), p, [](double v, const LyricLine& l) {
        return v < static_cast<double>(l.at);
    });
    const size_t n = static_cast<size_t>(it - lines.begin());
    if (n == 0)
        return std::nullopt;
    return n - 1;
}

std::optional<double> lyrics_repaint_delay(const std::vector<LyricLine>& lines, double p) {
    const auto it = std::upper_bound(lines.begin(), lines.end(), p, [](double v, const LyricLine& l) {
        return v < static_cast<double>(l.at);
    });
    if (it == lines.end())
        return std::nullopt;
    return std::max(static_cast<double>(it->at) - p, 0.05);
}

// Both values are in seconds: 45 of 180 gives 0.25, and a line timed at 200 is clamped to 1. A
// duration of 0 or a non-finite time never reaches the division.
std::optional<float> lyrics_seek_share(float line_time, uint32_t duration) {
    if (duration == 0 || !std::isfinite(line_time))
        return std::nullopt;
    return std::clamp(line_time / static_cast<float>(duration), 0.0f, 1.0f);
}

// Scrolled at 100 and now 101, 1 second has passed: no following, and a repaint in 3.05 seconds.
// The extra 0.05 matters because the test is strictly greater than 4; waking at exactly 4 would
// find the pause still on.
LyricsFollow lyrics_follow(double now, std::optional<double> scrolled_at) {
    LyricsFollow f;
    if (!scrolled_at)
        return f;
    const double elapsed = now - *scrolled_at;
    f.follow = elapsed > follow_pause;
    if (!f.follow)
        f.repaint_after = std::max(follow_pause + 0.05 - elapsed, 0.05);
    return f;
}

std::string genius_search_link(const Track& song) {
    const std::string query = song.artist.name + " " + cut_at_feat_marker(song.title);
    return std::string(genius_base) + "/search?q=" + url_encode(query);
}

// One key shared by all views and songs: lyrics_panel_ui stores the wheel time under it, and a
// seek in synced_body removes it.
gui::Id lyrics_scrolled_key() {
    return 0x6c736372; // "lscr"
}

// `view` is more than a label: "panel" selects the compact form, and the name is part of the
// memory keys, so the two places need different names.
void lyrics_page_ui(App& app, gui::Ui& ui, const Track& song, float size, std::string_view view,
                    bool follow) {
    const bool compact = view == "panel";
    const LyricsState& state = app.request_lyrics(song, ui.ctx());
    const LookColors& c = look().colors;
    if (state.loading()) {
        if (compact) {
            const gui::Galley g = gui::layout_elided(ui.ctx(), tr("Loading…"), font(family_proportional, 13),
                                                     c.subtext, std::max(1.0f, ui.available_width()));
            ui.painter().text(ui.reserve(g.size).Min, g);
        } else {
            skeleton_rows(ui, 6);
        }
        return;
    }
    if (std::holds_alternative<LyricsState::NotFound>(state.state)) {
        (void)lyrics_state_block(ui, compact, icon(0xE75C), "No lyrics for this song yet",
                                 "LRCLIB doesn't have them yet.", std::nullopt);
        return;
    }
    if (const auto* failed = std::get_if<LyricsState::Failed>(&state.state)) {
        const std::string text = failed->text;
        // Erasing the entry drops the failed result, so the next request_lyrics doesn't find it
        // again. `state` may refer to that entry, hence the return right after.
        if (lyrics_state_block(ui, compact, icon(0xE4F2), "Couldn't load the lyrics", text, "Try again"))
            app.lyrics_cache.erase(song.id);
        return;
    }
    // std::get throws when the variant holds something else, so another state must be handled
    // above this line.
    const auto& ready = std::get<LyricsState::Ready>(state.state);
    if (!ready.lyrics)
        return;
    const std::shared_ptr<const Lyrics> keep = ready.lyrics; // the cache entry may change while drawing
    const Lyrics& lyrics = *keep;
    // The instrumental message needs both text forms to be absent; lyrics marked instrumental that
    // still carry words are shown as words.
    if (lyrics.instrumental && lyrics.synced.empty() && !lyrics.plain) {
        (void)lyrics_state_block(ui, compact, icon(0xE340), "Instrumental", "This song has no lyrics.",
                                 std::nullopt);
        return;
    }
    // Timed lines win when both forms exist. With neither, plain_body gets no text and draws one
    // blank line above the credit.
    if (!lyrics.synced.empty()) {
        synced_body(app, ui, song, lyrics, size, view, follow);
        ui.add_space(30);
    } else {
        plain_body(app, ui, keep, size, view);
        ui.add_space(20);
    }
    lyrics_credit(app, ui, song);
}

void lyrics_text_options(App& app, gui::Ui& row) {
    Settings& s = app.saved.settings;
    static constexpr const char* labels[] = {"A\xE2\x88\x92", "A", "A+"};
    auto chip_at = [&](uint8_t value) {
        const gui::Response r = chip(row, tr(labels[value]), std::min<uint8_t>(s.lyrics_size, 2) == value);
        gui::tooltip(row, r, tr("Text size"));
        if (r.clicked)
            s.lyrics_size = value;
    };
    auto align = [&] {
        if (icon_button(row, icon(s.lyrics_center ? 0xE480 : 0xE484), 17, look().colors.subtext,
                        tr("Center or left-align"))
                .clicked)
            s.lyrics_center = !s.lyrics_center;
    };
    // A right-to-left row puts its first item at the right, so the order is reversed to look the
    // same on screen. `v` is an int because the countdown ends at -1.
    if (row.dir() == gui::Dir::RightToLeft) {
        align();
        for (int v = 2; v >= 0; --v)
            chip_at(static_cast<uint8_t>(v));
    } else {
        for (uint8_t v = 0; v < 3; ++v)
            chip_at(v);
        align();
    }
}

void song_title_links(App& app, gui::Ui& ui, const Track& song, const FontId& title_font,
                      const FontId& artist_font, float width) {
    gui::Ctx& ctx = ui.ctx();
    const LookColors& c = look().colors;
    width = std::max(1.0f, width);
    const gui::Galley t = ellipsis_text(ui, song.title, title_font, c.text, width);
    const ImRect tr_rect = ui.reserve(ImVec2(width, t.size.y));
    if (text_link(ui, ui.make_id("song_title"), tr_rect.Min, song.title, title_font, c.text, width).clicked)
        app.open_song_album(song, ctx);
    const gui::Galley a = ellipsis_text(ui, song.artist_names(), artist_font, c.subtext, width);
    const ImRect ar = ui.reserve(ImVec2(width, a.size.y));
    const ArtistLinks links =
        artist_links(ui, ui.make_id("song_artists"), ar.Min, song, artist_font, c.subtext, width);
    // One click opens one page: a featured artist's link is tried first, then the main artist's.
    if (links.featured_clicked)
        app.open_artist(*links.featured_clicked, ctx);
    else if (links.main.clicked)
        app.open_song_artist(song, ctx);
}

void lyrics_panel_ui(App& app, gui::Ui& ui) {
    gui::Ctx& ctx = ui.ctx();
    const LookColors& c = look().colors;
    ui.row(30, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        const gui::Galley g = gui::layout_elided(ctx, tr("Lyrics"), font(family_bold, 17), c.text, 160);
        row.painter().text(ImVec2(row.max_rect().Min.x, row.max_rect().GetCenter().y - g.size.y / 2), g);
        gui::Ui buttons = row.child(row.max_rect(), gui::Dir::RightToLeft, true, "lyrics_header");
        if (icon_button(buttons, icon(0xE4F6), 16, c.subtext, tr("Close lyrics (L)")).clicked)
            app.saved.settings.lyrics_panel = false;
        if (icon_button(buttons, icon(0xE0A6), 16, c.subtext, tr("Open the lyrics page")).clicked)
            app.navigate(Page(Page::Kind::Lyrics), ctx);
    });
    if (!app.now_playing) {
        ui.add_space(24);
        for (const gui::Galley& g :
             wrapped_lines(ctx, tr("Play a song to see its lyrics here."), font(family_proportional, 13),
                           c.subtext, std::max(1.0f, ui.available_width())))
            ui.painter().text(ui.reserve(ImVec2(ui.available_width(), g.size.y + 2)).Min, g);
        return;
    }
    // A copy, so the drawing below doesn't depend on app.now_playing if a click handler changes
    // it.
    const Track song = *app.now_playing;
    ui.add_space(6);
    ui.row(40, gui::Dir::LeftToRight, false, [&](gui::Ui& row) {
        const ImRect sq = row.reserve(ImVec2(40, 40));
        const std::optional<std::string> cover = song.small_cover();
        cover_image(row, sq, cover ? std::optional<std::string_view>(*cover) : std::nullopt, 6);
        const ImRect m = row.max_rect();
        gui::Ui block =
            row.child(ImRect(sq.Max.x + 10, m.Min.y + 2, m.Max.x, m.Max.y), gui::Dir::TopDown, false, "song");
        block.set_item_spacing_y(2);
        song_title_links(app, block, song, font(family_semibold, 13.5f), font(family_proportional, 12),
                         block.available_width());
    });
    ui.add_space(4);
    ui.row(28, gui::Dir::LeftToRight, true, [&](gui::Ui& row) { lyrics_text_options(app, row); });
    ui.add_space(6);
    {
        const ImRect line = ui.reserve(ImVec2(ui.available_width(), 1));
        ui.painter().line(line.Min, ImVec2(line.Max.x, line.Min.y), gui::Stroke{1, c.border});
    }
    // A wheel turned over the panel pauses following for a while.
    const ImRect panel_rect = ui.max_rect();
    if (const auto m = gui::pointer_position(); m && panel_rect.Contains(*m)) {
        float wheel = 0;
        for (const gui::Event& e : ctx.input().events())
            if (e.type == gui::Event::Type::Wheel)
                wheel += e.y;
        // The turns of one frame are summed, so up and down that cancel out don't pause. Each
        // later turn stores a new time and restarts the 4 seconds.
        if (wheel != 0)
            ctx.memory().insert(lyrics_scrolled_key(), ctx.time());
    }
    const double* scrolled = ctx.memory().get<double>(lyrics_scrolled_key());
    const LyricsFollow f =
        lyrics_follow(ctx.time(), scrolled ? std::optional<double>(*scrolled) : std::nullopt);
    // Without this, following could stay off after the pause until something else caused a frame.
    if (f.repaint_after)
        ctx.request_repaint_after(*f.repaint_after);
    const float size = lyrics_text_size(app.saved.settings.lyrics_size, true);
    gui::scroll_area(ui, ui.make_id("lyrics_panel_scroll"), ImVec2(ui.available_width(), ui.available().y),
                     [&](gui::Ui& area) {
                         area.add_space(8);
                         lyrics_page_ui(app, area, song, size, "panel", f.follow);
                         area.add_space(40);
                     });
}

void lyrics_page(App& app, gui::Ui& ui) {
    if (!app.now_playing) {
        empty_state(ui, icon(0xE75C), tr("Nothing playing"), tr("Play a song to see its lyrics here."));
        return;
    }
    const Track song = *app.now_playing;
    ui.add_space(12);
    ui.row(56, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        const ImRect sq = row.reserve(ImVec2(56, 56));
        const std::optional<std::string> cover = song.small_cover();
        cover_image(row, sq, cover ? std::optional<std::string_view>(*cover) : std::nullopt,
                    look().radius_sm);
        const ImRect m = row.max_rect();
        // Leaves 220 for the options at the right, but at least 80 for the title: 600 gives 380,
        // 250 gives 80.
        const float width = std::max(row.available_width() - 220, 80.0f);
        gui::Ui column = row.child(ImRect(sq.Max.x + 12, m.Min.y, sq.Max.x + 12 + width, m.Max.y),
                                   gui::Dir::TopDown, false, "title");
        column.add_space(6);
        column.set_item_spacing_y(2);
        song_title_links(app, column, song, font(family_bold, 20), font(family_proportional, 13), width);
        gui::Ui options = row.child(m, gui::Dir::RightToLeft, true, "options");
        lyrics_text_options(app, options);
    });
    ui.add_space(14);
    // `follow` is always true here, since the wheel pause belongs to the panel. The view still
    // scrolls once per new line, so the user can look elsewhere between lines.
    lyrics_page_ui(app, ui, song, lyrics_text_size(app.saved.settings.lyrics_size, false), "page", true);
}

} // namespace vorna::ui
