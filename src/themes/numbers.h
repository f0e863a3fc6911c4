#pragma once
// Decimal numbers as theme files write them: an optional sign, digits with an optional fraction and
// an optional exponent; nothing else ("inf", "nan", hexadecimal and empty texts read as none).
#include <optional>
#include <string_view>

namespace vorna {

// Out-of-range values read as the infinity of their sign, or 0 when they are too small.
std::optional<double> parse_decimal(std::string_view text);

} // namespace vorna
