// The library lists' filter and sort.
#include "library/library_view.h"

#include <algorithm>

#include "base/text.h"
#include "base/unicode.h"

namespace vorna {

namespace {

std::u32string chars_of(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();)
        out.push_back(next_char(text, pos));
    return out;
}

bool one_edit(const std::u32string& a, const std::u32string& b) {
    const std::u32string& longer = a.size() >= b.size() ? a : b;
    const std::u32string& shorter = a.size() >= b.size() ? b : a;
    if (longer.size() - shorter.size() > 1)
        return false;
    size_t i = 0;
    while (i < shorter.size() && shorter[i] == longer[i])
        ++i;
    if (i == shorter.size())
        return true; // equal, or one character added at the end
    if (longer.size() == shorter.size())
        return std::equal(shorter.begin() + i + 1, shorter.end(), longer.begin() + i + 1);
    return std::equal(shorter.begin() + i, shorter.end(), longer.begin() + i + 1);
}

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

constexpr size_t tolerant_length = 5;

} // namespace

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

namespace {

bool words_match(std::string_view text, const std::vector<std::string>& words) {
    {
        std::vector<std::u32string> text_words;
        bool split = false;
        for (const std::string& word : words) {
            if (text.find(word) != std::string::npos)
                continue;
            const std::u32string w = chars_of(word);
            if (w.size() < tolerant_length)
                return false;
            if (!split) {
                for (std::string_view t : split_white_space(text))
                    text_words.push_back(chars_of(t));
                split = true;
            }
            if (std::none_of(text_words.begin(), text_words.end(), [&](const std::u32string& t) { return one_edit(w, t); }))
                return false;
        }
    }
    return true;
}

bool genre_matches(const Track& song, const LibraryView& view, const AlbumGenres& album_genres) {
    if (view.genre) {
        if (!song.album)
            return false;
        auto it = album_genres.find(song.album->id);
        if (it == album_genres.end() || std::find(it->second.begin(), it->second.end(), *view.genre) == it->second.end())
            return false;
    }
    return true;
}

} // namespace

bool library_song_matches(const Track& song, const std::vector<std::string>& words, const LibraryView& view,
                          const AlbumGenres& album_genres) {
    return (words.empty() || words_match(search_text_of(song), words)) && genre_matches(song, view, album_genres);
}

const Track* library_match_iter(const std::vector<Track>& songs, size_t& pos, const std::vector<std::string>& words,
                                const LibraryView& view, const AlbumGenres& album_genres) {
    while (pos < songs.size()) {
        const Track& song = songs[pos++];
        if (library_song_matches(song, words, view, album_genres))
            return &song;
    }
    return nullptr;
}

