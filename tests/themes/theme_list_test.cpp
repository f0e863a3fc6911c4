/*
 * Checks the built-in themes and the loading of themes from a folder. One part keeps a table for
 * each built-in theme and rebuilds its color.ini, user.css and theme.toml from it, so the stored
 * texts can be compared byte for byte and the parsed themes field by field. The other part lays
 * out small theme folders in a temporary directory, calls load_themes_from on it and looks at
 * order, replacement by name and problem lines. Tests that index the loaded list rely on the
 * built-in themes coming first, in the order of builtin_names, with other user themes sorted after
 * them.
 */
#include "themes/theme_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/temp.h"
#include "themes/look.h"

using namespace vorna;
using vorna::test::TempDir;
using vorna::test::write_file;
namespace fs = std::filesystem;

namespace {

// The built-in themes as their tables give them; their stored texts are made from these.
struct Scheme {
    std::string name;
    // make_ini cuts this string by position, so it needs six-digit values with exactly one space
    // between them; a second space would shift each colour after it.
    std::string colors; // the twelve colour keys in column order
    // Extra keys written after the twelve. A vector keeps them in the order given, which the exact
    // text comparison needs.
    std::vector<std::pair<std::string, std::string>> more;
};
// The name, description and layout go into theme.toml, the comment and schemes with "ini" or
// colours into color.ini, and the css comment, radii and rules into user.css.
struct Builtin {
    std::string name, description;
    // Whole `key = value` lines with their TOML quotes already in place; an empty list leaves out
    // the [layout] table.
    std::vector<std::string> layout;
    std::string ini_comment;
    std::vector<Scheme> schemes;
    std::string css_comment;
    // Pixel sizes for the small, medium and large radius, in that order. Without a value no :root
    // block is written.
    std::optional<std::array<int, 3>> radii;
    // Selectors with their declarations, which carry no semicolon because make_css adds it.
    // ReadCleanly expects one parsed part for each rule, so a selector must not appear twice in
    // one theme.
    std::vector<std::pair<std::string, std::vector<std::string>>> rules;
};

// The order here gives the columns of Scheme::colors their meaning; moving a key without moving
// its column in each scheme would label the colours wrongly.
const char* const keys[] = {"main",   "sidebar", "player",  "card",       "highlight", "highlight-elevated",
                            "border", "text",    "subtext", "text-faint", "button",    "button-active"};

// The order must match both builtin_theme_texts and builtin_names, because the tests pair them by
// index. Some checks also use fixed places, such as 2 for Dreary Mono, 3 for Lunar and 5 for
// Founders.
std::vector<Builtin> builtin_tables() {
    return {
        {"Default",
         "Vorna's standard look: dark violet, with a light version, over soft glows in the colors of what's "
         "playing.",
         {"backdrop = true"},
         "; Vorna's own colors. Keys use Spicetify's names, so Spicetify color schemes work too.",
         {{"Dark", "0b0b0e 0f0f13 0f0f13 16161b 1d1d24 24242d 2c2c36 ededf1 9696a4 80808e 7c3aed a78bfa", {}},
          {"Light",
           "fafafc f3f3f7 f3f3f7 ffffff e8e8ee dedee6 d4d4de 14141a 4e4e5c 646472 7c3aed 6d28d9",
           {}}},
         "/* Vorna's default look needs no extra styles. See README.txt in the themes folder. */",
         std::nullopt,
         {}},
        {"Blossom",
         "Soft rose colors, round corners and a big cover in the sidebar.",
         {"now_playing_art = \"sidebar-large\""},
         "",
         {{"Dusk", "1c1519 160f13 160f13 261c22 33262e 3f2f39 4a3742 fbeef4 d4b3c3 c2a1b2 b8336a ff9cc4", {}},
          {"Petal",
           "fff5f8 fdebf1 fdebf1 ffffff f8dbe6 f2cbda ecc4d3 2a1520 5e3447 6e4054 b02a62 9c1f53",
           {}}},
         "",
         std::array{10, 14, 20},
         {{".card", {"border-radius: 18px"}},
          {".track-row", {"border-radius: 12px"}},
          {".play-button", {"background: var(--spice-button)"}},
          {".hero", {"background: var(--spice-highlight-elevated)", "border-radius: 24px"}}}},
        {"Dreary Mono",
         "Greyscale, square corners and capital-letter titles.",
         {},
         "",
         {{"Mono", "141414 0e0e0e 0e0e0e 1c1c1c 262626 303030 3a3a3a e6e6e6 ababab 9a9a9a 5a5a5a d6d6d6", {}},
          {"Paper",
           "f2f2f0 e8e8e6 e8e8e6 fafaf8 dddddb d0d0ce c4c4c2 1a1a1a 424242 505050 3d3d3d 262626",
           {}}},
         "",
         std::array{2, 2, 4},
         {{".hero", {"text-transform: uppercase", "font-weight: bold", "border-radius: 0"}},
          {".player-bar", {"border-top: 1px solid var(--spice-border)"}},
          {".sidebar", {"border-right: 1px solid var(--spice-border)"}},
          {".play-button", {"background: var(--spice-text)", "color: var(--spice-main)"}}}},
        {"Lunar",
         "Deep night colors, an icon sidebar, full-width artist photos and a floating main panel.",
         {"sidebar = \"icons\"", "hero = \"fullbleed\"", "inset = true", "backdrop = true"},
         "",
         {{"Midnight",
           "0f1424 090d18 090d18 161c30 1f2740 29324f 313b5c e8ecff a9b2d6 97a1c8 4b5fd6 a3b3ff",
           {}},
          {"Eclipse",
           "101010 000000 000000 181818 242424 2e2e2e 383838 f0e9dc bdb29e a99e8a 94561a f5b45a",
           {}}},
         "",
         std::array{8, 12, 16},
         {{".card", {"background: var(--spice-card)", "border-radius: 14px"}},
          {".player-bar", {"background: var(--spice-player)"}},
          {".play-button", {"background: var(--spice-button-active)", "color: var(--spice-main)"}}}},
        {"Aurora",
         "Experimental: northern-light greens, very round floating panels, the controls on the left, and "
         "glows that "
         "drift with the music.",
         {"player = \"controls-left\"", "hero = \"fullbleed\"", "inset = true", "backdrop = true"},
         "; Aurora: northern-lights greens and teals over near-black. Spicetify key names.",
         {{"Night",
           "07100f 0a1514 0d1a19 102221 15302e 1b3b38 1f4541 e6f7f4 8fb8b2 6f9a94 0f766e 5eead4",
           {}},
          {"Dawn",
           "f4fbfa e9f6f4 e9f6f4 ffffff d9eeeb cde8e4 b9dbd6 0c201e 3c5f5a 52736e 115e59 0f766e",
           {}}},
         "/* Aurora: very round, pill-shaped controls over the moving glows. */",
         std::array{10, 14, 22},
         {{".card", {"border-radius: 18px"}},
          {".track-row", {"border-radius: 12px"}},
          {".play-button", {"background: var(--spice-button-active)", "color: var(--spice-main)"}}}},
        {"Founders",
         "Gold on midnight plum, with gold trim on every panel and a soft glow behind the music.",
         {"hero = \"fullbleed\"", "inset = true", "backdrop = true"},
         "; Founders: gold on midnight plum, with a warm platinum version.",
         {{"Gold Record",
           "120c18 0b0710 0b0710 1d1424 2b1f2a 3a2a30 4a3826 fbf3e4 d9c7a7 b8a68a 8a5a0a f5c451",
           {{"gold", "f5c451"}, {"gold-dim", "6b4f1d"}}},
          {"Platinum",
           "fbf8f2 f4ede0 f4ede0 ffffff efe3cc e6d5b5 d9c193 1f1a14 5b4b33 6b5a40 7a4f08 7a4f08",
           {{"gold", "b8860b"}, {"gold-dim", "d9c193"}}}},
         "/* Founders: gold trim on everything, like a framed record. */",
         std::array{8, 12, 18},
         {{".sidebar", {"border-right: 1px solid var(--spice-gold-dim)"}},
          {".player-bar", {"border-top: 1px solid var(--spice-gold-dim)"}},
          {".hero", {"border: 1px solid var(--spice-gold-dim)", "color: var(--spice-gold)"}},
          {".card", {"border: 1px solid var(--spice-gold-dim)"}},
          {".play-button", {"background: var(--spice-gold)", "color: var(--spice-main)"}}}},
        {"Wobble",
         "Warm toffee browns and amber, a centered player and a little runner along the seek bar.",
         {"player = \"centered\"", "hero = \"fullbleed\"", "inset = true", "backdrop = true"},
         "; Wobble: warm toffee browns and amber, dark and light.",
         {{"Toffee",
           "1a120b 130d08 130d08 24190f 302114 3b2919 4d3621 f6ead9 d2bb9c b39d80 9a3412 f59e0b",
           {}},
          {"Cream",
           "f7efe3 efe3d1 efe3d1 fffaf2 e8dac4 dfcdb2 cfb995 2b1d10 5e4630 6e5640 9a3412 7c2d12",
           {}}},
         "/* Wobble: the hidden theme. */",
         std::array{6, 10, 14},
         {{".play-button", {"background: var(--spice-button-active)", "color: var(--spice-main)"}}}},
    };
}

// Ends each line with CR LF, the last one included. An empty string in the list gives a blank
// line, and an empty list gives an empty text.
std::string crlf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines)
        out += l + "\r\n";
    return out;
}

