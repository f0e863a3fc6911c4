#pragma once
// Song lists as tables: a column header, then one 56-px row per song, of which only the rows in
// view (plus six on each side) are laid out; the rest is exact empty space. The table and its
// rows keep nothing of the library or the selection: it all comes in each frame through the
// context record, borrowed from the App, and every request goes into the page's action list.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "gui/ui.h"
#include "widgets/song_action.h"

namespace vorna {

struct ViewCount {
    uint64_t views = 0;
    uint64_t fetched_at = 0;
};

// Borrowed for one frame; nothing is copied.
struct SongTableContext {
    std::optional<std::string_view> playing_id;
    std::span<const std::string> playlist_titles;
    const std::unordered_map<std::string, uint64_t>* added_at = nullptr;     // enables "Date added"
    const std::unordered_map<std::string, ViewCount>* view_counts = nullptr; // enables "Views"
    std::optional<std::string_view> highlight_id;
    double highlight_since = 0;
    uint64_t number_offset = 0;
    std::string_view selection_owner;
    const std::unordered_set<uint64_t>* selected_rows = nullptr;
    const std::unordered_set<std::string>* liked_ids = nullptr;
    const std::unordered_set<std::string>* downloaded_ids = nullptr;
    bool is_playing = false;
    bool can_remove = false;
    bool queue_mode = false;
    bool compact = false;
    // The clock for "Date added" (Unix seconds); none reads the system clock.
    std::optional<uint64_t> now_unix;

    bool liked(const std::string& id) const { return liked_ids && liked_ids->count(id); }
    bool downloaded(const std::string& id) const {
        return downloaded_ids && !downloaded_ids->empty() && downloaded_ids->count(id);
    }
};

// This table's selection: the App's when it owns it, else empty.
const std::unordered_set<uint64_t>& table_selection(const SongTableContext& cx, std::string_view table_id);

// The columns of a row or header of width w (the same rules for both).
struct SongColumns {
    bool date = false, views = false, album = false;
    float base = 0;                // A, from the left edge
    float views_right = 0;         // from the left edge
    float album_start = 0, album_end = 0;
    float title_end = 0;
};
SongColumns song_columns(float left, float right, const SongTableContext& cx);

inline constexpr float song_row_height = 56;

void song_table(gui::Ui& ui, std::string_view table_id, std::span<const Track> songs, const SongTableContext& cx,
                SongActions& actions);

} // namespace vorna
