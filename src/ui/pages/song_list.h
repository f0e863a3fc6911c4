#pragma once
// The pieces every page with songs shares: the length of a list for subtitles, the song table's
// context filled from the App, and the rows of play controls.
#include <string>
#include <vector>

#include "library/track.h"
#include "widgets/song_table.h"

namespace vorna {
class App;
}

namespace vorna::pages {

// "{} min" or "{} hr {} min" (seconds dropped); catalogue previews of 30 s or less count their
// cached full length, else 0.
std::string total_duration_text(const std::vector<Track>& songs);

// "1 song" or "{} songs".
std::string song_count_text(size_t count);

// The song table's context as the App's lists fill it: playing song, playlist names, liked and
// downloaded songs, row highlight and selection. `titles` holds the playlist names for the frame.
SongTableContext table_context(App& app, std::vector<std::string>& titles);

} // namespace vorna::pages