std::string make_ini(const Builtin& b) {
    std::vector<std::string> lines;
    if (!b.ini_comment.empty())
        lines.push_back(b.ini_comment);
    for (size_t i = 0; i < b.schemes.size(); ++i) {
        // The blank line stands between schemes, with none before the first or after the last.
        if (i)
            lines.push_back("");
        lines.push_back("[" + b.schemes[i].name + "]");
        std::vector<std::pair<std::string, std::string>> pairs;
        const std::string& c = b.schemes[i].colors;
        // Seven characters make one column, so colour k starts at k * 7. In Default's Dark scheme
        // k = 3 reads from 21 and gives "16161b" for card. A string too short for a column's start
        // makes substr throw.
        for (size_t k = 0; k < 12; ++k)
            pairs.emplace_back(keys[k], c.substr(k * 7, 6));
        pairs.insert(pairs.end(), b.schemes[i].more.begin(), b.schemes[i].more.end());
        // Pads the key to 19 columns. The longest of the fixed keys, highlight-elevated, has 18
        // letters, so a space is left before the equals sign.
        for (const auto& [k, v] : pairs)
            lines.push_back(fmt::format("{:<19}= {}", k, v));
    }
    return crlf(lines);
}

std::string make_css(const Builtin& b) {
    std::vector<std::string> lines;
    if (!b.css_comment.empty())
        lines.push_back(b.css_comment);
    // Blocks are gathered before they are joined, so blank lines fall between them whether or not
    // a :root block exists. Default has neither radii nor rules, and its text is the comment line
    // alone.
    std::vector<std::vector<std::string>> blocks;
    if (b.radii)
        blocks.push_back({":root {", fmt::format("  --radius-sm: {}px;", (*b.radii)[0]),
                          fmt::format("  --radius-md: {}px;", (*b.radii)[1]),
                          fmt::format("  --radius-lg: {}px;", (*b.radii)[2]), "}"});
    for (const auto& [sel, decls] : b.rules) {
        std::vector<std::string> block{sel + " {"};
        for (const auto& d : decls)
            block.push_back("  " + d + ";");
        block.push_back("}");
        blocks.push_back(block);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (i)
            lines.push_back("");
        lines.insert(lines.end(), blocks[i].begin(), blocks[i].end());
    }
    return crlf(lines);
}

