#pragma once
// The lyrics of the song playing: the view that both the Lyrics page and the panel beside the pages
// draw (timed lines following playback, plain lines, the states without lyrics, the credit line), the
// panel with its header and song block, and the Lyrics page's frame. The decisions of the view are
// plain functions so that tests can check them alone.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.h"
#include "library/track.h"
#include "online/lyrics/lyrics.h"

namespace vorna {
class App;
}

namespace vorna::ui {

// Text size in points for the lyrics_size setting (above 2 counts as 2).
float lyrics_text_size(uint8_t setting, bool panel);
// The line being sung at p seconds: the last line whose time is at most p.
std::optional<size_t> lyrics_current_line(const std::vector<LyricLine>& lines, double p);
// When to draw again: at the next line's start (at least 0.05 s away), none after the last line.
std::optional<double> lyrics_repaint_delay(const std::vector<LyricLine>& lines, double p);
// The seek share of a clicked line; none when the song's length is unknown.
std::optional<float> lyrics_seek_share(float line_time, uint32_t duration);
// Following pauses for 4 s after a wheel scroll over the panel; the repaint that resumes it.
struct LyricsFollow {
    bool follow = true;
    std::optional<double> repaint_after;
};
LyricsFollow lyrics_follow(double now, std::optional<double> scrolled_at);
// The Genius search for the song: main artist and the title cut at its featuring marker.
std::string genius_search_link(const Track& song);
// The memory key of the last manual scroll over the panel.
gui::Id lyrics_scrolled_key();

// The view; view is "page" or "panel" (compact).
void lyrics_page_ui(App& app, gui::Ui& ui, const Track& song, float size, std::string_view view, bool follow);
// The text size chips and the alignment button, in a left-to-right or right-to-left row.
void lyrics_text_options(App& app, gui::Ui& row);
// Title and artists as links, one line each.
void song_title_links(App& app, gui::Ui& ui, const Track& song, const FontId& title_font, const FontId& artist_font,
                      float width);
// The panel beside the pages.
void lyrics_panel_ui(App& app, gui::Ui& ui);
// The Lyrics page (the router's arm).
void lyrics_page(App& app, gui::Ui& ui);

} // namespace vorna::ui
