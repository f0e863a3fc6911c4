/*
 * Looks up a built-in font by scanning the table for the first equal key.
 */
#include "gui/fonts_data.h"

namespace vorna {

std::span<const uint8_t> embedded_font(std::string_view key) {
    for (size_t i = 0; i < embedded_font_count; ++i)
        if (key == embedded_fonts[i].key)
            return {embedded_fonts[i].begin, embedded_fonts[i].end};
    return {};
}

} // namespace vorna
