/*
 * Tests a JSON reader mainly through a sample record, Song, whose field table ties each key to a
 * function that stores its value. read_song passes a text through read_text and read_record with
 * that table and returns the filled record or the error. Error texts are compared whole, with line
 * and column, so a change in wording or place fails a test. Other tests use Reader directly for
 * numbers, nesting, captured values and tuples.
 */
#include "base/json_reader.h"

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

namespace vorna::json {
namespace {

struct Song {
    std::string id;
    std::string artist;
    // The type sets the accepted range: 4294967295 is read, while 4294967296, -1 and 3.0 are
    // refused.
    uint32_t duration = 0;
    bool explicit_ = false;
    std::optional<std::string> preview;
    std::vector<std::string> tags;
    // Starting at -1 and not at 0 lets a test tell an absent score from one that was read.
    double score = -1;
};

// The order of entries is part of the format, because a record may also come as an array that
// fills the fields by position. The flag after the function makes a field required, which here
// holds for id alone. A further string is a second accepted key: "user" fills artist, and having
// both keys in one object counts as a duplicate.
constexpr Field<Song> song_fields[] = {
    {"id", [](Reader& r, Song& s) { return r.read(s.id); }, true},
    {"artist", [](Reader& r, Song& s) { return r.read(s.artist); }, false, "user"},
    {"duration", [](Reader& r, Song& s) { return r.read(s.duration); }},
    {"explicit", [](Reader& r, Song& s) { return r.read(s.explicit_); }},
    {"preview",
     [](Reader& r, Song& s) {
         // A null leaves the optional empty; other values go to the inner function, which reads
         // the string.
         return read_optional(r, s.preview, [](Reader& rr, std::string& v) { return rr.read(v); });
     }},
    {"tags",
     [](Reader& r, Song& s) {
         return read_list(r, s.tags, [](Reader& rr, std::string& v) { return rr.read(v); });
     }},
    {"score", [](Reader& r, Song& s) { return r.read(s.score); }},
};
// This name is quoted in messages, as in "expected struct Song".
constexpr Record<Song> song_record{"struct Song", song_fields};

Result<Song> read_song(std::string_view text) {
    Song s;
    // The whole text must be one value: {"id":"a"} followed by x fails with "trailing characters"
    // although the record itself was read.
    auto done = read_text(text, [&](Reader& r) { return read_record(r, song_record, s); });
    if (!done)
        return fail(done.error());
    return s;
}

TEST(JsonReader, ReadsRecordsByKeyAndByPosition) {
    auto s = read_song(R"( {"id":"dz:1","user":"A\u00e9\ud83c\udfb5","duration":4294967295,"explicit":true,
        "preview":null,"tags":["x","y"],"score":-2.5e1,"unknown":{"a":[1,{"b":null}],"c":"\n"}} )");
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->id, "dz:1");
    EXPECT_EQ(s->artist, "A\xC3\xA9\xF0\x9F\x8E\xB5");
    EXPECT_EQ(s->duration, 4294967295u);
    EXPECT_TRUE(s->explicit_);
    EXPECT_FALSE(s->preview);
    EXPECT_EQ(s->tags, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(s->score, -25.0);

    // Three elements for seven fields are enough, as the one required field comes first.
    auto a = read_song(R"(["7","B",3])");
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->id, "7");
    EXPECT_EQ(a->artist, "B");
    EXPECT_EQ(a->duration, 3u);
    EXPECT_EQ(a->score, -1); // absent fields keep what the record held
}

