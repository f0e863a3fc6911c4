#pragma once
// The home page: the greeting, the quick-access tiles and Orbit mixes (personal.h), "Jump back in"
// and "Recents" for a user with a library, the welcome banner for a new one, then for everyone the
// genre chips and the home feed: artist sections, "Top songs right now" and the popular rows.
// App::home_page and App::artist_sections live in home.cpp.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.h"
#include "library/records.h"
#include "library/saved.h"
#include "widgets/card_grid.h"

namespace vorna {
class App;
}

namespace vorna::pages {

// The local wall-clock hour (0 to 23) of a Unix time, by the computer's time zone.
int local_hour(uint64_t unix_seconds);

// "Good morning" (5 to 11), "Good afternoon" (12 to 17) or "Good evening", in English.
std::string_view greeting_for_hour(int hour);

// The greeting label: the translated greeting, then ", " and the profile name when there is one.
std::string greeting_text(int hour, std::string_view profile_name);

// Whether the home page shows the library state (played artists, liked songs or own playlists).
bool home_has_library(const Saved& saved);

// "Jump back in": played albums with a played artist after every second album, at most 13 places.
std::vector<Visit> jump_back_in(const std::vector<Visit>& played_albums, const std::vector<Visit>& played_artists);

// Items of the given widths in lines at most `width` wide with `gap` between items: the index of
// the first item of each line. An item wider than the line gets a line of its own.
std::vector<size_t> wrap_lines(const std::vector<float>& widths, float width, float gap);

// Draws items in wrapping lines of `height` with `gap` between items and lines; `draw(row, i)`
// draws item i into its line.
void wrapped_row(gui::Ui& ui, const std::vector<float>& widths, float height, float gap,
                 const std::function<void(gui::Ui&, size_t)>& draw);

// The width a chip of that label takes.
float chip_width(gui::Ui& ui, std::string_view label);

// Carries out a card grid's outcome after it was drawn: prefetch, then open or open and play.
void act_on_cards(App& app, const CardGridOutcome& outcome, gui::Ctx& ctx);

// The genre chips that open the charts.
void genre_chip_row(App& app, gui::Ui& ui);

} // namespace vorna::pages
