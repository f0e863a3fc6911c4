/*
 * Checks the notation's writer and reader against fixed texts and then against each other. Small
 * helpers give a writer one value and hand back the text it collected, while the reader tests make
 * a reader over a text, call one read method and often finish(), which fails when something is
 * left over. The writer tests pin the exact output, since saved files depend on it. The reader
 * tests cover the wider set of forms it accepts, the limits it enforces and the place it reports
 * for an error.
 */
#include "library/notation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace vorna;

namespace {

// append_f32 adds to the end of its string, so starting from an empty one leaves just the number's
// own text.
std::string f32_text(float v) {
    std::string s;
    append_f32(s, v);
    return s;
}

std::string f64_text(double v) {
    std::string s;
    append_f64(s, v);
    return s;
}

// Reads out without asking failed(), which suits text(): ill-formed bytes are replaced there and
// don't make the writer fail.
std::string escaped(std::string_view s) {
    NotationWriter w;
    w.text(s);
    return w.out;
}

} // namespace

TEST(NotationWriter, FloatForms) {
    struct Case {
        float v;
        const char* text;
    } cases[] = {
        {0.8f, "0.8"},
        {1.0f, "1.0"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {-3.5f, "-3.5"},
        {0.1f, "0.1"},
        {0.0001f, "0.0001"},
        {0.00001f, "1e-5"},
        {1.5e-5f, "1.5e-5"},
        {1e16f, "1e16"},
        {1e15f, "1000000000000000.0"},
        {1520.0f, "1520.0"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<float>::quiet_NaN(), "-NaN"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f32_text(c.v), c.text) << c.text;
    // A double needs more digits than a float: 1 - 1/24 takes sixteen here to read back as the
    // same value.
    EXPECT_EQ(f64_text(1.0 - 1.0 / 24), "0.9583333333333334");
    EXPECT_EQ(f64_text(1.0), "1.0");
    EXPECT_EQ(f64_text(1e-7), "1e-7");
    EXPECT_EQ(f64_text(2.5e20), "2.5e20");
}

TEST(NotationWriter, TextEscapes) {
    struct Case {
        // Held as std::string because one input has a zero byte in the middle, where a plain C
        // string would end. The "no" "break" literal is split so that the b isn't taken as another
        // hex digit of \xa0.
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"\tA \"q\" it's \\", "\"\\tA \\\"q\\\" it\\'s \\\\\""},
        {std::string("a\0b", 3), "\"a\\0b\""},
        {"l\nr\r", "\"l\\nr\\r\""},
        {"\x1b", "\"\\u{1b}\""},
        {"\x7f", "\"\\u{7f}\""},
        {"no\xc2\xa0"
         "break",
         "\"no\\u{a0}break\""},                                               // U+00A0 is Zs
        {"e\xcc\x81", "\"e\\u{301}\""},                                       // combining acute
        {"\xe3\x80\x80", "\"\\u{3000}\""},                                    // ideographic space
        {"\xe2\x80\xa8", "\"\\u{2028}\""},                                    // line separator (Zl)
        {"\xc3\xa9\xc3\x9f\xe6\x97\xa5", "\"\xc3\xa9\xc3\x9f\xe6\x97\xa5\""}, // é ß 日 unchanged
        {"bad\xff", "\"bad\xef\xbf\xbd\""}, // ill-formed byte becomes U+FFFD
    };
    for (const auto& c : cases)
        EXPECT_EQ(escaped(c.in), c.out) << c.in;
}

// A path has to lead to the same file when read back, so a bad byte makes the writer fail, where
// text() would put U+FFFD in its place.
TEST(NotationWriter, InvalidPathFails) {
    NotationWriter w;
    w.path(std::filesystem::path("/music/\xff.mp3"));
    ASSERT_TRUE(w.failed());
    EXPECT_EQ(*w.error(), "path contains invalid UTF-8 characters");
    NotationWriter ok;
    ok.path(std::filesystem::path("C:\\Music\\a.m4a"));
    EXPECT_FALSE(ok.failed());
    EXPECT_EQ(ok.out, "\"C:\\\\Music\\\\a.m4a\"");
}

TEST(NotationReader, TextEscapesReadBack) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {R"("a\"b\\c")", "a\"b\\c"},
        {R"("\u{e9}")", "\xc3\xa9"},
        {R"("\u{1F600}")", "\xf0\x9f\x98\x80"},
        {R"("\x41\xc3\xa9")", "A\xc3\xa9"},
        {R"("\n\r\t\0\'")", std::string("\n\r\t\0'", 5)},
        {R"(r#"raw "q""#)", "raw \"q\""},
    };
    for (const auto& c : cases) {
        NotationReader r(c.in);
        std::string s;
        EXPECT_TRUE(r.read_text(s) && r.finish()) << c.in << ": " << r.error();
        EXPECT_EQ(s, c.out) << c.in;
    }
    for (std::string bad : {R"("\q")", R"("\u{}")", R"("\u{D800}")", R"("\u{110000}")", R"("\xc3")",
                            R"("\xc3\x41")", R"("\xff")", R"("open)", R"("\u{1234567}")"}) {
        NotationReader r(bad);
        std::string s;
        EXPECT_FALSE(r.read_text(s)) << bad;
    }
}

