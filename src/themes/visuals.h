#pragma once
// The toolkit's own widgets, panels and windows in the colours and corners of a look.
#include "gui/controls.h"
#include "gui/theme.h"
#include "themes/look.h"

namespace vorna {

gui::Visuals look_visuals(const ThemeLook& look);
// The toolkit's controls (combo boxes, check boxes, sliders, text buttons) in the look's colours.
gui::ControlLook look_controls(const ThemeLook& look);

} // namespace vorna
