#pragma once
// A large cover for a song the catalogue does not know, from the iTunes Search API: one search by
// artist and title, the first result whose title and artist fit, its 100 px artwork link made 600 px.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vorna {

inline constexpr std::string_view itunes_base = "https://itunes.apple.com";

struct ItunesItem {
    std::string artist_name;
    std::string track_name;
    std::optional<std::string> artwork;
    bool operator==(const ItunesItem&) const = default;
};

// "{base}/search?term={artist} {title cut at its featuring marker}&entity=song&limit=8".
std::string itunes_search_url(std::string_view artist, std::string_view title);
// {"results":[…]}, strictly; a null name fails the whole reply. Only the results the search asks
// for (the first eight) are kept.
Result<std::vector<ItunesItem>> parse_itunes_reply(std::string_view body);
// The first fitting result's artwork as 600 px, or none (also when that result has no artwork).
std::optional<std::string> itunes_pick_cover(const std::vector<ItunesItem>& items, std::string_view artist,
                                             std::string_view title);
// Never fails: a failed request or an unreadable reply gives none.
std::optional<std::string> itunes_cover_lookup(const std::string& artist, const std::string& title);

} // namespace vorna
