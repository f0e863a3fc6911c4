#pragma once
// The UI font files built into the program.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vorna {

struct EmbeddedFont {
    const char* key;
    const unsigned char* begin;
    const unsigned char* end;
};

extern const EmbeddedFont embedded_fonts[];
extern const size_t embedded_font_count;

// The bytes of the font under that key ("Geist-Regular" … "Inter-Bold", "phosphor",
// "phosphor-fill"); empty when the build had no such file.
std::span<const uint8_t> embedded_font(std::string_view key);

} // namespace vorna
