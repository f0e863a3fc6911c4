/*
 * Turns the three texts of a theme into one Theme. color.ini is read line by line into raw
 * sections, each section is resolved into twelve colours whose fallbacks build on colours set
 * before them, and each resolved scheme is then checked for contrast. Line notes and contrast
 * notes go through one FileNotes and share its limit, so finish() has to come after both.
 * theme.toml is read before color.ini and user.css after it, all three with the same problems
 * list.
 */
#include "themes/theme.h"

#include <fmt/format.h>

#include "base/unicode.h"
#include "themes/colors.h"
#include "themes/notes.h"
#include "themes/theme_toml.h"

namespace vorna {

namespace {

// The first value of the section under one of the keys.
std::optional<Color> first_key(const RawScheme& raw, std::initializer_list<std::string_view> keys) {
    // The order of the keys decides, not the order in the file: a section with both "bg" and
    // "main" gives the colour of "main" when that is listed first.
    for (std::string_view k : keys)
        if (auto it = raw.keys.find(k); it != raw.keys.end())
            return it->second;
    return std::nullopt;
}

} // namespace

std::vector<RawScheme> read_color_ini(std::string_view text, FileNotes& notes) {
    std::vector<RawScheme> sections;
    text = without_byte_order_mark(text);
    size_t pos = 0;
    int number = 0;
    // The bound is inclusive, so an empty text and the empty piece after a final newline each get
    // one pass, which ends at the empty-line check.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        const bool last = end == std::string_view::npos;
        if (last)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r' && !last)
            line.remove_suffix(1);
        // A semicolon starts a comment anywhere in the line, and it is cut before the line is
        // looked at, so a line holding just a comment counts as empty.
        if (const size_t semi = line.find(';'); semi != std::string_view::npos)
            line = line.substr(0, semi);
        line = trim_white_space(line);
        if (line.empty()) {
            if (last)
                break;
            continue;
        }
        const size_t eq = line.find('=');
        // A "#" line is a comment only without an "=": "#main = 101010" goes on and is handled as
        // the key "#main".
        if (line[0] == '#' && eq == std::string_view::npos)
            continue;
        // Tested before the "=" is used, so "[a=b]" is a section named "a=b"; "[]" is a section
        // with an empty name.
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
            // The header past the limit ends the reading altogether. Skipping just the header
            // would put its keys into the section before it.
            if (sections.size() == color_scheme_limit) {
                notes.add("color.ini line {}: only the first {} color schemes are read", number,
                          color_scheme_limit);
                break;
            }
            sections.push_back(RawScheme{std::string(trim_white_space(line.substr(1, line.size() - 2))), {}});
            continue;
        }
        if (eq == std::string_view::npos) {
            notes.add("color.ini line {}: expected key = color", number);
            continue;
        }
        std::string key = lowercase_text(trim_white_space(line.substr(0, eq)));
        // Only the first word after the "=" is the value; further words on the line are ignored
        // without a note.
        const auto words = split_white_space(line.substr(eq + 1));
        const std::string_view value = words.empty() ? std::string_view() : words.front();
        const auto color = parse_color(value);
        if (!color) {
            notes.add("color.ini line {}: \"{}\" isn't a color", number, excerpt(value));
            continue;
        }
        // Colours above the first header go into a section named "Base", made only once a colour
        // has been read, so a file without headers still gives a scheme.
        if (sections.empty())
            sections.push_back(RawScheme{"Base", {}});
        sections.back().keys[std::move(key)] = *color;
        if (last)
            break;
    }
    return sections;
}

std::vector<RawScheme> read_color_ini(std::string_view text, std::vector<std::string>& problems) {
    FileNotes notes(problems, "color.ini");
    // The overload called here leaves finish() to its caller, which lets parse_theme add contrast
    // notes under the same limit.
    auto sections = read_color_ini(text, notes);
    notes.finish();
    return sections;
}

ColorScheme default_scheme() {
    ColorScheme s;
    s.name = "Dark";
    const LookColors c = builtin_dark_colors();
    s.main = c.main;
    s.sidebar = c.sidebar;
    s.card = c.card;
    s.highlight = c.highlight;
    s.highlight_elevated = c.highlight_elevated;
    s.border = c.border;
    s.text = c.text;
    s.subtext = c.subtext;
    s.text_faint = c.text_faint;
    s.button = c.button;
    s.button_active = c.button_active;
    s.player = c.player;
    return s;
}

ColorScheme resolve_scheme(const RawScheme& raw) {
    // Resolves a copy, so the rules stand in one place and the caller's section keeps its name and
    // keys.
    return resolve_scheme(RawScheme(raw));
}

