// The library lists' filter and sort.
#include "library/library_view.h"

#include <algorithm>

#include "base/text.h"
#include "base/unicode.h"

namespace vorna {

namespace {

// Decodes the text so that edits are counted in characters: swapping "e" for "é" is one edit here
// but more than one in UTF-8 bytes. The byte length is a generous reserve.
std::u32string chars_of(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();)
        out.push_back(next_char(text, pos));
    return out;
}

// True when the texts are equal or differ by one replaced, added or missing character. Two swapped
// neighbours count as two edits, so "hte" doesn't match "the".
bool one_edit(const std::u32string& a, const std::u32string& b) {
    const std::u32string& longer = a.size() >= b.size() ? a : b;
    const std::u32string& shorter = a.size() >= b.size() ? b : a;
    if (longer.size() - shorter.size() > 1)
        return false;
    // Finds the first difference; whatever follows it must then agree exactly.
    size_t i = 0;
    while (i < shorter.size() && shorter[i] == longer[i])
        ++i;
    if (i == shorter.size())
        return true; // equal, or one character added at the end
    // Same length: the differing character is skipped in both, as in "song" and "sang", where "ng"
    // is left on each side.
    if (longer.size() == shorter.size())
        return std::equal(shorter.begin() + i + 1, shorter.end(), longer.begin() + i + 1);
    // One longer: the extra character is skipped only in the longer text. For "helo" and "hello" i
    // is 3, and "o" is compared with "o".
    return std::equal(shorter.begin() + i, shorter.end(), longer.begin() + i + 1);
}

// Fields are joined by spaces so that the end of one and the start of the next don't form a word.
// The folding is the same as for the query words, which the comparison depends on.
std::string search_text_of(const Track& song) {
    std::string text = song.title;
    text += ' ';
    text += song.artist_names();
    if (song.album) {
        text += ' ';
        text += song.album->title;
    }
    return fold_text(text);
}

// Shortest query word, in characters, that may match with one edit; in shorter words a single edit
// would let too many others through.
constexpr size_t tolerant_length = 5;

} // namespace

// The split words are views into `folded`, so they are copied out before it goes. A blank query
// gives no words, which matches every song.
std::vector<std::string> library_query_words(std::string_view query) {
    std::vector<std::string> words;
    const std::string folded = fold_text(query);
    for (std::string_view w : split_white_space(folded))
        words.emplace_back(w);
    return words;
}

bool within_one_edit(std::string_view a, std::string_view b) {
    return one_edit(chars_of(a), chars_of(b));
}

// Every word must match somewhere in the song's text, and the genre, when one is chosen, must
// match too.
bool library_song_matches(const Track& song, const std::vector<std::string>& words, const LibraryView& view,
                          const AlbumGenres& album_genres) {
    if (!words.empty()) {
        const std::string text = search_text_of(song);
        std::vector<std::u32string> text_words;
        bool split = false;
        for (const std::string& word : words) {
            // Any substring will do, so a half-typed word already finds its songs.
            if (text.find(word) != std::string::npos)
                continue;
            const std::u32string w = chars_of(word);
            if (w.size() < tolerant_length)
                return false;
            // The song's words are decoded at most once, and only after a long enough query word
            // has missed as a substring.
            if (!split) {
                for (std::string_view t : split_white_space(text))
                    text_words.push_back(chars_of(t));
                split = true;
            }
            // The tolerant comparison takes whole words: "wintr" finds "winter" but not "winters",
            // which is two edits away.
            if (std::none_of(text_words.begin(), text_words.end(), [&](const std::u32string& t) { return one_edit(w, t); }))
                return false;
        }
    }
    // Genres are known per album, so while a genre is chosen, songs without an album or with an
    // album missing from the map are left out.
    if (view.genre) {
        if (!song.album)
            return false;
        auto it = album_genres.find(song.album->id);
        if (it == album_genres.end() || std::find(it->second.begin(), it->second.end(), *view.genre) == it->second.end())
            return false;
    }
    return true;
}

// `pos` is the caller's cursor: start it at 0 and pass it back unchanged to go on after the last
// match. The returned pointer refers into `songs`.
const Track* library_match_iter(const std::vector<Track>& songs, size_t& pos, const std::vector<std::string>& words,
                                const LibraryView& view, const AlbumGenres& album_genres) {
    while (pos < songs.size()) {
        const Track& song = songs[pos++];
        if (library_song_matches(song, words, view, album_genres))
            return &song;
    }
    return nullptr;
}