TEST(JsonReader, ErrorsNameTheProblemAndItsPlace) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Columns count from 1. A wrong type or value is placed at the start of that value, a
    // duplicate at its second key, and a missing field or wrong length at the opening bracket. In
    // {"id":"a","id":"b"} the second key's quote is the 11th character, hence column 11. A
    // duplicate given through the second key is still reported under the field's first name, so
    // "user" after "artist" names `artist`.
    const Case cases[] = {
        {R"({"id":"a","id":"b"})", "duplicate field `id` at line 1 column 11"},
        {R"({"id":"a","artist":"x","user":"y"})", "duplicate field `artist` at line 1 column 24"},
        {R"({"duration":1})", "missing field `id` at line 1 column 1"},
        {R"([])", "missing field `id` at line 1 column 1"},
        {R"(["a","b",1,true,null,[],1.0,"extra"])",
         "invalid length 8, expected struct Song with 7 elements at line 1 column 1"},
        {"{\"id\":\"a\",\n \"duration\":3.0}",
         "invalid type: floating point `3.0`, expected u32 at line 2 column 13"},
        {R"({"id":"a","duration":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 22"},
        {R"({"id":"a","duration":4294967296})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 22"},
        {R"({"id":"a","duration":"3"})", "invalid type: string \"3\", expected u32 at line 1 column 22"},
        {R"({"id":5})", "invalid type: integer `5`, expected a string at line 1 column 7"},
        {R"({"id":null})", "invalid type: null, expected a string at line 1 column 7"},
        {R"({"id":"a","explicit":1})", "invalid type: integer `1`, expected a boolean at line 1 column 22"},
        {R"({"id":"a","tags":{}})", "invalid type: map, expected a sequence at line 1 column 18"},
        {R"("song")", "invalid type: string \"song\", expected struct Song at line 1 column 1"},
        {R"(null)", "invalid type: null, expected struct Song at line 1 column 1"},
        {R"({"id":"a"} x)", "trailing characters at line 1 column 12"},
        {R"({"id":"a",})", "trailing comma at line 1 column 11"},
        {R"({"id":"a")", "EOF while parsing an object at line 1 column 10"},
        {R"({"id":"a)", "EOF while parsing a string at line 1 column 9"},
        {R"({"id":)", "EOF while parsing a value at line 1 column 7"},
        {"", "EOF while parsing a value at line 1 column 1"},
        {"\xEF\xBB\xBF{\"id\":\"a\"}", "expected value at line 1 column 1"},
        {R"({"id":"a" "x":1})", "expected `,` or `}` at line 1 column 11"},
        {R"({"id" "a"})", "expected `:` at line 1 column 7"},
        {R"({id:"a"})", "key must be a string at line 1 column 2"},
        {R"({"id":"a","tags":["x" "y"]})", "expected `,` or `]` at line 1 column 23"},
        {R"({"id":"a","score":01})", "invalid number at line 1 column 20"},
        {R"({"id":"a","score":1.})", "invalid number at line 1 column 21"},
        {R"({"id":"a","score":1e999})", "number out of range at line 1 column 19"},
        {R"({"id":"a","score":nul})", "expected ident at line 1 column 22"},
        {R"({"id":"\x"})", "invalid escape at line 1 column 8"},
        {R"({"id":"\ud800"})", "unexpected end of hex escape at line 1 column 8"},
        {"{\"id\":\"a\xFF\"}", "invalid UTF-8 in string at line 1 column 9"},
        {"{\"id\":\"\xC0\xAF\"}", "invalid UTF-8 in string at line 1 column 8"},
        {"{\"id\":\"\xED\xA0\x80\"}", "invalid UTF-8 in string at line 1 column 8"},
        {"{\"x\":\"a\xFF\",\"id\":\"a\"}", "invalid UTF-8 in string at line 1 column 8"},
        {"{\"id\":\"a\tb\"}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 9"},
    };
    // The UTF-8 cases include an overlong form (C0 AF) and an encoded surrogate (ED A0 80), both
    // invalid although their bit patterns look regular. The check also covers the value of an
    // unknown key, which is only skipped.
    for (const auto& c : cases) {
        auto s = read_song(c.text);
        // The first text accepted by mistake ends the test, since there would be no error to
        // compare.
        ASSERT_FALSE(s) << c.text;
        EXPECT_EQ(s.error(), c.error) << c.text;
    }
}

TEST(JsonReader, KeepsIntegerAndFloatClassesApart) {
    struct Case {
        const char* text;
        NumberClass cls;
        uint64_t u;
        int64_t i;
        double f;
    };
    // Whole numbers stay exact up to UINT64_MAX and down to INT64_MIN; one step further they turn
    // into Float. A decimal point or an exponent makes a Float even of a whole value, as in 3.0
    // and 1E2. -0 is a Float because an integer could not keep its sign. 2e-400 is too small for a
    // double and becomes 0, whereas the too large 1e999 is an error in the test above.
    const Case cases[] = {
        {"0", NumberClass::Unsigned, 0, 0, 0},
        {"18446744073709551615", NumberClass::Unsigned, UINT64_MAX, 0, 0},
        {"18446744073709551616", NumberClass::Float, 0, 0, 18446744073709551616.0},
        {"-9223372036854775808", NumberClass::Negative, 0, INT64_MIN, 0},
        {"-9223372036854775809", NumberClass::Float, 0, 0, -9223372036854775809.0},
        {"-0", NumberClass::Float, 0, 0, -0.0},
        {"3.0", NumberClass::Float, 0, 0, 3.0},
        {"1E2", NumberClass::Float, 0, 0, 100.0},
        {"2e-400", NumberClass::Float, 0, 0, 0.0},
    };
    for (const auto& c : cases) {
        Number n;
        auto done = read_text(c.text, [&](Reader& r) { return r.read_number(n); });
        ASSERT_TRUE(done) << c.text << ": " << done.error();
        EXPECT_EQ(n.cls, c.cls) << c.text;
        // Only the member that belongs to the class is compared; the zeros in the other columns
        // are filler.
        if (c.cls == NumberClass::Unsigned) {
            EXPECT_EQ(n.u, c.u) << c.text;
        } else if (c.cls == NumberClass::Negative) {
            EXPECT_EQ(n.i, c.i) << c.text;
        } else {
            EXPECT_EQ(n.f, c.f) << c.text;
        }
    }
    // A float field accepts whole numbers, though an integer field refuses 3.0.
    float f = 0;
    ASSERT_TRUE(read_text("3", [&](Reader& r) { return r.read(f); }));
    EXPECT_EQ(f, 3.0f);
}

