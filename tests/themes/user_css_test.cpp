#include "themes/user_css.h"

#include <gtest/gtest.h>

using namespace vorna;

namespace {

const std::string parts_list = ".sidebar .header .hero .player-bar .card .track-row .play-button";

struct Parsed {
    ThemeStyles styles;
    std::vector<std::string> problems;
};
Parsed css(std::string_view text) {
    Parsed p;
    p.styles = parse_user_css(text, p.problems);
    return p;
}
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
    for (const char* text : {"", "/* a */ /* b */", "  \n/* open"}) {
        auto p = css(text);
        EXPECT_EQ(p.styles, ThemeStyles{});
        EXPECT_TRUE(p.problems.empty());
    }
}

TEST(UserCss, RulesAndSelectors) {
    auto p = css(".card { border-radius: 18px; } .card, .hero { padding: 12px 16px } .track-row{}");
    EXPECT_EQ(part(p, "card").border_radius, 18.0f);
    EXPECT_EQ(part(p, "card").padding, 12.0f);
    EXPECT_EQ(part(p, "hero").padding, 12.0f);
    EXPECT_TRUE(p.styles.parts.count("track-row"));
    EXPECT_EQ(part(p, "track-row"), PartStyle{});
    EXPECT_TRUE(p.problems.empty());

    p = css(".card:hover { color: #fff } .Card { } .sidebar .card { color: #fff } @media x { .card { color: #fff } }");
    ASSERT_EQ(p.problems.size(), 4u);
    EXPECT_EQ(p.problems[0], "user.css: \".card:hover\" isn't a Vorna part (" + parts_list + ")");
    EXPECT_EQ(p.problems[1], "user.css: \".Card\" isn't a Vorna part (" + parts_list + ")");
    EXPECT_EQ(p.problems[2], "user.css: \".sidebar .card\" isn't a Vorna part (" + parts_list + ")");
    EXPECT_EQ(p.problems[3], "user.css: \"@media x\" isn't a Vorna part (" + parts_list + ")");
    EXPECT_FALSE(p.styles.parts.count("card"));
    // The first "}" closes the media rule: the text after it is no rule.
}

TEST(UserCss, RootRadii) {
    auto p = css(":root { --radius-sm: 2px; --spice-main: #ffffff; color: red }");
    EXPECT_EQ(p.styles.radius_sm, 2.0f);
    ASSERT_EQ(p.problems.size(), 1u);
    EXPECT_EQ(p.problems[0], "user.css: :root only takes --radius-sm/md/lg (skipped color)");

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
    auto with = [](auto f) {
        PartStyle s;
        f(s);
        return s;
    };
    const Case cases[] = {
        {"color: red", {}, {"user.css: can't read \"color: red\""}},
        {"background: #fff !important;", with([&](PartStyle& s) { s.background = white(); }), {}},
        {"BACKGROUND-COLOR: fff", with([&](PartStyle& s) { s.background = white(); }), {}},
        {"background: ##fff !important !important", with([&](PartStyle& s) { s.background = white(); }), {}},
        {"border: 2px solid var(--spice-button)",
         with([&](PartStyle& s) { s.border_width = 2; s.border_color = SchemeKey{"button"}; }), {}},
        {"border: solid #fff", with([&](PartStyle& s) { s.border_width = 1; s.border_color = white(); }), {}},
        {"border: none", with([&](PartStyle& s) { s.border_width = 0; }), {}},
        {"border: 0", with([&](PartStyle& s) { s.border_width = 0; }), {}},
        {"border: NONE", with([&](PartStyle& s) { s.border_width = 1; }), {}},
        {"border: 123", with([&](PartStyle& s) { s.border_width = 123; }), {}},
        {"border: 1px solid rgb(1, 2, 3)",
         with([&](PartStyle& s) { s.border_width = 1; s.border_color = Color{1, 2, 3, 255}; }), {}},
        {"border-width: 3px; border-top: #fff", with([&](PartStyle& s) { s.border_width = 3; s.border_color = white(); }), {}},
        {"border-width: 3px; border-width: -1px", {}, {}},
        {"border-color: var(--spice-x)", with([&](PartStyle& s) { s.border_color = SchemeKey{"x"}; }), {}},
        {"border-color: nope", {}, {"user.css: can't read \"border-color: nope\""}},
        {"border-radius: 8px 8px 0 0", with([&](PartStyle& s) { s.border_radius = 8; }), {}},
        {"border-radius: big", {}, {"user.css: can't read \"border-radius: big\""}},
        {"padding: 4px; padding: nan", with([&](PartStyle& s) { s.padding = 4; }), {"user.css: can't read \"padding: nan\""}},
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
        EXPECT_EQ(part(p, "card"), c.want);
        EXPECT_EQ(p.problems, c.problems);
    }
}

TEST(UserCss, MessagesRepeatPerSelector) {
    auto p = css(".card, .hero, .nope { margin: 1px }");
    ASSERT_EQ(p.problems.size(), 3u);
    EXPECT_EQ(p.problems[0], p.problems[1]);
    EXPECT_EQ(p.problems[2], "user.css: \".nope\" isn't a Vorna part (" + parts_list + ")");
}

TEST(UserCss, UnclosedRulesAndComments) {
    auto p = css(".hero { padding: 2px } .card { color: #fff");
    EXPECT_EQ(part(p, "hero").padding, 2.0f);
    EXPECT_FALSE(p.styles.parts.count("card"));
    ASSERT_EQ(p.problems.size(), 1u);
    EXPECT_EQ(p.problems[0], "user.css: missing } after \".card\"");

    p = css(".hero { padding: 2px } /* .card { color: #fff }");
    EXPECT_EQ(part(p, "hero").padding, 2.0f);
    EXPECT_FALSE(p.styles.parts.count("card"));
    EXPECT_TRUE(p.problems.empty());

    // Comments vanish without a trace, even inside words; quotes don't protect them.
    p = css(".ca/* x */rd { padding: /* \"3px\" */ 5px }");
    EXPECT_EQ(part(p, "card").padding, 5.0f);
}

TEST(UserCss, Declarations) {
    using D = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(parse_declarations(" A : b ; c:d:e;;f; g: h !important"),
              (D{{"a", "b"}, {"c", "d:e"}, {"g", "h"}}));
    EXPECT_EQ(parse_declarations("x: !important"), D{});
}

TEST(UserCss, HostileTextsDoNotBreak) {
    std::string big;
    for (int i = 0; i < 100000; ++i)
        big += ".card { padding: " + std::to_string(i % 70) + "px }\r\n";
    auto p = css(big);
    EXPECT_EQ(part(p, "card").padding, float(99999 % 70));
    std::string garbage;
    for (int i = 0; i < 5000; ++i)
        garbage.push_back(char((i * 7919) & 0xFF));
    (void)css(garbage);
    p = css("\xEF\xBB\xBF.card { padding: 1px }");
    EXPECT_TRUE(p.problems.empty()); // a leading byte-order mark is no part of the selector
    EXPECT_EQ(part(p, "card").padding, 1.0f);
}
