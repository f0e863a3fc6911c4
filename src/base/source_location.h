#pragma once
// Where something was asked for or raised: the caller's file and line. std::source_location needs a
// builtin that clang 14 lacks; these two builtins work in both compilers when used as default
// arguments.
#include <cstdint>

namespace vorna {

struct SourceLocation {
    const char* file = "";
    uint32_t line = 0;
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            uint32_t line = __builtin_LINE()) {
        return {file, line};
    }
};

} // namespace vorna