ColorScheme resolve_scheme(RawScheme&& raw) {
    ColorScheme s;
    // The order of the steps matters: main and text come first because the blends use them,
    // sidebar before player, subtext before text_faint and button before button_active.
    const auto main = first_key(raw, {"main", "bg", "background"});
    s.main = main.value_or(Color::hex(0x0b0b0e));
    // Dark text is chosen only when the section itself names a main colour that isn't dark;
    // otherwise the fallback is the light text.
    s.text = first_key(raw, {"text"})
                 .value_or(main && !s.main.dark() ? Color::hex(0x14141a) : Color::hex(0xededf1));
    s.sidebar = first_key(raw, {"sidebar"}).value_or(s.main);
    s.subtext = first_key(raw, {"subtext", "text-muted"}).value_or(blend_toward(s.text, s.main, 0.35f));
    s.button = first_key(raw, {"button", "accent"}).value_or(Color::hex(0x7c3aed));
    // The surfaces a section leaves out are blended from main toward text in rising shares: 0.05
    // for cards, 0.09 for highlight, 0.14 for the elevated highlight and 0.18 for the border.
    s.card = first_key(raw, {"card", "surface"}).value_or(blend_toward(s.main, s.text, 0.05f));
    s.highlight =
        first_key(raw, {"highlight", "surface-hover"}).value_or(blend_toward(s.main, s.text, 0.09f));
    s.highlight_elevated = first_key(raw, {"highlight-elevated", "selected-row", "surface-active"})
                               .value_or(blend_toward(s.main, s.text, 0.14f));
    s.border = first_key(raw, {"border", "misc"}).value_or(blend_toward(s.main, s.text, 0.18f));
    s.text_faint = first_key(raw, {"text-faint"}).value_or(s.subtext);
    s.button_active = first_key(raw, {"button-active", "accent-text"}).value_or(s.button);
    s.player = first_key(raw, {"player"}).value_or(s.sidebar);
    // Moved last, since each look-up above still reads raw.keys.
    s.name = std::move(raw.name);
    s.keys = std::move(raw.keys);
    return s;
}

LookColors scheme_colors(const ColorScheme& s) {
    // Filled by position with twelve values of one type, so a swapped pair would still compile;
    // the order has to follow the members of LookColors.
    return LookColors{s.main, s.sidebar, s.card,       s.highlight, s.highlight_elevated, s.border,
                      s.text, s.subtext, s.text_faint, s.button,    s.button_active,      s.player};
}

void note_low_contrast(const ColorScheme& s, FileNotes& notes) {
    struct Pair {
        std::string_view fg_label, bg_label;
        Color fg, bg;
    };
    // Twenty pairs in all: five backgrounds with two texts, four with two more, and two single
    // pairs. Five schemes that fail every pair would fill the default limit of 100 notes by
    // themselves.
    std::vector<Pair> pairs;
    const std::pair<std::string_view, Color> first_backs[] = {{"background", s.main},
                                                              {"sidebar", s.sidebar},
                                                              {"cards", s.card},
                                                              {"hovered rows", s.highlight},
                                                              {"selected rows", s.highlight_elevated}};
    for (const auto& [label, bg] : first_backs) {
        pairs.push_back({"text", label, s.text, bg});
        pairs.push_back({"secondary text", label, s.subtext, bg});
    }
    const std::pair<std::string_view, Color> second_backs[] = {
        {"background", s.main}, {"sidebar", s.sidebar}, {"cards", s.card}, {"player bar", s.player}};
    for (const auto& [label, bg] : second_backs) {
        pairs.push_back({"faint text", label, s.text_faint, bg});
        pairs.push_back({"accent text", label, s.button_active, bg});
    }
    pairs.push_back({"text", "player bar", s.text, s.player});
    pairs.push_back({"white text", "accent", Color{255, 255, 255, 255}, s.button});
    for (const Pair& p : pairs) {
        const double ratio = contrast_ratio(p.fg, p.bg);
        // The unrounded ratio is compared, so 4.46 is noted even though it prints as 4.5:1.
        if (ratio < 4.5)
            notes.add("{}: {} on {} is {:.1f}:1 (needs 4.5:1)", excerpt(s.name), p.fg_label, p.bg_label,
                      ratio);
    }
}

std::vector<std::string> contrast_warnings(const ColorScheme& s) {
    std::vector<std::string> out;
    // With this limit no note is merely counted, so there is no closing line to write and finish()
    // isn't needed.
    FileNotes notes(out, "color.ini", SIZE_MAX);
    note_low_contrast(s, notes);
    return out;
}

Theme parse_theme(std::string_view fallback_name, std::string_view color_ini, std::string_view user_css,
                  std::string_view theme_toml, std::optional<std::filesystem::path> folder, bool builtin) {
    Theme theme;
    TomlTheme toml = parse_theme_toml(theme_toml, theme.problems);
    // The line notes and the contrast warnings are color.ini's notes, bounded together.
    FileNotes ini_notes(theme.problems, "color.ini");
    std::vector<RawScheme> raw = read_color_ini(color_ini, ini_notes);
    // Sections without a single readable colour go before resolving, else a bare header would
    // become a scheme made up of fallbacks. They have already counted toward the reader's section
    // limit.
    std::erase_if(raw, [](const RawScheme& r) { return r.keys.empty(); });
    if (raw.empty())
        theme.schemes.push_back(default_scheme());
    else
        for (RawScheme& r : raw)
            theme.schemes.push_back(resolve_scheme(std::move(r)));
    // Runs on the resolved schemes, so colours that were worked out and the default scheme are
    // measured as well.
    for (const ColorScheme& s : theme.schemes)
        note_low_contrast(s, ini_notes);
    // Called before user.css is read, so the closing count stands directly behind the color.ini
    // notes it belongs to.
    ini_notes.finish();
    theme.styles = parse_user_css(user_css, theme.problems);
    // A name of nothing but white space counts as absent. Trimming serves this test alone: a name
    // that passes is stored with its outer spaces.
    const bool has_name = toml.name && !trim_white_space(*toml.name).empty();
    theme.name = has_name ? std::move(*toml.name) : std::string(fallback_name);
    theme.author = std::move(toml.author).value_or("");
    theme.description = std::move(toml.description).value_or("");
    theme.folder = std::move(folder);
    theme.layout = toml.layout;
    theme.builtin = builtin;
    return theme;
}

} // namespace vorna