// Texts go between the quotes as they are, with no escaping, so a name or description in the
// tables must hold no double quote or backslash.
std::string make_toml(const Builtin& b) {
    std::vector<std::string> lines{"name = \"" + b.name + "\"", "author = \"Vorna\"",
                                   "description = \"" + b.description + "\""};
    if (!b.layout.empty()) {
        lines.push_back("");
        lines.push_back("[layout]");
        lines.insert(lines.end(), b.layout.begin(), b.layout.end());
    }
    return crlf(lines);
}

std::vector<std::string> names(const std::vector<Theme>& list) {
    std::vector<std::string> out;
    for (const Theme& t : list)
        out.push_back(t.name);
    return out;
}

// The tests compare against this list in order, and its length is the number of entries a folder
// without new names must give.
const std::vector<std::string> builtin_names = {"Default", "Blossom",  "Dreary Mono", "Lunar",
                                                "Aurora",  "Founders", "Wobble"};

} // namespace

TEST(BuiltinThemes, StoredTextsFollowTheirTables) {
    const auto stored = builtin_theme_texts();
    const auto tables = builtin_tables();
    // Stops the test on a different count, since the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(stored.size(), tables.size());
    for (size_t i = 0; i < tables.size(); ++i) {
        SCOPED_TRACE(tables[i].name);
        EXPECT_EQ(stored[i].name, tables[i].name);
        EXPECT_EQ(stored[i].color_ini, make_ini(tables[i]));
        EXPECT_EQ(stored[i].user_css, make_css(tables[i]));
        EXPECT_EQ(stored[i].theme_toml, make_toml(tables[i]));
    }
}

