#pragma once
// The catalogue search of the search page and the song matching against the catalogue: what a typed
// query finds (songs, artists, albums, playlists, users and the artist it is about), the artist
// results around a named artist, which catalogue song a title and artist credit from another
// service are, and which catalogue artist a name means.
//
// Files: search_catalog.cpp (the five searches and their songs), search_artists.cpp (the artist
// results of a search), search_match.cpp (song matching, artist credits, artist look-up),
// search_deezer.cpp (the Deezer client behind CatalogClient); youtube_entry.h (the search page's
// entry: typed text or a pasted YouTube video link); suggest.h (the search box's suggestions).
//
// Everything here blocks its thread and runs on job threads; workers are joined before returning.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "library/records.h"
#include "library/track.h"
#include "online/accounts/accounts.h"
#include "online/deezer/deezer_fetch.h"
#include "online/deezer/deezer_request.h"

namespace vorna {

// ---- Records ----

struct CatalogResults {
    std::vector<Track> songs;
    std::vector<ArtistInfo> artists; // at most 12
    std::vector<AlbumInfo> albums;
    std::vector<PlaylistInfo> playlists;
    std::vector<User> users;
    std::optional<ArtistOverview> top_artist;                        // the artist the search is about
    std::optional<std::pair<std::string, std::vector<Track>>> radio; // a title and songs like the chosen one
    bool operator==(const CatalogResults&) const = default;
};

// ---- The Deezer client, as the searches use it ----

// One catalogue artist as its own record gives it: for the artist list and as an album's artist.
struct CatalogArtist {
    ArtistInfo info;
    ArtistRef ref;
};

// Each member is one call of the Deezer client with its replies converted; failures are the
// client's finished texts. Tests put recorders in their place.
struct CatalogClient {
    // deezer_get_track_list + tracks_from_dz
    std::function<Result<std::vector<Track>>(const std::string& path, const QueryPairs& query)> track_list;
    // deezer_get_artist_list + artist_info_from_dz
    std::function<Result<std::vector<ArtistInfo>>(const std::string& path, const QueryPairs& query)>
        artist_list;
    // deezer_get_album_list + album_info_from_dz without a fallback artist (an album whose reply
    // names no artist has an empty one)
    std::function<Result<std::vector<AlbumInfo>>(const std::string& path, const QueryPairs& query)>
        album_list;
    // the playlist search + playlist_info_from_dz
    std::function<Result<std::vector<PlaylistInfo>>(const std::string& path, const QueryPairs& query)>
        playlist_list;
    // deezer_get_artist on "/artist/{id}"
    std::function<Result<CatalogArtist>(const std::string& id)> artist;
    // deezer_related_and_top
    std::function<ArtistOverview(const ArtistInfo& artist)> related_and_top;
    // deezer_artist_fanout
    std::function<std::vector<Track>(const Track& seed)> artist_fanout;
    // accounts_user_search
    std::function<std::vector<User>(std::string_view query)> user_search;
};

// The real Deezer client and accounts server.
const CatalogClient& deezer_catalog();

// ---- Catalogue search ----

// The search page's results for a typed query. Fails only with the track search's text.
Result<CatalogResults> search_catalog(std::string_view query, const CatalogClient& client = deezer_catalog());

// 0, 1 or 2: every query word stands in the song's title and artists as a word; and then also the
// song's title key lies in the query's key.
int track_query_grade(const std::vector<std::string>& words, std::string_view query, const Track& song);

// ---- Artist results of a search ----

// An artist named by up to three words at the start or end of the query whose top tracks hold a song
// titled by the rest of the query, with those songs in top-track order.
std::optional<std::pair<ArtistInfo, std::vector<Track>>>
search_artists_top_tracks(std::string_view query, const CatalogClient& client = deezer_catalog());

// Rebuilds songs, albums, artists and radio of the results around the chosen song S and its artist.
void search_artist_details(CatalogResults& results, Track chosen,
                           const CatalogClient& client = deezer_catalog());

// ---- Song matching ----

// "A, B feat. C" gives "A" and {"B", "C"}; only "," and the featuring words separate.
std::pair<std::string, std::vector<std::string>> split_artist_credit(std::string_view credit);
// The match key of a title's part before its featuring marker and its first " (", " [" or " - ".
std::string title_core(std::string_view title);
bool titles_equivalent(std::string_view a, std::string_view b);
// Cover, karaoke, tribute, lullaby and "made famous by" texts.
bool is_cover_version(std::string_view text);

// The ranking key of an accepted hit; smaller is better for the first four, larger rank wins.
struct TrackHitKey {
    bool title_differs = false;
    uint32_t duration_bucket = 0;
    bool explicit_mismatch = false;
    uint64_t missing_featured = 0;
    uint64_t rank = 0;
};

// The one hit that is the wanted recording, or none.
std::optional<Track> pick_best_track_hit(std::vector<Track> hits, std::string_view artist,
                                         std::string_view title, uint32_t duration);
// Up to two catalogue track searches for the wanted song; none when nothing fits.
Result<std::optional<Track>> deezer_search_track(std::string_view artist, std::string_view title,
                                                 uint32_t duration,
                                                 const CatalogClient& client = deezer_catalog());

// ---- Artists ----

// Whether the credit names one of the artists (keys are match_key texts).
bool artist_names_match(const std::vector<std::string>& name_keys, std::string_view credit);
// The keys of the credit's parts: split at "&", "," and "/", then at " and ", each without a leading "the".
std::vector<std::string> credit_part_keys(std::string_view credit);
// Artist hits best first for the searched name: name grade and fans, a well-known exact first hit kept first.
std::vector<ArtistInfo> order_artist_hits(std::string_view searched, std::vector<ArtistInfo> hits);
// The catalogue artist id a name (a channel name, say) means, or none.
Result<std::optional<std::string>> find_catalog_artist(std::string_view name,
                                                       const CatalogClient& client = deezer_catalog());

} // namespace vorna
