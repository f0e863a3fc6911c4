#pragma once
// One entry of the sidebar: a row with an icon or picture, its label and a count, or in the
// compact form a tile with the icon over a short label.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gui/ui.h"

namespace vorna::ui {

struct SidebarEntry {
    std::optional<std::string> picture;
    std::string_view icon;
    std::string_view label;
    bool translate = true; // user names (playlists) are shown as they are
    bool tall = false;      // the row height of a picture, also while it has none
    bool selected = false;
    bool show_count = false;
    uint64_t count = 0;
};

// The memory key of the selected entry's left-middle point in this frame.
gui::Id sidebar_anchor_key();

// An entry's height: a tile in the compact form, else a row (taller for a picture).
float sidebar_entry_height(bool compact, bool tall);
gui::Response sidebar_entry(gui::Ui& ui, bool compact, const SidebarEntry& entry);
// The compact form's short label of a navigation label, or the label itself.
std::string_view compact_label(std::string_view english);

} // namespace vorna::ui
