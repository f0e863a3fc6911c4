#pragma once
// The themes to choose from: the seven built-in themes, then one per folder of the themes folder in
// the data folder, sorted by name; a user theme of an earlier theme's name takes its place.
#include <filesystem>
#include <string_view>
#include <vector>

#include "themes/theme.h"

namespace vorna {

// The hidden theme, the seventh built-in, shown once found (or while it is the current theme).
inline constexpr std::string_view hidden_theme = "Wobble";

// Each theme file is read whole up to this size; a larger one counts as unreadable.
inline constexpr uintmax_t theme_file_limit = 1024 * 1024;

// The built-in themes and the themes folder of the data folder. Never fails.
std::vector<Theme> load_themes();
// The same over a given themes folder (tests, and the data folder's "themes").
std::vector<Theme> load_themes_from(const std::filesystem::path& themes_folder);

// One built-in theme's three stored texts.
struct BuiltinThemeText {
    std::string_view name;
    std::string_view color_ini;
    std::string_view user_css;
    std::string_view theme_toml;
};
// The seven, in list order.
std::vector<BuiltinThemeText> builtin_theme_texts();

} // namespace vorna
