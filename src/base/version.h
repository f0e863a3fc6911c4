#pragma once
// The program's version, from the build.
#include <string_view>

namespace vorna {

inline constexpr std::string_view program_version = VORNA_VERSION;

} // namespace vorna
