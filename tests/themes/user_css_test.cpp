/*
 * Feeds short style sheets to the user CSS parser and checks two results: the styles it builds for
 * :root and the named parts, and the notes it leaves about text it can't use. Most tests go
 * through css(), which parses into a fresh Parsed, and then compare one part and the exact list of
 * notes. The wording and order of the notes are therefore part of what is tested, as is the cap on
 * their number and length. Long generated texts are held to the same results as short ones. The
 * one state shared between tests is ui_language, which the language test changes and puts back.
 */
#include "themes/user_css.h"

#include <gtest/gtest.h>

#include "base/tr.h"
#include "support/repeated.h"

using namespace vorna;
using vorna::test::repeated;

namespace {

// Every note about an unknown selector ends with this list, in this order. A change to the parts
// or their order in the parser must be made here too.
const std::string parts_list = ".sidebar .header .hero .player-bar .card .track-row .play-button";

struct Parsed {
    ThemeStyles styles;
    std::vector<std::string> problems;
};
// The parser returns the styles and appends its notes to the list passed in, so each call here
// starts from an empty list and the notes of one text can't mix with another's.
Parsed css(std::string_view text) {
    Parsed p;
    p.styles = parse_user_css(text, p.problems);
    return p;
}
// Gives a part's style, or a default one when the sheet has no entry for it. An absent part and an
// empty rule thus look the same here, so tests that must tell them apart ask parts.count(). The
// reference may point into p, which has to outlive it.
const PartStyle& part(const Parsed& p, const std::string& name) {
    static const PartStyle none;
    auto it = p.styles.parts.find(name);
    return it == p.styles.parts.end() ? none : it->second;
}
Color white() {
    return Color{255, 255, 255, 255};
}

} // namespace

TEST(UserCss, EmptyAndCommentsOnly) {
    // The last text opens a comment that never closes: it runs to the end of the file and earns no
    // note.
    for (const char* text : {"", "/* a */ /* b */", "  \n/* open"}) {
        auto p = css(text);
        EXPECT_EQ(p.styles, ThemeStyles{});
        EXPECT_TRUE(p.problems.empty());
    }
}

TEST(UserCss, RulesAndSelectors) {
    // The second rule adds to .card without resetting it, so the radius 18 survives next to the
    // padding. Of "12px 16px" the first value counts. The empty .track-row rule still makes an
    // entry, though with nothing set.
    auto p = css(".card { border-radius: 18px; } .card, .hero { padding: 12px 16px } .track-row{}");
    EXPECT_EQ(part(p, "card").border_radius, 18.0f);
    EXPECT_EQ(part(p, "card").padding, 12.0f);
    EXPECT_EQ(part(p, "hero").padding, 12.0f);
    EXPECT_TRUE(p.styles.parts.count("track-row"));
    EXPECT_EQ(part(p, "track-row"), PartStyle{});
    EXPECT_TRUE(p.problems.empty());

    // Selectors are matched whole and by exact case: a state, a capital or an ancestor makes a
    // name unknown. The media rule ends up as one unknown selector whose body swallows the .card
    // inside it, so no color reaches "card".
    p = css(".card:hover { color: #fff } .Card { } .sidebar .card { color: #fff } @media x { .card { color: "
            "#fff } }");
    ASSERT_EQ(p.problems.size(), 4u);
    EXPECT_EQ(p.problems[0], "user.css: \".card:hover\" isn't a Vorna part (" + parts_list + ")");
    EXPECT_EQ(p.problems[1], "user.css: \".Card\" isn't a Vorna part (" + parts_list + ")");
    EXPECT_EQ(p.problems[2], "user.css: \".sidebar .card\" isn't a Vorna part (" + parts_list + ")");
    EXPECT_EQ(p.problems[3], "user.css: \"@media x\" isn't a Vorna part (" + parts_list + ")");
    EXPECT_FALSE(p.styles.parts.count("card"));
    // The first "}" closes the media rule: the text after it is no rule.
}

