/*
 * Checks how the texts of color.ini, user.css and theme.toml become a Theme, and the exact wording
 * and place of the notes about their faults. The color tests go through read_color_ini or, with
 * theme_of, through the whole of parse_theme; the TOML tests go through parse_theme_toml by way of
 * toml_of; the last group feeds parse_theme all three texts. The files differ in how they fail: a
 * bad color.ini line costs that line, while a fault in theme.toml's syntax or value types refuses
 * the whole file with one note. Large inputs check that limits hold and that reported columns stay
 * right.
 */
#include "themes/theme.h"
#include "themes/theme_toml.h"
#include "themes/toml_ascii.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/repeated.h"
#include "support/temp.h"

using namespace vorna;
using vorna::test::repeated;

namespace {

Color hex(uint32_t v) {
    return Color::hex(v);
}
// "Fallback" is the name used when theme.toml gives none. The theme has no folder and isn't marked
// as built-in.
Theme theme_of(std::string_view ini, std::string_view css = "", std::string_view toml = "") {
    return parse_theme("Fallback", ini, css, toml, std::nullopt, false);
}
TomlTheme toml_of(std::string_view text, std::vector<std::string>& problems) {
    return parse_theme_toml(text, problems);
}

// A refused file gives no theme values and exactly one problem line about theme.toml.
void expect_refused(const char* text) {
    SCOPED_TRACE(text);
    std::vector<std::string> problems;
    TomlTheme t = toml_of(text, problems);
    EXPECT_FALSE(t.name);
    EXPECT_EQ(t.layout, ThemeLayout{});
    ASSERT_EQ(problems.size(), 1u);
    // rfind with position 0 can match at the start alone, so a result of 0 means the note begins
    // with this prefix.
    EXPECT_EQ(problems[0].rfind("theme.toml: ", 0), 0u);
}

} // namespace

TEST(ColorIni, EmptyGivesTheDefaultScheme) {
    Theme t = theme_of("");
    ASSERT_EQ(t.schemes.size(), 1u);
    // With nothing to read, the result is the default scheme whole, not a scheme worked out from
    // an absent main colour.
    EXPECT_EQ(t.schemes[0], default_scheme());
    EXPECT_EQ(t.schemes[0].name, "Dark");
    EXPECT_EQ(t.schemes[0].sidebar, hex(0x0f0f13));
    EXPECT_TRUE(t.problems.empty());
    EXPECT_EQ(t.name, "Fallback");
}

// Keys before the first header form a scheme called Base. Two sections with the same name stay two
// schemes, and [Empty] is dropped because it holds no key, which leaves four.
TEST(ColorIni, SectionsAndBase) {
    Theme t = theme_of(
        "main = 121212\n[Night]\nmain = 000000\n[Dark]\nmain=111111\n[Dark]\nMAIN = 222222\n[Empty]\n");
    ASSERT_EQ(t.schemes.size(), 4u);
    EXPECT_EQ(t.schemes[0].name, "Base");
    EXPECT_EQ(t.schemes[0].main, hex(0x121212));
    EXPECT_EQ(t.schemes[1].name, "Night");
    EXPECT_EQ(t.schemes[2].name, "Dark");
    EXPECT_EQ(t.schemes[3].name, "Dark");
    // MAIN was read as main: key names don't depend on case.
    EXPECT_EQ(t.schemes[3].main, hex(0x222222));
}

// A value ends at its first blank or semicolon, which is why the notes quote "12" from `12 12 12`
// and "rgb(1" from `rgb(1;2;3)`, and why `121212 ; background` is a good color. Bad lines still
// count, so the places stay those of the text.
TEST(ColorIni, LineProblems) {
    std::vector<std::string> problems;
    auto raw =
        read_color_ini("[Bad]\nmain = 12 12 12\ntext =\nmain = 121212 ; background\nbutton = rgb(1;2;3)\n"
                       "# comment\n#key = fff\n[Open\n[]\nx = fff\r\n  [ Spaced ]  \nmain = 000\nplain\n",
                       problems);
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "color.ini line 2: \"12\" isn't a color",
                            "color.ini line 3: \"\" isn't a color",
                            "color.ini line 5: \"rgb(1\" isn't a color",
                            "color.ini line 8: expected key = color",
                            "color.ini line 13: expected key = color",
                        }));
    // The unclosed [Open starts no section, while [] starts one with an empty name. With Bad and
    // Spaced that makes three.
    ASSERT_EQ(raw.size(), 3u);
    EXPECT_EQ(raw[0].keys.at("main"), hex(0x121212));
    // A line starting with # that has key = color form is read as a key; the line `# comment`,
    // without an equals sign, is passed over with no note.
    EXPECT_TRUE(raw[0].keys.count("#key"));
    EXPECT_EQ(raw[1].name, "");
    EXPECT_EQ(raw[2].name, "Spaced");
}

TEST(ColorIni, ByteOrderMarkAndBadOnlySections) {
    // The mark must go before the first line is read, or [Dark] wouldn't start with its bracket.
    // [Bad] has no good color left and is dropped like an empty section, though its note stays.
    Theme t = theme_of("\xEF\xBB\xBF[Dark]\nmain = 111111\n[Bad]\nmain = nope\n");
    ASSERT_EQ(t.schemes.size(), 1u);
    EXPECT_EQ(t.schemes[0].name, "Dark");
    // At least one, as contrast warnings may follow the line note.
    ASSERT_GE(t.problems.size(), 1u);
    EXPECT_EQ(t.problems[0], "color.ini line 4: \"nope\" isn't a color");
}

