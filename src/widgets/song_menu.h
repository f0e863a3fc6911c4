#pragma once
// The context menu of one song, its "Add to playlist" and "Share" submenus, and the "Add to
// playlist" submenu of a selection. Entries append song actions; nothing else changes.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gui/ui.h"
#include "widgets/song_action.h"

namespace vorna {

struct SongMenuContext {
    std::optional<size_t> row_index; // only for a song-table row
    std::span<const std::string> playlist_titles;
    bool is_liked = false;
    bool can_remove = false;
    bool queue_mode = false;
    bool is_downloaded = false;
};

void song_menu(gui::Ui& ui, const Track& song, const SongMenuContext& context, SongActions& actions);
void add_to_playlist_menu(gui::Ui& ui, const Track& song, std::span<const std::string> playlist_titles,
                          SongActions& actions);
void add_selection_to_playlist_menu(gui::Ui& ui, std::span<const Track> songs,
                                    std::span<const std::string> playlist_titles, SongActions& actions);
void share_menu(gui::Ui& ui, const Track& song, SongActions& actions);

// "dz:" and an unsigned 64-bit decimal (an optional "+", digits, no overflow).
bool is_catalog_song_id(std::string_view id);
// Not empty and ASCII digits only.
bool is_catalog_id(std::string_view id);

} // namespace vorna