TEST(UserCss, RootRadii) {
    // In :root a --spice- variable passes without a note, while an ordinary property such as color
    // is named in one.
    auto p = css(":root { --radius-sm: 2px; --spice-main: #ffffff; color: red }");
    EXPECT_EQ(p.styles.radius_sm, 2.0f);
    ASSERT_EQ(p.problems.size(), 1u);
    EXPECT_EQ(p.problems[0], "user.css: :root only takes --radius-sm/md/lg (skipped color)");

    // A radius that can't be read clears the one set before it and leaves no note: 8px followed by
    // "big" ends as unset. Large values are taken as they are, 1e30 included.
    p = css(":root { --radius-md: 8px; --radius-md: big; --radius-lg: 1e30px }");
    EXPECT_FALSE(p.styles.radius_md);
    EXPECT_EQ(p.styles.radius_lg, 1e30f);
    EXPECT_TRUE(p.problems.empty());
}

TEST(UserCss, PartProperties) {
    struct Case {
        const char* body;
        PartStyle want;
        std::vector<std::string> problems;
    };
    // Builds the wanted style from a default one, so the comparison of whole structs also fails
    // when the parser sets a field the case doesn't mention.
    auto with = [](auto f) {
        PartStyle s;
        f(s);
        return s;
    };
    // Some results hang on small differences. "none" is matched by exact case, so "border: NONE"
    // reads as a border without a width and gets 1. A negative border-width clears the earlier 3,
    // but an unreadable padding keeps the earlier 4 and leaves a note. Bold starts at the whole
    // number 600: 599, "600.0" and 4294967296 all give a style that is set to not bold, which
    // differs from an unset one.
    const Case cases[] = {
        {"color: red", {}, {"user.css: can't read \"color: red\""}},
        {"background: #fff !important;", with([&](PartStyle& s) { s.background = white(); }), {}},
        {"BACKGROUND-COLOR: fff", with([&](PartStyle& s) { s.background = white(); }), {}},
        {"background: ##fff !important !important", with([&](PartStyle& s) { s.background = white(); }), {}},
        {"border: 2px solid var(--spice-button)",
         with([&](PartStyle& s) {
             // A scheme variable is stored as its key, not as a color. The key isn't checked here
             // either: "--spice-x" further down is accepted without a note.
             s.border_width = 2;
             s.border_color = SchemeKey{"button"};
         }),
         {}},
        {"border: solid #fff",
         with([&](PartStyle& s) {
             // A border that names no width gets 1.
             s.border_width = 1;
             s.border_color = white();
         }),
         {}},
        {"border: none", with([&](PartStyle& s) { s.border_width = 0; }), {}},
        {"border: 0", with([&](PartStyle& s) { s.border_width = 0; }), {}},
        {"border: NONE", with([&](PartStyle& s) { s.border_width = 1; }), {}},
        {"border: 123", with([&](PartStyle& s) { s.border_width = 123; }), {}},
        {"border: 1px solid rgb(1, 2, 3)",
         with([&](PartStyle& s) {
             // The spaces inside rgb( ) must not split the color when the border's value is taken
             // apart.
             s.border_width = 1;
             s.border_color = Color{1, 2, 3, 255};
         }),
         {}},
        {"border-width: 3px; border-top: #fff",
         with([&](PartStyle& s) {
             // border-top acts on the same width and color as border. It names no width, and the 3
             // already set stays: the default of 1 is only for a border that has none yet.
             s.border_width = 3;
             s.border_color = white();
         }),
         {}},
        {"border-width: 3px; border-width: -1px", {}, {}},
        {"border-color: var(--spice-x)", with([&](PartStyle& s) { s.border_color = SchemeKey{"x"}; }), {}},
        {"border-color: nope", {}, {"user.css: can't read \"border-color: nope\""}},
        {"border-radius: 8px 8px 0 0", with([&](PartStyle& s) { s.border_radius = 8; }), {}},
        {"border-radius: big", {}, {"user.css: can't read \"border-radius: big\""}},
        {"padding: 4px; padding: nan",
         with([&](PartStyle& s) { s.padding = 4; }),
         {"user.css: can't read \"padding: nan\""}},
        {"font-size: 12 px", with([&](PartStyle& s) { s.font_size = 12; }), {}},
        {"font-size: 12px 14px", {}, {"user.css: can't read \"font-size: 12px 14px\""}},
        {"font-weight: 600", with([&](PartStyle& s) { s.bold = true; }), {}},
        {"font-weight: bolder", with([&](PartStyle& s) { s.bold = true; }), {}},
        {"font-weight: +700", with([&](PartStyle& s) { s.bold = true; }), {}},
        {"font-weight: 599", with([&](PartStyle& s) { s.bold = false; }), {}},
        {"font-weight: normal", with([&](PartStyle& s) { s.bold = false; }), {}},
        {"font-weight: 600.0", with([&](PartStyle& s) { s.bold = false; }), {}},
        {"font-weight: 4294967296", with([&](PartStyle& s) { s.bold = false; }), {}},
        {"text-transform: UPPERCASE", with([&](PartStyle& s) { s.uppercase = true; }), {}},
        {"text-transform: capitalize", with([&](PartStyle& s) { s.uppercase = false; }), {}},
        {"color: VAR(--spice-main)", {}, {"user.css: can't read \"color: VAR(--spice-main)\""}},
        {"margin: 4px", {}, {"user.css: Vorna doesn't support \"margin\" (skipped)"}},
        {"no colon here; : empty; color:", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto p = css(std::string(".card { ") + c.body + " }");
        // When nothing in the body could be read, the wanted style is the default one, and this
        // holds whether or not the parser made an entry for "card".
        EXPECT_EQ(part(p, "card"), c.want);
        EXPECT_EQ(p.problems, c.problems);
    }
}

TEST(UserCss, MessagesOncePerRule) {
    auto p = css(".card, .hero, .nope { margin: 1px }");
    // .card reads the body first, so the margin note precedes the one for .nope, and .hero, with
    // the same body, adds no second note.
    EXPECT_EQ(p.problems, (std::vector<std::string>{
                              "user.css: Vorna doesn't support \"margin\" (skipped)",
                              "user.css: \".nope\" isn't a Vorna part (" + parts_list + ")",
                          }));
    // :root and the parts each note what they can't use, once, where the rule first names them.
    p = css(".nope, :root, .card, :root, .card { color: x; margin: 1px }");
    EXPECT_EQ(p.problems, (std::vector<std::string>{
                              "user.css: \".nope\" isn't a Vorna part (" + parts_list + ")",
                              "user.css: :root only takes --radius-sm/md/lg (skipped color)",
                              "user.css: :root only takes --radius-sm/md/lg (skipped margin)",
                              "user.css: can't read \"color: x\"",
                              "user.css: Vorna doesn't support \"margin\" (skipped)",
                          }));
}

// A rule of many selectors reads its body once for each part it names: the styles must come out as
// if each selector had a rule of its own, as they did when the body was read once per selector.
TEST(UserCss, SelectorsShareOneReadingOfTheBody) {
    // The order of declarations matters in many of these bodies, because a border looks at the
    // width already set and a bad value may clear or keep an earlier one. Naming .card three times
    // checks that applying the body again on top of its own result changes nothing.
    const char* bodies[] = {
        "border: #fff; border-width: nope",
        "border-width: 3px; border: #fff",
        "border: none; border: solid",
        "border: solid; border-width: -1px; border-top: 2px #000",
        "border-color: var(--spice-x); border: dashed",
        "color: x; background: var(--spice-main); color: #fff",
        "padding: 4px; padding: big; font-size: 12px; font-size: nope",
        "margin: 1px; font-weight: bold; text-transform: UPPERCASE; font-weight: 300",
        "--radius-sm: 3px; --radius-md: big; --radius-lg: 9px; --radius-lg: x; x: 1",
        "",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        const std::string b = std::string("{ ") + body + " }\n";
        auto shared = css(":root, .card, .hero, .card, :root, .hero, .card " + b);
        // The same selectors in the same order as in the shared rule, each with its own copy of
        // the body. Only the styles can be compared: separate rules repeat their notes.
        auto apart = css(":root " + b + ".card " + b + ".hero " + b + ".card " + b + ":root " + b + ".hero " +
                         b + ".card " + b);
        EXPECT_EQ(shared.styles, apart.styles);
        // The notes of :root, then of the first part, once each.
        auto root = css(":root " + b), card = css(".card " + b);
        // .hero and the repeated selectors add nothing. :root comes first in the shared rule, so
        // its notes lead.
        std::vector<std::string> once = root.problems;
        once.insert(once.end(), card.problems.begin(), card.problems.end());
        EXPECT_EQ(shared.problems, once);
    }
}

TEST(UserCss, NotesAreBoundedPerFile) {
    // The shape that gave a quarter of a million notes from 5 KB: 512 selectors over 513 declarations.
    std::string text;
    for (int i = 0; i < 512; ++i)
        text += ".card,";
    // The last comma becomes the opening brace, which leaves exactly 512 selectors.
    text.back() = '{';
    for (int i = 0; i < 513; ++i)
        text += "margin:1px;";
    text += "}";
    auto p = css(text);
    // The body is noted once for the whole rule, so there are 513 notes, not 512 times as many.
    // The first 100 are kept and one closing line counts the rest: 513 - 100 = 413.
    ASSERT_EQ(p.problems.size(), 101u);
    for (size_t i = 0; i < 100; ++i)
        EXPECT_EQ(p.problems[i], "user.css: Vorna doesn't support \"margin\" (skipped)");
    EXPECT_EQ(p.problems[100], "user.css: …and 413 more");
    // A known part gets its entry even when nothing in its body is supported.
    EXPECT_TRUE(p.styles.parts.count("card"));

    struct Case {
        std::string text;
        std::string first, last; // the first note, and the closing line
    };
    // The cap counts notes of all kinds across the file. In the last case 60 margins, 60 unknown
    // selectors and one missing brace make 121, so 21 are left over. In the second, each of the
    // 300 ".x" counts, while the empty selector after the last comma doesn't.
    const Case cases[] = {
        {repeated(".card { color: x }\n", 250), "user.css: can't read \"color: x\"",
         "user.css: …and 150 more"},
        {repeated(".x,", 300) + "{}", "user.css: \".x\" isn't a Vorna part (" + parts_list + ")",
         "user.css: …and 200 more"},
        {":root{" + repeated("a:1;", 101) + "}", "user.css: :root only takes --radius-sm/md/lg (skipped a)",
         "user.css: …and 1 more"},
        {repeated(".card{margin:0}", 60) + repeated(".x{}", 60) + ".card{",
         "user.css: Vorna doesn't support \"margin\" (skipped)", "user.css: …and 21 more"},
    };
    for (const Case& c : cases) {
        // The texts run to thousands of characters, so the trace shows just the start.
        SCOPED_TRACE(c.text.substr(0, 40));
        auto q = css(c.text);
        ASSERT_EQ(q.problems.size(), 101u);
        EXPECT_EQ(q.problems.front(), c.first);
        EXPECT_EQ(q.problems.back(), c.last);
    }
    // Exactly at the limit there is no closing line.
    EXPECT_EQ(css(repeated(".card { color: x }", 100)).problems.size(), 100u);
}

TEST(UserCss, ClosingLineSpeaksTheLanguage) {
    struct Language {
        uint8_t index;
        const char* line;
    };
    const Language languages[] = {{0, "user.css: …and 5 more"},
                                  {1, "user.css: …y 5 más"},
                                  {2, "user.css: …e mais 5"},
                                  {3, "user.css: …et 5 de plus"},
                                  {4, "user.css: …und 5 weitere"}};
    std::string text;
    // 105 rules with one note each: 100 are kept and 5 are left for the closing line.
    for (int i = 0; i < 105; ++i)
        text += ".card{margin:0}";
    // ui_language outlives this test, and the others expect English notes, so the old value is
    // restored at the end. The checks in the loop are EXPECT, not ASSERT, so that a mismatch
    // doesn't return before the restore.
    const uint8_t was = ui_language.load();
    for (const Language& l : languages) {
        ui_language.store(l.index);
        // The closing line is worded while the text is parsed, so the language has to be stored
        // before css() is called.
        EXPECT_EQ(css(text).problems.back(), l.line);
    }
    ui_language.store(was);
}

TEST(UserCss, LongPiecesAreCutInNotes) {
    const std::string a(1000, 'a');
    std::string e_acute;
    for (int i = 0; i < 100; ++i)
        e_acute += "\xC3\xA9";
    struct Case {
        std::string text, note;
    };
    // A quoted piece is limited to 120 bytes, not characters. A selector's dot counts, leaving 119
    // letters; the "color: " before a value doesn't. The two-byte é fits 60 times in 120 bytes,
    // but after an "x" the limit falls inside one, so the cut moves back to 119 bytes: the "x" and
    // 118 bytes of é.
    const Case cases[] = {
        {".card{color:" + a + "}", "user.css: can't read \"color: " + a.substr(0, 120) + "…\""},
        {".card{" + a + ":1}", "user.css: Vorna doesn't support \"" + a.substr(0, 120) + "…\" (skipped)"},
        {"." + a + "{}", "user.css: \"." + a.substr(0, 119) + "…\" isn't a Vorna part (" + parts_list + ")"},
        {"." + a + "{", "user.css: missing } after \"." + a.substr(0, 119) + "…\""},
        // Cut at a character's start, never inside one.
        {".card{color:" + e_acute + "}", "user.css: can't read \"color: " + e_acute.substr(0, 120) + "…\""},
        {".card{color:x" + e_acute + "}", "user.css: can't read \"color: x" + e_acute.substr(0, 118) + "…\""},
        // Up to the limit a piece stays whole.
        {".card{color:" + a.substr(0, 120) + "}", "user.css: can't read \"color: " + a.substr(0, 120) + "\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note.substr(0, 60));
        auto p = css(c.text);
        ASSERT_EQ(p.problems.size(), 1u);
        EXPECT_EQ(p.problems[0], c.note);
    }
}

// Long runs of one thing, read to the same result as their short forms.
TEST(UserCss, HostileShapesReadRight) {
    auto with = [](auto f) {
        PartStyle s;
        f(s);
        return s;
    };
    struct Case {
        std::string text;
        PartStyle card;
        size_t problems;
    };
    // Repeated units, # signs, !important marks, commas and semicolons are stripped or skipped
    // however many there are. With 50,001 rules for one part, the last padding wins.
    const Case cases[] = {
        {".card{border:" + repeated("(", 100000) + "}", with([](PartStyle& s) { s.border_width = 1; }), 0},
        {".card{padding:1px" + repeated(" !important", 50000) + "}",
         with([](PartStyle& s) { s.padding = 1; }), 0},
        {".card{" + repeated("/**/", 50000) + "padding:2px}", with([](PartStyle& s) { s.padding = 2; }), 0},
        {".card{padding:1" + repeated("px", 100000) + "}", with([](PartStyle& s) { s.padding = 1; }), 0},
        // Every "px", then every "pt": so "pt" before "px" reads, "px" before "pt" does not.
        {".card{padding:1" + repeated("pt", 50000) + repeated("PX", 50000) + "}",
         with([](PartStyle& s) { s.padding = 1; }), 0},
        {".card{padding:1" + repeated("PX", 50000) + repeated("pt", 50000) + "}", {}, 1},
        {".card{background:" + repeated("#", 100000) + "123456}",
         with([](PartStyle& s) { s.background = Color::hex(0x123456); }), 0},
        {".card{color:rgb(1,2,3" + repeated(",1", 100000) + ")}", with([](PartStyle& s) {
             // Values after the third are ignored: the fourth doesn't become the alpha, which
             // stays 255.
             s.color = Color{1, 2, 3, 255};
         }),
         0},
        {".card{color:RGB(1,2,3,1" + repeated(" \xC3\xA9", 50000) + ")}", with([](PartStyle& s) {
             // The name RGB is read in capitals, unlike VAR in the property cases, and the
             // unreadable fourth value does no harm since it is ignored.
             s.color = Color{1, 2, 3, 255};
         }),
         0},
        {".card{color:" + repeated("\xC3\xA9", 100000) + "}", {}, 1},
        {repeated(".card{padding:1px}", 50000) + ".card{padding:7px}",
         with([](PartStyle& s) { s.padding = 7; }), 0},
        {".card" + repeated(",.card", 50000) + "{padding:3px;" + repeated("font-size:9px;", 50000) + "}",
         with([](PartStyle& s) {
             // 50,001 selectors stand over 50,001 declarations. Reading the body once per selector
             // would mean about 2.5 billion declarations.
             s.padding = 3;
             s.font_size = 9;
         }),
         0},
        {".card" + repeated(",", 100000) + "{padding:5px}", with([](PartStyle& s) { s.padding = 5; }), 0},
        {".card{" + repeated(";", 100000) + "padding:6px" + repeated(";", 100000) + "}",
         with([](PartStyle& s) { s.padding = 6; }), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        auto p = css(c.text);
        EXPECT_EQ(part(p, "card"), c.card);
        // Only the number of notes is compared here, not their text.
        EXPECT_EQ(p.problems.size(), c.problems);
    }
}

TEST(UserCss, UnclosedRulesAndComments) {
    auto p = css(".hero { padding: 2px } .card { color: #fff");
    EXPECT_EQ(part(p, "hero").padding, 2.0f);
    // A rule without its closing brace is dropped whole, even though its color is readable. The
    // closed rule before it keeps its effect.
    EXPECT_FALSE(p.styles.parts.count("card"));
    ASSERT_EQ(p.problems.size(), 1u);
    EXPECT_EQ(p.problems[0], "user.css: missing } after \".card\"");

    p = css(".hero { padding: 2px } /* .card { color: #fff }");
    EXPECT_EQ(part(p, "hero").padding, 2.0f);
    EXPECT_FALSE(p.styles.parts.count("card"));
    // The open comment hides the .card rule to the end of the text, so there is no rule left to
    // report as unclosed.
    EXPECT_TRUE(p.problems.empty());

    // Comments vanish without a trace, even inside words; quotes don't protect them.
    p = css(".ca/* x */rd { padding: /* \"3px\" */ 5px }");
    EXPECT_EQ(part(p, "card").padding, 5.0f);
}

TEST(UserCss, Declarations) {
    using D = std::vector<std::pair<std::string, std::string>>;
    // Names are trimmed and lowercased, and the split is at the first colon, so "d:e" stays one
    // value. The piece "f" has no colon and is dropped like the empty one, and !important is taken
    // off the value.
    EXPECT_EQ(parse_declarations(" A : b ; c:d:e;;f; g: h !important"),
              (D{{"a", "b"}, {"c", "d:e"}, {"g", "h"}}));
    // Once !important is removed the value is empty, and a declaration without a value is dropped.
    EXPECT_EQ(parse_declarations("x: !important"), D{});
}

TEST(UserCss, HostileTextsDoNotBreak) {
    std::string big;
    for (int i = 0; i < 100000; ++i)
        big += ".card { padding: " + std::to_string(i % 70) + "px }\r\n";
    auto p = css(big);
    // The last rule wins: i ends at 99999, and 99999 % 70 is 39.
    EXPECT_EQ(part(p, "card").padding, float(99999 % 70));
    std::string garbage;
    // 7919 is odd, so the low byte runs through all 256 values every 256 steps, zero included. The
    // check is just that parsing returns.
    for (int i = 0; i < 5000; ++i)
        garbage.push_back(char((i * 7919) & 0xFF));
    (void)css(garbage);
    // The \xBF escape ends at the dot. A hex digit right after it would be read as part of the
    // escape.
    p = css("\xEF\xBB\xBF.card { padding: 1px }");
    EXPECT_TRUE(p.problems.empty()); // a leading byte-order mark is no part of the selector
    EXPECT_EQ(part(p, "card").padding, 1.0f);
}
