#pragma once
// The tile of an album, artist, playlist or place: artwork, title and subtitle, a hover highlight
// and, on square cards, a Play button that slides in while hovered. It reports what happened; the
// caller opens, plays or prefetches.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gui/ui.h"

namespace vorna {

struct CardItem {
    std::string subtitle;
    gui::Id id = 0;
    std::string_view title;
    std::optional<std::string> artwork;
    std::optional<std::string> badge;
    bool round = false;
};

enum class CardResponse : uint8_t { Nothing = 0, Open = 1, Play = 2, Hovered = 3 };

CardResponse media_card(gui::Ui& ui, float width, const CardItem& item);

// True in the one frame in which the widget completes 0.25 s of uninterrupted hover.
bool hover_delay(gui::Ui& ui, gui::Id id, bool hovered);
void letter_placeholder(gui::Ui& ui, const ImRect& rect, std::string_view name, uint8_t radius);
void gradient_rect(gui::Ui& ui, const ImRect& rect, Color top, Color bottom);
// The placeholder's letter: the first letter or digit, upper-cased; "?" when there is none.
std::string placeholder_letter(std::string_view name);

} // namespace vorna
