#pragma once
// The catalogue's list pages: a catalogue playlist, an album and an artist's mix, each a hero over
// its header row and song list, drawn by the router once their data has arrived. The texts they
// form are separate functions so the rules can be checked without drawing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.h"
#include "library/records.h"
#include "library/track.h"
#include "online/deezer/deezer_pages.h"

namespace vorna {
class App;
}

namespace vorna::pages {

// "Single", "Compilation", "EP" or "Album" for a catalogue record type, compared exactly (English).
std::string_view album_kind_word(std::string_view record_type);

// The year of a release date: its first four bytes when they are whole characters and not "0000".
std::optional<std::string> album_year(const std::optional<std::string>& release_date);
// The same rule by characters (the artist and song pages): the first four characters of a date of
// at least four, unless they are "0000".
std::optional<std::string> date_year(const std::optional<std::string>& release_date);

// The playlist hero's detail: the creator (when there is one), the song count and the duration.
std::string playlist_detail(const PlaylistInfo& info, const std::vector<Track>& songs);
// The album hero's detail; when the artist is linked it starts with " · " right after the link.
std::string album_detail(const AlbumInfo& album, const std::vector<Track>& songs, bool artist_linked);
// "{date}  ·  {label}" under the album's songs, none without a label.
std::optional<std::string> album_label_line(const AlbumInfo& album);

// What an artist's mix is called and shows: an Orbit when the artist is among the six most played,
// else a Radio; the name and picture from the visit, else from the first song by the artist.
struct MixHeader {
    bool orbit = false;
    std::string name;
    std::optional<std::string> image;
    std::string kind;   // translated
    std::string title;  // translated, the name filled in
    std::string detail; // translated words
};
MixHeader mix_header(std::string_view artist_id, const std::vector<Visit>& played_artists,
                     const std::vector<Track>& songs, uint64_t now);

// The page bodies.
void playlist_page(App& app, gui::Ui& ui, const PageData::Playlist& data);
void album_page(App& app, gui::Ui& ui, const PageData::Album& data);
void mix_page(App& app, gui::Ui& ui, std::string_view artist_id, const std::vector<Track>& songs);

// Unix seconds of the pages' clock (the frame cache's when set, else the system clock).
uint64_t pages_now(const App& app);

} // namespace vorna::pages
