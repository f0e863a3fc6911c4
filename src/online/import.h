#pragma once
#include <string>
#include <string_view>
#include <utility>

namespace vorna {

// Artist and title read from a video's title and its channel name: bracketed video words
// ("(Official Video)", "[HD]", ...) dropped, "Artist - Title" split at the first separator kind that
// occurs, otherwise the channel without " - Topic" / "VEVO" as the artist.
std::pair<std::string, std::string> clean_import_title(std::string_view title, std::string_view channel);

} // namespace vorna
