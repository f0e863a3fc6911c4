/*
 * Checks a number's whole shape by hand and only then lets std::from_chars compute the value, so
 * "inf" or "nan" is refused before it gets that far.
 */
#include "themes/numbers.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace vorna {

std::optional<double> parse_decimal(std::string_view s) {
    size_t i = 0;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    auto digits = [&] {
        const size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        return i - from;
    };
    // Digits on both sides of the point count together: "5." and ".5" pass, a lone "." or "-" has
    // none and fails.
    size_t n = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        n += digits();
    }
    if (n == 0)
        return std::nullopt;
    // from_chars reports too large and too small with the same error, so the exponent's sign
    // decides below: 1e999 gives infinity, 1e-999 gives 0.
    bool tiny = false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        tiny = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digits() == 0)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    // from_chars takes no leading "+".
    std::string_view body = s[0] == '+' ? s.substr(1) : s;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec == std::errc::result_out_of_range) {
        if (tiny)
            return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (ec != std::errc() || ptr != body.data() + body.size())
        return std::nullopt;
    return value;
}

} // namespace vorna
