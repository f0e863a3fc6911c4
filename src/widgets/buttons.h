#pragma once
// The round play button, the pill button and its rows, icon and more-options buttons, chips and
// the heart button that saves an album or playlist. Each reserves its exact size, reports itself, draws the
// focus ring and returns its response; the caller acts on the click.
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "gui/ui.h"

namespace vorna {

gui::Response round_play_button(gui::Ui& ui, float diameter, bool playing);
inline constexpr float pill_height = 34;
gui::Response pill_button(gui::Ui& ui, std::string_view glyph, std::string_view label);
// The width pill_button takes (the label is translated there).
float pill_width(gui::Ctx& ctx, std::string_view glyph, std::string_view label);
// A row of pills that goes on to a further line, `gap` below, where the next one no longer fits:
// `draw` draws pill i into the line's region, in which it should take widths[i]. Takes the height
// of its lines.
void pill_lines(gui::Ui& ui, float gap, std::span<const float> widths,
                const std::function<void(gui::Ui&, size_t)>& draw);
struct IconToggle {
    std::string_view label;
    bool on = false;
};
gui::Response icon_button(gui::Ui& ui, std::string_view glyph, float size, Color color, std::string_view tooltip,
                          std::optional<IconToggle> toggle = std::nullopt);
gui::Response more_button(gui::Ui& ui, float size, std::string_view tooltip);
gui::Response chip(gui::Ui& ui, std::string_view label, bool selected);
gui::Response library_heart_button(gui::Ui& ui, bool saved);

// Glyphs.
inline constexpr std::string_view glyph_play = "\xee\x8f\x90";  // U+E3D0
inline constexpr std::string_view glyph_pause = "\xee\x8e\x9e"; // U+E39E
inline constexpr std::string_view glyph_heart = "\xee\x8a\xa8"; // U+E2A8

} // namespace vorna
