#pragma once
// The rows of the search dropdown, built from plain inputs every frame it is open: the recent
// searches while the field is empty; otherwise up to four completions (the typed text first) and up
// to six instant results picked from the search results already loaded for exactly that text,
// ranked with the user's taste. Makes no request and changes nothing.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "library/records.h"
#include "library/taste.h"
#include "library/track.h"
#include "online/search/search.h"

namespace vorna::ui {

// One instant result.
using SearchHit = std::variant<ArtistInfo, AlbumInfo, PlaylistInfo, Track>;

struct SearchRow {
    enum class Kind : uint8_t { Recent, Suggestion, Hit };
    Kind kind = Kind::Suggestion;
    std::string text;              // Recent and Suggestion rows
    std::optional<SearchHit> hit;  // Hit rows
};

struct DropdownRows {
    std::vector<SearchRow> rows;
    std::vector<bool> in_library; // one per row: the hit is followed or liked
};

inline constexpr size_t dropdown_suggestion_rows = 4;
inline constexpr size_t dropdown_hit_rows = 6;
inline constexpr size_t dropdown_rows_per_kind = 3;

// Appends the candidate when its normal form is not empty, begins with p (byte for byte, at least as
// long) and was not taken yet.
void push_suggestion(std::string_view p, std::unordered_set<std::string>& taken, std::string candidate,
                     std::vector<std::string>& list);

// query: the trimmed text, case kept; suggestions: the cached list of its lower-cased form; results:
// the loaded search results for exactly query.
DropdownRows build_dropdown_rows(std::string_view query,
                                 const std::vector<std::string>& recent_searches,
                                 const std::vector<std::string>* suggestions, const CatalogResults* results,
                                 const TasteProfile& profile);

} // namespace vorna::ui
