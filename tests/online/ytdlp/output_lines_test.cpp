// Cutting a child's output into lines, whatever pieces the pipe hands over: every output below is
// fed whole and in every piece size, so a line end, a "\r\n" or a character split between two
// pieces is met at each place.
#include "online/ytdlp/output_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorna {
namespace {

std::vector<std::string> lines_of(std::string_view output, size_t piece) {
    OutputLines splitter;
    std::vector<std::string> out;
    auto take = [&](std::string line) { out.push_back(std::move(line)); };
    bool reading = true;
    for (size_t at = 0; reading && at < output.size(); at += piece)
        reading = splitter.feed(output.substr(at, piece), take);
    splitter.finish(take);
    return out;
}

TEST(OutputLines, SameLinesInEveryPieceSize) {
    const std::string long_line(20000, 'x');
    struct Case {
        std::string name;
        std::string output;
        std::vector<std::string> lines;
    } cases[] = {
        {"nothing", "", {}},
        {"one line", "a\n", {"a"}},
        {"no final newline", "a\nb", {"a", "b"}},
        {"carriage returns dropped once", "a\r\nb\r\r\nc\r", {"a", "b\r", "c"}},
        {"empty lines", "\n\n\na\n\n", {"", "", "", "a", ""}},
        {"a lone return is no line end", "a\rb\n", {"a\rb"}},
        {"characters across pieces",
         "\xC3\xA9t\xC3\xA9\n\xE2\x80\xA6",
         {"\xC3\xA9t\xC3\xA9", "\xE2\x80\xA6"}},
        {"one long line", long_line + "\n" + long_line, {long_line, long_line}},
        {"many short lines then a long one", std::string(3000, '\n') + long_line,
         [&] {
             std::vector<std::string> l(3000);
             l.push_back(long_line);
             return l;
         }()},
        {"a cut character at the end is dropped", "a\n\xC3", {"a"}},
    };
    for (const Case& c : cases)
        for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{4096}, c.output.size() + 1})
            EXPECT_EQ(lines_of(c.output, piece), c.lines) << c.name << ", pieces of " << piece;
}

TEST(OutputLines, StopsAtALineThatIsNotUtf8) {
    // Nothing more is read; what was already in hand after the bad line is the last line, newlines and all.
    const std::string output = "a\n\xFF\nb\r\nc\r";
    EXPECT_EQ(lines_of(output, output.size()), (std::vector<std::string>{"a", "b\r\nc"}));
    EXPECT_EQ(lines_of(output, 5), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(lines_of(output, 1), (std::vector<std::string>{"a"}));
    EXPECT_EQ(lines_of("\xFF\xFE", 2), (std::vector<std::string>{}));
}

} // namespace
} // namespace vorna