TEST(BuiltinThemes, ReadCleanly) {
    TempDir dir;
    // The folder is not created, so this also shows that a missing themes folder still gives the
    // built-in themes.
    const auto list = load_themes_from(dir / "missing");
    ASSERT_EQ(names(list), builtin_names);
    const auto tables = builtin_tables();
    for (size_t i = 0; i < list.size(); ++i) {
        const Theme& t = list[i];
        SCOPED_TRACE(t.name);
        // The streamed part is evaluated only when the check fails, so front() is not reached on
        // an empty list.
        EXPECT_TRUE(t.problems.empty()) << t.problems.front(); // no contrast warning either
        EXPECT_TRUE(t.builtin);
        EXPECT_FALSE(t.folder);
        EXPECT_EQ(t.author, "Vorna");
        EXPECT_EQ(t.description, tables[i].description);
        // An ASSERT, because the checks below index the second scheme.
        ASSERT_EQ(t.schemes.size(), 2u);
        EXPECT_EQ(t.schemes[0].name, tables[i].schemes[0].name);
        EXPECT_TRUE(t.schemes[0].main.dark());
        if (t.name != "Lunar") // Eclipse is a second dark scheme
            EXPECT_FALSE(t.schemes[1].main.dark());
        EXPECT_EQ(t.styles.parts.size(), tables[i].rules.size());
    }
    // Default's dark scheme is the built-in start colours.
    EXPECT_EQ(scheme_colors(list[0].schemes[0]), builtin_dark_colors());
    // Lunar's table sets sidebar, hero, inset and backdrop. The centered player and the art in the
    // bar are the values that stand when a key is absent.
    EXPECT_EQ(list[3].layout, (ThemeLayout{SidebarLayout::Icons, HeroLayout::Fullbleed,
                                           PlayerLayout::Centered, NowPlayingArtLayout::Bar, true, true}));
    EXPECT_EQ(list[2].layout, ThemeLayout{});
    // Keys beyond the twelve stay in the scheme's map; Founders' rules refer to this one as
    // var(--spice-gold-dim).
    EXPECT_EQ(list[5].schemes[0].keys.at("gold-dim"), Color::hex(0x6b4f1d));
    // The part is stored under "hero", without the selector's dot, and text-transform: uppercase
    // has become a flag.
    EXPECT_EQ(list[2].styles.parts.at("hero").uppercase, true);
}