TEST(ColorIni, WorkedOutColors) {
    Theme white = theme_of("main = ffffff\n");
    const ColorScheme& w = white.schemes[0];
    // The text color follows main: a white main gets the dark 14141a, and the black one below gets
    // the light ededf1.
    EXPECT_EQ(w.text, hex(0x14141a));
    // This is white moved 0.05 of the way to the text color: 255 − 0.05 × 235 = 243.25 gives f3,
    // and 255 − 0.05 × 229 = 243.55 gives f4.
    EXPECT_EQ(w.card, hex(0xf3f3f4));
    EXPECT_EQ(w.sidebar, hex(0xffffff));
    EXPECT_EQ(w.button, hex(0x7c3aed));

    Theme black = theme_of("bg = 000000\n");
    const ColorScheme& b = black.schemes[0];
    // bg is read as another name for main.
    EXPECT_EQ(b.main, hex(0x000000));
    EXPECT_EQ(b.text, hex(0xededf1));
    EXPECT_EQ(b.sidebar, hex(0x000000));
    EXPECT_EQ(b.player, hex(0x000000));
    EXPECT_EQ(b.button, hex(0x7c3aed));
    // Without a key of its own, button_active takes the value of button, not the a78bfa that the
    // built-in dark theme uses.
    EXPECT_EQ(b.button_active, hex(0x7c3aed));
    EXPECT_EQ(b.text_faint, b.subtext);
    // 0xededf1 toward 0 by 0.35: 237 × 0.65 = 154.05, 241 × 0.65 = 156.65.
    EXPECT_EQ(b.subtext, hex(0x9a9a9d));
    EXPECT_EQ(b.keys.size(), 1u); // no derived colour goes into the keys

    // Only text set: main falls back, and text stays as given.
    Theme t = theme_of("text = 000000\naccent = 112233\nsurface = 445566\nmisc = 778899\n");
    // Text alone doesn't change the background, even when black text ends up on the near-black
    // fallback. The lines after this show accent, surface and misc standing in for button, card
    // and border.
    EXPECT_EQ(t.schemes[0].main, hex(0x0b0b0e));
    EXPECT_EQ(t.schemes[0].button, hex(0x112233));
    EXPECT_EQ(t.schemes[0].card, hex(0x445566));
    EXPECT_EQ(t.schemes[0].border, hex(0x778899));
    // Alternative names stay under their own names; the first listed key wins.
    Theme alt = theme_of("background = 010101\nbg = 020202\n");
    // The winner is decided by the reader's own order of names, not by the file: background comes
    // first in the text, yet bg is used.
    EXPECT_EQ(alt.schemes[0].main, hex(0x020202));
    // A colour from the map keeps its alpha.
    Theme a = theme_of("main = 00000080\n");
    // Eight digits are red, green, blue and then alpha.
    EXPECT_EQ(a.schemes[0].main.a, 0x80);
}

TEST(ColorIni, ContrastWarnings) {
    ColorScheme s = default_scheme();
    EXPECT_TRUE(contrast_warnings(s).empty());
    // White text on the accent at 4.46:1 warns and reads 4.5; at 4.50001:1 it doesn't.
    s.button = Color::rgb(25, 133, 128);
    EXPECT_EQ(contrast_warnings(s),
              std::vector<std::string>{"Dark: white text on accent is 4.5:1 (needs 4.5:1)"});
    // The line before this used a button color just under the limit. This one is just over it, so
    // the pair pins the comparison to the exact ratio, not the rounded figure that is printed.
    s.button = Color::rgb(236, 6, 64);
    EXPECT_TRUE(contrast_warnings(s).empty());
    // Every pair in its order, all failing at once.
    ColorScheme flat = default_scheme();
    flat.name = "Flat";
    // Equal colors have the lowest possible ratio, 1.0, so making text and surfaces the same grey
    // fails each pair among them.
    for (Color* c : {&flat.main, &flat.sidebar, &flat.card, &flat.highlight, &flat.highlight_elevated,
                     &flat.text, &flat.subtext, &flat.text_faint, &flat.button_active, &flat.player})
        *c = hex(0x808080);
    // The last pair puts white text on the button color, so the button has to be white, not grey,
    // to reach 1.0 as well.
    flat.button = hex(0xffffff);
    const auto w = contrast_warnings(flat);
    // Must hold before the entries are indexed. The places checked below fix the order of the
    // pairs, so inserting a pair in the middle moves them.
    ASSERT_EQ(w.size(), 20u);
    EXPECT_EQ(w[0], "Flat: text on background is 1.0:1 (needs 4.5:1)");
    EXPECT_EQ(w[3], "Flat: secondary text on sidebar is 1.0:1 (needs 4.5:1)");
    EXPECT_EQ(w[9], "Flat: secondary text on selected rows is 1.0:1 (needs 4.5:1)");
    EXPECT_EQ(w[10], "Flat: faint text on background is 1.0:1 (needs 4.5:1)");
    EXPECT_EQ(w[17], "Flat: accent text on player bar is 1.0:1 (needs 4.5:1)");
    EXPECT_EQ(w[18], "Flat: text on player bar is 1.0:1 (needs 4.5:1)");
    EXPECT_EQ(w[19], "Flat: white text on accent is 1.0:1 (needs 4.5:1)");
    // A warning changes nothing.
    Theme t = theme_of("[Flat]\nmain = 808080\ntext = 808080\n");
    // The grey text on grey is reported but not replaced by a readable color.
    EXPECT_EQ(t.schemes[0].text, hex(0x808080));
    EXPECT_FALSE(t.problems.empty());
}

