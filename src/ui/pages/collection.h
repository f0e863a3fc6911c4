#pragma once
// The pages of the user's own songs: Liked Songs, Recently Played, Local Files and each own
// playlist, with their hero, header row, genre chips and the filtered, sorted song table.
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gui/ui.h"
#include "library/records.h"
#include "library/track.h"

namespace vorna {
class App;
}

namespace vorna::pages {

// The hero picture of an own playlist: its own cover file, else the first song with a picture.
std::optional<std::string> own_playlist_image(const LocalPlaylist& playlist);

// The genre chips: genres of the list's albums by count, highest first, equal counts by name; 15 at
// most.
std::vector<std::string> genre_chips(const std::vector<Track>& songs,
                                     const std::unordered_map<std::string, std::vector<std::string>>& album_genres);

// Deletes a playlist's cover file only when it is a regular file (no link) directly in the data
// folder's covers folder and named "playlist-…"; any other path is left alone. True when deleted.
bool remove_cover_file(const std::filesystem::path& cover, const std::filesystem::path& data_folder);

// The album genres: takes the answers waiting (a channel closed with albums still pending marks
// those failed and is dropped), then, with none pending, starts one job for at most 40 catalogue
// albums of the list whose genres are neither known nor failed.
void album_genres_step(App& app, const std::vector<Track>& songs, gui::Ctx& ctx);

// Imported songs without a catalogue match ("imp:" ids) not handed to a search before, in list
// order, each id once; at most `at_most`.
std::vector<Track> imported_songs_to_match(const std::vector<Track>& songs,
                                           const std::unordered_set<std::string>& tried, size_t at_most);

// The songs of a playlist that its sharing row counts as shareable (not files of this computer): all
// of them for a public playlist; for a private one only whether there is any (0 or 1).
size_t shareable_songs(const LocalPlaylist& playlist);

// With no matching job running, hands the next imported songs of the list to one track search;
// the drain applies its answers and drops the receiver when it has ended.
void imported_match_step(App& app, const std::vector<Track>& songs, gui::Ctx& ctx);

// "Remove from this playlist": every copy of the song leaves playlist `index` and its added time
// goes; when the queue came from that playlist, its later copies leave the queue and the kept
// order (unless the song playing now is one of them).
void remove_from_playlist(App& app, size_t index, const std::string& id);

} // namespace vorna::pages
