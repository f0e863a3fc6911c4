#pragma once
// Fetchers of one catalogue object whole (an artist's top songs, a song, an album with all its songs,
// a long track list page by page, a song's credits), the side requests of the catalogue search, and
// the artist look-ups and fan-outs shared by the radio, the taste ranking, the home page and the
// search. All block the calling thread (a job or a scoped worker, never the UI thread).
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/result.h"
#include "library/records.h"
#include "library/track.h"
#include "online/deezer/deezer_records.h"

namespace vorna {

// --- Fetchers ------------------------------------------------------------------------------------

// A song's full credits for the credits dialog and the song page.
struct SongCredits {
    std::vector<DzContributor> contributors; // roles "" and "Main" read "Main artist"
    std::vector<DzGenre> genres;             // of the song's album
    std::optional<std::string> album;        // the album's title
    std::optional<std::string> label;
    std::optional<std::string> release_date; // never "0000-00-00" or "1900-01-01"
    std::optional<std::string> isrc;
    std::optional<float> bpm; // above 0 only
    bool operator==(const SongCredits&) const = default;
};

inline constexpr uint64_t deezer_page_size = 100;
inline constexpr uint64_t deezer_pages_most = 2000;

Result<std::vector<Track>> deezer_artist_top_tracks(const std::string& artist_id, uint8_t count);
Result<Track> deezer_get_song(uint64_t number);
Result<std::pair<AlbumInfo, std::vector<Track>>> deezer_album_with_tracks(const std::string& album_id);
// Pages of 100 ("index" then "limit") until `expected` places (1 for 0, at most 2000) or a page of no
// records; places whose records were let go are passed, not asked for again.
Result<std::vector<DzTrack>> deezer_track_pages(const std::string& path, uint64_t expected);
Result<SongCredits> deezer_get_track_full(uint64_t number);

// --- Catalogue search side requests --------------------------------------------------------------

std::vector<DzArtist> deezer_search_artists(const std::string& text);
std::vector<DzPlaylist> deezer_search_playlists(const std::string& text);
std::vector<DzAlbum> deezer_search_albums(const std::string& text);
std::vector<Track> artist_details_top_tracks(const std::string& artist_id);
std::optional<DzArtist> artist_details_artist(const std::string& artist_id);
std::vector<DzAlbum> artist_details_albums(const std::string& artist_id);
// The first of three hits whose name is exactly the wanted one (grade 3).
std::optional<ArtistInfo> find_artist_exact(const std::string& name);

// The first `count` albums of `first`, then those of `second` by the reference artist, then the rest
// of `second`; an id already in `seen` is passed over. Gives the next one, or nothing at the end.
class NextUnseenHit {
public:
    NextUnseenHit(std::vector<AlbumInfo> first, size_t count, const std::vector<AlbumInfo>& second,
                  std::string reference_artist_id, std::unordered_set<std::string>& seen);
    std::optional<AlbumInfo> next();

private:
    std::vector<AlbumInfo> first_;
    size_t count_;
    const std::vector<AlbumInfo>& second_;
    std::string reference_;
    std::unordered_set<std::string>& seen_;
    size_t stage_ = 0, at_ = 0;
};
std::vector<AlbumInfo> next_unseen_hits(std::vector<AlbumInfo> first, size_t count,
                                        const std::vector<AlbumInfo>& second,
                                        const std::string& reference_artist_id,
                                        std::unordered_set<std::string>& seen);

// The name keys (4 bytes or longer) of artist hits, then of the song hits' artists, that the query
// key holds; a name found twice is given twice.
std::vector<std::string> find_artist_named_in_query(const std::string& query_key,
                                                    const std::vector<ArtistInfo>& artists,
                                                    const std::vector<Track>& songs);

// --- Artist look-ups and fan-outs ----------------------------------------------------------------

struct ArtistOverview {
    ArtistInfo artist;
    std::vector<ArtistInfo> related;  // at most 12
    std::vector<Track> similar_songs; // at most 20
    std::vector<Track> top_songs;     // at most 10
    bool operator==(const ArtistOverview&) const = default;
};

// An error gives an empty list.
std::vector<ArtistInfo> deezer_related_artists(const std::string& artist_id, uint32_t limit);
Result<std::vector<ArtistInfo>> deezer_genre_artists(uint32_t genre, uint32_t limit);
// Six top songs of each of the first five related artists, in that order.
std::vector<Track> related_artists_top_songs(const std::string& artist_id);
// The artist's radio (else the related artists' top songs), filtered, at most 20.
std::vector<Track> deezer_artist_radio_songs(const std::string& artist_id, const std::string& artist_name);

struct RadioSongFilter {
    std::string seed_id;
    std::string seed_key;
    std::unordered_set<std::string> seen_ids;
    std::unordered_map<std::string, uint32_t> per_artist;
};
// Drops the seed artist's own songs (by id or name key), repeated ids and a third song of an artist.
bool keep_radio_song(RadioSongFilter& state, const Track& song);
void filter_artist_radio_songs(std::vector<Track>& songs, const std::string& seed_id,
                               const std::string& seed_name);

Result<std::vector<Track>> deezer_artist_with_related(const Track& seed);
std::vector<Track> deezer_artist_fanout(const Track& seed);
// Top songs of every artist (songs_per_artist 0 to 9) on a pool of at most 8 workers, in id order.
std::vector<Track> deezer_fanout_artist_tracks(const std::vector<std::string>& artist_ids,
                                               uint8_t songs_per_artist);
ArtistOverview deezer_related_and_top(const ArtistInfo& artist);

struct MixSeen {
    std::unordered_set<std::string> ids;
    std::unordered_set<std::string> pairs; // title key, "\n", artist id
};
// False for a repeated id, or a repeated (title key, artist id).
bool keep_unseen_mix_song(MixSeen& seen, const Track& song);

// The ids of the related artists, for the taste ranking.
std::vector<std::string> related_artist_ids(const std::string& artist_id);

} // namespace vorna
