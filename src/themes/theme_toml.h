#pragma once
// theme.toml of a theme: its name, author and description, and the [layout] choices.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "themes/look.h"

namespace vorna {

struct TomlTheme {
    std::optional<std::string> name;
    std::optional<std::string> author;
    std::optional<std::string> description;
    ThemeLayout layout;
};

// Never fails: a file the reader refuses counts as empty after one "theme.toml: ..." line; a word
// that is no choice adds a line and keeps that choice's default.
TomlTheme parse_theme_toml(std::string_view text, std::vector<std::string>& problems);

// 0 for the first word, 1 for the second, none for the default (absent or not one of them).
std::optional<int> parse_layout_choice(std::vector<std::string>& problems, std::string_view key,
                                       const std::optional<std::string>& value, std::string_view first,
                                       std::string_view second);

} // namespace vorna
