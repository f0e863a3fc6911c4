#pragma once
// The accounts server's corrections to an artist page (songs and albums to hide, to add by number,
// to look up by ISRC or UPC) merged into the page's lists, and the namesake artist they point to.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/records.h"
#include "library/track.h"
#include "online/accounts/fixes.h"
#include "online/deezer/deezer_records.h"

namespace vorna {

// The texts beginning with the prefix, the prefix removed; only those with a non-empty, all-digit
// number, since the number goes into a request path.
std::vector<std::string> prefixed_refs(const std::vector<std::string>& refs, std::string_view prefix);

bool credits_include_artist(const std::string& number, const std::string& name_key,
                            const std::vector<DzArtist>& artists);

// Changes the three lists in place; gives the namesake's catalogue number, if any.
std::optional<std::string> apply_artist_extras(const ArtistRef& page_artist, const ArtistExtra& extras,
                                               std::vector<Track>& page_songs,
                                               std::vector<AlbumInfo>& page_albums,
                                               std::vector<AlbumInfo>& namesake_albums);

} // namespace vorna
