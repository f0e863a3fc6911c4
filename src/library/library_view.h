#pragma once
// The library lists' filter and sort: what the "Search in playlist" box, the chosen genre and the
// sort order make of a page's songs before the song table draws them. The page's Play and Shuffle
// buttons use the same result, so they act on exactly the songs shown.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/shuffle.h"
#include "library/track.h"

namespace vorna {

enum class PlaylistSort : uint8_t { Custom = 0, Title = 1, Artist = 2, Album = 3, RecentlyAdded = 4, Duration = 5 };

using AlbumGenres = std::unordered_map<std::string, std::vector<std::string>>; // album id → genres

struct LibraryView {
    std::string query;
    std::optional<std::string> genre; // none shows every genre
    PlaylistSort sort = PlaylistSort::Custom;

    bool operator==(const LibraryView&) const = default;
};

// The query's words: fold_text split at white space; none for a query of only punctuation.
std::vector<std::string> library_query_words(std::string_view query);

// Whether a folded query word and a search-text word are at most one edit apart (one substitution,
// insertion or deletion; a swap of two letters is two). Lengths are counted in characters.
bool within_one_edit(std::string_view a, std::string_view b);

// Whether one song passes the query words and the genre.
bool library_song_matches(const Track& song, const std::vector<std::string>& words, const LibraryView& view,
                          const AlbumGenres& album_genres);

// The next song from `pos` on that passes; `pos` ends just after it. None at the end.
const Track* library_match_iter(const std::vector<Track>& songs, size_t& pos, const std::vector<std::string>& words,
                                const LibraryView& view, const AlbumGenres& album_genres);

// What a library page shows: with nothing to do (blank query, no genre, Custom order) the page's
// own list itself, shared and uncopied; else a new list of the passing songs in the chosen order.
std::shared_ptr<const std::vector<Track>> filter_sort_library(std::shared_ptr<const std::vector<Track>> songs,
                                                              const LibraryView& view, const AddedTimes* added_at,
                                                              const AlbumGenres& album_genres);

// The same step, remembering its last inputs: a frame with nothing changed gets the last result
// back without any work. The page's list counts as unchanged while it is the same shared list.
class LibraryViewCache {
public:
    std::shared_ptr<const std::vector<Track>> get(const std::shared_ptr<const std::vector<Track>>& songs,
                                                  const LibraryView& view, const AddedTimes* added_at,
                                                  const AlbumGenres& album_genres);

private:
    std::shared_ptr<const std::vector<Track>> songs_;
    LibraryView view_;
    const AddedTimes* added_at_ = nullptr;
    size_t added_count_ = 0;
    const AlbumGenres* genres_ = nullptr;
    size_t genres_count_ = 0;
    std::shared_ptr<const std::vector<Track>> result_;
};

} // namespace vorna
