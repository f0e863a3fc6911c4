#pragma once
// The result of a fallible operation: a value, or a user-facing error text.
#include <string>

#include <tl/expected.hpp>

namespace vorna {

template <typename T> using Result = tl::expected<T, std::string>;

inline tl::unexpected<std::string> fail(std::string text) { return tl::unexpected<std::string>(std::move(text)); }

} // namespace vorna
