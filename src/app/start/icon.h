#pragma once
// The program's window icon, drawn in code: a green disc with a white note.
#include <cstdint>

#include "gui/viewport.h"

namespace vorna {

// size × size straight-alpha RGBA pixels; empty for a size of 0.
gui::WindowIcon program_icon(uint32_t size = 256);

} // namespace vorna
