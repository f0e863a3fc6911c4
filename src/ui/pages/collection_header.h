#pragma once
// The header row of the library lists: Play/Pause, Shuffle, the download control, the playlist's
// More options menu and the sort pill; and the rules they follow.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.h"
#include "library/library_view.h"
#include "library/records.h"
#include "library/track.h"

namespace vorna {
class App;
}

namespace vorna::pages {

// The sort orders' menu texts, in PlaylistSort order.
std::string_view sort_label(PlaylistSort sort);

enum class DownloadControl { None, Download, Downloading, Downloaded };
// No control for an empty list or only local files; "Downloaded" before "Downloading…".
DownloadControl download_control(const App& app, const std::vector<Track>& songs);

// True for an id of a file from the user's computer ("local:" and at least one more character).
bool is_local_song(std::string_view id);

struct HeaderArgs {
    bool playing = false;
    const std::vector<Track>* songs = nullptr; // the whole list, unfiltered
    const AddedTimes* added = nullptr;
    std::optional<size_t> own;                 // the own playlist's index
    std::string_view title;
};
void own_playlist_header(App& app, gui::Ui& ui, const HeaderArgs& args);

// The songs Play and Shuffle start, as the table shows them.
std::vector<Track> view_list(const App& app, const std::vector<Track>& songs, const AddedTimes* added);

} // namespace vorna::pages

namespace vorna::pages {

// The list's Play and Shuffle placed inside a horizontal row, for header rows that go on after them.
void row_play_buttons(App& app, gui::Ui& row, const std::vector<Track>& songs);

// Header rows of the catalogue album and playlist pages, drawn into a horizontal row: the play
// controls, the heart that keeps the album or playlist in the library, and on albums the artist pill.
void album_header_row(App& app, gui::Ui& row, const std::vector<Track>& songs, const AlbumInfo& album,
                      bool show_artist);
void playlist_header_row(App& app, gui::Ui& row, const std::vector<Track>& songs, const PlaylistInfo& info);

} // namespace vorna::pages
