/*
 * Checks the streaming JSON walk by turning its callbacks into lines of text and comparing whole
 * transcripts. The walk helper passes two callbacks to walk_json, one for values and one for
 * closing containers, and both append to one list, so the order of events is tested along with
 * their content. The other tests compare acceptance with nlohmann's parser and run nesting far
 * deeper than recursion could bear.
 */
#include "services/json_walk.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include <fmt/format.h>

using namespace vorna;

namespace {

std::string kind_name(JsonValue::Kind k) {
    // Indexed by the enum's numeric value, so this list must keep the order and length of
    // JsonValue::Kind; a kind added in the middle would shift the names after it.
    static const char* names[] = {"null", "bool", "int", "uint", "float", "string", "object", "array"};
    return names[static_cast<int>(k)];
}

std::string path_text(std::span<const JsonStep> path) {
    std::string out;
    // Array steps print as "/#index" and object steps as "/key", so element 0 of member a reads
    // "/a/#0". The root has no steps and would print as nothing, hence the lone "/".
    for (const JsonStep& s : path)
        out += s.element ? fmt::format("/#{}", s.index) : "/" + std::string(s.key);
    return out.empty() ? "/" : out;
}

// What the walk saw, one line a value: "path kind", strings and unsigned numbers with their value,
// and "path end kind" where an object or array closed.
std::vector<std::string> walk(std::string_view text, size_t depth, bool* ok = nullptr) {
    std::vector<std::string> seen;
    const bool walked = walk_json(
        text, depth,
        [&](std::span<const JsonStep> path, const JsonValue& v) {
            std::string line = path_text(path) + " " + kind_name(v.kind);
            if (v.is(JsonValue::Kind::String))
                line += " " + std::string(v.text);
            if (v.is(JsonValue::Kind::Unsigned))
                line += " " + std::to_string(v.number);
            seen.push_back(line);
        },
        [&](std::span<const JsonStep> path, JsonValue::Kind kind) {
            seen.push_back(path_text(path) + " end " + kind_name(kind));
        });
    if (ok)
        *ok = walked;
    return seen;
}

using Lines = std::vector<std::string>;

} // namespace

TEST(JsonWalk, SeesEachValueWithItsPathDownToTheDepth) {
    // The keys a and b each occur twice, to show that the walk reports duplicates in text order
    // and doesn't merge them.
    const std::string text = R"({"a":[1,{"b":"x","b":"y"},[true]],"c":-2,"d":1.5,"e":null,"a":"again"})";
    const Lines all = {
        "/ object",         "/a array",         "/a/#0 uint 1",     "/a/#1 object",
        "/a/#1/b string x", "/a/#1/b string y", "/a/#1 end object", "/a/#2 array",
        "/a/#2/#0 bool",    "/a/#2 end array",  "/a end array",     "/c int",
        "/d float",         "/e null",          "/a string again",  "/ end object",
    };
    EXPECT_EQ(walk(text, 8), all);
    // Deeper values are read and checked, not shown.
    const Lines shallow = {"/ object", "/a array", "/a end array",    "/c int",
                           "/d float", "/e null",  "/a string again", "/ end object"};
    // At depth 1 the array at /a is one step down and still shown, with its end, while its
    // elements are two steps down and left out.
    EXPECT_EQ(walk(text, 1), shallow);
    EXPECT_EQ(walk(text, 0), (Lines{"/ object", "/ end object"}));
    EXPECT_EQ(walk("\"text\"", 0), (Lines{"/ string text"}));
    // Escapes are decoded in keys as well as in values, and the surrogate pair d83c dfb5 joins
    // into the single character U+1F3B5.
    EXPECT_EQ(walk(R"({"k\u00e9y":"v\ud83c\udfb5"})", 1),
              (Lines{"/ object", "/k\u00e9y string v\U0001F3B5", "/ end object"}));
}

// The walk takes what nlohmann's parser takes, no more and no less.
TEST(JsonWalk, TakesExactlyTheTextsTheParserTakes) {
    // One text below closes all 100000 brackets and the next closes 99999, so a fault at the very
    // end of deep input must still be noticed.
    const std::string deep(100000, '[');
    const std::vector<std::string> texts = {
        "{}",
        "[]",
        "0",
        "-0",
        "1e400",
        "\"\\u12\"",
        "\"\\ud800\"",
        "[1,]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "[1 2]",
        "\xEF\xBB\xBF{}",
        "{} x",
        "",
        " ",
        "nul",
        "[\"\xff\"]",
        "\"a\nb\"",
        "[01]",
        "[.5]",
        "{\"a\":[1,{\"b\":2}]}",
        "// c\n{}",
        deep + std::string(100000, ']'),
        deep + std::string(99999, ']'),
        "18446744073709551616",
    };
    for (const std::string& text : texts) {
        // Starts as false, so a walk that failed to report its result couldn't pass for an
        // accepted text.
        bool ok = false;
        walk(text, 4, &ok);
        EXPECT_EQ(ok, nlohmann::json::accept(text)) << text.substr(0, 40);
    }
}

// Deep nesting is walked without a tree and without the stack.
TEST(JsonWalk, DeepNestingIsWalkedWhole) {
    // The member after the nesting proves that the walk came back to the right level: it must
    // print as "/after", one step below the root.
    const size_t levels = 1000000;
    const std::string text =
        "{\"x\":" + std::string(levels, '[') + std::string(levels, ']') + ",\"after\":7}";
    bool ok = false;
    EXPECT_EQ(walk(text, 1, &ok),
              (Lines{"/ object", "/x array", "/x end array", "/after uint 7", "/ end object"}));
    EXPECT_TRUE(ok);
}
