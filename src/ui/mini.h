#pragma once
// The mini player window: its window options and the check of a remembered place.
#include <optional>
#include <utility>
#include <vector>

#include "gui/viewport.h"
#include "gui/repaint.h"

namespace vorna::ui {

inline constexpr float mini_width = 320, mini_height = 72;

// The viewport of the mini player: a fixed value mixed with the on-top choice, so that a change of
// it re-creates the window.
gui::ViewportId mini_viewport_id(bool on_top);

// The remembered place when the window would overlap the displays by at least 50 × 20 points;
// none (the platform places it) otherwise. Without display facts only a finite, plausible place
// is kept.
std::optional<std::pair<float, float>> mini_open_position(const std::optional<std::pair<float, float>>& saved,
                                                         const std::vector<gui::DisplayBounds>& displays);

gui::WindowOptions mini_window_options(bool on_top, std::optional<std::pair<float, float>> position);

} // namespace vorna::ui
