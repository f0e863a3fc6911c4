#pragma once
// Rows of media cards that fill the available width, for albums, artists, playlists and recently
// visited places. A grid builds each visible card's item and turns the frame's card responses into
// the place to prefetch, open or play; the page hands that to the App after the grid is drawn.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/ui.h"
#include "library/records.h"
#include "widgets/media_card.h"

namespace vorna {

// What the cards asked for, as places: a playlist "vorna:…" is a public playlist, a place of your
// own playlists names it. The App turns each into its page.
struct CardGridOutcome {
    std::optional<Place> prefetch; // the last card that rested under the pointer
    std::optional<Place> open;     // the last card clicked or whose Play button was clicked
    bool play = false;             // ... with Play

    bool operator==(const CardGridOutcome&) const = default;
};

// Columns for an available width: room for 176-point cards with 8-point gaps, at least two.
size_t card_columns(float available_width);
float card_width(float available_width, size_t columns);

CardGridOutcome album_card_grid(gui::Ui& ui, std::span<const AlbumInfo> albums,
                                std::optional<size_t> max_rows);
CardGridOutcome artist_card_grid(gui::Ui& ui, std::span<const ArtistInfo> artists, bool one_row,
                                 const std::unordered_map<std::string, std::string>& artist_redirects);
CardGridOutcome playlist_card_grid(gui::Ui& ui, std::span<const PlaylistInfo> playlists, bool one_row);
CardGridOutcome place_card_grid(gui::Ui& ui, std::span<const Visit> visits,
                                const std::vector<LocalPlaylist>& playlists,
                                std::span<const Visit> played_artists);

// What a card of each kind shows.
CardItem album_card_item(const AlbumInfo& album);
CardItem artist_card_item(const ArtistInfo& artist);
CardItem playlist_card_item(const PlaylistInfo& playlist);
CardItem place_card_item(const Visit& visit, const std::vector<LocalPlaylist>& playlists,
                         std::span<const Visit> played_artists);
std::string album_subtitle(const AlbumInfo& album);

} // namespace vorna
