#pragma once
// The on/off switch of settings rows and the thin slider of the player bar.
#include <optional>
#include <string_view>

#include "gui/ui.h"

namespace vorna {

// Flips on in place when clicked; the response is marked changed in that frame.
gui::Response toggle_switch(gui::Ui& ui, bool& on, std::string_view label, Color on_color, Color off_color);

struct SliderResult {
    gui::Response response;
    std::optional<float> value; // set by the pointer or the arrow keys this frame, in 0..1
};
SliderResult slim_slider(gui::Ui& ui, float width, float value, bool show_buffer, float buffer,
                         std::string_view label);

} // namespace vorna
