/*
 * Builds the list of themes from the embedded texts and the folders on disk. load_themes_from
 * copies the built-in themes, reads each subfolder into a Theme, sorts those by lower-cased name
 * and merges them in, either over an entry of the same name or at the end. Files that can't be
 * used leave a line in their theme's problems, and a themes folder that can't be opened leaves the
 * built-in list alone.
 */
#include "themes/theme_list.h"

#include <algorithm>
#include <system_error>
#include <unordered_map>

#include <fmt/format.h>

#include "base/assets.h"
#include "base/fileops.h"
#include "base/paths.h"
#include "base/unicode.h"

namespace vorna {

namespace fs = std::filesystem;

namespace {

// The name serves as parse_theme's fallback, so a name in the embedded theme.toml goes before it;
// the folder is a part of the embedded path.
struct BuiltinEntry {
    std::string_view name, folder;
};
constexpr BuiltinEntry builtins[] = {
    {"Default", "default"}, {"Blossom", "blossom"},   {"Dreary Mono", "dreary-mono"}, {"Lunar", "lunar"},
    {"Aurora", "aurora"},   {"Founders", "founders"}, {hidden_theme, "wobble"},
};

// Bytes beyond ASCII stay as they are, so "Émile" and "émile" remain two different themes in the
// merge.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A theme file's text: empty when missing; empty with a line in `problems` when it is there but can't
// be used, so the theme's notes say why it shows defaults.
std::string read_theme_file(const fs::path& folder, std::string_view name,
                            std::vector<std::string>& problems) {
    auto text = read_data_file(folder / name, theme_file_limit);
    if (!text) {
        if (text.error().kind != ReadFailure::Kind::Missing)
            problems.push_back(fmt::format("{}: couldn't read it ({}), so it was skipped.", name,
                                           read_failure_reason(text.error())));
        return {};
    }
    // Checked here so that the parsers get either valid UTF-8 or an empty text.
    if (!is_valid_utf8(*text)) {
        problems.push_back(
            fmt::format("{}: couldn't read it (it isn't UTF-8 text), so it was skipped.", name));
        return {};
    }
    return std::move(*text);
}

Theme read_user_theme(const fs::path& folder) {
    const std::string folder_name = folder.filename().string();
    // Kept apart because parse_theme starts a problems list of its own; these lines are put in
    // front of it afterwards.
    std::vector<std::string> unreadable;
    const std::string ini = read_theme_file(folder, "color.ini", unreadable);
    const std::string css = read_theme_file(folder, "user.css", unreadable);
    const std::string toml = read_theme_file(folder, "theme.toml", unreadable);
    Theme theme =
        parse_theme(is_valid_utf8(folder_name) ? folder_name : "Theme", ini, css, toml, folder, false);
    theme.problems.insert(theme.problems.begin(), unreadable.begin(), unreadable.end());
    return theme;
}

} // namespace

std::vector<BuiltinThemeText> builtin_theme_texts() {
    std::vector<BuiltinThemeText> out;
    for (const BuiltinEntry& b : builtins) {
        const std::string base = fmt::format("themes/{}/", b.folder);
        out.push_back({b.name, embedded_text(base + "color.ini"), embedded_text(base + "user.css"),
                       embedded_text(base + "theme.toml")});
    }
    return out;
}

std::vector<Theme> load_themes_from(const fs::path& themes_folder) {
    // The built-in themes never change: read once, copied into every list.
    static const std::vector<Theme> builtin_themes = [] {
        std::vector<Theme> out;
        for (const BuiltinThemeText& b : builtin_theme_texts())
            out.push_back(parse_theme(b.name, b.color_ini, b.user_css, b.theme_toml, std::nullopt, true));
        return out;
    }();
    // A copy, so the user themes that replace entries below leave the static list untouched for
    // the next call.
    std::vector<Theme> list = builtin_themes;

    std::vector<Theme> users;
    std::error_code ec;
    // The error_code forms, here and in increment, report a failure instead of throwing. Folders
    // read before a failing step stay in the list.
    fs::directory_iterator it(themes_folder, ec);
    if (ec)
        return list;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        std::error_code entry_ec;
        // is_directory follows symbolic links, so a link to a folder counts as a theme; an entry
        // whose status can't be read is passed over.
        if (!it->is_directory(entry_ec) || entry_ec)
            continue;
        users.push_back(read_user_theme(it->path()));
    }
    if (users.size() >= 2) {
        // Each key is made once and sorted together with its index, so the sort moves small pairs
        // and each Theme is moved just once afterwards.
        std::vector<std::pair<std::string, size_t>> keys;
        for (size_t i = 0; i < users.size(); ++i)
            keys.emplace_back(lowercase_text(users[i].name), i);
        // Stable, so user themes of equal name keep the order they were read in; in the merge the
        // later one then replaces the earlier.
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Theme> sorted;
        for (auto& [key, i] : keys)
            sorted.push_back(std::move(users[i]));
        users = std::move(sorted);
    }
    // A user theme takes the place of the first theme of its name (ASCII case-blind), found through
    // one look-up: a folder of many themes must not cost the square of their number.
    std::unordered_map<std::string, size_t> by_name;
    // emplace leaves an existing key alone, which makes the first theme of a name the one that
    // gets replaced.
    for (size_t i = 0; i < list.size(); ++i)
        by_name.emplace(ascii_lower(list[i].name), i);
    for (Theme& t : users) {
        std::string key = ascii_lower(t.name);
        if (auto same = by_name.find(key); same != by_name.end()) {
            // Replaced in its slot: a user theme "lunar" stands where the built-in of that name
            // stood, not among the sorted user themes.
            list[same->second] = std::move(t);
        } else {
            // The size before push_back is the index the theme is about to get, so a later user
            // theme of the same name finds it.
            by_name.emplace(std::move(key), list.size());
            list.push_back(std::move(t));
        }
    }
    return list;
}

std::vector<Theme> load_themes() {
    return load_themes_from(data_dir() / "themes");
}

} // namespace vorna