namespace {

// What a song is searched and sorted by; worked out once per song (and, in the cache, once per list).
struct SongKeys {
    std::vector<std::string> text, title, artist, album;
    bool have_text = false, have_sort = false;
};

void fill_search_texts(const std::vector<Track>& songs, SongKeys& keys) {
    keys.have_text = true;
    keys.text.reserve(songs.size());
    for (const Track& t : songs)
        keys.text.push_back(search_text_of(t));
}

void fill_sort_keys(const std::vector<Track>& songs, SongKeys& keys) {
    keys.have_sort = true;
    keys.title.reserve(songs.size());
    keys.artist.reserve(songs.size());
    keys.album.reserve(songs.size());
    for (const Track& t : songs) {
        keys.title.push_back(lowercase_text(t.title));
        keys.artist.push_back(lowercase_text(t.artist.name));
        keys.album.push_back(t.album ? lowercase_text(t.album->title) : std::string());
    }
}

std::shared_ptr<const std::vector<Track>> filter_sort_keyed(const std::vector<Track>& songs, const LibraryView& view,
                                                            const AddedTimes* added_at,
                                                            const AlbumGenres& album_genres, const SongKeys* keys) {
    const std::vector<std::string> words = library_query_words(view.query);
    std::vector<uint32_t> passing;
    passing.reserve(songs.size());
    for (size_t i = 0; i < songs.size(); ++i) {
        const Track& song = songs[i];
        if (!words.empty() &&
            !words_match(keys && keys->have_text ? std::string_view(keys->text[i]) : search_text_of(song), words))
            continue;
        if (!genre_matches(song, view, album_genres))
            continue;
        passing.push_back(static_cast<uint32_t>(i));
    }

    // Keys of the passing songs, then a stable sort of their positions.
    std::vector<std::string> owned; // keys worked out here when the cache has none
    owned.reserve(view.sort == PlaylistSort::Custom ? 0 : passing.size() * 2);
    auto key = [&](const std::vector<std::string>* cached, uint32_t i, int field) -> std::string_view {
        if (cached)
            return (*cached)[i];
        const Track& t = songs[i];
        if (field == 0)
            return owned.emplace_back(lowercase_text(t.title));
        if (field == 1)
            return owned.emplace_back(lowercase_text(t.artist.name));
        return owned.emplace_back(t.album ? lowercase_text(t.album->title) : std::string());
    };
    struct Keyed {
        std::string_view primary, secondary;
        bool has_album = false;
        uint64_t number = 0;
        uint32_t index = 0;
    };
    std::vector<Keyed> order;
    const bool sorted = keys && keys->have_sort;
    if (view.sort != PlaylistSort::Custom) {
        order.reserve(passing.size());
        for (uint32_t i : passing) {
            const Track& t = songs[i];
            Keyed k;
            k.index = i;
            switch (view.sort) {
            case PlaylistSort::Custom:
                break;
            case PlaylistSort::Title:
                k.primary = key(sorted ? &keys->title : nullptr, i, 0);
                break;
            case PlaylistSort::Artist:
                k.primary = key(sorted ? &keys->artist : nullptr, i, 1);
                k.secondary = key(sorted ? &keys->title : nullptr, i, 0);
                break;
            case PlaylistSort::Album:
                k.has_album = t.album.has_value();
                k.primary = key(sorted ? &keys->album : nullptr, i, 2);
                k.secondary = key(sorted ? &keys->title : nullptr, i, 0);
                break;
            case PlaylistSort::RecentlyAdded:
                if (added_at)
                    if (auto it = added_at->find(t.id); it != added_at->end())
                        k.number = it->second;
                break;
            case PlaylistSort::Duration:
                k.number = t.duration;
                break;
            }
            order.push_back(std::move(k));
        }
        auto less = [&](const Keyed& a, const Keyed& b) {
            switch (view.sort) {
            case PlaylistSort::Custom:
                return false;
            case PlaylistSort::Title:
                return a.primary < b.primary;
            case PlaylistSort::Artist:
                return a.primary != b.primary ? a.primary < b.primary : a.secondary < b.secondary;
            case PlaylistSort::Album:
                if (a.has_album != b.has_album)
                    return !a.has_album;
                return a.primary != b.primary ? a.primary < b.primary : a.secondary < b.secondary;
            case PlaylistSort::RecentlyAdded:
                return added_at && !added_at->empty() && b.number < a.number;
            case PlaylistSort::Duration:
                return a.number < b.number;
            }
            return false;
        };
        std::stable_sort(order.begin(), order.end(), less);
        for (size_t n = 0; n < order.size(); ++n)
            passing[n] = order[n].index;
    }
    std::vector<Track> out;
    out.reserve(passing.size());
    for (uint32_t i : passing)
        out.push_back(songs[i]);
    return std::make_shared<const std::vector<Track>>(std::move(out));
}

bool nothing_to_do(const LibraryView& view) {
    return trim_white_space(view.query).empty() && !view.genre && view.sort == PlaylistSort::Custom;
}

} // namespace

std::shared_ptr<const std::vector<Track>> filter_sort_library(std::shared_ptr<const std::vector<Track>> songs,
                                                              const LibraryView& view, const AddedTimes* added_at,
                                                              const AlbumGenres& album_genres) {
    if (!songs || nothing_to_do(view))
        return songs;
    return filter_sort_keyed(*songs, view, added_at, album_genres, nullptr);
}

struct LibraryViewCache::SongKeysHolder {
    SongKeys keys;
};

LibraryViewCache::LibraryViewCache() = default;
LibraryViewCache::~LibraryViewCache() = default;

std::shared_ptr<const std::vector<Track>> LibraryViewCache::get(const std::shared_ptr<const std::vector<Track>>& songs,
                                                                const LibraryView& view, const AddedTimes* added_at,
                                                                const AlbumGenres& album_genres) {
    const size_t added_count = added_at ? added_at->size() : 0;
    if (result_ && songs == songs_ && view == view_ && added_at == added_at_ && added_count == added_count_ &&
        &album_genres == genres_ && album_genres.size() == genres_count_)
        return result_;
    if (songs != songs_) {
        keys_ = std::make_shared<SongKeysHolder>();
        keyed_songs_ = songs;
    }
    songs_ = songs;
    view_ = view;
    added_at_ = added_at;
    added_count_ = added_count;
    genres_ = &album_genres;
    genres_count_ = album_genres.size();
    if (!songs || nothing_to_do(view)) {
        result_ = songs;
        return result_;
    }
    // The songs' search texts and sort keys are worked out once per list, not per keystroke.
    SongKeys& keys = keys_->keys;
    if (!keys.have_text)
        fill_search_texts(*songs, keys);
    if (view.sort != PlaylistSort::Custom && !keys.have_sort)
        fill_sort_keys(*songs, keys);
    result_ = filter_sort_keyed(*songs, view, added_at, album_genres, &keys);
    return result_;
}

} // namespace vorna
