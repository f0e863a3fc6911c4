#pragma once
// The themes section of the settings page: a card per theme with a preview in its own colours, the
// themes folder buttons ("Open themes folder", "Make a copy" of a built-in theme) and the theme's
// notes. Also the preview itself, which the first-run setup's theme cards paint too.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "gui/ui.h"
#include "themes/theme.h"

namespace vorna::pages {

// A miniature window in the scheme's colours filling rect; the corner radius is the applied look's
// medium one. Paints only.
void paint_theme_preview(gui::Ui& ui, const ImRect& rect, const ColorScheme& scheme);

// The cards; returns the name of a theme picked this frame (never the current one).
std::optional<std::string> theme_picker_ui(gui::Ui& ui, std::string_view scheme, bool found_secret_theme,
                                           std::span<const Theme> themes, std::string_view theme);

// The first theme named `name` (ASCII case-blind), else the first; null when there is none.
const Theme* current_theme(std::span<const Theme> themes, std::string_view name);

// A built-in theme's three texts, by exact name.
struct ThemeTexts {
    std::string color_ini, user_css, theme_toml;
};

// Writes the texts into a new folder of the themes folder, "{name} (my copy)", or "(my copy 2)",
// "(my copy 3)" … when that exists, with the same name in theme.toml. Returns the new folder;
// failure: "Couldn't make the copy ({})" with the reason (files written before stay).
Result<std::filesystem::path> make_theme_copy(const std::filesystem::path& themes_folder, std::string_view name,
                                              const ThemeTexts& texts);

// "Open themes folder" and, for a built-in theme, "Make a copy".
void theme_files_buttons_ui(gui::Ui& ui, const std::filesystem::path& themes_folder, const Theme& theme,
                            const std::function<void(std::string)>& toast);
void theme_notes_ui(gui::Ui& ui, const std::vector<std::string>& problems);

// The three stored files of the built-in theme of that name; none for any other name.
std::optional<ThemeTexts> builtin_theme_files(std::string_view name);

} // namespace vorna::pages
