#pragma once
// Files built into the program from assets/, by their path inside it.
#include <cstdint>
#include <span>
#include <string_view>

namespace vorna {

struct EmbeddedAsset {
    const char* path;
    const unsigned char* begin;
    const unsigned char* end;
};

// Ends with an entry whose path is null.
extern const EmbeddedAsset embedded_assets[];

// The bytes of the file at that path ("themes/default/color.ini"); empty when there is none.
std::span<const uint8_t> embedded_asset(std::string_view path);
inline std::string_view embedded_text(std::string_view path) {
    const auto bytes = embedded_asset(path);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace vorna