TEST(ThemeList, UserFolders) {
    TempDir dir;
    fs::create_directories(dir / "empty");
    // A plain file lying beside the theme folders must not become a theme.
    write_file(dir / "README.txt", "not a theme");
    write_file(dir / "beta" / "color.ini", "main = 101010\n");
    fs::create_directories(dir / "Alpha");
    fs::create_directories(dir / "alpha2");
    auto list = load_themes_from(dir.path());
    std::vector<std::string> want = builtin_names;
    // The folders were made in another order, so this order comes from sorting the names, not from
    // creation.
    for (const char* n : {"Alpha", "alpha2", "beta", "empty"})
        want.push_back(n);
    EXPECT_EQ(names(list), want);
    // "empty" sorts last. A folder with no files is a whole theme all the same: it takes its name
    // from the folder, gets one Dark scheme and the default layout, and reports no problem.
    const Theme& empty = list.back();
    EXPECT_FALSE(empty.builtin);
    EXPECT_EQ(empty.folder, dir / "empty");
    ASSERT_EQ(empty.schemes.size(), 1u);
    EXPECT_EQ(empty.schemes[0].name, "Dark");
    EXPECT_EQ(empty.layout, ThemeLayout{});
    EXPECT_TRUE(empty.problems.empty());
}

TEST(ThemeList, SameNamesReplaceEarlierOnes) {
    TempDir dir;
    // With no theme.toml inside, the folder's own name is the theme's name, which is enough to
    // replace the built-in Default.
    fs::create_directories(dir / "Default");
    write_file(dir / "x" / "theme.toml", "name = \"lunar\"\n");
    write_file(dir / "b1" / "theme.toml", "name = \"Twin\"\nauthor = \"first\"\n");
    write_file(dir / "b2" / "theme.toml", "name = \"TWIN\"\nauthor = \"second\"\n");
    auto list = load_themes_from(dir.path());
    // Seven built-in themes and one twin: Default and lunar replace entries in place, and the two
    // twins share one.
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[0].name, "Default");
    EXPECT_FALSE(list[0].builtin);
    EXPECT_EQ(list[0].folder, dir / "Default");
    // The replacement keeps its own spelling, lower-case l included, while standing at Lunar's
    // place.
    EXPECT_EQ(list[3].name, "lunar");
    EXPECT_FALSE(list[3].builtin);
    // Sorted, "twin" equal in lower case keeps listing order; the later replaces the earlier in place.
    EXPECT_EQ(list[7].name.size(), 4u);
    // Directory listing order isn't specified, so either twin may be the later one; the test
    // accepts both.
    EXPECT_TRUE(list[7].author == "first" || list[7].author == "second");
    EXPECT_EQ(names(list)[6], "Wobble");
}

TEST(ThemeList, UnreadableFilesAreSkippedAndSaidSo) {
    TempDir dir;
    const fs::path t = dir / "bad";
    fs::create_directories(t / "color.ini"); // a folder where a file should be
    // One byte past the limit, so the size alone must refuse it; the blanks themselves would be
    // harmless CSS.
    write_file(t / "user.css", std::string(theme_file_limit + 1, ' '));
    // The bytes ff and fe can't occur in UTF-8 text.
    write_file(t / "theme.toml", "name = \"\xff\xfe\"\n");
    auto list = load_themes_from(dir.path());
    ASSERT_EQ(list.size(), 8u);
    const Theme& bad = list.back();
    // The name in the skipped theme.toml is not used, so the folder's name stands.
    EXPECT_EQ(bad.name, "bad");
    ASSERT_EQ(bad.problems.size(), 3u);
    // These notes come in the order color.ini, user.css, theme.toml, one for each file; a fault in
    // one doesn't keep the others from being tried.
    EXPECT_EQ(bad.problems[0], "color.ini: couldn't read it (Is a directory), so it was skipped.");
    EXPECT_EQ(bad.problems[1], "user.css: couldn't read it (it is too large), so it was skipped.");
    EXPECT_EQ(bad.problems[2], "theme.toml: couldn't read it (it isn't UTF-8 text), so it was skipped.");
    // A color.ini that was skipped counts as an empty one, which still gives one scheme.
    EXPECT_EQ(bad.schemes.size(), 1u);
    // Mended, the next load shows it again.
    fs::remove_all(t / "color.ini");
    write_file(t / "color.ini", "[Mine]\nmain = 202020\n");
    write_file(t / "user.css", "");
    write_file(t / "theme.toml", "name = \"Mended\"\n");
    list = load_themes_from(dir.path());
    EXPECT_EQ(list.back().name, "Mended");
    EXPECT_EQ(list.back().schemes[0].name, "Mine");
    // Other notes, such as contrast warnings, are allowed here; just the reading faults must be
    // gone.
    for (const std::string& line : list.back().problems)
        EXPECT_EQ(line.find("couldn't read"), std::string::npos) << line;
}