TEST(ThemeToml, Layouts) {
    std::vector<std::string> problems;
    TomlTheme t = toml_of("[layout]\nsidebar = \"icons\"\n", problems);
    // A text that theme.toml doesn't set stays without a value, which lets parse_theme tell it
    // from one that was given.
    EXPECT_FALSE(t.name || t.author || t.description);
    EXPECT_EQ(t.layout.sidebar, SidebarLayout::Icons);
    // Keys left out of [layout] keep their defaults, here the banner.
    EXPECT_EQ(t.layout.hero, HeroLayout::Banner);
    EXPECT_TRUE(problems.empty());

    t = toml_of("[layout]\nsidebar = \"  Icons  \"\nhero = \"FULLBLEED\"\nplayer = \"controls-left\"\n"
                "now_playing_art = \"sidebar-large\"\ninset = true\nbackdrop = true\n",
                problems);
    // Option texts are trimmed and lowered before they are compared, so `"  Icons  "` and
    // `"FULLBLEED"` both count.
    EXPECT_EQ(t.layout, (ThemeLayout{SidebarLayout::Icons, HeroLayout::Fullbleed, PlayerLayout::ControlsLeft,
                                     NowPlayingArtLayout::SidebarLarge, true, true}));
    EXPECT_TRUE(problems.empty());

    t = toml_of("name = \"N\"\n[layout]\nsidebar = \"WIDE\"\nplayer = \"left\"\nhero = "
                "\"x\"\nnow_playing_art = \"\"\n",
                problems);
    // An unknown option doesn't refuse the file: the name is kept, and each bad option falls back
    // to its default with a note of its own.
    EXPECT_EQ(t.name, "N");
    EXPECT_EQ(t.layout, ThemeLayout{});
    // The notes follow a fixed order of keys, with hero before player although the text has them
    // the other way round. They quote the lowered value, "wide" for "WIDE".
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "theme.toml: sidebar = \"wide\" isn't an option (full, icons)",
                            "theme.toml: hero = \"x\" isn't an option (banner, fullbleed)",
                            "theme.toml: player = \"left\" isn't an option (centered, controls-left)",
                            "theme.toml: now_playing_art = \"\" isn't an option (bar, sidebar-large)",
                        }));
}

// Several of these texts hold a good name before the fault. It must not come through, since a
// refused file gives nothing at all.
TEST(ThemeToml, ReaderFailuresCountAsEmpty) {
    const char* bad[] = {
        "name = \"X\"\n[layout]\ninset = \"true\"\n", // a text for a boolean
        "name = 5\n",                                 // a number for a text
        "name = \"X\"\nlayout = 3\n",                 // a layout that is no table
        "name = \"X\"\nname = \"Y\"\n",               // a key given twice
        "name = \"X\n",                               // unclosed string
        "name = \"X\"\n[layout\n",                    // unclosed table header
        "\x01\x02\xff\xfe garbage",                   // binary
        "[layout]\nsidebar = [\"icons\"]\n",
    };
    for (const char* text : bad)
        expect_refused(text);
}

TEST(ThemeToml, TextTheReaderMishandlesIsRefusedBeforeIt) {
    // When adding cases, note that a \x escape in C++ takes in every hex digit that follows it, so
    // a digit or a letter from a to f right after one needs a split literal.
    const char* refused[] = {
        "\xD0\xB8\xD0\xBC\xD1\x8F = \"x\"\n",     // a bare key in Russian
        "name = \"X\"\n[layout]\n\xC3\xA9 = 1\n", // one inside [layout]
        "name = \"X\"\nx = {\xC3\xA9 = 1}\n",     // one inside an inline table
        "name = \"X\"\na.\xC3\xA9 = 1\n",         // a dotted key's second part
        "[~layout]\nsidebar = \"icons\"\n",       // a header that starts with no key
        "name = \"X\"\n[ ~layout]\n",
        "name = \"X\"\n[[~layout]]\n",
        "name = \"X\" # ok\n[\xC3\xA9]\n",
        "name = \"X\\\n\xC3\xA9 = 1\n", // a one-line string ends at its line, even after a backslash
        "name = \"X\"\nx = 666\"D\xD0\x82\tll\n", // a quote after a bare value opens no string
        "description = \"\"\"\xD0\xA2\xD0\xB5\xD0\xBC\xD0\xB0 \\\xD0\xB4\xD0\xBB\xD1\x8F\"\"\"\n", // no
                                                                                                   // escape
        "d = \"\"\"a\\\t\xD0\xB8 b\"\"\"\n", // a backslash and a blank that end no line
        "n=+^'\xD0\xB8\n",
        "n=[}\n",
    };
    for (const char* text : refused)
        expect_refused(text);
    // The place names the character after the bracket, with lines and columns counted from 1.
    std::vector<std::string> problems;
    toml_of("[~layout]\n", problems);
    EXPECT_EQ(problems, std::vector<std::string>{
                            "theme.toml: a table header must start with a key (line 1, column 2)"});

    // Letters beyond ASCII where TOML allows them: strings, quoted keys, comments.
    const char* accepted[] = {
        "name = \"\xD0\xA2\xD0\xB5\xD0\xBC\xD0\xB0\" # \xD1\x80\xD1\x83\xD1\x81\n",
        "\"\xD0\xB8\xD0\xBC\xD1\x8F\" = 1\nname = \"N\"\n",
        "name = 'N'\n[\"~quoted\"]\nx = 1\n",
        "description = \"\"\"\n[~not a header]\n\xD0\xB8 = 1\n\"\"\"\"\nname = \"N\"\n",
        "description = '''\n[~x]\n'''\nname = \"N\"\n",
        "name = \"N\"\nx = [\n  [1], # \xC3\xA9\n  {a = '\xC3\xA9'},\n]\n[layout]\n",
        "name = \"N\"\na.\"b\" = \"\xD0\x82\"\nd = \"\"\"a \\\n  \\u0402 \xD0\x82\"\"\"\n",
        "name = \"X\"\nd = \"\"\"a \\\n  \xD0\x82 b\"\"\"\n", // a line-ending backslash, then Cyrillic
    };
    // Each accepted text sets name, in several cases after the difficult string, key or comment.
    // Reading it shows that the check found the end of that part and went on correctly.
    for (const char* text : accepted) {
        SCOPED_TRACE(text);
        std::vector<std::string> seen;
        TomlTheme t = toml_of(text, seen);
        EXPECT_TRUE(seen.empty()) << (seen.empty() ? "" : seen[0]);
        EXPECT_TRUE(t.name);
    }
}