TEST(NotationReader, TextRoundTripsThroughWriter) {
    std::string nasty = "\t\"'\\\n\r\x01 \xc2\xa0\xcc\x81\xc3\xa9\xe6\x97\xa5\xf0\x9f\x8e\xb5\xe2\x80\x8f";
    // Added separately because the literal above would end at a zero byte when turned into a
    // string.
    nasty.push_back('\0');
    std::string text = escaped(nasty);
    NotationReader r(text);
    std::string back;
    ASSERT_TRUE(r.read_text(back)) << r.error();
    EXPECT_EQ(back, nasty);
}

TEST(NotationReader, Numbers) {
    // Returns a value just when the read succeeds and nothing follows it, so nullopt covers both a
    // refused number and leftover text. The text is a by-value parameter and so outlives the
    // reader made over it.
    auto u64 = [](std::string t) -> std::optional<uint64_t> {
        NotationReader r(t);
        uint64_t v;
        if (r.read_u64(v) && r.finish())
            return v;
        return std::nullopt;
    };
    // A prefix sets the base: 0x1F is 16 + 15 = 31, 0o17 is 8 + 7 = 15 and 0b101 is 4 + 1 = 5.
    EXPECT_EQ(u64("0x1F"), 31u);
    EXPECT_EQ(u64("0o17"), 15u);
    EXPECT_EQ(u64("0b101"), 5u);
    EXPECT_EQ(u64("1_000"), 1000u);
    EXPECT_EQ(u64("18446744073709551615"), UINT64_MAX);
    // One more than the largest uint64_t has to fail and not wrap round to 0.
    EXPECT_EQ(u64("18446744073709551616"), std::nullopt);
    EXPECT_EQ(u64("-1"), std::nullopt);
    EXPECT_EQ(u64("1.5"), std::nullopt);
    EXPECT_EQ(u64("\"1\""), std::nullopt);

    auto f32 = [](std::string t) -> std::optional<float> {
        NotationReader r(t);
        float v;
        if (r.read_f32(v) && r.finish())
            return v;
        return std::nullopt;
    };
    EXPECT_EQ(f32("1"), 1.0f);
    EXPECT_EQ(f32("0.1"), 0.1f);
    EXPECT_EQ(f32("1e-5"), 1e-5f);
    EXPECT_EQ(f32("1e16"), 1e16f);
    EXPECT_EQ(f32("-2.5E+3"), -2500.0f);
    EXPECT_EQ(f32("1_000.5"), 1000.5f);
    auto negzero = f32("-0.0");
    ASSERT_TRUE(negzero);
    // -0.0f == 0.0f holds, so comparing values would miss a lost sign.
    EXPECT_TRUE(std::signbit(*negzero));
    EXPECT_EQ(f32("1e-60"), 0.0f); // below the smallest float reads as zero
    // The words inf and NaN, with an optional sign, are floats; the record readers replace them.
    EXPECT_EQ(f32("inf"), INFINITY);
    EXPECT_EQ(f32("+inf"), INFINITY);
    EXPECT_EQ(f32("-inf"), -INFINITY);
    for (const char* nan : {"NaN", "-NaN", "+NaN"}) {
        auto v = f32(nan);
        ASSERT_TRUE(v) << nan;
        // NaN is unequal to itself, which rules out EXPECT_EQ here.
        EXPECT_TRUE(std::isnan(*v)) << nan;
    }
    // Too large, or not a number at all.
    for (const char* bad : {"1e39", "1e999", "e5", "1e", "0x10", "true", "nan", "Inf", "infinity", "-"})
        EXPECT_EQ(f32(bad), std::nullopt) << bad;
}

