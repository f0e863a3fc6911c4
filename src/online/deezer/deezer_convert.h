#pragma once
// Deezer's reply records made into the program's own: songs ("dz:" and the number as id), artist
// references, album, artist and playlist summaries (the bare number as id).
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "library/records.h"
#include "library/track.h"
#include "online/deezer/deezer_records.h"

namespace vorna {

ArtistRef artist_ref_from_dz(const DzArtist& artist);
ArtistInfo artist_info_from_dz(DzArtist artist);
// The fallback artist stands in when the album names none.
AlbumInfo album_info_from_dz(DzAlbum album, const std::optional<ArtistRef>& fallback_artist = std::nullopt);
PlaylistInfo playlist_info_from_dz(const DzPlaylist& playlist);
// The album summary stands in for a song whose own album is missing (songs of one album).
Track track_from_dz(DzTrack track, const std::optional<AlbumInfo>& album = std::nullopt);
// The featured artists: contributors with an id and a name, each once, never the main artist.
std::vector<ArtistRef> track_artists_from_dz(const std::string& main_artist_id,
                                             const std::vector<DzArtist>& contributors);
// Every track converted in order, then the preview-length fixes (one request to the accounts server).
std::vector<Track> tracks_from_dz(std::vector<DzTrack> tracks);
// One entry per name key, the one with most fans in the place of the first; names without a letter
// or digit are never merged.
std::vector<ArtistInfo> dedupe_artists_by_name(std::vector<ArtistInfo> artists);

// title_feat_key (two titles are the same title when these are equal) is in base/text.h.

// The catalogue's stand-ins for an unknown date: "0000-00-00" and "1900-01-01".
bool is_placeholder_release_date(std::string_view date);

// Not empty and ASCII digits only.
bool is_all_digits(std::string_view text);

} // namespace vorna
