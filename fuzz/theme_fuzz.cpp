// A user theme's three files over arbitrary bytes: theme.toml, then color.ini, then user.css, split
// at the first two NUL bytes (a seed without one is a theme.toml alone). Reading may report any
// problem but must never crash, hang or leak, and every theme keeps at least one colour scheme; the
// TOML reader is never handed a byte beyond ASCII.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "themes/theme.h"
#include "themes/toml_ascii.h"

using namespace vorna;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string_view parts[3];
    for (int i = 0; i < 3; ++i) {
        const size_t cut = i == 2 ? std::string_view::npos : rest.find('\0');
        parts[i] = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    }
    const Theme theme = parse_theme("Fuzz", parts[1], parts[2], parts[0], std::nullopt, false);
    if (theme.schemes.empty() || theme.name.empty())
        std::abort();
    if (const auto scanned = ascii_toml(parts[0]); const auto* ascii = std::get_if<AsciiToml>(&scanned))
        for (const char c : ascii->text)
            if (static_cast<unsigned char>(c) >= 0x80)
                std::abort();
    return 0;
}