TEST(NotationReader, WhiteSpaceAndComments) {
    std::string text = " \t\n\v\f\r\xc2\x85\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xa8\xe2\x80\xa9"
                       "// line\n/* block /* nested */ still */ 42 /* after */ // end";
    NotationReader r(text);
    uint64_t v;
    ASSERT_TRUE(r.read_u64(v)) << r.error();
    EXPECT_EQ(v, 42u);
    EXPECT_TRUE(r.finish()) << r.error();

    // Two comments open and one closes, so one is still open at the end. The number before them
    // reads; the error comes up in finish().
    NotationReader unterminated("1 /* /* */");
    ASSERT_TRUE(unterminated.read_u64(v));
    EXPECT_FALSE(unterminated.finish());
    EXPECT_NE(unterminated.error().find("block comment"), std::string::npos);
}

TEST(NotationReader, ErrorsTellLineAndColumn) {
    NotationReader r("\n  [1,\n   x]");
    ASSERT_TRUE(r.begin_list());
    NotationReader::Seq seq;
    uint64_t v;
    ASSERT_TRUE(r.list_next(seq));
    ASSERT_TRUE(r.read_u64(v));
    ASSERT_TRUE(r.list_next(seq));
    EXPECT_FALSE(r.read_u64(v));
    EXPECT_EQ(r.error().rfind("line 3, column 4:", 0), 0u) << r.error();
}

TEST(NotationReader, SkipsAnyWellFormedValue) {
    for (std::string good : {"[(a:1),(b:2)]", "{\"k\":Some((x:[1,2.5,-3,0x1f,inf,NaN]))}", "Name(1,\"x\",)",
                             "(1,2,)", "'c'", "r#\"raw\"#", "Variant", "()", "[]", "{}", "[[],{},()]"}) {
        NotationReader r(good);
        EXPECT_TRUE(r.skip_value() && r.finish()) << good << ": " << r.error();
    }
    for (std::string bad : {"[(a:1),(b:2)", "{\"k\" 1}", "(a:)", "[1 2]", "\"\\q\"", "", "]", "1.2.3"}) {
        NotationReader r(bad);
        EXPECT_FALSE(r.skip_value() && r.finish()) << bad;
    }
}

TEST(NotationReader, DepthLimitCountsSkippedValues) {
    auto nested = [](int lists) { return std::string(lists, '[') + std::string(lists, ']'); };
    std::string at_limit = nested(128), over = nested(129);
    NotationReader ok(at_limit);
    EXPECT_TRUE(ok.skip_value() && ok.finish()) << ok.error();
    NotationReader deep(over);
    // The 129th open bracket is one level too many, so skip_value() itself fails, even though the
    // brackets are balanced.
    EXPECT_FALSE(deep.skip_value());
    EXPECT_NE(deep.error().find("128"), std::string::npos);
}

TEST(NotationReader, RejectsInvalidUtf8AndByteOrderMark) {
    NotationReader bad("(a:\"\xc3\x28\")");
    // The encoding is checked before any value is read: \xc3 calls for a continuation byte and
    // \x28 is a plain "(". A byte order mark is valid UTF-8, yet no record can begin with it.
    EXPECT_FALSE(bad.ok());
    EXPECT_NE(bad.error().find("UTF-8"), std::string::npos);
    NotationReader bom("\xef\xbb\xbf()");
    EXPECT_FALSE(bom.begin_record("Saved"));
}