TEST(ThemeToml, StringsBeyondAsciiReadAsWritten) {
    struct Case {
        const char* text;
        // Null means that the text sets no description; it must still be read without a problem.
        const char* description;
    };
    // For runs of closing quotes, the last three close the string and the rest belong to it, so
    // four give one quote of text and five give two.
    const Case cases[] = {
        {"description = \"Тема для вас\"\n", "Тема для вас"},
        {"description = \"\\\"Ω\\\"\\t\\\\ \\u00e9\"\n", "\"Ω\"\t\\ é"},
        {"description = \"🎵 \\U0001F3B5\"\n", "🎵 🎵"},
        // Literal strings: backslashes and quotes stand as they are.
        {"description = 'C:\\Темы\\\"x\"'\n", "C:\\Темы\\\"x\""},
        {"description = '''\nПервая 'строка'\nC:\\путь\\\n  \"\"\" ''\n'''\n",
         "Первая 'строка'\nC:\\путь\\\n  \"\"\" ''\n"},
        {"description = '''Ω''''\n", "Ω'"},
        {"description = '''Ω'''''\n", "Ω''"},
        {"description = '''\\u00e9 Ω'''\n", "\\u00e9 Ω"},
        {"description = \"\"\"\nΩ \"q\" \"\"\"\"\"\n", "Ω \"q\" \"\""},
        // A line-ending backslash trims up to the next letter, whatever its script.
        {"description = \"\"\"a \\\n  Ђ b\"\"\"\n", "a Ђ b"},
        {"description = \"\"\"a \\  \r\n\n\t\\\\Ђ\"\"\"\n", "a \\Ђ"},
        // Quoted keys, comments and the values around them.
        {"\"имя\" = 1\n'ключ' = 2\ndescription = \"x\"\n", "x"},
        {"description = \"x\" # комментарий 🎵\n# ещё\nx = [ # ω\n  'Ω', # Ω\n]\n", "x"},
        {"'description' = 'Ω'\n", "Ω"},
        {"\"descr\\u0069ption\" = 'Ω'\n[layout]\n'sidebar' = 'icons' # значки\n", "Ω"},
        {"[\"таблица\".'ещё']\n", nullptr},
        {"[['список']]\n[['список']]\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> problems;
        TomlTheme t = toml_of(c.text, problems);
        EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems[0]);
        if (c.description)
            EXPECT_EQ(t.description, c.description);
        else
            EXPECT_FALSE(t.description);
    }
    // A literal and a basic string read the same line ends.
    std::vector<std::string> problems;
    // Compares the two kinds of string with each other instead of with a fixed text, so the test
    // doesn't decide whether CR LF is kept or turned into LF.
    EXPECT_EQ(toml_of("description = '''\r\nΩ\r\nb'''\n", problems).description,
              toml_of("description = \"\"\"\r\nΩ\r\nb\"\"\"\n", problems).description);
    // A key quoted either way is the same key.
    toml_of("\"é\" = 1\n'é' = 2\nname = \"N\"\n", problems);
    // The same list was passed to the two reads above, so a count of one also shows that they
    // added no problem.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind("theme.toml: ", 0), 0u);
}

