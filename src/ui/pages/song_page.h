#pragma once
// One song's own page: the hero with its facts, Play, the heart, the download and More options
// buttons, a card to the artist, the credits, the artist's popular tracks and the album with its
// songs. Catalogue songs draw from their page data; other songs from the App's opened songs.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/ui.h"
#include "library/records.h"
#include "library/track.h"
#include "online/deezer/deezer_fetch.h"
#include "widgets/song_action.h"

namespace vorna {
class App;
}

namespace vorna::pages {

using SongAlbum = std::pair<AlbumInfo, std::vector<Track>>;

// The facts after the artist links: album, year, duration and views, each after " · "; empty when
// there is none.
std::string song_fact_line(const Track& song, const SongAlbum* album,
                           const std::unordered_map<std::string, std::pair<uint64_t, uint64_t>>& views);
// "m:ss" with no hour field; none for 0 seconds.
std::optional<std::string> song_length_text(uint32_t seconds);
// What Play queues: the album from this song when the album holds it, else the song alone.
std::pair<std::vector<Track>, size_t> song_play_list(const Track& song, const SongAlbum* album);
// The album card's line: the kind word and the year.
std::string song_album_kind_line(const AlbumInfo& album);
// Up to five of the artist's popular songs, this one left out.
std::vector<Track> song_popular_tracks(const Track& song, const std::vector<Track>& top);

void song_page_ui(App& app, gui::Ui& ui, const Track& song, const SongCredits* credits, const SongAlbum* album,
                  const std::vector<Track>& top);
// The router's arm: catalogue songs through the page data, others from the opened songs.
void song_page_arm(App& app, gui::Ui& ui, const std::string& song_id);

void song_header_buttons(App& app, gui::Ui& row, const Track& song, const std::pair<std::vector<Track>, size_t>& list,
                         bool is_playing, SongActions& actions);
void song_credits_panel(gui::Ui& ui, const SongCredits& credits);

} // namespace vorna::pages
