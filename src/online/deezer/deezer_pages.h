#pragma once
// The page loaders of the catalogue pages and the record they return. Each loader runs once, on a
// page-data job thread, with its input by value; it returns the page's data or a finished error text
// and never touches the App. Workers it starts are joined before it returns.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "library/records.h"
#include "library/track.h"
#include "online/deezer/deezer_fetch.h"
// The accounts server's pages (User, Public) keep their own records.
#include "online/accounts/accounts_records.h"

namespace vorna {

struct CatalogResults; // online/search.h

struct HomeShelf {
    struct Artists {
        std::string seed_label;
        std::vector<ArtistInfo> artists; // related to the seed artist, at most 12
        bool operator==(const Artists&) const = default;
    };
    struct Songs {
        std::string seed_label;
        std::vector<Track> songs; // like the seed song, at most 20
        bool operator==(const Songs&) const = default;
    };
    std::variant<Artists, Songs> shelf;
    bool operator==(const HomeShelf&) const = default;
};

struct SongPage {
    Track track;
    SongCredits credits;
    std::vector<Track> artist_songs; // up to 6 top songs of its artist
    std::optional<std::pair<AlbumInfo, std::vector<Track>>> album;
    bool operator==(const SongPage&) const = default;
};

struct PageData {
    struct Home {
        std::vector<Track> tracks;
        std::vector<AlbumInfo> albums;
        std::vector<ArtistInfo> artists;
        std::vector<PlaylistInfo> playlists;
        std::vector<HomeShelf> shelves; // at most four, artist and song shelves taking turns
        bool operator==(const Home&) const = default;
    };
    struct Songs {
        std::vector<Track> tracks;
        bool operator==(const Songs&) const = default;
    };
    // The search page's results, filled by the catalogue search.
    struct Search {
        std::shared_ptr<const CatalogResults> results;
        bool operator==(const Search&) const = default;
    };
    struct Playlist {
        PlaylistInfo info;
        std::vector<Track> tracks;
        bool operator==(const Playlist&) const = default;
    };
    struct Album {
        AlbumInfo info;
        std::vector<Track> tracks;
        bool operator==(const Album&) const = default;
    };
    struct Artist {
        ArtistInfo artist;
        std::vector<Track> songs;               // highest rank first, at most 10
        std::vector<AlbumInfo> albums;          // newest first
        std::vector<AlbumInfo> namesake_albums; // another artist's of the same name, newest first
        std::vector<ArtistInfo> related;        // at most 12
        std::vector<Track> similar_songs;       // at most 20
        std::optional<std::string> namesake_id;
        bool operator==(const Artist&) const = default;
    };
    struct Song {
        std::unique_ptr<SongPage> page;
        bool operator==(const Song& o) const { return page && o.page ? *page == *o.page : page == o.page; }
    };
    using Value = std::variant<Home, Songs, Search, Playlist, Album, Artist, Song, Public, UserPage>;
    Value value;

    template <class V> const V* get() const { return std::get_if<V>(&value); }
};

using PageResult = Result<PageData>;

// Seed artists as (id, name); seed songs from the recently played list. At most two of each are used.
PageResult home_page_loader(std::vector<std::pair<std::string, std::string>> seed_artists,
                            std::vector<Track> seed_songs);
HomeShelf home_artist_shelf_worker(const std::string& name, const std::string& id);
HomeShelf home_song_shelf_worker(const Track& seed);

PageResult charts_page_loader(uint32_t genre);
PageResult album_page_loader(std::string album_id);
PageResult playlist_page_loader(std::string playlist_id);
PageResult song_page_loader(uint64_t number);
PageResult mix_page_loader(std::string artist_id);
// The catalogue artist id a name means, or none (the catalogue search's artist look-up).
using ArtistNameLookup = std::function<Result<std::optional<std::string>>(std::string_view name)>;
// The text is the artist's catalogue number. Any other text is first looked up as a name when a
// look-up is given; without one, or when it finds no catalogue number, the page is not found and
// nothing is sent: only digits go into a request path. The result's artist id is the one loaded.
PageResult artist_page_loader(std::string text, const ArtistNameLookup& lookup = {});

// The mix order of a day: Fisher-Yates driven by the MMIX generator, seeded by day ^ hash(id).
template <class T> void mix_shuffle(std::vector<T>& list, int64_t day, std::string_view artist_id);
uint64_t mix_seed(int64_t day, std::string_view artist_id);
// The artist page's namesake cutoff: three months back, day capped at 28, "YYYY-MM-DD".
std::string artist_cutoff_date(int64_t day);

template <class T> void mix_shuffle(std::vector<T>& list, int64_t day, std::string_view artist_id) {
    uint64_t state = mix_seed(day, artist_id);
    for (size_t m = list.size(); m >= 2; --m) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        size_t j = static_cast<size_t>((state >> 33) % m);
        std::swap(list[m - 1], list[j]);
    }
}

} // namespace vorna