std::shared_ptr<const std::vector<Track>> filter_sort_library(std::shared_ptr<const std::vector<Track>> songs,
                                                              const LibraryView& view, const AddedTimes* added_at,
                                                              const AlbumGenres& album_genres) {
    // With nothing to filter or sort the caller gets the same list back, not a copy; a null list
    // comes back null.
    if (!songs || (trim_white_space(view.query).empty() && !view.genre && view.sort == PlaylistSort::Custom))
        return songs;
    const std::vector<std::string> words = library_query_words(view.query);
    std::vector<Track> out;
    size_t pos = 0;
    while (const Track* song = library_match_iter(*songs, pos, words, view, album_genres))
        out.push_back(*song);

    // Sort keys are made once per song, since lowercasing inside the comparison would repeat it
    // many times. `index` leads back to the song in `out`.
    struct Keyed {
        std::string primary, secondary;
        bool has_album = false;
        uint64_t number = 0;
        size_t index = 0;
    };
    std::vector<Keyed> keys;
    keys.reserve(out.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const Track& t = out[i];
        Keyed k;
        k.index = i;
        switch (view.sort) {
        case PlaylistSort::Custom:
            break;
        case PlaylistSort::Title:
            k.primary = lowercase_text(t.title);
            break;
        case PlaylistSort::Artist:
            k.primary = lowercase_text(t.artist.name);
            k.secondary = lowercase_text(t.title);
            break;
        case PlaylistSort::Album:
            k.has_album = t.album.has_value();
            if (t.album)
                k.primary = lowercase_text(t.album->title);
            k.secondary = lowercase_text(t.title);
            break;
        case PlaylistSort::RecentlyAdded:
            // A song with no recorded time keeps 0 and so comes after those with a later time.
            if (added_at)
                if (auto it = added_at->find(t.id); it != added_at->end())
                    k.number = it->second;
            break;
        case PlaylistSort::Duration:
            k.number = t.duration;
            break;
        }
        keys.push_back(std::move(k));
    }
    // Equal keys must compare false both ways, as std::stable_sort requires.
    auto less = [&](const Keyed& a, const Keyed& b) {
        switch (view.sort) {
        case PlaylistSort::Custom:
            return false;
        case PlaylistSort::Title:
            return a.primary < b.primary;
        case PlaylistSort::Artist:
            return a.primary != b.primary ? a.primary < b.primary : a.secondary < b.secondary;
        case PlaylistSort::Album:
            // Songs without an album come before all others, ordered among themselves by title.
            if (a.has_album != b.has_album)
                return !a.has_album;
            return a.primary != b.primary ? a.primary < b.primary : a.secondary < b.secondary;
        case PlaylistSort::RecentlyAdded:
            // Newest first, hence b before a. Without any times all songs are equal and the list
            // order stays.
            return added_at && !added_at->empty() && b.number < a.number;
        case PlaylistSort::Duration:
            return a.number < b.number;
        }
        return false;
    };
    if (view.sort != PlaylistSort::Custom) {
        // Stable, so songs with equal keys keep their order from the library.
        std::stable_sort(keys.begin(), keys.end(), less);
        std::vector<Track> sorted;
        sorted.reserve(out.size());
        // Each index occurs once in `keys`, so no song is moved from twice.
        for (const Keyed& k : keys)
            sorted.push_back(std::move(out[k.index]));
        out = std::move(sorted);
    }
    return std::make_shared<const std::vector<Track>>(std::move(out));
}

// Keeps the last result and returns it while the inputs look the same. The song list is compared
// by pointer, so changed songs must arrive as a new list; times and genres are compared by address
// and number of entries.
std::shared_ptr<const std::vector<Track>> LibraryViewCache::get(const std::shared_ptr<const std::vector<Track>>& songs,
                                                                const LibraryView& view, const AddedTimes* added_at,
                                                                const AlbumGenres& album_genres) {
    const size_t added_count = added_at ? added_at->size() : 0;
    if (result_ && songs == songs_ && view == view_ && added_at == added_at_ && added_count == added_count_ &&
        &album_genres == genres_ && album_genres.size() == genres_count_)
        return result_;
    // Holding the shared list keeps it alive, so a new list can't turn up at the same address and
    // pass for the old one.
    songs_ = songs;
    view_ = view;
    added_at_ = added_at;
    added_count_ = added_count;
    genres_ = &album_genres;
    genres_count_ = album_genres.size();
    result_ = filter_sort_library(songs, view, added_at, album_genres);
    return result_;
}

} // namespace vorna