TEST(ThemeToml, RefusedWithItsPlace) {
    struct Case {
        const char* text;
        const char* problem; // what follows "theme.toml: ", or only its place for the reader's own words
    };
    // Columns count characters, not bytes. In `name = 'Ω` followed by a bad byte, the quote is
    // column 8 and the two-byte Ω is column 9, so the fault is at column 10. For brackets, the
    // place is the closing one that doesn't fit, or an opening one left without its partner.
    const Case cases[] = {
        {"n=[}\n", "unbalanced brackets: '}' after an open '[' (line 1, column 4)"},
        {"x = {a = [1}\n", "unbalanced brackets: '}' after an open '[' (line 1, column 12)"},
        {"name = 'N'\nx = [1, [2]\n", "unbalanced brackets: '[' is never closed (line 2, column 5)"},
        {"x = 1]\n", "unbalanced brackets: ']' with nothing open (line 1, column 6)"},
        {"x = [']', \"[\", '''\n{''', # [\n]\ny = }\n",
         "unbalanced brackets: '}' with nothing open (line 4, column 5)"},
        {"description = \"\"\"Тема \\для вас\"\"\"\n",
         "a backslash must start an escape sequence (line 1, column 23)"},
        {"description = \"Тема \\для\"\n", "a backslash must start an escape sequence (line 1, column 21)"},
        {"name = \"N\" # \xC3\n", "the text isn't valid UTF-8 (line 1, column 14)"},
        {"name = \"a\xE2\x82\"\n", "the text isn't valid UTF-8 (line 1, column 10)"},
        {"name = 'Ω\xC0\xAF'\n", "the text isn't valid UTF-8 (line 1, column 10)"},
        {"name = '''\nΩ\n\xED\xA0\x80'''\n", "the text isn't valid UTF-8 (line 3, column 1)"},
        {"name = Тема\n",
         "characters beyond ASCII may only stand in strings and comments (line 1, column 8)"},
        {"x = ['Ω', é]\n",
         "characters beyond ASCII may only stand in strings and comments (line 1, column 11)"},
        {"[лейаут]\n", "bare keys may only use ASCII letters, digits, '-' and '_' (line 1, column 2)"},
        {"x = {a = 'Ω', é = 2}\n",
         "bare keys may only use ASCII letters, digits, '-' and '_' (line 1, column 15)"},
        {"name\xC2\xA0= \"x\"\n",
         "bare keys may only use ASCII letters, digits, '-' and '_' (line 1, column 5)"},
        // The reader's own faults point into the text as written.
        {"name = \"Тема\" \"x\"\n", "(line 1, column 15)"},
        {"x = '''\nΩ'''\nname = 'Ω' ; 'Ω'\n", "(line 3, column 12)"},
        {"n=+^'и\n", "\"+^'\" is no string, number, date, time, true or false (line 1, column 3)"},
        {"n=1979-05-27T&7:32\n",
         "\"1979-05-27T&7:32\" is no string, number, date, time, true or false (line 1, column 3)"},
        {"x = [1, 2 3]\n", "(line 1, column 11)"}, // two values, each well-formed
        {"x = {a = 1, , b = 2}\n",
         "bare keys may only use ASCII letters, digits, '-' and '_' (line 1, column 13)"},
        {"[a+b]\n", "bare keys may only use ASCII letters, digits, '-' and '_' (line 1, column 3)"},
        {"d = \"\"\"a\\\tи b\"\"\"\n", "(line 1, column 11)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> problems;
        TomlTheme t = toml_of(c.text, problems);
        EXPECT_FALSE(t.name);
        ASSERT_EQ(problems.size(), 1u);
        const std::string_view want = c.problem;
        // Faults found by the reader itself are checked by their place alone, so the tests don't
        // depend on its wording.
        if (want.starts_with("(line"))
            EXPECT_TRUE(problems[0].ends_with(want)) << problems[0];
        else
            EXPECT_EQ(problems[0], "theme.toml: " + std::string(want));
    }
}

TEST(ThemeToml, BuiltInThemesReadAsWrittenAndFixturesAreRefused) {
    namespace fs = std::filesystem;
    size_t themes = 0;
    // The order of a directory listing isn't specified, so nothing here depends on which theme
    // comes first.
    for (const auto& dir : fs::directory_iterator(fs::path(VORNA_SOURCE_DIR) / "assets/themes")) {
        const std::string text = test::read_file(dir.path() / "theme.toml");
        SCOPED_TRACE(dir.path().string());
        std::vector<std::string> problems;
        const TomlTheme t = toml_of(text, problems);
        EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems[0]);
        // These files write each text on a line of its own, `key = "text"`, read here on their own.
        size_t seen = 0;
        // A second, much simpler reading of the same text, so the parser isn't checked against
        // itself. It stops at the first table header, since the three texts stand above it.
        std::string_view rest = text;
        while (!rest.empty() && !rest.starts_with("[")) {
            std::string_view line = rest.substr(0, rest.find('\n'));
            // The last line may have no newline. Then line.size() + 1 is one more than what is
            // left, and removing more than the view holds is undefined, so min caps it.
            rest.remove_prefix(std::min(rest.size(), line.size() + 1));
            // The files may end lines with CR LF. The CR has to go before the value is cut,
            // because the cut takes the last character to be the closing quote.
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            const size_t eq = line.find(" = \"");
            if (eq == std::string_view::npos)
                continue;
            const std::string_view key = line.substr(0, eq);
            // Skips the four characters of ` = "` and drops the closing quote. For `name =
            // "Lunar"`, eq is 4 and the size is 14, so five characters are taken from position 8.
            // Escapes are not decoded, so these texts must contain none.
            const std::string value(line.substr(eq + 4, line.size() - eq - 5));
            const auto& got = key == "name" ? t.name : key == "author" ? t.author : t.description;
            EXPECT_EQ(got, value) << key;
            ++seen;
        }
        // The name, author and description must each have been met; without this count, a file
        // laid out differently would pass with nothing compared.
        EXPECT_EQ(seen, 3u);
        ++themes;
    }
    // Keeps the test from passing on an empty folder, where the loop would check nothing.
    EXPECT_GE(themes, 7u);
    size_t fixtures = 0;
    for (const auto& file : fs::directory_iterator(fs::path(VORNA_TEST_DIR) / "fixtures/themes")) {
        SCOPED_TRACE(file.path().string());
        // The temporary string lives until the whole call is done, so the pointer stays valid
        // inside expect_refused. A C string ends at its first NUL, so a fixture is read up to
        // there.
        expect_refused(test::read_file(file.path()).c_str());
        ++fixtures;
    }
    EXPECT_GE(fixtures, 6u);
}

