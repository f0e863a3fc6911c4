// The songs a loaded page shows, for the walk over every copy of a song. The page records come
// with the catalogue client; until they do, a page holds no song this walk can reach.
#include "app/song_copies.h"

namespace vorna {

void visit_page_songs(PageEntry&, const std::function<void(Track&)>&) {}

std::optional<std::string> resolved_artist_id(const PageData&) { return std::nullopt; }

} // namespace vorna
