// Wrapping a paragraph into lines: each word measured once onto its line must break exactly where
// measuring every candidate line whole breaks it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/ctx.h"
#include "gui/fonts_data.h"
#include "gui/headless.h"
#include "gui/ui.h"
#include "gui/theme.h"
#include "ui/parts/shell.h"
#include "widgets/focus.h"
#include "widgets/text.h"

namespace vorna {
namespace {

// The plain rule: a word joins the line while the whole line with it still fits.
std::vector<std::string> wrapped_by_whole_lines(gui::Ctx& ctx, std::string_view text, const FontId& f, float width) {
    std::vector<std::string> lines;
    std::string line;
    const std::string one = gui::one_line_text(text);
    size_t pos = 0;
    while (pos < one.size()) {
        size_t end = one.find(' ', pos);
        if (end == std::string::npos)
            end = one.size();
        const std::string word = one.substr(pos, end - pos);
        const std::string candidate = line.empty() ? word : line + " " + word;
        if (!line.empty() && gui::text_size(ctx, candidate, f).x > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
        pos = end + 1;
    }
    if (!line.empty() || lines.empty())
        lines.push_back(line);
    return lines;
}

struct Plain : gui::AppHooks {
    void ui(gui::Ctx&) override {}
};

std::unique_ptr<gui::HeadlessRunner> runner_with_fonts() {
    auto runner = std::make_unique<gui::HeadlessRunner>(gui::HeadlessOptions{}, [](gui::Ctx& ctx, gui::KvStore*) {
        install_fonts(ctx);
        return std::make_unique<Plain>();
    });
    runner->step();
    return runner;
}

std::string without_spaces(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ')
            out += c;
    return out;
}

TEST(WrapText, BreaksWhereTheWholeLineWouldNoLongerFit) {
    auto runner = runner_with_fonts();
    gui::Ctx& ctx = runner->ctx();
    const FontId f = font(family_proportional, 13.5f);
    const std::string texts[] = {
        "",
        "One",
        "Choose 3 or more. Your home page starts from them, and from artists like them, until what you play takes over.",
        "  two  spaces   between\nand a line break, a tab\there",
        "Supercalifragilisticexpialidocious is one word longer than any line here",
        "Ünïcödé wörds, 日本語のテキスト and emoji \xF0\x9F\x8E\xB5 mixed in",
        "\xFF\xFE ill-formed bytes between words",
    };
    for (const std::string& text : texts)
        for (float width : {1.0f, 40.0f, 97.5f, 120.0f, 233.0f, 380.0f, 5000.0f})
            EXPECT_EQ(ui::wrap_text(ctx, text, f, width), wrapped_by_whole_lines(ctx, text, f, width))
                << '"' << text << "\" in " << width;
    // Every line but a single word that is wider on its own fits.
    for (const std::string& line : ui::wrap_text(ctx, texts[2], f, 120))
        EXPECT_LE(gui::text_size(ctx, line, f).x, 120.0f) << line;
}

// The lines a painter draws: each as wide as it measures, inside the width, never cut, and together
// every character of the paragraph; cut to a number of lines, only the last ends in "…".
TEST(WrappedLines, KeepEveryCharacterInsideTheWidth) {
    auto runner = runner_with_fonts();
    gui::Ctx& ctx = runner->ctx();
    const FontId f = font(family_proportional, 12.5f);
    const std::string texts[] = {
        "",
        "Gehörte Songs werden eine Weile aufbewahrt, damit sie beim nächsten Mal sofort starten. Die, die du am "
        "längsten nicht gehört hast, fallen zuerst weg.",
        "Supercalifragilisticexpialidocious is one word longer than any line here",
        "  two  spaces\nand a line break",
        "日本語のテキスト and words",
    };
    for (const std::string& text : texts)
        for (float width : {40.0f, 97.5f, 233.0f, 5000.0f}) {
            SCOPED_TRACE(text + " in " + std::to_string(width));
            const std::vector<gui::Galley> lines = wrapped_lines(ctx, text, f, Color{}, width);
            ASSERT_FALSE(lines.empty());
            std::string joined;
            for (const gui::Galley& g : lines) {
                EXPECT_FALSE(g.elided) << g.text;
                EXPECT_LE(g.size.x, width) << g.text;
                EXPECT_FLOAT_EQ(g.size.x, gui::text_size(ctx, g.text, f).x) << g.text;
                joined += g.text;
            }
            EXPECT_EQ(without_spaces(joined), without_spaces(gui::one_line_text(text)));
        }
    const std::vector<gui::Galley> all = wrapped_lines(ctx, texts[1], f, Color{}, 97.5f);
    ASSERT_GT(all.size(), 3u);
    const std::vector<gui::Galley> two = wrapped_lines(ctx, texts[1], f, Color{}, 97.5f, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].text, all[0].text);
    EXPECT_FALSE(two[0].elided);
    EXPECT_TRUE(two[1].elided);
    EXPECT_TRUE(two[1].text.ends_with("\xE2\x80\xA6")) << two[1].text;
    EXPECT_LE(two[1].size.x, 97.5f);
    EXPECT_EQ(wrapped_lines(ctx, texts[1], f, Color{}, 97.5f, all.size()).size(), all.size());
}

} // namespace
} // namespace vorna