TEST(ThemeToml, TomlOneOneFeatures) {
    // What the reader of TOML 1.1 takes on top of 1.0.
    const char* texts[] = {
        "name = \"A\"\nx = {a = 1,\n  b = 2}\n", // newlines in inline tables
        "name = \"A\"\nx = {a = 1, b = 2,}\n",   // a trailing comma in an inline table
        "name = \"\\e\"\n",                      // \e
        "name = \"\\x41\"\n",                    // \xHH
        "name = \"A\"\nt = 07:32\n",             // a time without seconds
        "name = \"A\"\nt = 1979-05-27T07:32\n",
        "name = \"A\"\nversion = 2\n[other]\nx = 1\n[layout]\nwhatever = 1\n", // unknown keys
        // Every kind of bare value.
        "name = \"A\"\nv = [0, +1, -0, 1_000, 0xDEAD_beef, 0o755, 0b1_0, 1.5, -1e-3, 6.626E+34, 1_0.0_1, "
        "inf,\n"
        "  -nan, +inf, 0x1.8p3, true, false]\n",
        "name = \"A\"\nd = [1979-05-27, 07:32:00.999, 1979-05-27T07:32:00Z, 1979-05-27t07:32-07:00,\n"
        "  1979-05-27 07:32:00.5+01:30, 1979-05-27 07:32z]\nx = {}\ny = [[], [{}], {a = [1,],}]\n",
    };
    // Besides the absence of problems, name must be set each time, even where its value is a
    // single escape.
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::vector<std::string> problems;
        TomlTheme t = toml_of(text, problems);
        EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems[0]);
        EXPECT_TRUE(t.name);
    }
    std::vector<std::string> problems;
    // \x41 is the letter A and \e is the escape character, 1b in hex.
    EXPECT_EQ(toml_of("name = \"\\x41\\e\"\n", problems).name, "A\x1b");
}

TEST(ParseTheme, NamesAndProblemOrder) {
    // A name that is empty or all blanks gives way to the fallback. Any other is kept exactly as
    // written, including blanks at its ends and inside it.
    EXPECT_EQ(parse_theme("F", "", "", "name = \"   \"\n", std::nullopt, false).name, "F");
    EXPECT_EQ(parse_theme("F", "", "", "name = \" My  Theme \"\n", std::nullopt, false).name, " My  Theme ");
    EXPECT_EQ(parse_theme("F", "", "", "name = \"\"\n", std::nullopt, false).name, "F");
    // Each of the three texts has a fault, so the joined list shows its order: theme.toml, then
    // color.ini's line notes, then the contrast warnings, then user.css.
    Theme t = parse_theme("F", "[Flat]\nmain = 808080\ntext = 808080\nnope\n", ".x {}",
                          "[layout]\nsidebar = \"no\"\n", std::filesystem::path("/t"), false);
    // The number of contrast warnings is left open, so the checks use the first three places and
    // the last.
    ASSERT_GE(t.problems.size(), 4u);
    EXPECT_EQ(t.problems.front().rfind("theme.toml: ", 0), 0u);
    EXPECT_EQ(t.problems[1], "color.ini line 4: expected key = color");
    EXPECT_EQ(t.problems[2].rfind("Flat: ", 0), 0u);
    EXPECT_EQ(t.problems.back().rfind("user.css: ", 0), 0u);
    EXPECT_EQ(t.folder, std::filesystem::path("/t"));
}

TEST(ParseTheme, HostileInputs) {
    std::string lines;
    // A long text that mixes lone CRs with CR LF ends. Its main lines stand outside any section,
    // so there is one scheme however the lines are cut.
    for (int i = 0; i < 100000; ++i)
        lines += i % 2 ? "main = 121212\r\n" : "x\r";
    Theme t = theme_of(lines);
    EXPECT_EQ(t.schemes.size(), 1u);
    std::string garbage;
    // i is converted to unsigned, so the product wraps instead of overflowing. The bytes are the
    // same on each run, which makes a failure repeatable.
    for (int i = 0; i < 20000; ++i)
        garbage.push_back(char((i * 2654435761u) >> 24));
    Theme g = parse_theme("G", garbage, garbage, garbage, std::nullopt, false);
    // Whatever the bytes hold, a theme has at least one scheme that can be used.
    EXPECT_FALSE(g.schemes.empty());
}

