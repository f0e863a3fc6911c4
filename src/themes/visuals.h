#pragma once
// The toolkit's own widgets, panels and windows in the colours and corners of a look.
#include "gui/theme.h"
#include "themes/look.h"

namespace vorna {

gui::Visuals look_visuals(const ThemeLook& look);

} // namespace vorna
