#pragma once
// One row of a song table: its drawing in every state and what it does with the pointer and the
// keyboard; requests go into the table's action list.
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

#include "gui/ui.h"
#include "widgets/song_action.h"
#include "widgets/song_table.h"

namespace vorna {

struct SongRowArgs {
    gui::Id id = 0;
    std::string_view table_id;
    size_t index = 0;
    const Track* song = nullptr;
    std::span<const Track> songs;
    const std::unordered_set<uint64_t>* selection = nullptr;
    const SongTableContext* context = nullptr;
    SongActions* actions = nullptr;
};

void song_row(gui::Ui& ui, const SongRowArgs& args);

// "Title by Artist, 3:07", without the duration when none is known.
std::string song_row_label(const Track& song);
// The duration a row shows, in seconds (0: none).
uint32_t shown_duration(const Track& song);
std::string duration_text(uint32_t seconds);

// The body of both row menus: the selection menu for two or more selected rows, else the song menu.
void row_menu_body(gui::Ui& ui, std::span<const size_t> selected, std::span<const Track> songs,
                   const SongTableContext& cx, SongActions& actions, size_t row, const Track& song, bool liked);
void selection_menu(gui::Ui& ui, std::span<const size_t> selected, std::span<const Track> songs,
                    const SongTableContext& cx, SongActions& actions);

// The playing-bars glyph centred at c.
void playing_bars(gui::Ui& ui, ImVec2 c);

} // namespace vorna
