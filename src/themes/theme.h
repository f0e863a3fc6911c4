#pragma once
// One theme: its colour schemes from color.ini (missing colours worked out from the others, with
// contrast warnings), its part styles from user.css, its name and layout from theme.toml, and
// everything that went wrong while reading them.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/color.h"
#include "themes/look.h"
#include "themes/user_css.h"

namespace vorna {

struct ColorScheme {
    std::string name;
    // Every key whose value read as a colour, lower-cased; the later line of a key wins.
    std::map<std::string, Color, std::less<>> keys;
    Color main;
    Color sidebar;
    Color card;
    Color highlight;
    Color highlight_elevated;
    Color border;
    Color text;
    Color subtext;
    Color text_faint;
    Color button;
    Color button_active;
    Color player;
    bool operator==(const ColorScheme&) const = default;
};

struct Theme {
    std::string name;
    std::string author;
    std::string description;
    std::vector<ColorScheme> schemes;            // never empty
    std::vector<std::string> problems;           // English, shown as they are
    std::optional<std::filesystem::path> folder; // none for the built-in themes
    ThemeStyles styles;
    ThemeLayout layout;
    bool builtin = false;
};

// Never fails: what goes wrong becomes a line in problems.
Theme parse_theme(std::string_view fallback_name, std::string_view color_ini, std::string_view user_css,
                  std::string_view theme_toml, std::optional<std::filesystem::path> folder, bool builtin);

// A section of color.ini with what it holds, before the missing colours are worked out.
struct RawScheme {
    std::string name;
    std::map<std::string, Color, std::less<>> keys;
};
// Sections past this many are not read (with a note): a list of schemes that long is of no use, and
// each costs far more memory than its lines.
inline constexpr size_t color_scheme_limit = 100;
class FileNotes;
std::vector<RawScheme> read_color_ini(std::string_view text, std::vector<std::string>& problems);
std::vector<RawScheme> read_color_ini(std::string_view text, FileNotes& notes);
ColorScheme resolve_scheme(const RawScheme& raw);
ColorScheme resolve_scheme(RawScheme&& raw);
// "Dark" with the built-in dark colours and no keys.
ColorScheme default_scheme();
// The scheme's twelve colours in role order.
LookColors scheme_colors(const ColorScheme& scheme);
// One line per pair of colours below 4.5:1, in the fixed order of the pairs.
std::vector<std::string> contrast_warnings(const ColorScheme& scheme);
void note_low_contrast(const ColorScheme& scheme, FileNotes& notes);

} // namespace vorna
