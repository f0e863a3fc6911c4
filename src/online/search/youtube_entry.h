#pragma once
// The search page's search entry: a pasted YouTube video link becomes the video's title and channel
// (through oEmbed), searched as text; other text goes to the catalogue search, completed around a
// named artist, with looser forms of the text when nothing is found.
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "online/search/search.h"

namespace vorna {

// The search page's search: a YouTube video link becomes its oEmbed title and channel, searched as
// text; other text goes to the catalogue search, completed around a named artist, with looser
// retries when nothing is found. The failure is a finished text for the page.
Result<CatalogResults> youtube_search_entry(std::string_view query);
// The same with the catalogue calls given (tests).
Result<CatalogResults> youtube_search_entry(std::string_view query, const CatalogClient& client);

// The 11-character video id of a YouTube link (watch, short link, shorts, live), or none when the
// text is no video link.
std::optional<std::string> youtube_link_video_id(std::string_view text);

// The oEmbed reply: both keys required, nothing but white space after the value.
struct OEmbed {
    std::string title;
    std::string author_name;
};
Result<OEmbed> read_oembed(std::string_view body);

// The oEmbed link for a video id.
std::string youtube_oembed_url(std::string_view video_id);

// A catalogue query from a video's title and channel: artist and title joined by one space.
std::string video_title_to_query(std::string_view title, std::string_view channel);

// True when every word of the query occurs as a whole word in the song's title and artist line.
bool dz_track_matches_query(std::string_view query, const Track& song);

} // namespace vorna