TEST(ThemeList, HostileFolders) {
    TempDir dir;
    // A FIFO named color.ini must not block the reader.
    fs::create_directories(dir / "fifo");
    // Nobody opens this pipe for writing, so an ordinary blocking open for reading would wait
    // forever and hang the test.
    ASSERT_EQ(::mkfifo((dir / "fifo" / "color.ini").c_str(), 0600), 0);
    // A folder link loop, a dangling link, and a folder name that is not UTF-8.
    fs::create_directory_symlink(dir / "loop", dir / "loop");
    fs::create_symlink(dir / "nothing", dir / "dangling");
    fs::create_directories(dir / "raw\xff");
    write_file(dir / "raw\xff" / "color.ini", "[R]\nmain = 303030\n");
    fs::create_directories(dir / "dev");
    // Reads from /dev/zero never reach an end, so a reader waiting for the end of the file would
    // not return.
    fs::create_symlink("/dev/zero", dir / "dev" / "user.css");
    auto list = load_themes_from(dir.path());
    std::vector<std::string> n = names(list);
    // "Theme" is the name shown for the folder whose own name isn't UTF-8 and which has no
    // theme.toml to give another.
    EXPECT_NE(std::find(n.begin(), n.end(), "Theme"), n.end());
    EXPECT_NE(std::find(n.begin(), n.end(), "fifo"), n.end());
    EXPECT_NE(std::find(n.begin(), n.end(), "dev"), n.end());
    // The pipe and the device each cost one note and leave their theme in the list. For the two
    // broken links the test asks no more than that loading finishes.
    for (const Theme& t : list)
        if (t.name == "fifo" || t.name == "dev")
            EXPECT_EQ(t.problems.size(), 1u);
}

// Many folders whose names meet in lower case: each name is listed once, at the place of its first
// theme, built-in ones included, and the list stays sorted.
TEST(ThemeList, ManyFoldersOfMeetingNames) {
    TempDir dir;
    // 600 folders over 150 numbers make four folders for each number, such as 7, 157, 307 and 457
    // for number 7.
    const int count = 600, distinct = 150;
    for (int i = 0; i < count; ++i) {
        // Three digits with leading zeros make text order equal number order; without them "10"
        // would sort before "9".
        const std::string name = fmt::format("{} {:03}", i % 2 ? "THEME" : "theme", i % distinct);
        write_file(dir / fmt::format("f{}", i) / "theme.toml", fmt::format("name = \"{}\"\n", name));
    }
    write_file(dir / "mine" / "theme.toml", "name = \"AURORA\"\n");
    auto list = load_themes_from(dir.path());
    // 7 + 150 = 157. AURORA adds nothing to the count, since it takes the place of the built-in
    // Aurora at index 4.
    ASSERT_EQ(list.size(), builtin_names.size() + distinct);
    EXPECT_EQ(list[4].name, "AURORA");
    EXPECT_FALSE(list[4].builtin);
    for (int i = 0; i < distinct; ++i) {
        // The expected place depends on the number alone, so "THEME 001" stands between "theme
        // 000" and "theme 002". A sort by raw bytes would put the capital names first and fail
        // here.
        const Theme& t = list[builtin_names.size() + size_t(i)];
        EXPECT_TRUE(t.name == fmt::format("theme {:03}", i) || t.name == fmt::format("THEME {:03}", i))
            << t.name;
        EXPECT_FALSE(t.builtin);
    }
}