TEST(JsonReader, LimitsNestingAlsoInsideSkippedValues) {
    // nested(2) gives "[[]]", so the depth equals the number of opening brackets.
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // 127 levels pass. The 128th opening bracket is refused on the spot, which is why the error
    // below points to column 128.
    EXPECT_TRUE(check_text(nested(127)));
    auto deep = check_text(nested(128));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error(), "recursion limit exceeded at line 1 column 128");

    // A skipped member counts from the document's outermost value.
    std::string text = R"({"id":"a","x":)" + nested(126) + "}";
    // The enclosing object is level 1, so 1 + 126 = 127 just fits and 1 + 127 = 128 does not.
    EXPECT_TRUE(read_song(text));
    text = R"({"id":"a","x":)" + nested(127) + "}";
    EXPECT_FALSE(read_song(text));

    // Far deeper than any stack allows: a clear error, never a crash.
    EXPECT_FALSE(check_text(std::string(1'000'000, '[')));
    EXPECT_FALSE(check_text(std::string(1'000'000, '{')));
}

TEST(JsonReader, CapturedValuesAreReadLaterWithTheirPlaces) {
    const std::string text = "{\"a\":{\"id\":\"x\"},\n \"b\":{\"id\":7}}";
    // The captured pieces are string_views and own no characters, so text has to outlive held and
    // both later readers.
    Reader r(text);
    std::vector<std::string_view> held;
    ASSERT_TRUE(r.read_object([&](Reader& rr, std::string_view) {
        // The slot is added before capture takes a reference to it, so growth of the vector cannot
        // leave that reference dangling.
        held.emplace_back();
        return rr.capture(held.back());
    }));
    ASSERT_TRUE(r.finish());
    ASSERT_EQ(held.size(), 2u);
    Song a;
    Reader ra = r.reread(held[0]);
    EXPECT_TRUE(read_record(ra, song_record, a) && ra.finish());
    EXPECT_EQ(a.id, "x");
    Song b;
    // A reader from reread covers only the captured piece but reports places in the whole text:
    // the 7 is the 12th character of the second line, not the 7th of its own object.
    Reader rb = r.reread(held[1]);
    EXPECT_FALSE(read_record(rb, song_record, b));
    EXPECT_EQ(rb.error(), "invalid type: integer `7`, expected a string at line 2 column 12");
}

TEST(JsonReader, TuplesHaveExactLength) {
    auto pair = [](std::string_view text) {
        std::vector<double> v;
        return read_text(text, [&](Reader& r) {
            // The description goes into the messages as it stands. The reported length is the real
            // one: [1,2,3] gives 3, so elements beyond the second are counted too.
            return read_tuple(r, 2, "a tuple of size 2", [&](Reader& rr, size_t) {
                v.emplace_back();
                return rr.read(v.back());
            });
        });
    };
    EXPECT_TRUE(pair("[1, 2.5]"));
    EXPECT_EQ(pair("[1]").error(), "invalid length 1, expected a tuple of size 2 at line 1 column 1");
    EXPECT_EQ(pair("[1,2,3]").error(), "invalid length 3, expected a tuple of size 2 at line 1 column 1");
    EXPECT_EQ(pair("{}").error(), "invalid type: map, expected a tuple of size 2 at line 1 column 1");
}

TEST(JsonReader, TruncatedTextNeverReadsPastTheEnd) {
    const std::string whole =
        R"({"id":"dz:1","user":"A\u00e9","duration":12,"explicit":false,"preview":"http://x","tags":["a\"b"],"score":1.5e-3})";
    ASSERT_TRUE(read_song(whole));
    // The loop stops before the full length, so each cut lacks at least the closing brace and must
    // fail. The cuts also fall inside escapes, numbers and literals, and n = 0 gives an empty
    // text.
    for (size_t n = 0; n < whole.size(); ++n) {
        // A copy of exactly n bytes, so the address sanitizer sees any read beyond it.
        std::unique_ptr<char[]> cut(new char[n]);
        std::memcpy(cut.get(), whole.data(), n);
        EXPECT_FALSE(read_song(std::string_view(cut.get(), n))) << n;
    }
}

} // namespace
} // namespace vorna::json
