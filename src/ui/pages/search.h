#pragma once
// The search results page: the filter chips, the top result card beside the first songs, more
// songs, artists (with the rule that hides joint credits and little-known namesakes of the artist
// the search settled on), albums, EPs, singles, the "Songs like {}" sections, profiles and
// playlists. Everything comes from the search's page data; the filter chip is kept for the run.
#include <cstdint>
#include <string_view>
#include <vector>

#include "gui/ui.h"
#include "library/records.h"

namespace vorna {
class App;
struct CatalogResults;
} // namespace vorna

namespace vorna::pages {

enum class SearchFilter : uint8_t { All, Songs, Artists, Albums, Eps, Singles, Playlists };

// The albums of one kind: "ep", "single", or every other record type.
std::vector<AlbumInfo> albums_of_kind(const std::vector<AlbumInfo>& albums, SearchFilter kind);

// The artists a search shows, in their order: no cover versions, and beside the top artist no joint
// credits naming it and no artist with under a hundredth of its fans (when it has 100 or more).
std::vector<ArtistInfo> shown_artists(const CatalogResults& results);

// The kept filter chip (All when none was chosen in this run).
SearchFilter search_filter(gui::Ctx& ctx);
void set_search_filter(gui::Ctx& ctx, SearchFilter filter);

// The page body for Page::Search with the query as typed.
void search_page(App& app, gui::Ui& ui, std::string_view query);

} // namespace vorna::pages
