#pragma once
// Texts and numbers as lists, cards and headers show them: one line cut with "…", text links, a
// song's artist line of links, ages, short counts, thousands separators and the normal form of a
// search text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gui/ui.h"
#include "library/track.h"

namespace vorna {

gui::Galley ellipsis_text(gui::Ui& ui, std::string_view text, const FontId& font, Color color, float width);

// Placed at top_left, taking no space in the layout.
gui::Response text_link(gui::Ui& ui, gui::Id id, ImVec2 top_left, std::string_view text, const FontId& font,
                        Color color, float width);

struct ArtistLinks {
    gui::Response main;
    std::optional<ArtistRef> featured_clicked;
};
ArtistLinks artist_links(gui::Ui& ui, gui::Id salt, ImVec2 top_left, const Track& track, const FontId& font,
                         Color color, float width);

// English; "Today" and "Yesterday" go through tr where shown.
std::string relative_age_text(uint64_t time, uint64_t now);
std::string compact_count(uint64_t count);
std::string format_thousands(uint64_t count);
std::string normalize_query(std::string_view text);

} // namespace vorna
