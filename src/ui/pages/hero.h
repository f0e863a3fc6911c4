#pragma once
// The large header of the list and detail pages: the cover, the kind line, the title and a line of
// links and detail over a tinted band, as a banner (cover at the left) or, for round pictures under
// a theme that asks for it, a full-bleed band filled by the picture. It draws and reports; the page
// acts on the response.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "gui/response.h"
#include "gui/ui.h"

namespace vorna::pages {

struct HeroItem {
    std::optional<std::string_view> cover;
    std::string_view kind;
    std::string_view title;
    std::string_view detail;
    std::string_view icon;
    std::vector<std::string_view> links;
    bool editable = false;
    bool round = false;
};

struct HeroResponse {
    std::optional<size_t> link_clicked;
    std::optional<gui::Response> cover;
    bool rename_clicked = false;
};

inline constexpr float banner_height = 192;
inline constexpr float fullbleed_height = 260;

// Title size when the theme sets none: 44 points up to 28 characters, 30 from 29 on.
float hero_title_size(std::string_view title);

HeroResponse page_hero(gui::Ui& ui, const HeroItem& item);

} // namespace vorna::pages
