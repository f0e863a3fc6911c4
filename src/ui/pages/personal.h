#pragma once
// The home page's personal blocks: the quick-access tiles (Liked Songs, recently opened places, own
// playlists, played albums) with their fading Play button and hover prefetch, and the Orbit mix
// cards of the most played artists. Both lists are built anew each frame from the library; the
// items report into outcome slots that the block acts on once after its rows.
// App::home_tiles and App::orbit_mixes live in personal.cpp.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/ui.h"
#include "library/records.h"
#include "library/saved.h"

namespace vorna::pages {

struct HomeTile {
    Place place;
    std::string title;
    std::optional<std::string> image;
    char32_t icon = 0;
};

inline constexpr size_t home_tile_limit = 8;
inline constexpr size_t orbit_limit = 6;

// What the items of one block reported this frame; the last report wins.
template <class What> struct Outcome {
    std::optional<std::pair<What, bool>> clicked; // ... with the Play flag
    std::optional<What> hovered;
};
using TileOutcome = Outcome<Place>;
using OrbitOutcome = Outcome<std::string>; // artist ids

// The tiles in the order shown, at most eight.
std::vector<HomeTile> home_tile_list(const Saved& saved);

// Album("…"), Liked: the part of a tile's id that follows it between positions.
std::string place_debug_text(const Place& place);

// 4 columns above 900 points of width, else 2; the width of one tile.
size_t tile_columns(float available_width);
float tile_width(float available_width, size_t columns);

// Draws one row of tiles, left to right, gap apart.
void home_tile_row(gui::Ui& ui, float gap, const std::vector<HomeTile>& tiles, float width, TileOutcome& outcome);

// The artists of the Orbit cards: the played artists by play score, at most six.
std::vector<Visit> orbit_artists(const std::vector<Visit>& played_artists, uint64_t now);

// Draws one row of Orbit cards: (position among the six, visit) pairs with all six labels.
void orbit_card_row(gui::Ui& ui, float gap, const std::vector<std::pair<size_t, const Visit*>>& cards,
                    const std::vector<std::string>& labels, OrbitOutcome& outcome, float width);

} // namespace vorna::pages