TEST(ParseTheme, ByteOrderMarkIsSkippedInEachFile) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::string toml = "name = \"Marked\"\n[layout]\nsidebar = \"icons\"\n";
    const std::string ini = "[Night]\nmain = 101010\n";
    const std::string css = ".card { background: #123456; }\n";
    const Theme plain = parse_theme("F", ini, css, toml, std::nullopt, false);
    // The unmarked theme is checked first, because the comparisons below would also hold if both
    // readings had failed in the same way.
    ASSERT_EQ(plain.name, "Marked");
    ASSERT_EQ(plain.schemes.at(0).name, "Night");
    ASSERT_EQ(plain.styles.parts.count("card"), 1u);
    // Each of the three files with and without a mark.
    for (int marked = 1; marked < 8; ++marked) {
        SCOPED_TRACE(marked);
        // Each bit stands for one file: 1 for theme.toml, 2 for color.ini and 4 for user.css. So 5
        // marks theme.toml and user.css, and the loop from 1 to 7 covers each mix with at least
        // one mark.
        const Theme t = parse_theme("F", (marked & 2 ? mark : "") + ini, (marked & 4 ? mark : "") + css,
                                    (marked & 1 ? mark : "") + toml, std::nullopt, false);
        EXPECT_EQ(t.name, plain.name);
        EXPECT_EQ(t.layout, plain.layout);
        EXPECT_EQ(t.schemes, plain.schemes);
        EXPECT_EQ(t.styles, plain.styles);
        EXPECT_EQ(t.problems, plain.problems);
    }
    // Only one mark: a second is text.
    const Theme twice =
        parse_theme("F", mark + mark + ini, mark + mark + css, mark + mark + toml, std::nullopt, false);
    // The second mark makes the first key of theme.toml invalid, so the whole file is refused and
    // the fallback name is used. In color.ini it spoils the first line alone.
    EXPECT_EQ(twice.name, "F");
    ASSERT_GE(twice.problems.size(), 3u);
    EXPECT_EQ(twice.problems[0], "theme.toml: bare keys may only use ASCII letters, digits, '-' and '_' "
                                 "(line 1, column 1)");
    EXPECT_EQ(twice.problems[1], "color.ini line 1: expected key = color");
    EXPECT_EQ(twice.problems.back().rfind("user.css: ", 0), 0u);
}

// color.ini's line notes and contrast warnings count together against one limit, closed by one line,
// before the user.css notes.
TEST(ColorIni, NotesAreBoundedWithTheContrastWarnings) {
    const std::string flat = "[Flat]\nmain = 808080\ntext = 808080\n";
    // The warnings are counted here, not written as a number, so the cases below still fit if
    // pairs are added to the contrast check.
    const size_t warnings = theme_of(flat).problems.size();
    // One case expects warnings − 5 as the number left out, and zero would mean that no closing
    // line is expected, so there must be more than five.
    ASSERT_GT(warnings, 5u);
    struct Case {
        size_t bad_lines;
        size_t kept; // color.ini notes kept
        size_t more; // counted in the closing line, 0 for none
    };
    // With 95 bad lines, five of the warnings still fit under 100 and the closing line counts the
    // others. With 500, no warning fits, and 500 + warnings − 100 are left out.
    const Case cases[] = {
        {0, warnings, 0},        {100 - warnings, 100, 0},   {101 - warnings, 100, 1},
        {95, 100, warnings - 5}, {500, 100, 400 + warnings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad_lines);
        // The bad lines stand before the header but hold no key, so no Base scheme appears and the
        // warnings remain those of Flat alone.
        Theme t = theme_of(repeated("nope\n", c.bad_lines) + flat, ".x {}");
        // The notes kept, the closing line if there is one, and the single user.css note, which
        // the limit doesn't count.
        ASSERT_EQ(t.problems.size(), c.kept + (c.more ? 1 : 0) + 1);
        if (c.bad_lines)
            EXPECT_EQ(t.problems[0], "color.ini line 1: expected key = color");
        if (c.more)
            EXPECT_EQ(t.problems[c.kept], "color.ini: …and " + std::to_string(c.more) + " more");
        EXPECT_EQ(t.problems.back().rfind("user.css: ", 0), 0u);
    }
    // read_color_ini alone closes its own list.
    std::vector<std::string> problems;
    (void)read_color_ini(repeated("x = nope\n", 130), problems);
    // 130 faults give 100 notes and the closing line, so the last full note is at index 99.
    ASSERT_EQ(problems.size(), 101u);
    EXPECT_EQ(problems[99], "color.ini line 100: \"nope\" isn't a color");
    EXPECT_EQ(problems[100], "color.ini: …and 30 more");
    // A quoted value is cut short.
    problems.clear();
    (void)read_color_ini("main = " + std::string(500, 'z') + "\n", problems);
    ASSERT_EQ(problems.size(), 1u);
    // The value is cut after 120 characters and an ellipsis marks the cut, so one long line can't
    // fill the list of problems.
    EXPECT_EQ(problems[0], "color.ini line 1: \"" + std::string(120, 'z') + "…\" isn't a color");
}

TEST(ColorIni, SchemesStopAtTheLimit) {
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += fmt::format("[S{}]\nmain = 000000\n", i);
    Theme t = theme_of(text);
    ASSERT_EQ(t.schemes.size(), color_scheme_limit);
    EXPECT_EQ(t.schemes.front().name, "S0");
    EXPECT_EQ(t.schemes.back().name, "S99");
    EXPECT_NE(std::find(t.problems.begin(), t.problems.end(),
                        "color.ini line 201: only the first 100 color schemes are read"),
              t.problems.end());
    // Empty sections count too; what comes after the last one read is not read.
    std::vector<std::string> problems;
    auto raw = read_color_ini(repeated("[E]\n", 100) + "[Late]\nmain = 111111\nnope\n", problems);
    // The limit counts headers, although empty sections are dropped later. Reading stops there, so
    // neither Late nor the bad line after it leaves a trace.
    EXPECT_EQ(raw.size(), 100u);
    EXPECT_EQ(problems,
              std::vector<std::string>{"color.ini line 101: only the first 100 color schemes are read"});
}

