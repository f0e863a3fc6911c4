#pragma once
// Inputs of many records or long runs: one unit again and again.
#include <cstddef>
#include <string>
#include <string_view>

namespace vorna::test {

inline std::string repeated(std::string_view unit, size_t n) {
    std::string out;
    out.reserve(unit.size() * n);
    for (size_t i = 0; i < n; ++i)
        out += unit;
    return out;
}

} // namespace vorna::test