TEST(ThemeToml, KeysValuesAndTablesUpToTheLimit) {
    // name, "N", x, [ and k values: 4 + k items.
    for (size_t k : {size_t(900), toml_item_limit - 4, toml_item_limit - 3}) {
        SCOPED_TRACE(k);
        std::vector<std::string> problems;
        TomlTheme t = toml_of("name = \"N\"\nx = [" + repeated("1,", k) + "]\n", problems);
        // With the limit at 1000, k = 996 makes exactly 1000 items and is read, while k = 997
        // makes 1001 and is refused.
        if (4 + k <= toml_item_limit) {
            EXPECT_TRUE(problems.empty()) << problems[0];
            EXPECT_EQ(t.name, "N");
        } else {
            EXPECT_FALSE(t.name);
            // The place is that of the last value, the first item over the limit. `x = [` fills
            // five columns and each `1,` two more, so for k = 997 it is 5 + 2 × 996 + 1 = 1998.
            EXPECT_EQ(problems,
                      std::vector<std::string>{fmt::format(
                          "theme.toml: more than 1000 keys, values and tables, which no theme needs "
                          "(line 2, column {})",
                          5 + 2 * (k - 1) + 1)});
        }
    }
}

// The shapes whose cost grew with the square of their size, or whose tree grew far past the text,
// are refused at their place; faults late on long lines, and after long rewritten strings, keep
// their columns.
TEST(ThemeToml, HostileShapesKeepTheirPlaces) {
    const std::string too_many = "more than 1000 keys, values and tables, which no theme needs";
    struct Case {
        std::string text;
        std::string problem; // after "theme.toml: ", or only its place for the reader's own words
    };
    // 300 characters in 600 bytes, so a column counted in bytes would miss its expected value by
    // hundreds.
    const std::string e_acute = repeated("\xC3\xA9", 300);
    // The expected places can be worked out by counting items. In the first case the key a is item
    // 1, so the 1000th bracket is item 1001, and after the four characters of `a = ` it stands at
    // column 1004. The texts run on far past that point, so the refusal must come during counting.
    const Case cases[] = {
        {"a = " + repeated("[", 200000), too_many + " (line 1, column 1004)"},
        {"a = [" + repeated("[1],", 100000) + "]", too_many + " (line 1, column 2002)"},
        {"a = [" + repeated("{x=1},", 100000) + "]", too_many + " (line 1, column 2001)"},
        {"a" + repeated(".a", 100000) + " = 1", too_many + " (line 1, column 1001)"},
        {"[" + repeated("a.", 100000) + "a]", too_many + " (line 1, column 1001)"},
        {[] {
             std::string out;
             for (int i = 0; i < 1000; ++i)
                 out += fmt::format("k{0}.a = 1\nk{0}.b = 1\n", i);
             return out;
         }(),
         too_many + " (line 251, column 1)"},
        {repeated("[[a]]\n", 2000), too_many + " (line 501, column 1)"},
        // Under the limit, a bracket fault far along its line.
        {"x = " + repeated("[", 999), "unbalanced brackets: '[' is never closed (line 1, column 1003)"},
        {"x = [" + repeated("1,", 900) + "]]",
         "unbalanced brackets: ']' with nothing open (line 1, column 1807)"},
        {"n = 1\nx = " + repeated("{a=", 300),
         "unbalanced brackets: '{' is never closed (line 2, column 902)"},
        // The reader's own faults after, and inside, strings written in escapes.
        {"name = \"" + e_acute + "\" \"x\"\n", "(line 1, column 311)"},
        {"name = '" + repeated("\xC3\xA9\"", 200) + "' \"x\"\n", "(line 1, column 411)"},
        {"name = \"\xC3\xA9" + std::string(100, 'a') + "\" \"x\"\n", "(line 1, column 112)"},
        {"name = \"" + repeated("\xF0\x9F\x8E\xB5", 50) + "\" \"x\"\n", "(line 1, column 61)"},
        {"name = \"" + e_acute + "\x01\"\n", "(line 1, column 309)"},
        {"name = '\xC3\xA9\"\xC3\xA9\x01'\n", "(line 1, column 12)"},
        {"# " + e_acute + "\x01\n", "(line 1, column 303)"},
    };
    for (const Case& c : cases) {
        // Some texts are hundreds of thousands of characters long, so a failure shows just the
        // start.
        SCOPED_TRACE(c.text.substr(0, 40));
        std::vector<std::string> problems;
        TomlTheme t = toml_of(c.text, problems);
        EXPECT_FALSE(t.name);
        ASSERT_EQ(problems.size(), 1u);
        if (c.problem.starts_with("(line"))
            EXPECT_TRUE(problems[0].ends_with(c.problem)) << problems[0];
        else
            EXPECT_EQ(problems[0], "theme.toml: " + c.problem);
    }
    // Long strings and comments beyond ASCII still read as written.
    std::vector<std::string> problems;
    // The description mixes é with a double quote and a backslash. Both are plain characters in a
    // literal string but special in a basic one, so they must come back unchanged from any
    // rewriting.
    TomlTheme t = toml_of("# " + e_acute + "\nname = \"" + e_acute + "\"\ndescription = '" +
                              repeated("\xC3\xA9\"\\", 100) + "'\n",
                          problems);
    EXPECT_TRUE(problems.empty()) << problems[0];
    EXPECT_EQ(t.name, e_acute);
    EXPECT_EQ(t.description, repeated("\xC3\xA9\"\\", 100));
}
